// Save-as, edit and print of the session files.
#include "session/session_file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "session/user_registry.h"
#include "session_fixture.h"

namespace tervalix {
namespace {

using testing_support::read_lines;
using testing_support::read_text;
using testing_support::write_text;
namespace fs = std::filesystem;

class SessionFileCommandsTest : public testing_support::SessionTest {};

TEST_F(SessionFileCommandsTest, SaveAsMovesTheLogWhichThenOutlivesTheSession) {
  const session_file_set started = session_files();
  const std::string first = root.folder() + "data/first.log";
  const std::string second = root.folder() + "data/second.log";
  write_text(second, "an older file of that name\n");
  SAVE_LOG_FILE_AS("first.log");  // in the session's folder, kept by its full name
  enter_session_folder(root.folder());
  WRITE_LOG_LINE("after the first save");
  SAVE_LOG_FILE_AS(second);
  WRITE_LOG_LINE("after the second save");

  EXPECT_FALSE(fs::exists(started.log_file));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(session_files().log_file, second);
  EXPECT_EQ(session_files().keep_log_file, 1);
  auto lines = read_lines(second);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("! LOG file created by", 0), 0u);
  EXPECT_EQ(lines[3], "after the first save");
  EXPECT_EQ(lines[4], "after the second save");

  end_session();
  EXPECT_TRUE(fs::exists(second));
  EXPECT_FALSE(fs::exists(started.command_file));
  EXPECT_FALSE(fs::exists(started.answer_file));
}

// The answer file is scratch, rewritten without waiting for the disk, until
// the user keeps it.
TEST_F(SessionFileCommandsTest, AnswerFileIsSyncedOnceKept) {
  EXPECT_EQ(answer_file_durability(), file_durability::kScratch);
  SAVE_ANSWER_FILE_AS(root.folder() + "data/kept.BST");
  ASSERT_EQ(session_files().keep_answer_file, 1);
  EXPECT_EQ(answer_file_durability(), file_durability::kSyncedPrivate);
}

// Under an umask of 000 the session files the user keeps are the user's
// alone while the session goes on writing them (others could add commands to
// a history that a replay runs), and take the umask's mode when it ends.
TEST_F(SessionFileCommandsTest, KeptSessionFilesAreTheUsersAloneUntilTheSessionEnds) {
  const mode_t old_umask = ::umask(0);
  const std::string data = root.folder() + "data/";
  SAVE_COMMAND_FILE_AS(data + "history.bat");
  SAVE_LOG_FILE_AS(data + "session.log");
  SAVE_ANSWER_FILE_AS(data + "answers.BST");
  WRITE_COMMAND_FILE_LINE("EXIT");
  WRITE_LOG_LINE("a line");
  EXPECT_TRUE(write_file_atomically(session_files().answer_file, "rewritten\n", answer_file_durability()));
  auto mode_of = [](const std::string& path) { return static_cast<unsigned>(fs::status(path).permissions()); };
  for (const char* name : {"history.bat", "session.log", "answers.BST"}) EXPECT_EQ(mode_of(data + name), 0600u) << name;
  end_session();
  ::umask(old_umask);
  for (const char* name : {"history.bat", "session.log", "answers.BST"}) EXPECT_EQ(mode_of(data + name), 0666u) << name;
  EXPECT_EQ(read_text(data + "answers.BST"), "rewritten\n");
}

// A save-as onto a name where a link was planted replaces the link with the
// saved file, as every file the program writes does: the file the link led
// to is left as it was, and later lines go to the saved file.
TEST_F(SessionFileCommandsTest, SaveAsReplacesALinkAtItsTarget) {
  const std::string victim = root.folder() + "victim.txt";
  write_text(victim, "kept\n");
  const std::string saved[] = {root.folder() + "data/saved.log", root.folder() + "data/saved.bat",
                               root.folder() + "data/saved.BST"};
  for (const std::string& name : saved) fs::create_symlink(victim, name);
  SAVE_LOG_FILE_AS(saved[0]);
  SAVE_COMMAND_FILE_AS(saved[1]);
  SAVE_ANSWER_FILE_AS(saved[2]);
  WRITE_LOG_LINE("after the save");
  WRITE_COMMAND_FILE_LINE("after the save");

  EXPECT_EQ(read_text(victim), "kept\n");
  for (const std::string& name : saved) EXPECT_FALSE(fs::is_symlink(name)) << name;
  EXPECT_EQ(session_files().log_file, saved[0]);
  EXPECT_EQ(read_lines(saved[0]).back(), "after the save");
  EXPECT_EQ(read_lines(saved[1]).back(), "after the save");
}

TEST_F(SessionFileCommandsTest, SaveAsThatCannotCopyIsRefusedAndLosesNothing) {
  const session_file_set started = session_files();
  const std::string before = read_text(started.command_file);
  for (const std::string& target : {started.command_file, temp() + "." + fs::path(started.command_file).filename().string(),
                                    root.folder() + "no such folder/cmd.bat"}) {
    if (target.find("/.") != std::string::npos) fs::create_symlink(started.command_file, target);
    clear_question_record();
    queue_box_answer(kAnswerYes);
    // The session file itself, under its name or another, is refused for the
    // caller to tell; a copy that fails is told as every failed write.
    const std::optional<box_words> refusal = SAVE_COMMAND_FILE_AS(target);
    const bool copy_fails = target.find("no such folder") != std::string::npos;
    EXPECT_EQ(refusal.has_value(), !copy_fails) << target;
    if (refusal) {
      EXPECT_EQ(refusal->text, "Could not save the session file as\r" + target);
    }
    EXPECT_EQ(asked_questions().size(), copy_fails ? 2u : 0u) << target;
    EXPECT_EQ(session_files().command_file, started.command_file);
    EXPECT_EQ(session_files().keep_command_file, 0);
    EXPECT_EQ(read_text(started.command_file), before);
  }
}

TEST_F(SessionFileCommandsTest, PrintRecordsItselfAfterThePrintout) {
  const std::string printed = root.folder() + "printed.txt";
  testing_support::write_script(root.folder() + "printer", "cat \"$1\" > " + printed + "\n");
  USER_REGISTRY_SET("Printer", root.folder() + "printer");
  const std::string before = read_text(session_files().command_file);
  PRINT_COMMAND_FILE("Caption", "");
  EXPECT_EQ(read_text(printed), before);
  PRINT_LOG_FILE("", "");
  PRINT_ANSWER_FILE("", "");
  auto lines = read_lines(session_files().command_file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "PRINT_CMD " + session_files().command_file);
  EXPECT_EQ(lines[2], "PRINT_LOG " + session_files().log_file);
  EXPECT_EQ(lines[3], "PRINT_BST " + session_files().answer_file);
}

}  // namespace
}  // namespace tervalix
