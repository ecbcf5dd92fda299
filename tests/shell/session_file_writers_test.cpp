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
};

const writer_row kWriters[] = {
    {"WRITE_NATIVE", "WRITE_NATIVE TARGET"},
    {"WRITE_CSV", "WRITE_CSV TARGET"},
    {"WRITE_Text", "WRITE_Text\nTARGET\n3\n1\n<EOF>"},
    {"SAVE_AS_LOG", "SAVE_AS_LOG TARGET"},
    {"SAVE_AS_CMD", "SAVE_AS_CMD TARGET"},
    {"SAVE_AS_BST", "SAVE_AS_BST TARGET"},
    {"BOOKS", "BOOKS\nTARGET\nbook_2.csv\nbook_3.csv\nbook_4.csv\n0"},
    {"SAVE_GRF_ASCII", "SAVE_GRF_ASCII TARGET"},
    {"copy", "COPY series.dat TARGET"},
};

// The session's files, by the names the command file gives them.
const char* const kLiveFiles[] = {"run.bat", "session.log", "history.bat", "answers.bst"};

std::string replaced(std::string text, const std::string& target) {
  for (std::size_t at; (at = text.find("TARGET")) != std::string::npos;) text.replace(at, 6, target);
  return text;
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
      const std::string snapshot = command_file ? "" : std::string("COPY ") + live + " before.txt\n";
      const std::string run = "SAVE_AS_LOG session.log\nSAVE_AS_CMD history.bat\nSAVE_AS_BST answers.bst\n"
                              "READ_NATIVE series.dat\nLOAD_GRAF two.grf\n" +
                              snapshot + replaced(writer.lines, live) + "\nEXIT\n";
      write_text(program.data("run.bat"), run);
      EXPECT_EQ(program.run("run.bat"), 1);
      const std::string after = read_text(program.data(live));
      if (command_file) {
        EXPECT_EQ(after, run);
      } else {
        const std::string before = read_text(program.data("before.txt"));
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(after.substr(0, before.size()), before);
      }
      const std::string log = read_text(program.data("session.log"));
      EXPECT_NE(log.find(std::string("Step failed at line ")), std::string::npos) << log;
      EXPECT_NE(log.find("which this session holds"), std::string::npos) << log;
    }
  }
}

}  // namespace
}  // namespace tervalix
