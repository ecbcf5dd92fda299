// Files and folders: copy, atomic replace, deletion confined to one folder,
// case-blind sorted listings, sizes and dates, and the machine's names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/terminating_signals.h"
#include "support/scratch_root.h"
#include "support/write_failures.h"

namespace tervalix {
namespace {

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string read(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Files, CopyRenameAndDelete) {
  testing_support::scratch_root scratch;
  write(scratch.file("a.dat"), "first");
  write(scratch.file("b.dat"), "second");
  EXPECT_TRUE(copy_file(scratch.file("a.dat"), scratch.file("c.dat")));
  EXPECT_EQ(read(scratch.file("c.dat")), "first");
  EXPECT_TRUE(rename_file(scratch.file("b.dat"), scratch.file("c.dat")));  // replaces
  EXPECT_EQ(read(scratch.file("c.dat")), "second");
  EXPECT_FALSE(file_exists(scratch.file("b.dat")));
  EXPECT_EQ(file_size(scratch.file("c.dat")), 6);
  EXPECT_GT(file_modified_time(scratch.file("c.dat")), 0);
  EXPECT_TRUE(delete_file(scratch.file("c.dat")));
  EXPECT_FALSE(delete_file(scratch.file("c.dat")));
  EXPECT_EQ(file_size(scratch.file("c.dat")), -1);
  EXPECT_EQ(file_modified_time(scratch.file("c.dat")), 0);
  EXPECT_FALSE(copy_file(scratch.file("missing"), scratch.file("d.dat")));
  EXPECT_FALSE(delete_file(scratch.folder()));  // never a folder
}

TEST(Files, WildcardDeletionStaysInItsFolder) {
  testing_support::scratch_root scratch;
  make_folder(scratch.file("sub/deeper"));
  for (const char* name : {"LIST_A.lst", "LIST_B.lst", "keep.txt", "sub/LIST_C.lst"}) write(scratch.file(name), "x");
  make_folder(scratch.file("LIST_folder.lst"));
  EXPECT_EQ(delete_matching_files(scratch.folder(), "../*"), 0);
  EXPECT_EQ(delete_matching_files(scratch.folder(), "sub/*.lst"), 0);
  EXPECT_EQ(delete_matching_files(scratch.folder(), "LIST_*.lst"), 2);
  EXPECT_TRUE(file_exists(scratch.file("keep.txt")));
  EXPECT_TRUE(file_exists(scratch.file("sub/LIST_C.lst")));
  EXPECT_TRUE(folder_exists(scratch.file("LIST_folder.lst")));
}

TEST(Files, ListingIsSortedWithoutRegardToCase) {
  testing_support::scratch_root scratch;
  // B1.dat stands after a2.dat and b.dat, where an order by character codes
  // would put it before them.
  for (const char* name : {"b.dat", "A.dat", "c.DAT", "B1.dat", "a2.dat", "note.txt", ".hidden.dat"})
    write(scratch.file(name), "");
  make_folder(scratch.file("z.dat"));
  EXPECT_EQ(list_files(scratch.folder(), "*.dat"), (std::vector<std::string>{"A.dat", "a2.dat", "b.dat", "B1.dat"}));
  EXPECT_EQ(list_files(scratch.folder(), "*"),
            (std::vector<std::string>{"A.dat", "a2.dat", "b.dat", "B1.dat", "c.DAT", "note.txt"}));
  EXPECT_EQ(list_files(scratch.folder(), "?.dat"), (std::vector<std::string>{"A.dat", "b.dat"}));
  EXPECT_TRUE(list_files(scratch.file("missing/"), "*").empty());
}

// A folder worked in through its handle stays the folder it was when opened:
// swapped for a link to another, it is still the one listed and deleted in,
// and the other is left alone. A folder below it is opened without following
// a link or "..", and a link is never opened as the folder itself.
TEST(Files, AFolderHandleOutlivesASwapOfItsPathForALink) {
  testing_support::scratch_root scratch;
  make_folder(scratch.file("own/sub"));
  make_folder(scratch.file("other/sub"));
  for (const char* name : {"own/a.tmp", "own/b.tmp", "own/keep.txt", "own/sub/c.tmp", "other/a.tmp", "other/b.tmp",
                           "other/sub/c.tmp"})
    write(scratch.file(name), "x");
  const int own = open_folder_handle(scratch.file("own") + "/");
  ASSERT_GE(own, 0);
  const std::optional<file_identity> identity = folder_identity(scratch.file("own"));
  EXPECT_EQ(handle_identity(own), identity);
  std::filesystem::rename(scratch.file("own"), scratch.file("own.old"));
  std::filesystem::create_directory_symlink(scratch.file("other"), scratch.file("own"));
  EXPECT_EQ(open_folder_handle(scratch.file("own")), -1);  // a link is no folder to open
  EXPECT_EQ(list_files_in(own, "*.tmp"), (std::vector<std::string>{"a.tmp", "b.tmp"}));
  for (const std::string name : {"a.tmp", "b.tmp"}) EXPECT_TRUE(delete_file_in(own, name));
  EXPECT_TRUE(delete_file_in_unless_held(own, "keep.txt"));
  EXPECT_FALSE(delete_file_in(own, "sub"));  // never a folder
  const int sub = open_folder_in(own, "sub");
  EXPECT_TRUE(delete_file_in(sub, "c.tmp"));
  close_folder_handle(sub);
  for (const char* outside : {"../other", "/tmp", "sub/../.."}) EXPECT_EQ(open_folder_in(own, outside), -1) << outside;
  std::filesystem::create_directory_symlink(scratch.file("other/sub"), scratch.file("own.old/linked"));
  EXPECT_EQ(open_folder_in(own, "linked"), -1);
  close_folder_handle(own);
  EXPECT_TRUE(list_files(scratch.file("own.old/"), "*").empty());
  EXPECT_TRUE(list_files(scratch.file("own.old/sub/"), "*").empty());
  EXPECT_EQ(list_files(scratch.file("other/"), "*"), (std::vector<std::string>{"a.tmp", "b.tmp"}));
  EXPECT_EQ(list_files(scratch.file("other/sub/"), "*"), std::vector<std::string>{"c.tmp"});
}

// A synced file and a scratch one are replaced alike: whole, or not at all.
class AtomicWrite : public testing::TestWithParam<file_durability> {};

TEST_P(AtomicWrite, ReplacesOrLeavesTheOldFile) {
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("registry.ini");
  ASSERT_TRUE(write_file_atomically(path, "Default_Folder=/data/\n", GetParam()));
  EXPECT_EQ(read(path), "Default_Folder=/data/\n");
  ASSERT_TRUE(write_file_atomically(path, "new\n", GetParam()));
  EXPECT_EQ(read(path), "new\n");
  EXPECT_FALSE(write_file_atomically(scratch.file("missing/registry.ini"), "x", GetParam()));
  EXPECT_EQ(list_files(scratch.folder(), "*"), (std::vector<std::string>{"registry.ini"}));  // no temporary left
}

// A write the disk cuts (a file size limit, as a full disk cuts it, in a
// child process), and the test setting's full disk and read-only file system
// for the folder: the old file stays as it was, no temporary file is left,
// and last_write_failure names the cause.
TEST(Files, AWriteThatFailsKeepsTheOldFileAndNamesTheCause) {
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("razevir.csv");
  const std::string folder = scratch.folder();
  const std::string text(100000, '7');
  const auto failed_with = [&](void (*prepare)(const std::string&), const std::string& cause) {
    write(path, "old\n");
    const pid_t child = ::fork();
    if (child == 0) {
      prepare(folder);
      const bool written = write_file_atomically(path, text);
      ::_exit(!written && last_write_failure() == cause ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cause;
    EXPECT_EQ(read(path), "old\n") << cause;
    EXPECT_EQ(list_files(folder, "*"), std::vector<std::string>{"razevir.csv"}) << cause;
  };
  failed_with(
      [](const std::string&) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      },
      std::strerror(EFBIG));
  failed_with([](const std::string& f) { ::setenv(kWriteFailureVariable, ("28 " + f).c_str(), 1); },
              std::strerror(ENOSPC));
  failed_with([](const std::string& f) { ::setenv(kWriteFailureVariable, ("30 " + f).c_str(), 1); },
              std::strerror(EROFS));
  // A folder the setting does not name is written as ever.
  ::setenv(kWriteFailureVariable, ("28 " + folder + "other").c_str(), 1);
  EXPECT_TRUE(write_file_atomically(path, "new\n"));
  ::unsetenv(kWriteFailureVariable);
  EXPECT_EQ(read(path), "new\n");
}

// A link at the name is replaced, never written through; a folder at the
// name is left as it was.
TEST_P(AtomicWrite, ReplacesALinkAndLeavesAFolder) {
  testing_support::scratch_root scratch;
  write(scratch.file("victim.txt"), "kept");
  const std::string link = scratch.file("graph.grf");
  std::filesystem::create_symlink(scratch.file("victim.txt"), link);
  ASSERT_TRUE(write_file_atomically(link, "new\n", GetParam()));
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read(link), "new\n");
  EXPECT_EQ(read(scratch.file("victim.txt")), "kept");
  make_folder(scratch.file("listing.lst"));
  EXPECT_FALSE(write_file_atomically(scratch.file("listing.lst"), "x\n", GetParam()));
  EXPECT_TRUE(folder_exists(scratch.file("listing.lst")));
  EXPECT_EQ(list_files(scratch.folder(), "*"), (std::vector<std::string>{"graph.grf", "victim.txt"}));
}

// Pieces appended one by one, small and large, end in the file in their
// order, also across the writer's buffer; a writer that is not committed
// leaves the old file and no temporary file.
TEST_P(AtomicWrite, KeepsEveryPieceOrNone) {
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("series.csv");
  std::string expected;
  {
    atomic_file_writer file(path, GetParam());
    for (int i = 0; i < 20000; ++i) {
      const std::string piece = std::to_string(i) + ",0.5\n";
      file.append(piece);
      expected += piece;
    }
    const std::string large(200000, 'x');
    file.append(large);
    expected += large;
    file.append("\nend\n");
    expected += "\nend\n";
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(read(path), expected);
  {
    atomic_file_writer abandoned(path, GetParam());
    abandoned.append(std::string(100000, 'y'));
  }
  EXPECT_EQ(read(path), expected);
  EXPECT_EQ(list_files(scratch.folder(), "*"), (std::vector<std::string>{"series.csv"}));
  atomic_file_writer unopened(scratch.file("missing/series.csv"), GetParam());
  unopened.append("x");
  EXPECT_FALSE(unopened.commit());
}

// A reader that opens the file while it is rewritten again and again meets
// one of the whole texts, never a part.
TEST_P(AtomicWrite, ReaderMeetsOnlyWholeTexts) {
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("graph.grf");
  const std::string texts[] = {std::string(300000, 'a') + "\nCLOSE\n", std::string(3000, 'b') + "\nCLOSE\n"};
  ASSERT_TRUE(write_file_atomically(path, texts[0], GetParam()));
  for (int round = 1; round <= 6; ++round) {
    atomic_file_writer file(path, GetParam());
    const std::string& text = texts[round % 2];
    file.append(std::string_view(text).substr(0, text.size() / 2));
    EXPECT_EQ(read(path), texts[(round - 1) % 2]);  // the text before, while the new one is half written
    file.append(std::string_view(text).substr(text.size() / 2));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read(path), text);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AtomicWrite, testing::Values(file_durability::kSynced, file_durability::kScratch),
                         [](const testing::TestParamInfo<file_durability>& info) {
                           return info.param == file_durability::kSynced ? "Synced" : "Scratch";
                         });

// Temporary files of the file being written that a killed writer left are
// removed; a living writer's, other files' and other names are kept.
TEST(Files, AtomicWriterRemovesOnlyTheStaleTemporariesOfItsFile) {
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("data.csv");
  for (const char* stale : {"data.csv.tmpABCDEFGH", "data.csv.tmpQWERTYUI"}) write(scratch.file(stale), "stale");
  const std::vector<std::string> kept = {"data.csv.tmpABCDEFG", "data.csv.tmpabcdefgh", "data.csv.tmpABCDEFGHI",
                                         "data.csv.tmp1BCDEFGH", "other.csv.tmpABCDEFGH", "xdata.csv.tmpABCDEFGH"};
  for (const std::string& name : kept) write(scratch.file(name), "kept");
  write(scratch.file("victim.txt"), "kept");
  std::filesystem::create_symlink(scratch.file("victim.txt"), scratch.file("data.csv.tmpLINKLINK"));

  atomic_file_writer living(path);
  living.append("living\n");
  std::vector<std::string> before = list_files(scratch.folder(), "data.csv.tmp*");
  ASSERT_TRUE(write_file_atomically(path, "second\n"));
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"data.csv", "data.csv.tmpLINKLINK", "victim.txt"});
  for (const std::string& name : before)
    if (name != "data.csv.tmpABCDEFGH" && name != "data.csv.tmpQWERTYUI" && read(scratch.file(name)) != "kept")
      expected.push_back(name);  // the living writer's
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> left = list_files(scratch.folder(), "*");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(expected.size(), kept.size() + 4);
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("data.csv.tmpLINKLINK")));

  ASSERT_TRUE(living.commit());
  EXPECT_EQ(read(path), "living\n");
  EXPECT_EQ(read(scratch.file("victim.txt")), "kept");
}

