// The line preprocessor: delivered lines, directives, macros, conditionals,
// includes and the in-band error lines, over small files in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "data/preprocessor.h"
#include "platform/files.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

class PreprocessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_path());
    std::filesystem::create_directories(data_path());
  }
  void TearDown() override { PRE_PROC_CLOSE(); }

  std::string root_path() const { return scratch_.folder() + "root/"; }
  std::string data_path() const { return scratch_.folder() + "data/"; }

  // Writes a file into the data folder (or any folder given with the name).
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = name.starts_with("/") ? name : data_path() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }

  // Preprocesses the text as the main file and returns the delivered lines;
  // errors holds the count PRE_PROC_CLOSE returns.
  std::vector<std::string> run(const std::string& text, int verbose = 0) {
    const std::string path = write("main.dat", text);
    PRE_PROC_INIT(path, root_path(), data_path(), verbose, ';');
    std::vector<std::string> lines;
    std::string line;
    while (c_pre_proc(line) == 0) {
      lines.push_back(line);
      if (lines.size() > 10000) break;  // a runaway would show here, not hang
    }
    EXPECT_EQ(line, "");
    errors = PRE_PROC_CLOSE();
    return lines;
  }

  int errors = -1;
  testing_support::scratch_root scratch_;
};

// A file of the given size: its head, lines of 'x' (which the tests put in a
// branch that is off, so that only their size counts), its tail.
std::string sized_text(const std::string& head, std::size_t size, const std::string& tail) {
  std::string text = head;
  while (text.size() + tail.size() < size) {
    const std::size_t line = std::min<std::size_t>(4096, size - tail.size() - text.size());
    text.append(line - 1, 'x').push_back('\n');
  }
  return text + tail;
}

using Lines = std::vector<std::string>;

TEST_F(PreprocessorTest, EmptyAndBlankLinesAndDirectiveOnlyFiles) {
  EXPECT_EQ(run(""), Lines{});
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(run("\n   \nx __LINE__\r\n"), (Lines{"", "", "x 3"}));
  EXPECT_EQ(run("#define A 1\n#undef A\n"), Lines{});
  EXPECT_EQ(errors, 0);
}

TEST_F(PreprocessorTest, VerboseModeShowsConsumedLines) {
  EXPECT_EQ(run("#verbose on\n#define A 1\n#verbose off\n#define B 2\nA B\n"),
            (Lines{";#verbose on", ";#define A 1", "1 2"}));
  // The verbose argument starts it on; a line with both words leaves it.
  EXPECT_EQ(run("#verbose on off\n#ifdef A\n#endif\n", 1), (Lines{";#verbose on off", ";#ifdef A", ";#endif"}));
}

TEST_F(PreprocessorTest, SubstitutionTable) {
  struct Case {
    const char* text;
    Lines expected;
  };
  const Case cases[] = {
      // Substrings count and case counts; comment and quoted text are substituted too.
      {"#define N 5\n!NX = N\n!nx = n\n; N \"N\"\n", {"!5X = 5", "!nx = n", "; 5 \"5\""}},
      {"__OS__ __FILE_CHAR__ __MS_WINDOWS__\n", {"Linux / __MS_WINDOWS__"}},
      {"#define A \"x y\" z\nA.\n", {"x y."}},
      {"#define A\n[A]\n", {"[]"}},
      {"#define A \" x\"\n[A]\n", {"[]"}},
      {"#define \"AB\" 1\nAB\n", {"1"}},
      {"#define A\t1 2\nA\t1\n", {"2"}},
      {" #define A 1\n", {" #define A 1"}},
      // Later entries work on what earlier ones inserted, never the reverse.
      {"#define B x\n#define A B\nA\n", {"B"}},
      {"#define A B\n#define B x\nA\n", {"x"}},
      // Removal moves the last entry into the freed place: C now comes before B.
      {"#define A 1\n#define B C\n#define C x\n#undef A\nB\n", {"C"}},
      {"#define A 1\n#undef A\n#define A 2\nA\n", {"2"}},
      // A quote that is never closed keeps the word's last character.
      {"#define A \"x y\nA\n", {"x y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.text), c.expected) << c.text;
    EXPECT_EQ(errors, 0) << c.text;
  }
}

TEST_F(PreprocessorTest, PathMacros) {
  const Lines lines = run("__DATA_PATH__|__ROOT_PATH__|__FILE__\n#ifdef __CURRENT_PATH__\nyes\n#endif\n");
  EXPECT_EQ(lines, (Lines{data_path() + "|" + root_path() + "|" + data_path() + "main.dat", "yes"}));
}

TEST_F(PreprocessorTest, DateAndTimeMacros) {
  const Lines lines = run("__DATE__ __TIME__\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{8} \d{6}\.\d{3})"))) << lines[0];
}

