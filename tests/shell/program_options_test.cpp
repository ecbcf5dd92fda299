// Program options found in the saved command line, and the algorithm option.
#include <gtest/gtest.h>

#include "analyses/analysis_table.h"
#include "shell/algorithm_table.h"
#include "shell/program_options.h"

namespace tervalix {
namespace {

// The row number decides, not the place in the command line: "-Pulse -Cosine" gives 10 although
// -Cosine, row 6, stands last. Letter case does not matter, so "-pulse2" finds row 11.
TEST(AlgorithmOption, LastRowInTableOrderWinsAmongWholeArguments) {
  // The expected numbers below are rows of the installed table, so it is filled before the first
  // lookup.
  install_analysis_rows();
  struct {
    const char* arguments;
    int row;
  } cases[] = {
      {"", 1},
      {"-DECONV", 7},
      {"-Pulse -Cosine", 10},
      {"-pulse2", 11},
      {"-Pulse4", 12},
      {"-Cosine", 6},
      {"-@ run.bat -cosine", 6},
      // Names that merely contain an option choose nothing.
      {"data/run-Cosine.dat", 1},
      {"-@ /data/study-Cosine/run.bat", 1},
      {"-Cosines", 1},
      {"\"my -Cosine.bat\"", 1},
      {"-X_ApEn -ApEn", 14},
      {"-Gold_Method", 8},
  };
  for (const auto& c : cases) {
    // The 1 passed in is the row expected back when no whole argument names an algorithm, as for
    // "-Cosines".
    EXPECT_EQ(algorithm_option_row(c.arguments, 1), c.row) << c.arguments;
  }
}

// The kind of option outranks its position: "-HELP -EDIT:a.txt" gives kEdit. -Edit is found after
// another word, but "x -SHELL" gives kNone.
TEST(ProgramOptions, OneShotOptionsAndTheirArguments) {
  struct {
    const char* arguments;
    one_shot_option option;
    // Everything after the colon, blanks and later options included; empty when no colon follows
    // the option, so the y of "x.dat -Edit y" is dropped.
    const char* argument;
  } cases[] = {
      {"", one_shot_option::kNone, ""},
      {"-EDIT:notes.txt -Deconv", one_shot_option::kEdit, "notes.txt -Deconv"},
      {"-edit", one_shot_option::kEdit, ""},
      {"x.dat -Edit y", one_shot_option::kEdit, ""},
      {"-HELP -EDIT:a.txt", one_shot_option::kEdit, "a.txt"},
      {"-help", one_shot_option::kHelp, ""},
      {"-CD:", one_shot_option::kChangeFolder, ""},
      {"-cd:/home/me/my data", one_shot_option::kChangeFolder, "/home/me/my data"},
      {"-print", one_shot_option::kPrint, ""},
      {"-PRINT:report.lst", one_shot_option::kPrint, "report.lst"},
      {"-SHELL", one_shot_option::kShell, ""},
      {"x -SHELL", one_shot_option::kNone, ""},
      // Paths that merely contain an option are plain words.
      {"/data/my-help/s.dat", one_shot_option::kNone, ""},
      {"/data/x-edit:y.dat", one_shot_option::kNone, ""},
      {"-helpers.dat", one_shot_option::kNone, ""},
      {"\"/data/a -help b/s.dat\"", one_shot_option::kNone, ""},
  };
  for (const auto& c : cases) {
    const program_options options = parse_program_options(c.arguments);
    EXPECT_EQ(options.one_shot, c.option) << c.arguments;
    EXPECT_EQ(options.one_shot_argument, c.argument) << c.arguments;
  }
}

// Unlike a one-shot argument, the file name is a single word: it ends before -Cosine or -Deconv,
// and quotes keep a blank inside it and are removed.
TEST(ProgramOptions, CommandFileOption) {
  struct {
    const char* arguments;
    // True even for a lone "-@", whose file is empty, so a found option does not imply a name.
    bool found;
    const char* file;
    // Tells the "-@" forms, spaced, joined or quoted, from a bare "@run.bat".
    bool dash_at;
  } cases[] = {
      {"-@ s.bat", true, "s.bat", true},
      {"-Pulse -@ s.bat -Cosine", true, "s.bat", true},
      {"-@ \"my runs/s.bat\" -Deconv", true, "my runs/s.bat", true},
      {"\"-@\" s.bat", true, "s.bat", true},
      {"@run.bat", true, "run.bat", false},
      {"-@run.bat", true, "run.bat", true},
      {"-@", true, "", true},
      {"/home/me@work/x.dat", false, "", false},
      {"-Deconv", false, "", false},
  };
  for (const auto& c : cases) {
    const program_options options = parse_program_options(c.arguments);
    EXPECT_EQ(options.command_file_option, c.found) << c.arguments;
    EXPECT_EQ(options.command_file, c.file) << c.arguments;
    EXPECT_EQ(options.dash_at_option, c.dash_at) << c.arguments;
  }
}

// The second line holds a different option, which must leave the flag unset.
TEST(ProgramOptions, GraphicsViewOption) {
  EXPECT_TRUE(parse_program_options("-GRF_VIEW").grf_view);
  EXPECT_FALSE(parse_program_options("-@ s.bat").grf_view);
}

}  // namespace
}  // namespace tervalix
