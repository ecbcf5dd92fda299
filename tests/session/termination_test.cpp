// Termination: what it deletes, what it keeps, and how two instances sharing
// the temp folder leave each other alone.
#include "session/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "session/core/session.h"
#include "platform/terminating_signals.h"
#include "session/session_file_commands.h"
#include "session_fixture.h"

namespace tervalix {
namespace {

using testing_support::file_names_in;
using testing_support::write_text;
namespace fs = std::filesystem;

class TerminationTest : public testing_support::SessionTest {};

TEST_F(TerminationTest, OnlyInstanceDeletesItsFilesAndEmptiesTheTempFolder) {
  const session_file_set files = session_files();
  for (const char* name : {"scratch.tmp", "W1.tmp", "W2.tmp", "left by a crash.txt", "DEAD.bsy"})
    write_text(temp() + name, "x");
  fs::create_directories(temp() + "Wsub.tmp");
  write_text(root.folder() + "outside.txt", "x");
  write_text(root.folder() + "data/W3.tmp", "x");
  WRITE_KILL_FILE_LINE(temp() + "scratch.tmp");
  WRITE_KILL_FILE_LINE("   ! a comment, not " + temp() + "scratch.tmp");
  WRITE_KILL_FILE_LINE(temp() + "W*.tmp");
  WRITE_KILL_FILE_LINE(temp() + "W*.tmp");
  WRITE_KILL_FILE_LINE(root.folder() + "outside.txt");
  WRITE_KILL_FILE_LINE(temp() + "../data/W*.tmp");
  SAVE_LOG_FILE_AS(root.folder() + "data/kept.log");

  end_session();
  EXPECT_TRUE(file_names_in(temp()).empty());
  EXPECT_TRUE(fs::is_directory(temp() + "Wsub.tmp"));
  EXPECT_TRUE(fs::exists(root.folder() + "outside.txt"));
  EXPECT_TRUE(fs::exists(root.folder() + "data/W3.tmp"));
  EXPECT_TRUE(fs::exists(root.folder() + "data/kept.log"));
  EXPECT_FALSE(fs::exists(files.command_file));
  EXPECT_FALSE(fs::exists(files.kill_file));
}

TEST_F(TerminationTest, InTheHelpFolderOnlyTheScratchFilesOfDownloadsAreFollowed) {
  const std::string help = root.folder() + "help/";
  const std::vector<std::string> kept = {"ABCDEFGHIJKLMNOPQRS.tmp", "ABCDEFGHIJKLMNOPQRST.pdf", "ABCDEFGHIJKLMNOPQRSTU.tmp",
                                         "ABCDEFGHIJKLMNOPQRSt.log", "manual_090124.pdf"};
  for (const std::string& name : kept) write_text(help + name, "x");
  for (const char* name : {"ABCDEFGHIJKLMNOPQRST.tmp", "ZYXWVUTSRQPONMLKJIHG.log"}) {
    write_text(help + name, "x");
    WRITE_KILL_FILE_LINE(help + name);
  }
  for (const std::string& name : kept) WRITE_KILL_FILE_LINE(help + name);
  WRITE_KILL_FILE_LINE(help + "*.pdf");
  WRITE_KILL_FILE_LINE(help + "????????????????????.tmp");
  WRITE_KILL_FILE_LINE(temp() + "../help/*");
  end_session();
  EXPECT_EQ(file_names_in(help), kept);
}

TEST_F(TerminationTest, AKeptFileInTheTempFolderSurvivesTheEmptying) {
  const std::string kept = temp() + "kept answers.BST";
  SAVE_ANSWER_FILE_AS(kept);
  WRITE_KILL_FILE_LINE(temp() + "*.BST");
  end_session();
  EXPECT_EQ(file_names_in(temp()), std::vector<std::string>{"kept answers.BST"});
}

// Reads the names a child instance reports, one a line, until an empty line.
std::vector<std::string> read_names(int descriptor) {
  std::string text;
  char c;
  while (::read(descriptor, &c, 1) == 1 && !(c == '\n' && !text.empty() && text.back() == '\n')) text += c;
  std::vector<std::string> names;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

TEST_F(TerminationTest, TwoInstancesEndingInTurn) {
  int report[2], go[2];
  ASSERT_EQ(::pipe(report), 0);
  ASSERT_EQ(::pipe(go), 0);
  write_text(temp() + "AAAA.bsy", "");  // a dead marker listed before the live one
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The second instance: its own session in the same root.
    session second;
    session_scope scope(second);
    start_session_in(root.folder());
    const session_file_set& files = session_files();
    std::string names = files.command_file + "\n" + files.log_file + "\n" + files.answer_file + "\n" +
                        files.kill_file + "\n" + busy_marker_path() + "\n\n";
    (void)!::write(report[1], names.data(), names.size());
    char signal;
    (void)!::read(go[0], &signal, 1);
    SAVE_LOG_FILE_AS(temp() + "kept.log");
    TERMINATE_PROGRAM();
  }
  ::close(report[1]);
  ::close(go[0]);
  const std::vector<std::string> second = read_names(report[0]);
  ASSERT_EQ(second.size(), 5u);
  const session_file_set first = session_files();

  end_session();
  for (const std::string& name : second) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_FALSE(fs::exists(first.log_file));
  EXPECT_FALSE(fs::exists(temp() + "AAAA.bsy"));

  (void)!::write(go[1], "g", 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(file_names_in(temp()), std::vector<std::string>{"kept.log"});
  ::close(report[0]);
  ::close(go[1]);
}

// temp/ replaced by a link during the session: the end of the session
// deletes nothing in the folder the link leads to, and leaves the link.
TEST_F(TerminationTest, ATempFolderReplacedByALinkIsNotCleaned) {
  const std::string other = root.folder() + "other/";
  fs::create_directories(other);
  const std::vector<std::string> kept = {"razevir.dat", "scratch.tmp"};
  for (const std::string& name : kept) write_text(other + name, "x");
  WRITE_KILL_FILE_LINE(temp() + "*.tmp");
  fs::rename(root.folder() + "temp", root.folder() + "temp.old");
  fs::create_symlink(other, root.folder() + "temp");
  end_session();
  EXPECT_EQ(file_names_in(other), kept);
  EXPECT_TRUE(fs::is_symlink(root.folder() + "temp"));
}

// temp/ swapped for a link while the end cleans it (here while the update
// list's question is asked, after the kill list was followed and before the
// folder is emptied): the emptying goes on in the folder the session began
// in, through the handle it opened then, keeping the kept answer file, and
// deletes none of the 20 files (nor the dead marker) in the folder the link
// leads to.
TEST_F(TerminationTest, ATempFolderSwappedForALinkWhileItIsCleanedLeadsNoDeletionElsewhere) {
  const std::string other = root.folder() + "other/";
  fs::create_directories(other);
  std::vector<std::string> kept = {"DEAD.bsy"};
  for (int i = 10; i < 30; ++i) kept.push_back("razevir" + std::to_string(i) + ".dat");
  for (const std::string& name : kept) write_text(other + name, "x");
  write_text(temp() + "scratch.tmp", "x");
  SAVE_ANSWER_FILE_AS(temp() + "kept answers.BST");
  write_text(system() + "updates.txt", "Unknown host nowhere.\n");
  bool swapped = false;
  set_unanswered_question_hook([&](const std::string&) {
    if (swapped) return;
    swapped = true;
    fs::rename(root.folder() + "temp", root.folder() + "temp.old");
    fs::create_symlink(other, root.folder() + "temp");
  });
  end_session();
  ASSERT_TRUE(swapped);
  EXPECT_EQ(file_names_in(other), kept);
  EXPECT_EQ(file_names_in(root.folder() + "temp.old"), std::vector<std::string>{"kept answers.BST"});
}

// A terminating signal is only noted where it comes; the session ends at its
// next safe point as the exit ends it, without a question, and the process
// ends by the signal. A writer it came upon leaves no temporary file, and a
// kept log keeps what was written up to the end.
TEST_F(TerminationTest, ASignalEndsTheSessionAtTheNextSafePointLeavingNothingInTemp) {
  write_text(system() + "updates.txt", "Unknown host nowhere.\n");
  const std::string data = root.folder() + "data/";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    set_process_exit_hook(nullptr);
    end_session_on_terminating_signals(end_session_by_signal);
    write_text(NEW_SCRATCH_FILE("LIST_", ".lst"), "a listing\n");
    SAVE_LOG_FILE_AS(data + "kept.log");
    atomic_file_writer half(data + "razevir.dat");
    half.append(std::string(100000, 'x'));
    ::raise(SIGTERM);
    WRITE_LOG_LINE("after the signal");
    act_on_terminating_signal();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(file_names_in(temp()), std::vector<std::string>{});
  EXPECT_EQ(file_names_in(data), std::vector<std::string>{"kept.log"});
  // The log's last line names the signal, after what came before the ending.
  const std::vector<std::string> log = testing_support::read_lines(data + "kept.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "after the signal");
  EXPECT_EQ(log.back(), "SESSION ENDED BY SIGNAL 15 (SIGTERM)");
  EXPECT_TRUE(fs::exists(system() + "updates.txt"));
}

TEST_F(TerminationTest, AnUpdateListIsScannedOnTheWayOut) {
  write_text(system() + "updates.txt", "Unknown host nowhere.\n");
  queue_box_answer(kAnswerYes);
  end_session();
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "The test for available updates failed.");
  EXPECT_FALSE(fs::exists(system() + "updates.txt"));
}

}  // namespace
}  // namespace tervalix