TEST_F(PreprocessorTest, ErrorLinesAreDeliveredAndCounted) {
  const char* const bad[] = {
      "#else",          "#endif",           "#bogus x",         "#DEFINE A 1",      "#endifx",
      "#undef Q",       "#undef __FILE__",  "#undef __LINE__",  "#undef __CURRENT_PATH__",
      "#environ TERVALIX_TEST_UNSET_VARIABLE",                  "#include missing.dat",
      "#include __ROOT_PATH__inc.dat",
      // Definitions that substitution could never finish, and one without a name.
      "#define",        "#define S S",      "#define T xTx",
  };
  write(root_path() + "inc.dat", "x\n");
  for (const char* line : bad) {
    EXPECT_EQ(run(std::string(line) + "\n"), Lines{std::string(";pp error: ") + line}) << line;
    EXPECT_EQ(errors, 1) << line;
  }
  EXPECT_EQ(run("#define A 1\n#define A 2\nA\n"), (Lines{";pp error: #define A 2", "1"}));
  EXPECT_EQ(errors, 1);
}

TEST_F(PreprocessorTest, EnvironmentDirectives) {
  setenv("TERVALIX_PP_SET", "value", 1);
  setenv("TERVALIX_PP_BLANK", "   ", 1);
  unsetenv("TERVALIX_PP_UNSET");
  EXPECT_EQ(run("#ifenvir TERVALIX_PP_SET\na\n#endif\n#ifenvir TERVALIX_PP_BLANK\nb\n#endif\n"
                "#ifnenvir TERVALIX_PP_BLANK\nc\n#endif\n#ifnenvir TERVALIX_PP_UNSET\nd\n#endif\n"),
            (Lines{"a", "c", "d"}));
  EXPECT_EQ(run("#environ TERVALIX_PP_SET\n[TERVALIX_PP_SET]\n#environ TERVALIX_PP_BLANK\n"),
            (Lines{"[value]", ";pp error: #environ TERVALIX_PP_BLANK"}));
}

TEST_F(PreprocessorTest, Conditionals) {
  // An undefined outer name: only the outer #else branch comes through.
  EXPECT_EQ(run("#ifdef U\na\n#ifdef __OS__\nb\n#else\nc\n#endif\nd\n#else\ne\n#ifndef U\nf\n#endif\n#endif\ng\n"),
            (Lines{"e", "f", "g"}));
  // A second #else flips back; a conditional left open is not reported.
  EXPECT_EQ(run("#ifdef __OS__\na\n#else\nb\n#else\nc\n"), (Lines{"a", "c"}));
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(run("#ifdef U\n#bogus\n#endif\n"), Lines{});
  EXPECT_EQ(errors, 0);
}

// Seeded files of blocks nested four deep, of every conditional, with
// defines and #else lines inside blocks that are skipped
// (tests/reference/preprocessor_conditionals.py): the lines GNU cpp keeps.
TEST_F(PreprocessorTest, NestedConditionalsKeepWhatCppKeeps) {
  setenv("TERVALIX_PP_SET", "value", 1);
  unsetenv("TERVALIX_PP_UNSET");
  std::ifstream in(std::string(TERVALIX_TEST_DIR) + "/reference/preprocessor_conditionals.txt");
  int cases = 0;
  for (std::string heading; std::getline(in, heading);) {
    std::string text, line;
    while (std::getline(in, line) && line != "---") text += line + "\n";
    Lines kept;
    while (std::getline(in, line) && line != "=== end") kept.push_back(line);
    EXPECT_EQ(run(text), kept) << heading << "\n" << text;
    EXPECT_EQ(errors, 0) << heading;
    ++cases;
  }
  EXPECT_EQ(cases, 60);
}

