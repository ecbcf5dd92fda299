// DEL, COPY, the session-file copies and DOS: what each does to files, what
// it records and logs, which failures are retried and which end at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/questions.h"
#include "numeric_text/random.h"
#include "shell/file_system_commands.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

class FileSystemCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_random(7);
    set_pause_hook([this](int hundredths) { pauses.push_back(hundredths); });
    enter_session_folder(session.root.string());
  }
  void TearDown() override {
    enter_session_folder(start_folder);
  }

  int command(const std::string& line) {
    int type = kEventCommandLine;
    Event message;
    message.value1 = -1;
    std::string text = line;
    return COPY_DELETE_COMMAND(type, message, text);
  }

  int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  std::string start_folder = session_folder();
  scratch_session session;
  std::vector<int> pauses;
};

TEST_F(FileSystemCommands, KeywordsTakeOnlyTheirOwnLines) {
  struct {
    const char* line;
    int handled;
  } cases[] = {
      {"COPYX a b", 0}, {"DOSE-RESPONSE-OPTIMIZE", 0}, {"DELETE x", 0}, {"COPY_LOGS x", 0},
      {"READ_NATIVE x", 0}, {"del nothing_here.dat", 1}, {"dos", 1},
  };
  queue_box_answer(kAnswerYes);  // nothing_here.dat is missing
  for (const auto& c : cases) EXPECT_EQ(command(c.line), c.handled) << c.line;
}

TEST_F(FileSystemCommands, CopyTakesQuotedNamesAndDefaultsToTheCurrentFolder) {
  write_text(session.file("my data.dat"), "points\n");
  fs::create_directories(session.file("out folder"));
  EXPECT_EQ(command("COPY 'my data.dat' \"out folder\\copy 1.dat\""), 1);
  EXPECT_EQ(read_text(session.file("out folder/copy 1.dat")), "points\n");

  fs::create_directories(session.file("sub"));
  enter_session_folder(session.file("sub").string());
  EXPECT_EQ(command("copy \"../my data.dat\""), 1);
  EXPECT_TRUE(fs::exists(session.file("sub/my data.dat")));
  EXPECT_EQ(count(session.command_lines(), "copy \"../my data.dat\" \"./\""), 1);
  EXPECT_EQ(count(session.log_lines(), "copy \"../my data.dat\" \"./\""), 1);
  EXPECT_TRUE(pauses.empty());
}

TEST_F(FileSystemCommands, SessionFileCopiesRecordTheirDestination) {
  EXPECT_EQ(command("COPY_LOG"), 1);
  const fs::path log_copy = session.root / fs::path(session_files().log_file).filename();
  ASSERT_TRUE(fs::exists(log_copy));
  // The copy already holds the line of the copy that made it.
  EXPECT_TRUE(contains(testing_shell::read_lines(log_copy), "COPY_LOG \"./\""));
  EXPECT_EQ(command("COPY_CMD 'kept history.bat'"), 1);
  EXPECT_TRUE(contains(testing_shell::read_lines(session.file("kept history.bat")), "COPY_LOG \"./\""));
  EXPECT_TRUE(contains(session.command_lines(), "COPY_CMD \"kept history.bat\""));
}

// COPY replaces a link planted at its target with the copy, as every file the
// program writes does, and never writes through it.
TEST_F(FileSystemCommands, CopyReplacesALinkAtItsTarget) {
  write_text(session.file("victim.txt"), "kept\n");
  write_text(session.file("a.dat"), "points\n");
  fs::create_symlink(session.file("victim.txt"), session.file("copy.dat"));
  fs::create_symlink(session.file("victim.txt"), session.file("log copy.log"));
  EXPECT_EQ(command("COPY a.dat copy.dat"), 1);
  EXPECT_EQ(command("COPY_LOG 'log copy.log'"), 1);
  EXPECT_EQ(read_text(session.file("victim.txt")), "kept\n");
  EXPECT_EQ(read_text(session.file("copy.dat")), "points\n");
  EXPECT_FALSE(fs::is_symlink(session.file("log copy.log")));
}