// The next start removes the temporaries that writers of dead sessions left
// in a folder, whatever file they were for; a living writer's (of any
// process: the lock is what tells) and names of other patterns are kept.
TEST(Files, TemporariesOfDeadWritersAreRemovedFromAFolder) {
  testing_support::scratch_root scratch;
  for (const char* stale : {"a.dat.tmpABCDEFGH", "b.grf.tmpQWERTYUI"}) write(scratch.file(stale), "stale");
  const std::vector<std::string> kept = {"a.dat.tmpABCDEFG", "a.dat.tmpabcdefgh", ".tmpABCDEFGH", "notes.txt"};
  for (const std::string& name : kept) write(scratch.file(name), "kept");
  write(scratch.file("held.dat.tmpHELDHELD"), "held");
  const int held = ::open(scratch.file("held.dat.tmpHELDHELD").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  atomic_file_writer living(scratch.file("living.dat"));
  living.append("living\n");

  EXPECT_EQ(remove_dead_temporaries(scratch.folder()), 2);
  for (const std::string& name : kept) EXPECT_TRUE(file_exists(scratch.file(name))) << name;
  EXPECT_TRUE(file_exists(scratch.file("held.dat.tmpHELDHELD")));
  EXPECT_FALSE(file_exists(scratch.file("a.dat.tmpABCDEFGH")));
  EXPECT_TRUE(living.commit());
  EXPECT_EQ(read(scratch.file("living.dat")), "living\n");
  ::close(held);
}

// A session's ending for a terminating signal: it writes the signal's
// number into the scratch folder's "ended" and ends the process by it.
std::string ending_record;
void record_ending_and_end(int signal_number) {
  write(ending_record, std::to_string(signal_number));
  remove_held_temporaries_at_signal();
  end_by_signal(signal_number);
}

// A terminating signal is noted, and the session's ending runs at the next
// safe point. A second signal before then ends the process at once, as it
// would have ended, after removing the temporary file of a writer still
// writing.
TEST(Files, ATerminatingSignalEndsTheSessionAtTheNextSafePointOrASecondOneAtOnce) {
  for (const bool second_signal : {false, true}) {
    SCOPED_TRACE(second_signal);
    testing_support::scratch_root scratch;
    ending_record = scratch.file("ended");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      end_session_on_terminating_signals(record_ending_and_end);
      atomic_file_writer half(scratch.file("out.dat"));
      half.append(std::string(100000, 'x'));
      ::raise(SIGTERM);
      write(scratch.file("after.txt"), "the handler returned");
      if (second_signal) ::raise(SIGINT);
      act_on_terminating_signal();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const int ended_by = second_signal ? SIGINT : SIGTERM;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ended_by) << status;
    const std::vector<std::string> left =
        second_signal ? std::vector<std::string>{"after.txt"} : std::vector<std::string>{"after.txt", "ended"};
    EXPECT_EQ(list_files(scratch.folder(), "*"), left);
    if (!second_signal) {
      EXPECT_EQ(read(ending_record), std::to_string(SIGTERM));
    }
  }
}