TEST_F(PreprocessorTest, IncludesNestTwentyDeep) {
  // main.dat includes f1.dat, which includes f2.dat ... f20.dat includes f21.dat.
  for (int i = 1; i <= 20; ++i)
    write("f" + std::to_string(i) + ".dat", "#include f" + std::to_string(i + 1) + ".dat\nin " + std::to_string(i) +
                                                " __LINE__\n");
  write("f21.dat", "never\n");
  const Lines lines = run("#include \"f1.dat\"\n__LINE__ __FILE__\n");
  // f19.dat is the twentieth open file: its include fails and it goes on.
  // The error line about a line of an included file names it, quoting nothing.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], ";pp error: line 1 of f19.dat");
  EXPECT_EQ(lines[1], "in 19 2");
  EXPECT_EQ(lines[19], "in 1 2");
  EXPECT_EQ(lines[20], "2 f19.dat");
  EXPECT_EQ(errors, 1);
}

TEST_F(PreprocessorTest, IncludeNamesAndLineNumbers) {
  write(root_path() + "lib.dat", "!lib __LINE__\n");
  write("my file.dat", "\n!quoted __LINE__ __FILE__\n");
  const Lines lines =
      run("#include <lib.dat>\n#include\t\"my file.dat\"\n#include \"my file.dat\nmain __LINE__ __FILE__\n");
  EXPECT_EQ(lines,
            (Lines{"!lib 1", "", "!quoted 2 my file.dat", "", "!quoted 2 my file.dat", "main 4 my file.dat"}));
  std::filesystem::create_directories(data_path() + "sub");
  write("sub/inc.dat", "!from sub\n");
  EXPECT_EQ(run("#include sub\\inc.dat\n"), Lines{"!from sub"});
  EXPECT_EQ(errors, 0);
}

TEST_F(PreprocessorTest, AFileOpenOnTheIncludeStackIsNotIncludedAgain) {
  // Twice into itself would read the file 3^20 times; the first include is
  // refused as well, so the main file's lines come once.
  EXPECT_EQ(run("#include main.dat\n#include main.dat\nx\n"),
            (Lines{";pp error: #include main.dat", ";pp error: #include main.dat", "x"}));
  EXPECT_EQ(errors, 2);
  // Through a second file, and under another name of the same file.
  write("b.dat", "!b\n#include ./main.dat\n");
  EXPECT_EQ(run("#include b.dat\nx\n"), (Lines{"!b", ";pp error: line 2 of b.dat", "x"}));
  EXPECT_EQ(errors, 1);
  // One after the other, a file may be included again.
  write("c.dat", "!c\n");
  EXPECT_EQ(run("#include c.dat\n#include c.dat\n"), (Lines{"!c", "!c"}));
  EXPECT_EQ(errors, 0);
}

TEST_F(PreprocessorTest, IncludesPerReadAreBounded) {
  write("one.dat", "1\n");
  std::string text;
  for (int i = 0; i < 1001; ++i) text += "#include one.dat\n";
  const Lines lines = run(text);
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[999], "1");
  EXPECT_EQ(lines[1000], ";pp error: #include one.dat");
  EXPECT_EQ(errors, 1);
}

// The includes of one read add at most 32 MB: the sizes of the files
// included, each counted as it is opened, again for a file included again.
// The include that would take the read past the limit is an error line
// naming the file and the limit, and the read ends there. The main file is
// not counted: one plain file larger than the limit reads whole.
TEST_F(PreprocessorTest, TheTextOfOneReadIsBounded) {
  ASSERT_EQ(kMaxReadText, 33554432u);
  const std::string main_text = "#include big.dat\n#include tail.dat\nend\n";
  write("big.dat", sized_text("1\n#ifdef NEVER_DEFINED\n", kMaxReadText - 2, "#endif\n"));
  write("tail.dat", "2\n");
  EXPECT_EQ(run(main_text), (Lines{"1", "2", "end"}));
  EXPECT_EQ(errors, 0);
  write("tail.dat", "22\n");
  EXPECT_EQ(run(main_text), (Lines{"1", ";pp error: tail.dat would take the read past 33554432 characters of text"}));
  EXPECT_EQ(errors, 1);

  EXPECT_EQ(run(sized_text("m\n#ifdef NEVER_DEFINED\n", kMaxReadText + 1024, "#endif\nend\n")), (Lines{"m", "end"}));
  EXPECT_EQ(errors, 0);
}

