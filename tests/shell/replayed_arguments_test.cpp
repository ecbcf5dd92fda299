// Every analysis command that takes argument lines, replayed through the
// program's main loop (in the test process) with one line spoiled in six
// ways: each spoilt command is refused with a log line naming the argument
// line, nothing is calculated or recorded, and every argument line is still
// consumed (none is taken for a command). The commands come from their
// declarations; those that read several fields from a line are listed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "session/text_utils.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_command.h"
#include "analyses_in_process.h"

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

// Each spoilt field refuses words, NaN, infinity, negative values, 1e308,
// a line of 100 KB, and its valid line with a word past the field's 80
// characters (a fit flag there would be lost).
std::vector<std::string> bad_values(const std::string& valid_line) {
  return {"abc", "NaN", "inf", "-5", "1e308", std::string(100000, '7'), valid_line + std::string(80, ' ') + "1"};
}

const std::vector<analysis_command> kUndeclaredCommands = {
    {"Gold_Method", "GOLD_PARAMETERS", {"3", "<default>", "<default>", "0"}, 4},
    {"Deconv", "decon_CALCULATE", {"4", "1", "4", "0", "5", "0 0", "10 0", "5 1", "50 0"}, 8},
    {"Quillotan", "DECON_automatic", {"0.05", "1", "0.05", "1", "4", "1", "1", "45"}, 5},
    {"Tambrel",
     "DOSE-RESPONSE-OPTIMIZE",
     {"1 1 1", "0 <default> 1", "0 <default> 1", "0 <default> 1", "0 <default> 1", "2 2 1", "0 0 1", "0.2 2000 5E-6",
      "1.0 1E7 2 3 2 2", "1", "1.0 1"},
     1},
};

// A declared command's valid lines: each argument at the lower end of its
// range (the upper end where the lower is refused), the series 1 and 2. The
// spoilt line is the first whose range refuses every bad value.
analysis_command declared_command(const command_declaration& declared) {
  analysis_command command{ALGORITHM_ROW(declared.algorithm_row).key, declared.heading.keyword.data(), {}, 0};
  int series = 0;
  std::size_t line = 0;
  std::vector<double> values;
  for (const argument_declaration& argument : declared.arguments) {
    values.push_back(argument.loaded_set           ? ++series
                     : argument.range.above_lowest ? argument.range.highest
                                                   : argument.range.lowest);
    if (!argument.same_line) ++line;
    const bool refuses = argument.kind != argument_kind::kLogical && effective_range(argument).lowest > -5.0;
    if (command.spoilt == 0 && refuses) command.spoilt = line;
  }
  for (const std::string& text : argument_lines(declared, values)) command.arguments.push_back(trim(text));
  return command;
}

std::vector<analysis_command> every_command() {
  testing_shell::analyses_in_process installed;
  std::vector<analysis_command> commands = kUndeclaredCommands;
  for (const command_declaration& declared : declared_analysis_commands()) {
    commands.push_back(declared_command(declared));
  }
  return commands;
}

bool same_text(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

TEST(ReplayedArguments, EveryAnalysisCommandRefusesABadLineAndChangesNothing) {
  const std::vector<analysis_command> commands = every_command();
  EXPECT_GE(commands.size(), kUndeclaredCommands.size() + 10);
  for (const analysis_command& command : commands) {
    ASSERT_NE(command.spoilt, 0u) << command.keyword;
    testing_shell::analyses_in_process program;
    for (const char* name : {"subject01.dat", "subject02.dat"}) {
      fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / name, program.data(name));
    }
    std::string lines = "SAVE_AS_CMD history.bat\nSAVE_AS_LOG session.log\nREAD_NATIVE subject02.dat\n"
                        "READ_NATIVE subject01.dat\nAlgorithm " +
                        std::string(command.algorithm) + "\n";
    const std::vector<std::string> bad_lines = bad_values(command.arguments[command.spoilt - 1]);
    for (const std::string& bad : bad_lines) {
      lines += std::string(command.keyword) + "\n";
      for (std::size_t k = 1; k <= command.arguments.size(); ++k) {
        lines += (k == command.spoilt ? bad : command.arguments[k - 1]) + "\n";
      }
    }
    write_text(program.data("run.bat"), lines + "EXIT\n");
    program.run_command_file("run.bat");

    const std::string refusal =
        std::string(command.keyword) + " refused: argument line " + std::to_string(command.spoilt) + ", ";
    const std::vector<std::string> log = read_lines(program.data("session.log"));
    const auto refusals = std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return same_text(line.substr(0, std::min(line.size(), refusal.size())), refusal);
    });
    EXPECT_EQ(refusals, static_cast<long>(bad_lines.size())) << command.keyword;
    for (const std::string& line : log) {
      EXPECT_EQ(line.find("is no command"), std::string::npos) << command.keyword << ": " << line;
    }
    for (const std::string& line : read_lines(program.data("history.bat"))) {
      EXPECT_FALSE(same_text(trim(line), command.keyword)) << command.keyword << " was recorded";
    }
  }
}

}  // namespace
}  // namespace tervalix
