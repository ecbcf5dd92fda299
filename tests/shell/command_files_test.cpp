// The command-file stack, its readers and the quoted-word cutter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "session/core/session.h"
#include "platform/files.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/file_name_gate.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::scratch_session;
using testing_shell::write_text;

TEST(CutQuotedWord, CutsWordsAndBlanksWhatItTook) {
  struct {
    std::string source;
    std::size_t word_length;
    std::string word;
    int result;
    std::string rest;
  } cases[] = {
      {"a b", 1024, "a", 2, "  b"},
      {"\"a b\"", 1024, "a b", 6, "     "},
      {"'x y'z w", 1024, "x yz", 7, "       w"},
      {" a", 1024, "", 1, " a"},
      {"", 1024, "", 1, ""},
      {"abcdef g", 3, "abc", 4, "   def g"},
  };
  for (auto& c : cases) {
    std::string source = c.source;
    std::string word;
    EXPECT_EQ(CUT_QUOTED_WORD(source, word, c.word_length), c.result) << c.source;
    EXPECT_EQ(word, c.word) << c.source;
    EXPECT_EQ(source, c.rest) << c.source;
  }
}

class CommandFileStack : public ::testing::Test {
 protected:
  scratch_session session;
};

TEST_F(CommandFileStack, ReadsInnermostFirstSkippingCommentsAndCarriageReturns) {
  write_text(session.file("inner.bat"), "  ! a comment\r\n  INNER 1\r\n\r\nINNER 2");
  write_text(session.file("outer.bat"), "OUTER 1\nOUTER 2\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("outer.bat").string()));
  EXPECT_EQ(NEXT_COMMAND_LINE(), "OUTER 1");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("inner.bat").string()));
  EXPECT_EQ(command_file_depth(), 2);
  EXPECT_EQ(NEXT_COMMAND_LINE(), "INNER 1");
  EXPECT_EQ(NEXT_COMMAND_LINE(), "");  // a blank line is returned as it is
  EXPECT_EQ(NEXT_COMMAND_LINE(), "INNER 2");
  EXPECT_EQ(NEXT_COMMAND_LINE(), "OUTER 2");  // the inner file ended within the call
  EXPECT_EQ(command_file_depth(), 1);
  EXPECT_EQ(NEXT_COMMAND_LINE(), "");
  EXPECT_EQ(command_file_depth(), 0);
  EXPECT_TRUE(contains(session.command_lines(), "!cmd file = " + session.file("inner.bat").string()));
}

// An editor's UTF-8 byte-order mark before the first line is no part of the
// first command; the same bytes on a later line stay where they are.
TEST_F(CommandFileStack, SkipsAByteOrderMarkBeforeTheFirstLine) {
  write_text(session.file("marked.bat"), "\xEF\xBB\xBFSAVE_AS_LOG run.log\n\xEF\xBB\xBFQUIT\n");
  write_text(session.file("marked_comment.bat"), "\xEF\xBB\xBF! a comment\nQUIT\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("marked.bat").string()));
  EXPECT_EQ(NEXT_COMMAND_LINE(), "SAVE_AS_LOG run.log");
  EXPECT_EQ(NEXT_COMMAND_LINE(), "\xEF\xBB\xBFQUIT");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("marked_comment.bat").string()));
  EXPECT_EQ(NEXT_COMMAND_LINE(), "QUIT");
}

// Leading blanks do not count against the 1024 characters: a number after
// 1022 blanks is read whole.
TEST_F(CommandFileStack, LongLinesAreCutAt1024CharactersAfterTheirLeadingBlanks) {
  write_text(session.file("long.bat"), std::string(1500, 'x') + "\n" + std::string(1022, ' ') + "600\n" +
                                           std::string(3000, ' ') + std::string(1025, 'y') + "\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("long.bat").string()));
  EXPECT_EQ(NEXT_COMMAND_LINE().size(), 1024u);
  EXPECT_EQ(NEXT_COMMAND_LINE(), "600");
  EXPECT_EQ(NEXT_COMMAND_LINE(), std::string(1024, 'y'));
}

// A device or FIFO as command file ("@/dev/zero") is refused before it is
// read: it could hold an endless line or never open.
TEST_F(CommandFileStack, DevicesAndFifosAreRefused) {
  const std::string fifo = session.file("pipe.bat").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {std::string("/dev/zero"), fifo}) {
    EXPECT_FALSE(OPEN_COMMAND_FILE(name)) << name;
    EXPECT_TRUE(contains(session.log_lines(), "Could not open command file = " + name)) << name;
    EXPECT_EQ(session.returned_lines("@" + name + "\nAFTER"), std::vector<std::string>{"AFTER"}) << name;
  }
}

