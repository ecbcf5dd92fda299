// Every command that writes a file it is named, run by the real program
// onto every file the session holds open or will append to: the command
// file being read, the session log, the command history and the answer
// file. Each write is refused and named in the log, the file keeps every
// byte it had (the files the session appends to only grow at their end),
// and the run's exit status is 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "converter_fixture.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// A writer: its command lines, with TARGET for the name it writes.
struct writer_row {
  const char* keyword;
  const char* lines;
  bool reads_backslash;  // reads a '\\' in the name as a '/'
};

const writer_row kWriters[] = {
    {"WRITE_NATIVE", "WRITE_NATIVE TARGET", false},
    {"WRITE_CSV", "WRITE_CSV TARGET", false},
    {"WRITE_Text", "WRITE_Text\nTARGET\n3\n1\n<EOF>", true},
    {"SAVE_AS_LOG", "SAVE_AS_LOG TARGET", false},
    {"SAVE_AS_CMD", "SAVE_AS_CMD TARGET", false},
    {"SAVE_AS_BST", "SAVE_AS_BST TARGET", false},
    {"BOOKS", "BOOKS\nTARGET\nbook_2.csv\nbook_3.csv\nbook_4.csv\n0", true},
    {"SAVE_GRF_ASCII", "SAVE_GRF_ASCII TARGET", false},
    {"copy", "COPY series.dat TARGET", true},
};

// The session's files, by the names the command file gives them.
const char* const kLiveFiles[] = {"run.bat", "session.log", "history.bat", "answers.bst"};

std::string replaced(std::string text, const std::string& target) {
  for (std::size_t at; (at = text.find("TARGET")) != std::string::npos;) text.replace(at, 6, target);
  return text;
}

// The line that snapshots a live session file just before the writer (a copy
// of it): none for the command file, whose text is known.
std::string snapshot_line(const std::string& live, bool command_file) {
  return command_file ? "" : "COPY " + live + " before.txt\n";
}

// After the run: the live file kept every byte it had (a session file only
// grew at its end) and the log names the refusal as a failed step.
void expect_kept_and_refused(const converter_root& program, const std::string& live, bool command_file,
                             const std::string& command_text) {
  const std::string after = read_text(program.data(live));
  if (command_file) {
    EXPECT_EQ(after, command_text);
  } else {
    const std::string before = read_text(program.data("before.txt"));
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after.substr(0, before.size()), before);
  }
  const std::string log = read_text(program.data("session.log"));
  EXPECT_NE(log.find(std::string("Step failed at line ")), std::string::npos) << log;
  EXPECT_NE(log.find("which this session holds"), std::string::npos) << log;
}

TEST(SessionFileWriters, EveryWriterOntoEveryLiveSessionFileIsRefusedAndTheFileKept) {
  for (const writer_row& writer : kWriters) {
    for (const char* live : kLiveFiles) {
      SCOPED_TRACE(std::string(writer.keyword) + " onto " + live);
      converter_root program;
      write_text(program.data("two.grf"), "ALLOCATE\n12.3 11\nVECTOR\n0 0 1 1\nclose\n");
      // The file as it stands just before the writer: the command file as
      // written, a session file as a copy made at that line.
      const bool command_file = std::string(live) == "run.bat";
      const std::string run = "SAVE_AS_LOG session.log\nSAVE_AS_CMD history.bat\nSAVE_AS_BST answers.bst\n"
                              "READ_NATIVE series.dat\nLOAD_GRAF two.grf\n" +
                              snapshot_line(live, command_file) + replaced(writer.lines, live) + "\nEXIT\n";
      write_text(program.data("run.bat"), run);
      EXPECT_EQ(program.run("run.bat"), 1);
      expect_kept_and_refused(program, live, command_file, run);
    }
  }
}

// A queued job whose template names a live session file as the job's log:
// the run would delete that name before the job (and the job write it anew).
// The job is not made, and the file keeps every byte.
TEST(SessionFileWriters, AQueuedJobLoggingIntoALiveSessionFileIsNotRun) {
  for (const char* live : kLiveFiles) {
    SCOPED_TRACE(std::string("a job logging into ") + live);
    converter_root program;
    const bool command_file = std::string(live) == "run.bat";
    write_text(program.data("job.tpl"), "SAVE_AS_LOG " + program.data(live).string() + "\n");
    write_text(program.data("job.par"), "one\n");
    const std::string run = "SAVE_AS_LOG session.log\nSAVE_AS_CMD history.bat\nSAVE_AS_BST answers.bst\n" +
                            snapshot_line(live, command_file) + "Queue\njob.tpl\njob.par\nEXIT\n";
    write_text(program.data("run.bat"), run);
    EXPECT_EQ(program.run("run.bat"), 1);
    expect_kept_and_refused(program, live, command_file, run);
  }
}

