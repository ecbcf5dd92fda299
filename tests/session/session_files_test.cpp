// The session file set: names, header lines, busy marker and the append
// operations.
#include "session/session_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "platform/files.h"
#include "session/core/session.h"
#include "session/folders.h"
#include "session/session_setup.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::read_lines;
using testing_support::read_text;
using testing_support::write_text;

// Starts sessions in a scratch root folder and checks on disk what start-up and the append
// operations leave there. A session started by start_session_in() becomes the source for
// session_files(), busy_marker_path() and the WRITE_ and APPEND_ calls, so a test starts it before
// it asks for names. Tests that need more than one session put a session_scope around another
// session object. The later tests disturb the files or folders first, by links, removal or odd
// modes, and check that nothing is written elsewhere.
class SessionFilesTest : public ::testing::Test {
 protected:
  // The log's machine line is built from these two variables, and setenv() lasts for the whole
  // process, so a value from the shell or an earlier test would change the expected line.
  void SetUp() override {
    unsetenv("COMPUTERNAME");
    unsetenv("BATCH_CORE");
  }
  testing_support::scratch_root root;
};

// Used with regex_match, which must match the whole line. The leading number is matched literally,
// the date and time only by shape, so the result does not depend on the clock.
const std::string kStamp = R"(_20090124 on \d\d/\d\d/\d{4} at \d\d:\d\d:\d\d)";

TEST_F(SessionFilesTest, StartCreatesFoldersRegistryAndSessionFilesWithTheirHeaders) {
  // The blank after LABPC is deliberate: the log line expected below is "LABPC\3", with the blank
  // trimmed and the batch core joined on by one backslash.
  setenv("COMPUTERNAME", "LABPC ", 1);
  setenv("BATCH_CORE", "3", 1);
  start_session_in(root.folder());
  for (const char* folder : {"data", "temp", "help", "system"})
    EXPECT_TRUE(std::filesystem::is_directory(root.path / folder)) << folder;
  EXPECT_EQ(read_text(root.folder() + "system/registry.ini"),
            "Server_Url = \nDefault_Folder = " + root.folder() + "data/\n");
  EXPECT_EQ(WORKING_FOLDER(), root.folder() + "data/");

  const session_file_set& files = session_files();
  const std::string temp = root.folder() + "temp/";
  struct expected_name { std::string name, prefix, extension; };
  // The first element names its type so that the braced list can be deduced. In the pattern the
  // "\\" before the extension escapes its dot, so ".bat" becomes "\.bat"; the twenty letters run
  // from A to Y, without Z.
  for (const auto& [name, prefix, extension] :
       {expected_name{files.command_file, "CMD_", ".bat"}, {files.log_file, "LOG_", ".log"},
        {files.answer_file, "BST_", ".BST"}, {files.graphics_file, "GRF_", ".grf"},
        {files.kill_file, "KILL_", ".txt"}, {busy_marker_path(), "", ".bsy"}})
    EXPECT_TRUE(std::regex_match(name, std::regex(temp + prefix + "[A-Y]{20}\\" + extension))) << name;

  auto command = read_lines(files.command_file);
  ASSERT_EQ(command.size(), 1u);
  EXPECT_TRUE(std::regex_match(command[0], std::regex("! command file created by tervalix" + kStamp)));

  auto log = read_lines(files.log_file);
  // ASSERT rather than EXPECT: a shorter log ends the test here instead of letting log[2] read
  // past the end.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(std::regex_match(log[0], std::regex("! LOG file created by tervalix" + kStamp)));
  EXPECT_EQ(log[1], "!  running on LABPC\\3");
  EXPECT_TRUE(std::regex_match(log[2], std::regex(R"(!  running .* Version .* \(Build Linux .+\))"))) << log[2];

  EXPECT_EQ(read_text(files.answer_file), " \n");
  // The graphics file has only a name at this point, yet the kill file already lists it as its
  // second line, so one made later is covered.
  EXPECT_FALSE(std::filesystem::exists(files.graphics_file));
  auto kill = read_lines(files.kill_file);
  ASSERT_EQ(kill.size(), 2u);
  EXPECT_TRUE(std::regex_match(kill[0], std::regex("! kill file created by tervalix" + kStamp)));
  EXPECT_EQ(kill[1], files.graphics_file);
  EXPECT_EQ(read_text(busy_marker_path()), " In Use\n");
  // The running session holds the lock on its marker, so the deletion must be refused; the next
  // check shows that the file really stayed.
  EXPECT_FALSE(delete_file_unless_held(busy_marker_path()));
  EXPECT_TRUE(std::filesystem::exists(busy_marker_path()));
}

TEST_F(SessionFilesTest, MachineLineWithoutComputerNameNamesTheHostAndSkipsABatchCoreBeginningWithABlank) {
  for (const char* unset_name : {"", "  "}) {
    // Each pass has its own session, so the second start does not build on the state of the first.
    session own;
    session_scope scope(own);
    setenv("COMPUTERNAME", unset_name, 1);
    setenv("BATCH_CORE", " 3", 1);
    start_session_in(root.folder());
    // Without this check an empty host name would let the comparison below pass on a line that
    // names no machine.
    ASSERT_FALSE(computer_name().empty());
    EXPECT_EQ(read_lines(session_files().log_file).at(1), "!  running on " + computer_name()) << unset_name;
  }
}