// A text the disk does not take whole is taken back from a held appending
// file, which then ends in the last whole text.
TEST(Files, AnAppendTheDiskCutsIsTakenBack) {
  testing_support::scratch_root scratch;
  const std::string log = scratch.file("log.txt");
  write(log, "");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    appending_file held;
    int whole = 0;
    while (held.append(log, "a razevir line of thirty bytes\n")) ++whole;
    ::_exit(errno == EFBIG && held.write_failed() ? whole : 255);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1000 / 31);
  EXPECT_EQ(std::filesystem::file_size(log), 31u * (1000 / 31));
}

// A held private folder is removed with its files when it goes; the folders
// of killed sessions go when a later session looks, those held stay, and a
// link of that name is never followed.
TEST(Files, PrivateFoldersNoProcessHoldsAreRemoved) {
  testing_support::scratch_root scratch;
  const std::string other = scratch.file("other/");
  std::filesystem::create_directory(other);
  write(other + "razevir.dat", "kept");
  std::filesystem::create_directory_symlink(other, scratch.file("DOS_linked"));
  const std::string dead = make_private_folder(scratch.folder(), "DOS_");
  write(dead + "script.bat", "sleep 60\n");
  std::filesystem::create_directory(dead + "inner");
  const std::string empty_dead = make_private_folder(scratch.folder(), "DOS_");
  std::filesystem::create_directory(scratch.file("DOS_not_made_here"));
  std::string gone;
  {
    const held_private_folder held(scratch.folder(), "DOS_");
    ASSERT_FALSE(held.path().empty());
    gone = held.path();
    write(held.path() + "script.bat", "sleep 60\n");
    EXPECT_EQ(remove_dead_private_folders(scratch.folder(), "DOS_"), 1);
    EXPECT_TRUE(folder_exists(held.path()));
    EXPECT_TRUE(file_exists(held.path() + "script.bat"));
  }
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::exists(empty_dead));
  EXPECT_TRUE(folder_exists(dead + "inner"));  // a folder in it keeps it
  EXPECT_FALSE(file_exists(dead + "script.bat"));
  EXPECT_TRUE(folder_exists(scratch.file("DOS_not_made_here")));
  EXPECT_EQ(read(other + "razevir.dat"), "kept");
}

