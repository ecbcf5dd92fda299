// The real program runs each rhythm analysis from a command file in a
// scratch root; the command history it records, replayed in a fresh root
// with the same seed, repeats the log and the data written.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

struct program_root : testing_shell::program_root {
  program_root() {
    fs::copy_file(fs::path(TERVALIX_TEST_DIR) / "fixtures" / "razevir_hourly.dat", data("razevir_hourly.dat"));
  }
  void run(const std::string& command_file) const { run_command_file(command_file); }
  // The log lines a replay must repeat: not the session's own notes.
  std::vector<std::string> replayable_log(const std::string& name) const {
    std::vector<std::string> kept;
    for (const std::string& line : read_lines(data(name))) {
      if (line.empty() || line[0] == '!' || line.rfind("Algorithm = ", 0) == 0 ||
          line.rfind("No command file is left", 0) == 0) {
        continue;
      }
      kept.push_back(line);
    }
    return kept;
  }
};

// Runs the lines, then replays the history they recorded in a fresh root;
// returns the first run's replayable log after checking that the replay
// repeats it and the files written.
std::vector<std::string> run_and_replay(const std::string& lines, const std::vector<std::string>& written) {
  program_root first;
  write_text(first.data("run.bat"), "SAVE_AS_CMD history.bat\nSAVE_AS_LOG first.log\n" + lines);
  first.run("run.bat");
  program_root second;
  fs::copy_file(first.data("history.bat"), second.data("replay.bat"));
  second.run("replay.bat");
  for (const std::string& name : written) {
    EXPECT_TRUE(fs::exists(first.data(name))) << name;
    EXPECT_EQ(read_text(second.data(name)), read_text(first.data(name))) << name;
  }
  const auto log = first.replayable_log("first.log");
  EXPECT_EQ(second.replayable_log("first.log"), log);
  return log;
}

TEST(RhythmEndToEnd, CosineCalculateSubtractAndStoreReplay) {
  const auto log = run_and_replay(
      "READ_NATIVE razevir_hourly.dat\nAlgorithm Cosine\n"
      "COSINE_CALCULATE\n24 T\n<default> <default>\n<default> <default>\n<default> <default>\n<default> <default>\n"
      "COSINE_SUBTRACT\nSTORE_RESULTS\nWRITE_CSV residuals.csv\n",
      {"residuals.csv"});
  EXPECT_TRUE(contains(log, "Cosine Analysis of modified razevir hourly"));
  EXPECT_TRUE(contains(log, "Current Results Stored"));
  EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind(" Amplitude  =", 0) == 0; }),
            log.end());
}

TEST(RhythmEndToEnd, PeriodicScanReplays) {
  const auto log = run_and_replay("READ_NATIVE razevir_hourly.dat\nAlgorithm Periodic\n", {});
  EXPECT_TRUE(contains(log, "Periodic Analysis of razevir hourly"));
  // Trials reach 19 samples (40 % of 49): the cosine's half-period region
  // holds the one local minimum.
  EXPECT_TRUE(contains(log, "razevir hourly:  Period =   14.0  ---   5.5% of variance"));
}

}  // namespace
}  // namespace tervalix
