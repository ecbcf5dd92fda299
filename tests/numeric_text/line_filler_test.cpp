// The filler of the lines other programs read: every line end, NUL and other
// control character is refused, naming the line; what a DOS line takes
// besides (plain names and numbers, none shaped as an option); and the
// bounded readers of the files someone else hands in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "numeric_text/bounded_lines.h"
#include "numeric_text/line_filler.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

// Helpers in a namespace of this file's own: a unity build compiles the
// suite's files together.
namespace tervalix {
namespace line_filler_test {

// Every character that would end a line for some reader, or that no line
// another program reads may hold: a name made of each is refused wherever it
// stands in the name, and the refusal names the line and the character.
struct unsafe_row {
  const char* name;
  std::string text;
  const char* words;
};

const unsafe_row kUnsafe[] = {
    {"carriage return", "\r", "a carriage return"},
    {"line feed", "\n", "a line feed"},
    {"CR LF", "\r\n", "a carriage return"},
    {"NUL", std::string(1, '\0'), "a NUL"},
    {"escape", "\x1b", "the control character 0x1B"},
    {"TAB", "\t", "a TAB"},
    {"DEL", "\x7f", "the control character 0x7F"},
    {"next line U+0085", "\xc2\x85", "the control character U+0085"},
    {"line separator U+2028", "\xe2\x80\xa8", "the control character U+2028"},
    {"paragraph separator U+2029", "\xe2\x80\xa9", "the control character U+2029"},
};

TEST(LineFiller, EveryLineEndNulOrControlCharacterIsRefusedNamingTheLine) {
  for (const unsafe_row& row : kUnsafe) {
    for (const std::string& name : {"good.xlsx" + row.text + "/home/u/pwned.txt", row.text + "a.xlsx",
                                    "a.xlsx" + row.text}) {
      SCOPED_TRACE(row.name);
      EXPECT_NE(unsafe_line_character(name), std::string::npos);
      line_filler filler("the workbook converter's argument file /r/temp/ARGS.txt");
      EXPECT_TRUE(filler.add("/r/temp/RESULT.txt", "the result file"));
      EXPECT_FALSE(filler.add(name, "the workbook"));
      EXPECT_FALSE(filler.add("/r/temp/TEXT.csv", "the text file"));  // nothing after a refusal
      EXPECT_TRUE(filler.refused());
      EXPECT_EQ(filler.lines(), std::vector<std::string>{"/r/temp/RESULT.txt"});
      const std::string& refusal = filler.refusal();
      EXPECT_EQ(refusal.rfind("line 2 (the workbook \"", 0), 0u) << refusal;
      EXPECT_NE(refusal.find("of the workbook converter's argument file /r/temp/ARGS.txt would hold " +
                             std::string(row.words)),
                std::string::npos)
          << refusal;
      // The refusal itself holds no control character: it goes into the log.
      EXPECT_EQ(unsafe_line_character(refusal), std::string::npos) << refusal;
      EXPECT_EQ(line_refusal(name, 7, "an answer", "f").rfind("line 7 (an answer \"", 0), 0u);
    }
  }
}

TEST(LineFiller, PlainNamesNumbersAndLettersOfAnyScriptGoIn) {
  line_filler filler("a file");
  const std::vector<std::string> lines = {"/home/u/Series One.xlsx", "M\xc3\xbcller \xe2\x80\x94 2.dat",
                                          "\xe6\x97\xa5\xe6\x9c\xac.csv", "-1.E35", "<EOF>", ""};
  EXPECT_TRUE(filler.add(lines));
  EXPECT_FALSE(filler.refused());
  EXPECT_EQ(filler.lines(), lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  EXPECT_EQ(filler.text(), text);
}

TEST(LineFiller, OptionShapedValuesAreNotNegativeNumbers) {
  const std::pair<const char*, bool> values[] = {
      {"-x", true},        {"-cf", true},         {"--use-compress-program=touch X", true},
      {"--upload-pack=touch X", true}, {"--", true}, {"-e5", true},
      {"-0.5", false},     {"-1.E35", false},     {"-.5", false}, {"-1", false}, {"-", false},
      {"a-b", false},      {"s12.dat", false},    {"", false},    {" -x", false},
  };
  for (const auto& [value, option] : values) {
    EXPECT_EQ(option_shaped(value), option) << value;
    EXPECT_EQ(dos_value_fault_of(value) == dos_value_fault::kOption, option) << value;
  }
}

TEST(LineFiller, WhatADosLineTakes) {
  const std::pair<std::string, dos_value_fault> values[] = {
      {"s12.dat", dos_value_fault::kNone},
      {"b c.dat", dos_value_fault::kNone},
      {"-0.5", dos_value_fault::kNone},
      {"a\rb", dos_value_fault::kUnsafeCharacter},
      {"a\nb", dos_value_fault::kUnsafeCharacter},
      {std::string("a\0b", 3), dos_value_fault::kUnsafeCharacter},
      {"$(touch X)", dos_value_fault::kShellCharacter},
      {"-x;y", dos_value_fault::kShellCharacter},
      {"--upload-pack=touch X", dos_value_fault::kOption},
  };
  for (const auto& [value, fault] : values) {
    EXPECT_EQ(dos_value_fault_of(value), fault) << value;
    EXPECT_FALSE(dos_value_fault_words(fault).empty());
  }
}

// The files someone else hands in are read up to their bound: past it, in
// bytes or lines, they are refused naming the file and the bound before any
// line is kept; a device, a pipe or a folder is refused too; a file with
// Windows line ends reads as its lines.
TEST(BoundedLines, FilesPastTheirBoundAreRefusedNamingItAndTheBound) {
  testing_support::scratch_root scratch;
  const file_bound small{"parameter file", 100, 4};
  std::vector<std::string> lines;
  testing_support::write_text(scratch.file("crlf.par"), "a.dat\r\n\"b c.dat\"\r\nlast");
  EXPECT_EQ(read_bounded_lines(scratch.file("crlf.par"), small, 1024, lines), bounded_read::kRead);
  EXPECT_EQ(lines, (std::vector<std::string>{"a.dat", "\"b c.dat\"", "last"}));

  testing_support::write_text(scratch.file("blank.par"), std::string(5, '\n'));
  EXPECT_EQ(read_bounded_lines(scratch.file("blank.par"), small, 1024, lines), bounded_read::kTooLarge);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(bounded_read_refusal(bounded_read::kTooLarge, scratch.file("blank.par"), small),
            "The parameter file " + scratch.file("blank.par") +
                " holds more than 100 bytes or 4 lines, the bound for parameter files");
  testing_support::write_text(scratch.file("long.par"), std::string(101, 'x'));
  EXPECT_EQ(read_bounded_lines(scratch.file("long.par"), small, 1024, lines), bounded_read::kTooLarge);

  for (const std::string& name : {std::string("/dev/zero"), scratch.folder()})
    EXPECT_EQ(read_bounded_lines(name, small, 1024, lines), bounded_read::kNotRegular) << name;
  const std::string fifo = scratch.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_bounded_lines(fifo, small, 1024, lines), bounded_read::kNotRegular);
  EXPECT_EQ(read_bounded_lines(scratch.file("missing"), small, 1024, lines), bounded_read::kCannotOpen);

  // The bounds of the kinds: an answer file of 16 MB of blank lines (which
  // kept every line in 553 MB) is refused at once.
  const std::string answers = scratch.file("answers.bst");
  {
    std::ofstream out(answers, std::ios::binary);
    const std::string megabyte(1 << 20, '\n');
    for (int i = 0; i < 16; ++i) out << megabyte;
  }
  EXPECT_EQ(read_bounded_lines(answers, kAnswerFileBound, 1024, lines), bounded_read::kTooLarge);
  EXPECT_EQ(bounded_read_refusal(bounded_read::kTooLarge, answers, kAnswerFileBound),
            "The answer file " + answers +
                " holds more than 8388608 bytes or 100000 lines, the bound for answer files");
  // A job's log is read a line at a time, kept nowhere, past any count of
  // lines; past its bytes it is refused.
  const std::string log = scratch.file("job.log");
  testing_support::write_text(log, std::string(1 << 20, '\n'));
  int counted = 0;
  EXPECT_EQ(for_each_bounded_line(log, kJobLogBound, 1024, [&counted](const std::string&) { return ++counted > 0; }),
            bounded_read::kRead);
  EXPECT_EQ(counted, 1 << 20);
  ASSERT_EQ(::truncate(log.c_str(), (64 << 20) + 1), 0);
  EXPECT_EQ(for_each_bounded_line(log, kJobLogBound, 1024, [](const std::string&) { return true; }),
            bounded_read::kTooLarge);
}

}  // namespace line_filler_test
}  // namespace tervalix