// A link planted under a temporary or scratch name is never written through.
TEST(Files, NewFilesAndTemporariesNeverFollowALink) {
  testing_support::scratch_root scratch;
  write(scratch.file("victim.txt"), "kept");
  const std::string link = scratch.file("link.tmp");
  std::filesystem::create_symlink(scratch.file("victim.txt"), link);
  EXPECT_FALSE(write_file_atomically(scratch.file("registry.ini"), "x\n", file_durability::kSynced, link));
  EXPECT_FALSE(file_exists(scratch.file("registry.ini")));

  ASSERT_TRUE(write_new_file(link, "new\n"));
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read(link), "new\n");
  ASSERT_TRUE(write_new_file(link, "newer\n"));  // a file of the name is replaced
  EXPECT_EQ(read(link), "newer\n");
  {
    std::filesystem::remove(link);
    std::filesystem::create_symlink(scratch.file("victim.txt"), link);
    new_file_writer pieces(link);
    ASSERT_TRUE(pieces.is_open());
    EXPECT_TRUE(pieces.write("one\n"));
    EXPECT_TRUE(pieces.write("two\n"));
  }
  EXPECT_EQ(read(link), "one\ntwo\n");
  EXPECT_EQ(read(scratch.file("victim.txt")), "kept");
  EXPECT_FALSE(write_new_file(scratch.file("missing/a.txt"), "x"));
  EXPECT_FALSE(write_new_file(scratch.folder(), "x"));  // never a folder

  const std::string folder = make_private_folder(scratch.folder(), "DOS_");
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  EXPECT_NE(make_private_folder(scratch.folder(), "DOS_"), folder);
  EXPECT_EQ(make_private_folder(scratch.file("missing"), "DOS_"), "");
}

