// The defaults files of Gantrelo (do_cluster.ini) and Pulse2 (do_pulse2.ini)
// in the real program: a Calculate whose every argument line is "<default>"
// records the values it started from, which are the file's when it holds
// all of them and the built-in ones when it is missing or short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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
  program_root_with run(program);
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

TEST(DefaultsFiles, GantreloStartsFromDoClusterIniWhenItHoldsAllSevenValues) {
  const std::vector<defaults_row> rows = {
      {"no defaults file", "", "", {"2", "2", "2.00000", "2.00000", "0.00000", "50.0000", "4.00000"}},
      {"seven values", "3\n4\n2.5\n3.5\n1.5\n60\n5\n", "", {"3", "4", "2.50000", "3.50000", "1.50000", "60.0000", "5.00000"}},
      {"six values", "3\n4\n2.5\n3.5\n1.5\n60\n", "", {"2", "2", "2.00000", "2.00000", "0.00000", "50.0000", "4.00000"}},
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

}  // namespace
}  // namespace tervalix