TEST_F(SessionFilesTest, TwoSessionsInTheSameSecondGetDifferentNames) {
  session_file_set first;
  std::string first_marker;
  {
    // The names are copied out because this session ends with the block, which also closes the
    // descriptor that holds its marker's lock.
    session earlier;
    session_scope scope(earlier);
    start_session_in(root.folder());
    first = session_files();
    first_marker = busy_marker_path();
  }
  start_session_in(root.folder());
  EXPECT_NE(first.command_file, session_files().command_file);
  EXPECT_NE(first.log_file, session_files().log_file);
  EXPECT_NE(first_marker, busy_marker_path());
  // The first marker's lock went with its descriptor: it is dead now.
  EXPECT_TRUE(delete_file_unless_held(first_marker));
  EXPECT_FALSE(std::filesystem::exists(first_marker));
}

// Whatever the umask, the folders a session makes, temp/ and help/ and the
// session's files are their user's alone: no one else can edit a running
// session's history, which is replayed, or put a file among its downloads.
// temp/ and help/ found open to all are closed; the folders found otherwise
// are left as they are.
TEST_F(SessionFilesTest, FoldersAndSessionFilesAreTheUsersAloneWhateverTheUmask) {
  // With a umask of 0 nothing is masked away, so the modes found are those the session itself
  // asked for. The umask belongs to the whole process and is put back before the checks.
  const mode_t old_umask = ::umask(0);
  for (const char* folder : {"temp", "help"}) {
    std::filesystem::create_directories(root.path / folder);
    std::filesystem::permissions(root.path / folder, std::filesystem::perms::all);
  }
  start_session_in(root.folder());
  // Two levels are missing here, and both must come out as 0700, not just the last one.
  EXPECT_TRUE(make_folder(root.folder() + "temp/new/deeper/"));
  ::umask(old_umask);
  auto mode_of = [](const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    // The mask drops the file type but keeps the set-id and sticky bits. If lstat() fails, the
    // zeroed status gives mode 0, which matches no row of the table.
    return status.st_mode & 07777;
  };
  const session_file_set& files = session_files();
  const std::pair<std::string, unsigned> modes[] = {
      {root.folder() + "temp", 0700},          {root.folder() + "help", 0700},
      {root.folder() + "data", 0700},          {root.folder() + "system", 0700},
      {root.folder() + "temp/new", 0700},
      {root.folder() + "temp/new/deeper", 0700}, {files.command_file, 0600},
      {files.log_file, 0600},                  {files.answer_file, 0600},
      {files.kill_file, 0600},                 {busy_marker_path(), 0600}};
  for (const auto& [name, mode] : modes) EXPECT_EQ(mode_of(name), mode) << name;
}

// temp/ or help/ that is a link (to a folder or to nothing), a plain file or
// another user's folder: the session's folders refuse it and name it, and
// nothing is written into the folder a link leads to.
TEST_F(SessionFilesTest, ALinkAFileOrAnotherUsersFolderForTempOrHelpIsRefused) {
  enum class in_place { kLinkToFolder, kDanglingLink, kPlainFile, kOtherUsersFolder };
  for (const char* folder : {"temp", "help"}) {
    for (const in_place thing : {in_place::kLinkToFolder, in_place::kDanglingLink, in_place::kPlainFile,
                                 in_place::kOtherUsersFolder}) {
      if (thing == in_place::kOtherUsersFolder && ::geteuid() != 0) continue;  // only root can give a folder away
      SCOPED_TRACE(std::string(folder) + " " + std::to_string(static_cast<int>(thing)));
      session own;
      session_scope scope(own);
      testing_support::scratch_root scratch;
      const std::string other = scratch.file("other");
      std::filesystem::create_directory(other);
      // Open to all, so a refusal cannot come from missing permissions on the target, and a mode
      // changed through the link would show in the check below.
      std::filesystem::permissions(other, std::filesystem::perms::all);
      write_text(other + "/razevir.dat", "kept\n");
      const std::string path = scratch.file(folder);
      switch (thing) {
        case in_place::kLinkToFolder: std::filesystem::create_directory_symlink(other, path); break;
        // The target "none" is never made; the last check of the loop finds it if something was
        // created through the link.
        case in_place::kDanglingLink: std::filesystem::create_directory_symlink(scratch.file("none"), path); break;
        case in_place::kPlainFile: write_text(path, "x"); break;
        case in_place::kOtherUsersFolder:
          std::filesystem::create_directory(path);
          ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
          break;
      }
      set_program_path(scratch.file("tervalix"));
      // The folders are made directly, not by a whole start, because the return value is under
      // test: it is the refused folder with a slash, such as the scratch root's "temp/".
      EXPECT_EQ(create_session_folders(), path + "/");
      EXPECT_EQ(testing_support::file_names_in(other), std::vector<std::string>{"razevir.dat"});
      EXPECT_EQ(std::filesystem::status(other).permissions(), std::filesystem::perms::all);
      EXPECT_FALSE(std::filesystem::exists(scratch.file("none")));
    }
  }
}