TEST_F(FileSystemCommands, ACopyThatCannotSucceedFailsAtOnce) {
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(command("COPY missing.dat there.dat"), 1);
  EXPECT_TRUE(pauses.empty());
  EXPECT_FALSE(fs::exists(session.file("there.dat")));
  const auto log = session.log_lines();
  EXPECT_EQ(count(log, "copy \"missing.dat\" \"there.dat\""), 1);
  EXPECT_EQ(count(log, "Did not copy!"), 1);
  EXPECT_EQ(asked_questions().front(), "File Command Failed");

  write_text(session.file("a.dat"), "a\n");
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(command("COPY a.dat no_such_folder/a.dat"), 1);
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(command("COPY a.dat ./a.dat"), 1);  // onto itself
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(read_text(session.file("a.dat")), "a\n");
}

TEST_F(FileSystemCommands, ATransientCopyFailureIsRetriedAfterGrowingWaits) {
  write_text(session.file("a.dat"), "a\n");
  int tries = 0;
  set_file_copier([&tries](const std::string& from, const std::string& to) {
    return ++tries > 2 && copy_file(from, to);
  });
  EXPECT_EQ(command("COPY a.dat b.dat"), 1);
  EXPECT_EQ(tries, 3);
  EXPECT_EQ(read_text(session.file("b.dat")), "a\n");
  // Waits of 3 to 4.5 and 4 to 6 seconds, in hundredths.
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_GE(pauses[0], 300);
  EXPECT_LE(pauses[0], 450);
  EXPECT_GE(pauses[1], 400);
  EXPECT_LE(pauses[1], 600);
  EXPECT_EQ(count(session.command_lines(), "copy \"a.dat\" \"b.dat\""), 1);
  EXPECT_EQ(count(session.log_lines(), "Did not copy!"), 2);
}

TEST_F(FileSystemCommands, ACopyThatKeepsFailingIsReportedAndTheProgramGoesOn) {
  write_text(session.file("a.dat"), "a\n");
  set_file_copier([](const std::string&, const std::string&) { return false; });
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(command("COPY a.dat b.dat"), 1);
  // 50 tries: 49 waits, the last of 51 to 76.5 seconds.
  ASSERT_EQ(pauses.size(), 49u);
  EXPECT_GE(pauses.back(), 5100);
  EXPECT_LE(pauses.back(), 7650);
  EXPECT_EQ(count(session.log_lines(), "Did not copy!"), 51);  // one a try, then the report
  EXPECT_EQ(asked_questions().size(), 2u);
}

TEST_F(FileSystemCommands, DeleteRemovesEveryMatchAndNothingElse) {
  for (const char* name : {"r1.tmp", "r2.tmp", "keep.dat"}) write_text(session.file(name), "x\n");
  fs::create_directories(session.file("sub.tmp"));
  EXPECT_EQ(command("DEL *.tmp"), 1);
  EXPECT_FALSE(fs::exists(session.file("r1.tmp")));
  EXPECT_FALSE(fs::exists(session.file("r2.tmp")));
  EXPECT_TRUE(fs::exists(session.file("keep.dat")));
  EXPECT_TRUE(fs::exists(session.file("sub.tmp")));
  EXPECT_EQ(command("del \"keep.dat\""), 1);
  EXPECT_FALSE(fs::exists(session.file("keep.dat")));
  // Nothing left of that name: a failed step at once, without retries.
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(command("DEL keep.dat"), 1);
  EXPECT_TRUE(run_failed());
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(count(session.command_lines(), "del *.tmp"), 1);
  EXPECT_EQ(count(session.log_lines(), "del keep.dat"), 2);

  queue_box_answer(kAnswerYes);
  EXPECT_EQ(command("DEL sub.tmp"), 1);  // a folder is no file to delete
  EXPECT_TRUE(fs::exists(session.file("sub.tmp")));
}