TEST_F(CommandFileStack, RefusedPushesAreLoggedOnly) {
  for (int level = 1; level <= kMaxCommandFiles; ++level) {
    const std::string name = session.file("c" + std::to_string(level) + ".bat").string();
    write_text(name, "X\n");
    ASSERT_TRUE(OPEN_COMMAND_FILE(name));
  }
  write_text(session.file("c.bat"), "X\n");
  EXPECT_FALSE(OPEN_COMMAND_FILE(session.file("c.bat").string()));
  EXPECT_FALSE(OPEN_COMMAND_FILE(session.file("missing.bat").string()));
  EXPECT_FALSE(OPEN_COMMAND_FILE(""));
  EXPECT_EQ(command_file_depth(), kMaxCommandFiles);
  const auto log = session.log_lines();
  // At the depth limit every file is one too deep, and the log says so.
  const std::string too_deep = ", command files nest at most 10 deep";
  EXPECT_TRUE(contains(log, "Could not open command file = " + session.file("c.bat").string() + too_deep));
  EXPECT_TRUE(contains(log, "Could not open command file = " + session.file("missing.bat").string() + too_deep));
  EXPECT_TRUE(contains(log, "Could not open command file = " + too_deep));
  EXPECT_TRUE(run_failed());
  EXPECT_EQ(session_file_named(session.file("c1.bat").string()), "the command file being read");
  EXPECT_EQ(session_file_named(session.file("c.bat").string()), "");
  EXPECT_EQ(session_file_named(session.file("missing.bat").string()), "");
}

int count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// A file that calls itself, directly or through another, is opened once: each
// call of a file open on the stack is refused with one log line.
TEST_F(CommandFileStack, AFileOpenOnTheStackIsNotOpenedAgain) {
  const std::string self = session.file("self.bat").string();
  write_text(self, [&] {
    std::string lines;
    for (int call = 0; call < 10; ++call) lines += "@ " + self + "\n";
    return lines + "SELF\n";
  }());
  EXPECT_EQ(session.returned_lines("@" + self + "\nAFTER"), (std::vector<std::string>{"SELF", "AFTER"}));
  EXPECT_EQ(count(session.log_lines(), "Refused command file = " + self + ", it is open already"), 10);
  EXPECT_EQ(count(session.command_lines(), "!cmd file = " + self), 1);

  const std::string a = session.file("a.bat").string(), b = session.file("b.bat").string();
  write_text(a, "@" + b + "\nA\n");
  write_text(b, "@" + a + "\nB\n");
  EXPECT_EQ(session.returned_lines("@" + a), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(count(session.log_lines(), "Refused command file = " + a + ", it is open already"), 1);
}

// Reads the stack to its end as the dispatcher would, opening the file of
// each "@" line; returns the other lines.
std::vector<std::string> lines_run() {
  std::vector<std::string> lines;
  while (command_file_depth() > 0) {
    const std::string line = NEXT_COMMAND_LINE();
    if (!line.empty() && line[0] == '@') OPEN_COMMAND_FILE(line.substr(1));
    else if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// A session sets no total on what its command files hold: a batch of a
// million lines runs to its end, and so does one that calls more distinct
// files, each once, than any total of opens would allow.
TEST_F(CommandFileStack, ABatchOfAMillionDistinctLinesRunsWhole) {
  const std::string batch = session.file("batch.bat").string();
  std::string text;
  for (int line = 1; line <= 1000000; ++line) text += "LINE " + std::to_string(line) + "\n";
  write_text(batch, text);
  ASSERT_TRUE(OPEN_COMMAND_FILE(batch));
  const std::vector<std::string> lines = lines_run();
  ASSERT_EQ(lines.size(), 1000000u);
  EXPECT_EQ(lines.back(), "LINE 1000000");

  std::string calls;
  for (int file = 1; file <= 1500; ++file) {
    const std::string name = session.file("part" + std::to_string(file) + ".bat").string();
    write_text(name, "PART " + std::to_string(file) + "\n");
    calls += "@" + name + "\n";
  }
  write_text(batch, calls);
  ASSERT_TRUE(OPEN_COMMAND_FILE(batch));
  const std::vector<std::string> parts = lines_run();
  ASSERT_EQ(parts.size(), 1500u);
  EXPECT_EQ(parts.back(), "PART 1500");
  const std::vector<std::string> log = session.log_lines();
  EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                           [](const std::string& line) { return line.find("Refused") != std::string::npos; }));
}

// Files that call the next ones repeatedly multiply the runs of the last one:
// a session opens one file kMostOpensOfOneFile times, however it is named,
// and refuses each further call of it with one log line.
TEST_F(CommandFileStack, ASessionOpensOneFileABoundedNumberOfTimes) {
  const std::string a = session.file("a.bat").string(), b = session.file("b.bat").string();
  const std::string c = session.file("c.bat").string();
  const int calls = 101;  // 101 x 100 calls of c, 100 more than it may run
  std::string a_text, b_text;
  for (int k = 0; k < calls; ++k) a_text += "@" + b + "\n";
  for (int k = 0; k < 100; ++k) b_text += "@" + session.file("sub/../c.bat").string() + "\n";
  std::filesystem::create_directories(session.file("sub"));
  write_text(a, a_text);
  write_text(b, b_text);
  write_text(c, "C\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(a));
  const std::vector<std::string> lines = lines_run();
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kMostOpensOfOneFile));
  const std::string refusal = "Refused command file = " + session.file("sub/../c.bat").string() +
                              ", the session has run it " + std::to_string(kMostOpensOfOneFile) + " times";
  EXPECT_EQ(count(session.log_lines(), refusal), calls * 100 - kMostOpensOfOneFile);
  EXPECT_FALSE(OPEN_COMMAND_FILE(c));  // the same file by its own name
  EXPECT_TRUE(OPEN_COMMAND_FILE(b));   // another file still opens
  tervalix::session next;  // a new session opens it again
  session_scope in_next(next);
  EXPECT_TRUE(OPEN_COMMAND_FILE(c));
}