// An error line about a line of the data file itself quotes the line whole,
// up to the 1024 characters a line holds, those outside printable ASCII
// shown as '?'. About a line of an included file it names the file and the
// line and quotes nothing of it (the included file may be anyone's).
TEST_F(PreprocessorTest, ErrorLinesQuoteTheLineMasked) {
  const std::string long_directive = "#" + std::string(1023, 'z');
  write("main_part.dat", long_directive + "\n");
  EXPECT_EQ(run(long_directive + "\n#bogus\tname\x7f\xc3\xa9\n"),
            (Lines{";pp error: " + long_directive, ";pp error: #bogus\tname???"}));
  EXPECT_EQ(errors, 2);
  write("system\x1b.dat", "#secret MARKER\x01\x1b[2J\n1\n#define __FILE__ MARKER\n#else MARKER\n");
  EXPECT_EQ(run("#include system\x1b.dat\n"),
            (Lines{";pp error: line 1 of system?.dat", "1", ";pp error: line 3 of system?.dat",
                   ";pp error: line 4 of system?.dat"}));
  EXPECT_EQ(errors, 3);
}

// The first line of a file to include is judged after the macros defined so
// far are substituted in it: the preprocessor knows nothing of the data
// format, and a line that reads as data once its macros are replaced is data.
TEST_F(PreprocessorTest, TheFirstLineOfAnIncludeIsJudgedAfterMacroSubstitution) {
  write("macro.txt", "LOW 0.5 0 1\nLOW 0.7 10 1\n");
  EXPECT_EQ(run("#define LOW 1.5\n#include macro.txt\n"), (Lines{"1.5 0.5 0 1", "1.5 0.7 10 1"}));
  EXPECT_EQ(errors, 0);
  write("blank_first.txt", "\n  \r\n  LOW 1 2\n");
  EXPECT_EQ(run("#define LOW 2\n#include blank_first.txt\n"), (Lines{"", "", "  2 1 2"}));
  EXPECT_EQ(errors, 0);
  // Undefined, or defined as a word, LOW is no data, and the file is refused.
  EXPECT_EQ(run("#include macro.txt\n"), Lines{";pp error: #include macro.txt"});
  EXPECT_EQ(run("#define LOW password\n#include macro.txt\n"), Lines{";pp error: #include macro.txt"});
  EXPECT_EQ(errors, 1);
}