// Each command records a line that, replayed, names the same files: a name
// with blanks in quotes (DEL's "del copy of s01.dat" would delete "copy"),
// one without as it was always recorded. A file "copy" stands by to show a
// replay that cuts the name at its blank.
TEST_F(FileSystemCommands, EveryRecordReplaysOnTheFilesItNamed) {
  struct replay_case {
    const char* line;
    const char* record;
    const char* made;     // the file the command makes, or ""
    const char* deleted;  // the file the command deletes, or ""
  };
  const replay_case cases[] = {
      {"DEL \"copy of s01.dat\"", "del \"copy of s01.dat\"", "", "copy of s01.dat"},
      {"DEL 'copy of *.dat'", "del \"copy of *.dat\"", "", "copy of s01.dat"},
      {"DEL s01.dat", "del s01.dat", "", "s01.dat"},
      {"COPY 's 01.dat' \"copy of s01.dat\"", "copy \"s 01.dat\" \"copy of s01.dat\"", "copy of s01.dat", ""},
      {"COPY_LOG 'copy of s01.log'", "COPY_LOG \"copy of s01.log\"", "copy of s01.log", ""},
      {"COPY_BST 'copy of s01.bst'", "COPY_BST \"copy of s01.bst\"", "copy of s01.bst", ""},
      {"COPY_CMD 'copy of s01.bat'", "COPY_CMD \"copy of s01.bat\"", "copy of s01.bat", ""},
      {"COPY_GRF 'copy of s01.grf'", "COPY_GRF \"copy of s01.grf\"", "copy of s01.grf", ""},
      {"DOS touch 'copy of s01.txt'", "DOS touch 'copy of s01.txt'", "copy of s01.txt", ""},
  };
  write_text(session.file("copy"), "decoy\n");
  write_text(session.file("s 01.dat"), "points\n");
  write_text(session_files().graphics_file, "close\n");  // no graph was drawn yet
  for (const replay_case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    for (int run = 0; run < 2; ++run) {  // the command, then its record replayed
      if (*c.deleted) write_text(session.file(c.deleted), "points\n");
      if (*c.made) fs::remove(session.file(c.made));
      ASSERT_EQ(command(line), 1);
      ASSERT_EQ(session.command_lines().back(), c.record);
      EXPECT_EQ(session.log_lines().back(), c.record);
      if (*c.made) {
        EXPECT_TRUE(fs::exists(session.file(c.made)));
      }
      if (*c.deleted) {
        EXPECT_FALSE(fs::exists(session.file(c.deleted)));
      }
      EXPECT_EQ(read_text(session.file("copy")), "decoy\n");
      line = session.command_lines().back();
    }
  }
  EXPECT_TRUE(asked_questions().empty());
}

bool holds_a_folder(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_directory()) return true;
  return false;
}

TEST_F(FileSystemCommands, DosRunsItsLineAndRemovesItsScript) {
  EXPECT_EQ(command("DOS echo \"one two\" > dos_out.txt"), 1);
  EXPECT_EQ(read_text(session.file("dos_out.txt")), "one two\n");
  EXPECT_TRUE(contains(session.log_lines(), "DOS echo \"one two\" > dos_out.txt"));
  EXPECT_TRUE(list_files(session.root.string(), "*.bat").empty());
  EXPECT_FALSE(holds_a_folder(session.file("temp")));
}

// The script lies in a folder only its user can enter, not in the working
// folder where others may plant a link of the name the seed gives it.
TEST_F(FileSystemCommands, DosNeverWritesItsScriptWhereOthersCanReplaceIt) {
  const std::string planted = RANDOM_NAME_20() + ".bat";
  seed_random(7);
  write_text(session.file("victim.txt"), "kept\n");
  fs::create_symlink(session.file("victim.txt"), session.file(planted));

  EXPECT_EQ(command("DOS stat -c %a \"$(dirname \"$0\")\" > mode.txt; cat \"$0\" > script.txt"), 1);
  EXPECT_EQ(read_text(session.file("victim.txt")), "kept\n");
  EXPECT_EQ(read_text(session.file("mode.txt")), "700\n");
  EXPECT_EQ(read_text(session.file("script.txt")),
            "stat -c %a \"$(dirname \"$0\")\" > mode.txt; cat \"$0\" > script.txt\nexit\n");
  EXPECT_FALSE(holds_a_folder(session.file("temp")));
}

}  // namespace
}  // namespace tervalix