// Another spelling of a live file: the writer's name leads to it by another
// way than the name the session gave it.
struct spelling_row {
  const char* why;
  const char* live;    // the file the session holds
  const char* target;  // the name the writer is given
  const char* before;  // lines of the command file before the writer
  bool backslash;      // only for writers that read a '\\' as a '/'
};

const spelling_row kSpellings[] = {
    {"a folder and back", "history.bat", "sub/../history.bat", "", false},
    {"a link", "answers.bst", "alias.bst", "", false},
    {"the command file's name from another folder", "inner.bat", "../inner.bat", "CD sub\n", false},
    {"backslashes", "session.log", "sub\\..\\session.log", "", true},
};

// The writers judge the file a name leads to, not its spelling: each of them
// given another name of a live file is refused, and the file keeps every byte.
// The command file read here was opened by a name relative to the folder
// current then, which a CD changes.
TEST(SessionFileWriters, AnotherSpellingOfALiveFileIsRefusedAndTheFileKept) {
  for (const spelling_row& spelling : kSpellings) {
    for (const writer_row& writer : kWriters) {
      if (spelling.backslash && !writer.reads_backslash) continue;
      SCOPED_TRACE(std::string(writer.keyword) + " onto " + spelling.live + " as " + spelling.target + ": " +
                   spelling.why);
      converter_root program;
      fs::create_directories(program.data("sub"));
      write_text(program.data("two.grf"), "ALLOCATE\n12.3 11\nVECTOR\n0 0 1 1\nclose\n");
      fs::copy_file(program.data("series.dat"), program.data("sub/series.dat"));  // what COPY copies after a CD
      fs::create_symlink("answers.bst", program.data("alias.bst"));
      const bool command_file = std::string(spelling.live) == "inner.bat";
      const std::string inner = std::string(spelling.before) + snapshot_line(spelling.live, command_file) +
                                replaced(writer.lines, spelling.target) + "\n";
      write_text(program.data("inner.bat"), inner);
      write_text(program.data("run.bat"),
                 "SAVE_AS_LOG session.log\nSAVE_AS_CMD history.bat\nSAVE_AS_BST answers.bst\n"
                 "READ_NATIVE series.dat\nLOAD_GRAF two.grf\n@inner.bat\nEXIT\n");
      EXPECT_EQ(program.run("run.bat"), 1);
      expect_kept_and_refused(program, spelling.live, command_file, inner);
    }
  }
}

// DEL judges the entry it removes: a name that leads to a file the session
// writes, by any spelling or a wildcard, removes nothing; a link to one goes
// and leaves the file; a command file being read goes and its reading goes on.
struct removal_row {
  const char* why;
  const char* name;  // the name DEL is given
  const char* live;  // the session's file that must stay
  bool refused;
};

const removal_row kRemovals[] = {
    {"the session log", "session.log", "session.log", true},
    {"the command history by a folder and back", "sub/../history.bat", "history.bat", true},
    {"the answer file by backslashes", "sub\\..\\answers.bst", "answers.bst", true},
    {"a wildcard that matches the log", "*.log", "session.log", true},
    {"a link to the answer file", "alias.bst", "answers.bst", false},
};

TEST(SessionFileWriters, DelRemovesNoFileTheSessionWrites) {
  for (const removal_row& removal : kRemovals) {
    SCOPED_TRACE(std::string("DEL ") + removal.name + ": " + removal.why);
    converter_root program;
    fs::create_directories(program.data("sub"));
    fs::create_symlink("answers.bst", program.data("alias.bst"));
    write_text(program.data("run.bat"), std::string("SAVE_AS_LOG session.log\nSAVE_AS_CMD history.bat\n"
                                                    "SAVE_AS_BST answers.bst\nREAD_NATIVE series.dat\nCOPY ") +
                                            removal.live + " before.txt\nDEL " + removal.name + "\nEXIT\n");
    EXPECT_EQ(program.run("run.bat"), removal.refused ? 1 : 0);
    const std::string before = read_text(program.data("before.txt"));
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(read_text(program.data(removal.live)).substr(0, before.size()), before);
    const std::string log = read_text(program.data("session.log"));
    EXPECT_EQ(log.find("which this session holds") != std::string::npos, removal.refused) << log;
    if (!removal.refused) EXPECT_FALSE(fs::is_symlink(program.data(removal.name)));
  }
}

TEST(SessionFileWriters, DelOfTheCommandFileBeingReadRemovesItAndItsReadingGoesOn) {
  converter_root program;
  write_text(program.data("inner.bat"), "DEL inner.bat\nWRITE_NATIVE after.dat\n");
  write_text(program.data("run.bat"), "SAVE_AS_LOG session.log\nREAD_NATIVE series.dat\n@inner.bat\nEXIT\n");
  EXPECT_EQ(program.run("run.bat"), 0);
  EXPECT_FALSE(fs::exists(program.data("inner.bat")));
  EXPECT_TRUE(fs::exists(program.data("after.dat")));
}

}  // namespace
}  // namespace tervalix