// The history, the log and the kill file are opened once: a link put in
// place of one during the session is never followed.
TEST_F(SessionFilesTest, ALinkPutInPlaceOfASessionFileIsNotFollowed) {
  start_session_in(root.folder());
  const session_file_set& files = session_files();
  WRITE_COMMAND_FILE_LINE("before");
  const std::string victim = root.folder() + "victim.txt";
  write_text(victim, "kept\n");
  for (const std::string& name : {files.command_file, files.log_file, files.kill_file}) {
    // Renaming keeps the file itself, so what was written before the swap can still be read under
    // the ".moved" name.
    std::filesystem::rename(name, name + ".moved");
    std::filesystem::create_symlink(victim, name);
  }
  WRITE_COMMAND_FILE_LINE("DOS touch marker");
  WRITE_LOG_LINE("line");
  WRITE_KILL_FILE_LINE("/tmp/x");
  EXPECT_EQ(read_text(victim), "kept\n");
  // The last line is still "before": the later command reached neither the link's target nor the
  // renamed file, so an append is dropped once the name no longer leads to its file.
  EXPECT_EQ(read_lines(files.command_file + ".moved").back(), "before");
}

TEST_F(SessionFilesTest, AppendsTrimTrailingBlanksAndKeepEmptyLines) {
  start_session_in(root.folder());
  const session_file_set& files = session_files();
  WRITE_LOG_LINE("result   ");
  WRITE_LOG_LINE("     ");
  WRITE_LOG_LINE("  indented");
  // Longer than the 1024 characters at which APPEND_FILE_TO_LOG cuts: a single appended command
  // loses only its trailing blanks.
  WRITE_COMMAND_FILE_LINE(std::string(1500, 'c') + "  ");
  WRITE_KILL_FILE_LINE("/tmp/x*.tmp ");
  auto log = read_lines(files.log_file);
  // Three header lines and three appended ones; the line of five blanks counts, as an empty line.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[3], "result");
  EXPECT_EQ(log[4], "");
  EXPECT_EQ(log[5], "  indented");
  EXPECT_EQ(read_lines(files.command_file).at(1), std::string(1500, 'c'));
  // Index 2, since the kill file's header and the graphics file's name come first.
  EXPECT_EQ(read_lines(files.kill_file).at(2), "/tmp/x*.tmp");
}

TEST_F(SessionFilesTest, AppendFileToLogCutsLongLinesAndDropsCarriageReturns) {
  start_session_in(root.folder());
  const std::string listing = root.folder() + "listing.lst";
  // Three cases in one listing: blanks before a carriage return, 1030 characters of which 6 must
  // go, and a last line without a newline, which still counts.
  write_text(listing, "first  \r\n" + std::string(1030, 'x') + "\nlast");
  APPEND_FILE_TO_LOG(listing);
  auto log = read_lines(session_files().log_file);
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[3], "first");
  EXPECT_EQ(log[4], std::string(1024, 'x'));
  EXPECT_EQ(log[5], "last");

  // An empty listing must not add even an empty line, and a missing one must leave the log as it
  // was.
  const std::string before = read_text(session_files().log_file);
  write_text(listing, "");
  APPEND_FILE_TO_LOG(listing);
  APPEND_FILE_TO_LOG(root.folder() + "missing.lst");
  EXPECT_EQ(read_text(session_files().log_file), before);
  // A device or FIFO is no file of lines: an endless line or a read that never
  // begins.
  const std::string fifo = root.folder() + "pipe.lst";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& refused : {std::string("/dev/zero"), fifo, root.folder()}) {
    std::vector<std::string> lines;
    EXPECT_FALSE(read_file_lines(refused, lines)) << refused;
    // Refusal has to hold for the log append as well as for the reader; if either opened the FIFO
    // in the ordinary way, the test would hang waiting for a writer.
    APPEND_FILE_TO_LOG(refused);
  }
  EXPECT_EQ(read_text(session_files().log_file), before);
}

TEST_F(SessionFilesTest, AppendsToAMissingFileWriteNothingAnywhere) {
  // Comes before this test starts its session; the call must return without harm although no log
  // has been made for it.
  WRITE_LOG_LINE("before any session");
  start_session_in(root.folder());
  // An append must not create its file: a log removed during the session stays gone, and a name
  // that never existed is not brought into being.
  std::filesystem::remove(session_files().log_file);
  WRITE_LOG_LINE("lost");
  APPEND_LINE_TO_FILE(root.folder() + "absent.txt", "lost");
  EXPECT_FALSE(std::filesystem::exists(session_files().log_file));
  EXPECT_FALSE(std::filesystem::exists(root.folder() + "absent.txt"));
}

}  // namespace
}  // namespace tervalix
