// Every analysis command that takes argument lines, replayed through the
// program's main loop (in the test process) with one line spoiled in six
// ways: each spoilt command is refused with a log line naming the argument
// line, nothing is calculated or recorded, and every argument line is still
// consumed (none is taken for a command). The commands come from their
// declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "analyses_in_process.h"
#include "numeric_text/text_utils.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_command.h"

namespace tervalix {
namespace {

using testing_shell::read_lines;
using testing_shell::write_text;
namespace fs = std::filesystem;

struct analysis_command {
  const char* algorithm;
  const char* keyword;
  std::vector<std::string> arguments;  // a valid set of argument lines
  std::size_t spoilt;                  // the line (from 1) whose field refuses each bad value
};

// Each spoilt field refuses words, NaN, infinity, negative values, the largest
// double (above the largest maximum delay, 0.179E309),
// a line of 100 KB, and its valid line with a word past the field's 80
// characters (a fit flag there would be lost).
std::vector<std::string> bad_values(const std::string& valid_line) {
  return {"abc", "NaN", "inf", "-5", "1.7976931348623157e308", std::string(100000, '7'), valid_line + std::string(80, ' ') + "1"};
}

// The lower end of the argument's range (the upper end where the lower is
// refused); the loaded series are taken in turn.
double valid_value(const argument_declaration& argument, int& series) {
  if (argument.loaded_set) return series++ % 2 + 1;
  return argument.range.above_lowest ? argument.range.highest : argument.range.lowest;
}

// A declared command's valid lines: each argument (and of a repeated group
// the rows its count gives) at a valid value. The spoilt line is the first
// whose replay range refuses every bad value; of a command with a repeated group, a
// row's (a refused count leaves the lines of the rows unknown). Ranges that
// follow the data are those of subject01, the current series.
analysis_command declared_command(const command_declaration& declared) {
  analysis_command command{ALGORITHM_ROW(declared.algorithm_row).key, declared.heading.keyword.data(), {}, 0};
  int series = 0;
  std::vector<argument_declaration> arguments = testing_shell::arguments_on_series(declared, "subject01.dat");
  std::vector<double> values;
  for (const argument_declaration& argument : arguments) values.push_back(valid_value(argument, series));
  const std::size_t first_row = arguments.size();
  if (declared.repeated_rows) {
    for (const argument_declaration& row : declared.repeated_rows(values)) {
      arguments.push_back(row);
      values.push_back(valid_value(row, series));
    }
  }
  std::size_t line = 0;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    if (!arguments[k].same_line) ++line;
    // A bad line stands in for the line's first field.
    const bool may_spoil = !arguments[k].same_line && (!declared.repeated_rows || k >= first_row);
    // A command that knows no "<default>" reads a line without a number as
    // 0: its spoilt line's replay range refuses 0 as well.
    const field_range range = replayed_range(arguments[k]);
    const bool reads_words_as_0 = !declared.heading.accepts_default;
    const bool refuses = arguments[k].kind != argument_kind::kLogical && !range.holds(-5.0) &&
                         !(reads_words_as_0 && range.holds(0.0));
    if (command.spoilt == 0 && may_spoil && refuses) command.spoilt = line;
  }
  // The valid line goes without its comment: a comment may run past the field.
  for (const std::string& text : argument_lines(declared.heading, arguments, values)) {
    command.arguments.push_back(trim(text.substr(0, text.find('!'))));
  }
  return command;
}

std::vector<analysis_command> every_command() {
  testing_shell::analyses_in_process installed;
  std::vector<analysis_command> commands;
  for (const command_declaration& declared : declared_analysis_commands()) {
    commands.push_back(declared_command(declared));
  }
  return commands;
}

TEST(ReplayedArguments, EveryAnalysisCommandRefusesABadLineAndChangesNothing) {
  const std::vector<analysis_command> commands = every_command();
  EXPECT_GE(commands.size(), 14u);
  for (const analysis_command& command : commands) {
    // ApEn's replay runs every value its types hold (a word reads as 0) and
    // refuses only a negative or too large count of cycles: no line of it
    // refuses every bad value. Every other command has one.
    if (std::string(command.keyword) == "APEN_CALCULATE") {
      EXPECT_EQ(command.spoilt, 0u);
      continue;
    }
    ASSERT_NE(command.spoilt, 0u) << command.keyword;
    // A refused argument line ends the run: each bad value has a run of its own.
    for (const std::string& bad : bad_values(command.arguments[command.spoilt - 1])) {
      SCOPED_TRACE(std::string(command.keyword) + " " + bad);
      testing_shell::analyses_in_process program;
      for (const char* name : {"subject01.dat", "subject02.dat"}) {
        fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / name, program.data(name));
      }
      std::string lines = "SAVE_AS_CMD history.bat\nSAVE_AS_LOG session.log\nREAD_NATIVE subject02.dat\n"
                          "READ_NATIVE subject01.dat\nAlgorithm " +
                          std::string(command.algorithm) + "\n" + command.keyword + "\n";
      for (std::size_t k = 1; k <= command.arguments.size(); ++k) {
        lines += (k == command.spoilt ? bad : command.arguments[k - 1]) + "\n";
      }
      write_text(program.data("run.bat"), lines + "READ_NATIVE never_read.dat\nEXIT\n");
      program.run_command_file("run.bat");

      const std::string refusal =
          std::string(command.keyword) + " refused: argument line " + std::to_string(command.spoilt) + ", ";
      const std::vector<std::string> log = read_lines(program.data("session.log"));
      const auto refusals = std::count_if(log.begin(), log.end(), [&](const std::string& line) {
        return equal_no_case(line.substr(0, std::min(line.size(), refusal.size())), refusal);
      });
      EXPECT_EQ(refusals, 1);
      for (const std::string& line : log) {
        EXPECT_EQ(line.find("is no command"), std::string::npos) << line;
        EXPECT_EQ(line.find("never_read.dat"), std::string::npos) << line;
      }
      for (const std::string& line : read_lines(program.data("history.bat"))) {
        EXPECT_FALSE(equal_no_case(trim(line), command.keyword)) << command.keyword << " was recorded";
      }
    }
  }
}

}  // namespace
}  // namespace tervalix
