// The defaults files of Gantrelo (do_cluster.ini), Pulse2 (do_pulse2.ini) and
// Pulse4 (do_pulse4a.ini), the analyses run in the test process: a Calculate
// of Pulse2 or Pulse4 whose every argument line is "<default>" starts from the
// file's values when it holds all of them and from the built-in ones when it
// is missing or short; Gantrelo's reads such lines as 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "pulse_fixture.h"

namespace tervalix {
namespace {

using namespace testing_pulse;

struct defaults_row {
  const char* name;
  std::string ini;  // "" for no file
  std::string header;
  std::vector<std::string> recorded;
};

// The lines recorded after the command when every one of its count argument
// lines is "<default>" (the program itself stands in as a failure).
std::vector<std::string> recorded_defaults(const std::string& program, const std::string& algorithm,
                                           const std::string& command, int count, const std::string& ini_name,
                                           const defaults_row& r) {
  root_in_process_with run(program);
  if (!r.ini.empty()) write_text(run.root / "system" / ini_name, r.ini);
  write_text(run.data("razevir.dat"), r.header + read_text(run.data("razevir.dat")));
  run.stand_in("exit 1\n");
  std::string arguments;
  for (int i = 0; i < count; ++i) arguments += "<default>\n";
  run.run(run_start(algorithm) + command + "\n" + arguments + "EXIT\n");
  const std::vector<std::string> history = read_lines(run.data("history.bat"));
  const auto at = std::find(history.begin(), history.end(), command);
  if (history.end() - at < count + 1) return {};
  return {at + 1, at + 1 + count};
}

// Gantrelo's argument lines know no "<default>": each reads as 0 whatever
// do_cluster.ini holds, and 0 points for a peak refuses the Calculate.
TEST(DefaultsFiles, GantreloArgumentLinesDoNotKeepTheValuesOfDoClusterIni) {
  const std::vector<defaults_row> rows = {
      {"no defaults file", "", "", {}},
      {"seven values", "3\n4\n2.5\n3.5\n1.5\n60\n5\n", "", {}},
  };
  for (const defaults_row& r : rows) {
    EXPECT_EQ(recorded_defaults("pulse", "Gantrelo", "CLUSTER_CALCULATE", 7, "do_cluster.ini", r), r.recorded)
        << r.name;
  }
}

// Pulse2 takes the file's seven values and then the half-lives of a stored
// model; its filter SD is always half the first sampling interval (5).
TEST(DefaultsFiles, Pulse2StartsFromDoPulse2IniAndTheStoredHalfLives) {
  const std::string model = "!INTEGER(1) = 1\n!INTEGER(2) = 4\n!INTEGER(4) = 5\n!ANSWERS(4) = 80\n";
  const std::string defaults = "60\n0.5\n90\n3\n0.9\n2\n0\n";
  const std::vector<defaults_row> rows = {
      {"no defaults file: the stored model is ignored", "", model,
       {"50.0000", "0.00000", "0.00000", "5.00000", "0.800000", "0.00000", "1"}},
      {"seven values and no stored model", defaults, "",
       {"60.0000", "0.500000", "90.0000", "5.00000", "0.900000", "2.00000", "0"}},
      {"seven values and a one-half-life model of 80", defaults, model,
       {"80.0000", "0.00000", "0.00000", "5.00000", "0.900000", "2.00000", "0"}},
      {"six values: the built-in ones and the stored model", "60\n0.5\n90\n3\n0.9\n2\n", model,
       {"80.0000", "0.00000", "0.00000", "5.00000", "0.800000", "0.00000", "1"}},
  };
  for (const defaults_row& r : rows) {
    EXPECT_EQ(recorded_defaults("pulse2", "Pulse2", "pulse2_CALCULATE", 7, "do_pulse2.ini", r), r.recorded)
        << r.name;
  }
}

// The numbers on the lines [first, last] (counted from 0) of the file.
std::vector<double> numbers_on_lines(const std::vector<std::string>& lines, std::size_t first, std::size_t last) {
  std::vector<double> numbers;
  for (std::size_t i = first; i <= last && i < lines.size(); ++i) numbers.push_back(std::stod(lines[i]));
  return numbers;
}

// Pulse4 takes the nine saved values when the file was saved for this
// series (72 points, half the first interval 5 within 0.01), only the four
// question values when it was saved for another, and none from a short
// file. The pulse command file its stand-in is handed shows them: the SD,
// the two counts and three tests on lines 4 to 9, the question values on
// lines 12 to 15.
TEST(DefaultsFiles, Pulse4StartsFromDoPulse4aIniSavedForTheSameSeries) {
  const std::vector<double> built_in_grid = {5, 3, 36, 2, 0.95, 0.95};
  const std::vector<double> built_in_questions = {2, 50, 0, 90};
  const std::vector<double> saved_grid = {5, 4, 30, 2.5, 0.9, 0.8};
  const std::vector<double> saved_questions = {1, 40, 0.2, 80};
  const std::string saved_values = "4 30 2.5 0.9 0.8 1 40 0.2 80\n";
  const struct {
    const char* name;
    std::string ini;
    std::vector<double> grid, questions;
  } rows[] = {
      {"no defaults file", "", built_in_grid, built_in_questions},
      {"saved for this series", "72 5.0\n" + saved_values, saved_grid, saved_questions},
      {"SD 0.009 below", "72 4.991\n" + saved_values, saved_grid, saved_questions},
      {"SD 0.011 above", "72 5.011\n" + saved_values, built_in_grid, saved_questions},
      {"another point count", "71 5.0\n" + saved_values, built_in_grid, saved_questions},
      {"eight saved values", "72 5.0\n4 30 2.5 0.9 0.8 1 40 0.2\n", built_in_grid, built_in_questions},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    root_in_process_with run("pulse4");
    if (!r.ini.empty()) write_text(run.root / "system" / "do_pulse4a.ini", r.ini);
    run.stand_in("cp \"$1\" '" + run.data("pulse4.cmd").string() + "'\nexit 1\n");
    std::string arguments;
    for (int i = 0; i < 11; ++i) arguments += "<default>\n";
    run.run(run_start("Pulse4") + "pulse4_CALCULATE\n" + arguments + "EXIT\n");
    const std::vector<std::string> command = read_lines(run.data("pulse4.cmd"));
    ASSERT_EQ(command.size(), 15u);
    EXPECT_EQ(numbers_on_lines(command, 3, 8), r.grid);
    EXPECT_EQ(numbers_on_lines(command, 11, 14), r.questions);
  }
}

}  // namespace
}  // namespace tervalix