// A file on the stack is the file that was opened, whatever folder is made
// current after it: its own name taken in another folder is another file,
// and another spelling of it from there is the same one, for the stack and
// for every writer that asks whether the session holds it.
TEST_F(CommandFileStack, FilesOnTheStackAreKnownByWhatWasOpenedNotByTheirNames) {
  std::filesystem::create_directories(session.file("first"));
  std::filesystem::create_directories(session.file("second"));
  write_text(session.file("first/run.bat"), "FIRST\n");
  write_text(session.file("second/run.bat"), "SECOND\n");
  ASSERT_TRUE(enter_session_folder(session.file("first").string()));
  ASSERT_TRUE(OPEN_COMMAND_FILE("run.bat"));
  ASSERT_TRUE(enter_session_folder(session.file("second").string()));
  const struct {
    const char* name;
    const char* held;  // what the writers' gate calls it
    bool opens;
  } cases[] = {
      {"run.bat", "", true},  // second/run.bat
      {"../first/run.bat", "the command file being read", false},
      {"./../second/../first/run.bat", "the command file being read", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(session_file_named(row.name), row.held);
    const int depth = command_file_depth();
    EXPECT_EQ(OPEN_COMMAND_FILE(row.name), row.opens);
    EXPECT_EQ(command_file_depth(), depth + (row.opens ? 1 : 0));
  }
  EXPECT_TRUE(contains(session.log_lines(), "Refused command file = ../first/run.bat, it is open already"));
  EXPECT_EQ(NEXT_COMMAND_LINE(), "SECOND");
  EXPECT_EQ(NEXT_COMMAND_LINE(), "FIRST");
}

// The files the session writes are never read as its commands: each line its
// run adds to them would come back as a command. Refused by whatever name
// reaches them, a link or the descriptor the session holds included.
TEST_F(CommandFileStack, TheFilesTheSessionWritesAreNotReadAsCommands) {
  WRITE_LOG_LINE("a line of the log");
  WRITE_COMMAND_FILE_LINE("READ_NATIVE series.dat");
  std::filesystem::create_symlink(session_files().log_file, session.file("log_link.bat"));
  const struct {
    std::string name;
    const char* held;
  } cases[] = {
      {session_files().log_file, "the session log"},
      {session.file("log_link.bat").string(), "the session log"},
      {session_files().command_file, "the command history"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(OPEN_COMMAND_FILE(row.name));
    EXPECT_EQ(command_file_depth(), 0);
    EXPECT_TRUE(contains(session.log_lines(),
                         "Refused command file = " + row.name + ", it is " + row.held + ", which this session writes"));
  }
}

TEST_F(CommandFileStack, AtCommandTakesTheNameWithOrWithoutABlank) {
  write_text(session.file("my runs.bat"), "Y\n");
  write_text(session.file("n.bat"), "Z\n");
  int type = -1;
  Event message;
  message.value1 = -1;
  std::string text = "@" + session.file("n.bat").string();
  EXPECT_EQ(HANDLE_RUN_COMMAND_FILE(type, message, text), 1);
  text = "@  \"" + session.file("my runs.bat").string() + "\" extra";
  EXPECT_EQ(HANDLE_RUN_COMMAND_FILE(type, message, text), 1);
  EXPECT_EQ(NEXT_COMMAND_LINE(), "Y");
  EXPECT_EQ(NEXT_COMMAND_LINE(), "Z");
  text = "@";
  EXPECT_EQ(HANDLE_RUN_COMMAND_FILE(type, message, text), 1);
  EXPECT_TRUE(contains(session.log_lines(), "Could not open command file ="));
  text = "READ_NATIVE x@y.dat";
  EXPECT_EQ(HANDLE_RUN_COMMAND_FILE(type, message, text), 0);
}

}  // namespace
}  // namespace tervalix