// Read whole: an empty file, one of several reads' length with no line end
// at its end, a folder (nothing to read, as a stream finds) and a missing file.
TEST(Files, AWholeFileIsReadAsItStands) {
  testing_support::scratch_root scratch;
  std::string text = "stale";
  write(scratch.file("empty.grf"), "");
  EXPECT_TRUE(read_whole_file(scratch.file("empty.grf"), text));
  EXPECT_EQ(text, "");
  std::string long_text;
  for (int i = 0; i < 30000; ++i) long_text += "POINTS\t" + std::to_string(i) + "\r\n";
  long_text += "CLOSE";
  write(scratch.file("long.grf"), long_text);
  EXPECT_TRUE(read_whole_file(scratch.file("long.grf"), text));
  EXPECT_EQ(text, long_text);
  EXPECT_TRUE(read_whole_file(scratch.folder(), text));
  EXPECT_EQ(text, "");
  text = "stale";
  EXPECT_FALSE(read_whole_file(scratch.file("missing.grf"), text));
  EXPECT_EQ(text, "");
}

// Texts pass to and from files in pieces of 64 KiB: at lengths either side
// of one piece and of several, every piece arrives once and in its place.
TEST(Files, LongTextsPassWholeToAndFromFiles) {
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("graph.grf");
  constexpr std::size_t kPiece = 64 * 1024;
  for (const std::size_t length : {kPiece - 1, kPiece, kPiece + 1, 3 * kPiece - 1, 3 * kPiece + 5}) {
    SCOPED_TRACE(length);
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i + i / kPiece) % 26);
    std::string back = "stale";
    ASSERT_TRUE(write_new_file(path, text));
    ASSERT_TRUE(read_whole_file(path, back));
    EXPECT_TRUE(back == text);
    ASSERT_TRUE(write_file_atomically(path, text, file_durability::kScratch));
    EXPECT_TRUE(read(path) == text);
  }
}