// Only regular files outside /proc and /sys that begin as data files do (a
// keyword, a comment, a directive or a first value, after blank lines) are
// included; any other is an error line that names it and quotes nothing of
// it, whatever the name that leads there.
TEST_F(PreprocessorTest, OnlyRegularDataFilesOutsideTheSystemsTreesAreIncluded) {
  const std::string fifo = data_path() + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/proc/self/environ", data_path() + "environ.dat");
  write("secret.env", "TOKEN=sk-live\n1 2 3\n");
  write("key.pem", "-----BEGIN PRIVATE KEY-----\n");
  write("binary.dat", std::string("1 2\0\x01", 6));
  write("word.dat", "\n  password sk-live\n");
  // /proc/loadavg and /proc/uptime begin with a number, as a data file does:
  // only the rule that refuses the files under /proc keeps them out.
  std::filesystem::create_symlink("/proc/loadavg", data_path() + "loadavg.dat");
  // A file the program holds open (here the test's own: a file outside the
  // include stack), reached through its descriptor, is refused too.
  write("held.dat", "1 2 3\n");
  const int held = ::open((data_path() + "held.dat").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::vector<std::string> refused = {"/dev/null", "/dev/zero", "pipe", ".", "/proc/self/environ",
                                            "/proc/version", "/proc/self/root/proc/self/status",
                                            "/sys/kernel/osrelease", "environ.dat", "/proc/loadavg", "/proc/uptime",
                                            "/proc/self/root/proc/uptime", "loadavg.dat",
                                            "/proc/self/fd/" + std::to_string(held), "/dev/fd/" + std::to_string(held),
                                            "secret.env", "key.pem", "binary.dat", "word.dat"};
  for (const std::string& name : refused) {
    EXPECT_EQ(run("#include " + name + "\n"), Lines{";pp error: #include " + name}) << name;
    EXPECT_EQ(errors, 1) << name;
  }
  ::close(held);
  EXPECT_EQ(run("#include held.dat\n"), Lines{"1 2 3"});
  const std::pair<std::string, Lines> data_files[] = {
      {"1.5 0.1 0\n", {"1.5 0.1 0"}}, {"-2e3\n", {"-2e3"}},       {".5\n", {".5"}},       {"+7\n", {"+7"}},
      {"NaN 1\n", {"NaN 1"}},        {"Inf 1\n", {"Inf 1"}},     {",3\n", {",3"}},       {"!NX 3\n", {"!NX 3"}},
      {"; note\n", {"; note"}},      {"#define A 5\nA\n", {"5"}}, {"", {}},
      {"\n \t\r\n\t4\n", {"", " \t", "\t4"}},
  };
  for (const auto& [text, delivered] : data_files) {
    write("inc.dat", text);
    Lines expected = delivered;
    expected.push_back("end");
    EXPECT_EQ(run("#include inc.dat\nend\n"), expected) << text;
    EXPECT_EQ(errors, 0) << text;
  }
}

TEST_F(PreprocessorTest, LongLinesAreCut) {
  const std::string long_line(1100, 'a');
  EXPECT_EQ(run(long_line + "\n"), Lines{std::string(1024, 'a')});
  // The rest of an over-long line is skipped, whatever it holds; a carriage
  // return just past the cut ends the line as it would a shorter one.
  EXPECT_EQ(run(std::string(1025, 'a') + "\nb\n" + std::string(5000, 'c') + "\r\n" + std::string(1024, 'd') +
                "\r\ne"),
            (Lines{std::string(1024, 'a'), "b", std::string(1024, 'c'), std::string(1024, 'd'), "e"}));
  const Lines grown = run("#define X yyyy\n" + std::string(1020, 'b') + "X\n");
  EXPECT_EQ(grown, Lines{std::string(1020, 'b') + "yyyy"});
  const Lines cut = run("#define X yyyyy\n" + std::string(1020, 'b') + "X\n");
  EXPECT_EQ(cut, Lines{std::string(1020, 'b') + "yyyy"});
}

TEST_F(PreprocessorTest, ManyMacrosKeepTheirOrderAndValues) {
  std::string text;
  Lines expected;
  for (int i = 1; i <= 60; ++i) {
    text += "#define M" + std::to_string(1000 + i) + " v" + std::to_string(i) + "\n";
  }
  for (int i = 1; i <= 60; ++i) {
    text += "M" + std::to_string(1000 + i) + "\n";
    expected.push_back("v" + std::to_string(i));
  }
  EXPECT_EQ(run(text), expected);
}

// Substitution work is bounded by what the file holds: 5000 definitions that
// each double the line (162 KB) would rewrite every data line a million times,
// and each such line is an error line instead; a file that uses its many
// macros on every line stays well inside the bound.
TEST_F(PreprocessorTest, MacroSubstitutionIsBoundedByTheFileSize) {
  auto name = [](int i) {
    std::string digits = std::to_string(i);
    return "M" + std::string(4 - digits.size(), '0') + digits;
  };
  std::string text;
  for (int i = 1; i < 5000; ++i) text += "#define " + name(i) + " " + name(i + 1) + name(i + 1) + "\n";
  text += "#define M5000 x\n";
  for (int line = 0; line < 50; ++line) text += "M0001\n";
  const Lines lines = run(text);
  EXPECT_EQ(lines, Lines(50, ";pp error: more macro substitution than the file's size allows: M0001"));
  EXPECT_EQ(errors, 50);

  std::string many;
  Lines expected;
  for (int i = 1; i <= 300; ++i) many += "#define K" + std::to_string(100 + i) + " " + std::to_string(i) + ".5\n";
  for (int line = 0; line < 300; ++line) {
    many += "";
    std::string want;
    for (int k = 0; k < 5; ++k) {
      const int i = 1 + (line * 7 + k * 61) % 300;
      many += (k ? " K" : "K") + std::to_string(100 + i);
      want += (k ? " " : "") + std::to_string(i) + ".5";
    }
    many += "\n";
    expected.push_back(want);
  }
  EXPECT_EQ(run(many), expected);
  EXPECT_EQ(errors, 0);
}

TEST_F(PreprocessorTest, StatesOutsideAnOpenFile) {
  std::string line;
  PRE_PROC_CLOSE();
  EXPECT_EQ(c_pre_proc(line), 1);
  EXPECT_EQ(line, ";pp not initialized");

  PRE_PROC_INIT(data_path() + "no such file.dat", root_path(), data_path(), 0, ';');
  EXPECT_EQ(c_pre_proc(line), 1);
  EXPECT_EQ(line, "c_pre_proc: bad input unit");
  EXPECT_EQ(PRE_PROC_CLOSE(), 1);

  // After the end of the input every further call reports the end again.
  PRE_PROC_INIT(write("one.dat", "x\n"), root_path(), data_path(), 0, ';');
  EXPECT_EQ(c_pre_proc(line), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c_pre_proc(line), 1);
    EXPECT_EQ(line, "");
  }
  EXPECT_EQ(PRE_PROC_CLOSE(), 0);
}

TEST_F(PreprocessorTest, DataFolderIsCurrentWhileOpen) {
  const std::string before = session_folder();
  write("rel.dat", "relative\n");
  PRE_PROC_INIT("rel.dat", root_path(), data_path(), 0, ';');
  EXPECT_TRUE(std::filesystem::equivalent(session_folder(), data_path()));
  std::string line;
  EXPECT_EQ(c_pre_proc(line), 0);
  EXPECT_EQ(line, "relative");
  PRE_PROC_CLOSE();
  EXPECT_EQ(session_folder(), before);
}

TEST_F(PreprocessorTest, AFileNameHoldingAMacroNameEnds) {
  const std::string path = write("x__FILE__.dat", "__FILE__\n");
  PRE_PROC_INIT(path, root_path(), data_path(), 0, ';');
  std::string line;
  EXPECT_EQ(c_pre_proc(line), 0);
  EXPECT_LE(line.size(), 1024u);
  EXPECT_EQ(c_pre_proc(line), 1);
}

// An include opens its file once and decides on what it opened: a name
// that flips between a data file and /proc/self/environ (a link replaced
// over and over while the includes run) never puts a line of the
// environment into what is delivered, whichever file each include found.
// (A file opened again by name after its check fails this test.)
TEST_F(PreprocessorTest, AnIncludeReadsTheFileItJudged) {
  write("plain.dat", "1 2 3\n");
  const std::string link = data_path() + "flip.dat";
  const std::string next = data_path() + "flip.next";
  std::filesystem::create_symlink(data_path() + "plain.dat", link);
  std::atomic<bool> done{false};
  std::thread flipper([&] {
    for (int i = 0; !done; ++i) {
      std::error_code ignored;
      std::filesystem::remove(next, ignored);
      std::filesystem::create_symlink(i % 2 ? "/proc/self/environ" : data_path() + "plain.dat", next, ignored);
      std::filesystem::rename(next, link, ignored);
    }
  });
  std::string text;
  for (int i = 0; i < 200; ++i) text += "#include flip.dat\n";
  int included = 0;
  for (int round = 0; round < 5; ++round) {
    for (const std::string& line : run(text)) {
      EXPECT_EQ(line.find('='), std::string::npos);  // an environment's NAME=value
      EXPECT_TRUE(line == "1 2 3" || line == ";pp error: #include flip.dat") << line;
      included += line == "1 2 3";
    }
  }
  done = true;
  flipper.join();
  EXPECT_GT(included, 0);
}

}  // namespace
}  // namespace tervalix