TEST(Files, AppendingNeedsAnExistingFile) {
  testing_support::scratch_root scratch;
  EXPECT_FALSE(append_to_existing_file(scratch.file("log.txt"), "one\n"));
  EXPECT_FALSE(file_exists(scratch.file("log.txt")));
  write(scratch.file("log.txt"), "one\n");
  EXPECT_TRUE(append_to_existing_file(scratch.file("log.txt"), "two\n"));
  EXPECT_EQ(read(scratch.file("log.txt")), "one\ntwo\n");
}

// A link, symbolic or hard, planted at the name of a file appended to never
// leads the text into the file it names.
TEST(Files, AppendingRefusesLinks) {
  testing_support::scratch_root scratch;
  write(scratch.file("victim.txt"), "kept\n");
  std::filesystem::create_symlink(scratch.file("victim.txt"), scratch.file("symbolic.log"));
  std::filesystem::create_hard_link(scratch.file("victim.txt"), scratch.file("hard.log"));
  for (const char* name : {"symbolic.log", "hard.log"}) {
    EXPECT_FALSE(append_to_existing_file(scratch.file(name), "line\n")) << name;
    appending_file held;
    EXPECT_FALSE(held.append(scratch.file(name), "line\n")) << name;
  }
  EXPECT_EQ(read(scratch.file("victim.txt")), "kept\n");
}

// A file appended to all along is opened once: a link put in its place
// later leads nowhere (the text goes on into the file it holds), while a
// file that was replaced by a new regular one (an editor's save) is opened
// again.
TEST(Files, AHeldAppendingFileKeepsToItsFile) {
  testing_support::scratch_root scratch;
  const std::string log = scratch.file("log.txt");
  write(scratch.file("victim.txt"), "kept\n");
  write(log, "one\n");
  appending_file held;
  EXPECT_TRUE(held.append(log, "two\n"));
  std::filesystem::rename(log, scratch.file("moved.txt"));
  std::filesystem::create_symlink(scratch.file("victim.txt"), log);
  EXPECT_FALSE(held.append(log, "three\n"));
  EXPECT_EQ(read(scratch.file("victim.txt")), "kept\n");
  EXPECT_EQ(read(scratch.file("moved.txt")), "one\ntwo\n");

  std::filesystem::remove(log);
  write(log, "edited\n");
  EXPECT_TRUE(held.append(log, "four\n"));
  EXPECT_EQ(read(log), "edited\nfour\n");
}

// Under any umask, the files the program makes for itself (scratch and
// session files, the busy marker) are for their user alone, and so is a
// private folder, made or found; a file kept for the user takes the umask.
TEST(Files, ScratchFilesAndPrivateFoldersAreTheUsersAloneWhateverTheUmask) {
  testing_support::scratch_root scratch;
  const mode_t old_umask = ::umask(0);
  auto mode_of = [](const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
  };
  EXPECT_TRUE(write_new_file(scratch.file("new.txt"), "x"));
  EXPECT_TRUE(write_file_atomically(scratch.file("scratch.txt"), "x", file_durability::kScratch));
  EXPECT_TRUE(write_file_atomically(scratch.file("kept.txt"), "x", file_durability::kSynced));
  EXPECT_TRUE(copy_file(scratch.file("new.txt"), scratch.file("copy.txt")));
  EXPECT_TRUE(copy_file(scratch.file("new.txt"), scratch.file("kept copy.txt"), file_durability::kSyncedPrivate));
  EXPECT_TRUE(write_file_atomically(scratch.file("kept private.txt"), "x", file_durability::kSyncedPrivate));
  EXPECT_TRUE(write_new_file(scratch.file("shared later.txt"), "x"));
  EXPECT_TRUE(give_umask_mode(scratch.file("shared later.txt")));
  std::filesystem::create_symlink(scratch.file("new.txt"), scratch.file("link.txt"));
  EXPECT_FALSE(give_umask_mode(scratch.file("link.txt")));
  EXPECT_TRUE(make_folder(scratch.file("folder/inner/")));
  const int marker = create_locked_file(scratch.file("a.bsy"), " In Use\n");
  EXPECT_GE(marker, 0);
  EXPECT_TRUE(make_private_folder_named(scratch.file("made/temp/")));
  std::filesystem::create_directory(scratch.file("found"));
  EXPECT_EQ(mode_of(scratch.file("found")), 0777u);
  EXPECT_TRUE(make_private_folder_named(scratch.file("found/")));
  std::filesystem::create_directory_symlink(scratch.file("found"), scratch.file("linked"));
  EXPECT_FALSE(make_private_folder_named(scratch.file("linked/")));
  ::umask(old_umask);
  release_locked_file(marker);

  for (const char* name : {"new.txt", "scratch.txt", "a.bsy", "kept copy.txt", "kept private.txt"})
    EXPECT_EQ(mode_of(scratch.file(name)), 0600u) << name;
  for (const char* name : {"kept.txt", "copy.txt", "shared later.txt"})
    EXPECT_EQ(mode_of(scratch.file(name)), 0666u) << name;
  for (const char* name : {"made", "made/temp", "found", "folder", "folder/inner"})
    EXPECT_EQ(mode_of(scratch.file(name)), 0700u) << name;
}

// A copy replaces a link planted at its target, as an atomic write does,
// and never writes through it.
TEST(Files, ACopyReplacesALinkAtItsTarget) {
  testing_support::scratch_root scratch;
  write(scratch.file("victim.txt"), "kept\n");
  write(scratch.file("source.txt"), "copied\n");
  std::filesystem::create_symlink(scratch.file("victim.txt"), scratch.file("target.txt"));
  ASSERT_TRUE(copy_file(scratch.file("source.txt"), scratch.file("target.txt")));
  EXPECT_FALSE(std::filesystem::is_symlink(scratch.file("target.txt")));
  EXPECT_EQ(read(scratch.file("target.txt")), "copied\n");
  EXPECT_EQ(read(scratch.file("victim.txt")), "kept\n");
  EXPECT_FALSE(copy_file(scratch.file("missing.txt"), scratch.file("other.txt")));
  EXPECT_FALSE(copy_file(scratch.folder(), scratch.file("other.txt")));
  EXPECT_FALSE(file_exists(scratch.file("other.txt")));
}

// A second open of the file stands for another process: locks of separate
// opens exclude each other even within one process.
TEST(Files, AHeldFileIsNotDeletedUntilItsHolderLetsGo) {
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("a.bsy");
  const int handle = create_locked_file(path, " In Use\n");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(read(path), " In Use\n");
  EXPECT_FALSE(delete_file_unless_held(path));
  EXPECT_TRUE(file_exists(path));
  release_locked_file(handle);
  EXPECT_TRUE(file_exists(path));
  EXPECT_TRUE(delete_file_unless_held(path));
  EXPECT_FALSE(file_exists(path));
  EXPECT_TRUE(delete_file_unless_held(path));  // already gone
  EXPECT_LT(create_locked_file(scratch.file("missing/b.bsy"), ""), 0);
  // A marker is a new file: a file or a link already of that name is refused
  // and left as it was.
  write(scratch.file("victim.txt"), "kept\n");
  std::filesystem::create_symlink(scratch.file("victim.txt"), scratch.file("link.bsy"));
  for (const char* taken : {"victim.txt", "link.bsy"}) EXPECT_LT(create_locked_file(scratch.file(taken), " In Use\n"), 0);
  EXPECT_EQ(read(scratch.file("victim.txt")), "kept\n");

  const int held = create_locked_file(path, "");
  ASSERT_GE(held, 0);
  delete_locked_file(path, held);
  EXPECT_FALSE(file_exists(path));
}

TEST(Files, FoldersAreMadeAndEnteredByTheSessionAlone) {
  testing_support::scratch_root scratch;
  const std::filesystem::path process_folder = std::filesystem::current_path();
  EXPECT_TRUE(make_folder(scratch.file("one/two")));
  EXPECT_TRUE(folder_exists(scratch.file("one/two")));
  std::filesystem::create_directory_symlink(scratch.file("one"), scratch.file("link"));
  // Entered through a link, the folder has the name the system gives it.
  EXPECT_TRUE(enter_session_folder(scratch.file("link")));
  EXPECT_EQ(session_folder(), std::filesystem::canonical(scratch.file("one")).string() + "/");
  // A relative name is taken in the session's folder.
  EXPECT_TRUE(enter_session_folder("two"));
  EXPECT_EQ(session_folder(), std::filesystem::canonical(scratch.file("one/two")).string() + "/");
  for (const std::string& refused : {scratch.file("none"), std::string("none")}) {
    EXPECT_FALSE(enter_session_folder(refused)) << refused;
  }
  write(scratch.file("plain.txt"), "a file");
  EXPECT_FALSE(enter_session_folder(scratch.file("plain.txt")));
  EXPECT_EQ(session_folder(), std::filesystem::canonical(scratch.file("one/two")).string() + "/");
  EXPECT_EQ(std::filesystem::current_path(), process_folder);
  EXPECT_TRUE(enter_session_folder(""));
  EXPECT_EQ(session_folder(), "");
  EXPECT_EQ(path_in_session_folder("a.txt"), "a.txt");
}

// Every operation takes a relative name in the session's folder, and a
// program started without a folder of its own starts there; the process's
// folder is never the session's.
TEST(Files, RelativeNamesAreTakenInTheSessionsFolder) {
  testing_support::scratch_root scratch;
  ASSERT_TRUE(make_folder(scratch.file("work")));
  const std::filesystem::path process_folder = std::filesystem::current_path();
  ASSERT_TRUE(enter_session_folder(scratch.file("work")));
  const std::string work = session_folder();
  EXPECT_EQ(path_in_session_folder("a.txt"), work + "a.txt");
  EXPECT_EQ(path_in_session_folder("/abs/a.txt"), "/abs/a.txt");
  EXPECT_EQ(path_in_session_folder(""), "");

  ASSERT_TRUE(write_file_atomically("a.txt", "alpha\n"));
  EXPECT_EQ(read(work + "a.txt"), "alpha\n");
  EXPECT_TRUE(file_exists("a.txt"));
  EXPECT_EQ(why_no_readable_file("a.txt"), "");
  EXPECT_EQ(file_size("a.txt"), 6);
  EXPECT_TRUE(copy_file("a.txt", "b.txt"));
  EXPECT_TRUE(rename_file("b.txt", "c.txt"));
  EXPECT_TRUE(write_new_file("d.txt", "delta"));
  EXPECT_TRUE(append_to_existing_file("d.txt", "+"));
  EXPECT_TRUE(make_folder("sub/deeper"));
  EXPECT_TRUE(folder_exists(work + "sub/deeper"));
  EXPECT_EQ(list_files("", "*.txt"), (std::vector<std::string>{"a.txt", "c.txt", "d.txt"}));
  EXPECT_EQ(list_files("sub", "*"), std::vector<std::string>{});
  EXPECT_TRUE(same_file("c.txt", work + "c.txt"));
  std::string text;
  EXPECT_TRUE(read_whole_file("d.txt", text));
  EXPECT_EQ(text, "delta+");

  ProcessRequest request;
  request.arguments = {"sh", "-c", "pwd > started_in.txt"};
  request.time_limit_seconds = 60;
  ASSERT_EQ(run_program(request).exit_code, 0);
  EXPECT_TRUE(read_whole_file("started_in.txt", text));
  EXPECT_EQ(text, work.substr(0, work.size() - 1) + "\n");

  EXPECT_TRUE(delete_file("a.txt"));
  EXPECT_EQ(delete_matching_files("", "*.txt"), 3);
  EXPECT_FALSE(std::filesystem::exists(process_folder / "a.txt"));
  EXPECT_EQ(std::filesystem::current_path(), process_folder);
}

TEST(Files, OperatingSystemAndComputerNames) {
  struct utsname system;
  ASSERT_EQ(uname(&system), 0);
  const OperatingSystemInfo info = operating_system_info();
  EXPECT_EQ(info.build, std::string(system.sysname) + " " + system.release);
  EXPECT_FALSE(info.product.empty());
  EXPECT_EQ(operating_system_name().find(info.product), 0u);
  EXPECT_NE(operating_system_name().find("(" + info.build + ")"), std::string::npos);
  EXPECT_EQ(computer_name(), system.nodename);
}

// A local document is handed to the desktop only when the desktop names a
// program for its kind: with no xdg-mime, or one that names none (no PDF
// viewer installed), opening fails where the caller hears of it. The stand-in
// is asked for the PDF kind of a .pdf file.
TEST(Files, ADocumentNoDesktopProgramShowsIsNotHandedOver) {
  testing_support::scratch_root scratch;
  const std::string pdf = scratch.file("guide.pdf");
  write(pdf, "%PDF-1.4\n%%EOF\n");
  const std::string tools = scratch.file("tools");
  std::filesystem::create_directories(tools);
  const std::string asked = scratch.file("asked.txt");
  write(tools + "/xdg-mime", "#!/bin/sh\necho \"$*\" > '" + asked + "'\n");
  std::filesystem::permissions(tools + "/xdg-mime", std::filesystem::perms::owner_all);
  const std::string bare = scratch.file("bare");
  std::filesystem::create_directories(bare);
  for (const std::string& folder : {tools, bare}) std::filesystem::create_symlink("/bin/sh", folder + "/sh");
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  for (const std::string& search : {tools, bare}) {
    SCOPED_TRACE(search);
    setenv("PATH", search.c_str(), 1);
    EXPECT_FALSE(open_with_desktop(pdf));
    setenv("PATH", path.c_str(), 1);
  }
  EXPECT_EQ(read(asked), "query default application/pdf\n");
}

}  // namespace
}  // namespace tervalix
