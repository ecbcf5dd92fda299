// A scratch root for the pulse program analyses: the razevir series with four
// known pulses in its data folder, the analysis's pulse program in its system
// folder (or a shell script standing in for it), the commands that begin a
// run, and checks of what a run leaves. A driver test takes all of it with
// "using namespace testing_pulse;".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pulsedetect/gantrelo/gantrelo_driver.h"
#include "pulsedetect/pulse/pulse_driver.h"
#include "pulsedetect/pulse2/pulse2_driver.h"
#include "pulsedetect/pulse4/pulse4_driver.h"
#include "numeric_text/number_reader.h"
#include "shell/shell_fixture.h"
#include "support/test_files.h"

namespace tervalix::testing_pulse {

using testing_shell::contains;
using testing_shell::read_lines;
using testing_shell::read_text;
using testing_shell::write_text;

// The pulses of the series (tests/reference/pulse_series.py), sampled every 10.
inline constexpr double kPulsePositions[] = {104, 263, 436, 598};
inline constexpr double kSamplingInterval = 10;

// A scratch root holding the series and the analysis's pulse program, on
// the real program (testing_shell::program_root) or on the main loop in the
// test process (testing_shell::program_in_process, with the pulse analyses
// installed).
template <class session_root>
struct pulse_root : session_root {
  std::string program;

  explicit pulse_root(const std::string& name) : program(name) {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(TERVALIX_TEST_DIR) / "data" / "razevir_pulses.dat", data("razevir.dat"));
    fs::create_directories(this->root / "system");
    fs::copy_file(fs::path(TERVALIX_BIN_DIR) / "system" / program, this->root / "system" / program,
                  fs::copy_options::overwrite_existing);
  }
  std::filesystem::path data(const std::string& name) const { return session_root::data(name); }
  void run(const std::string& commands) {
    write_text(data("run.bat"), commands);
    this->run_command_file("run.bat");
  }
  std::vector<std::string> log() const { return read_lines(data("session.log")); }
  // Runs the commands, checks that the analysis stored its results without
  // an error, and returns the log.
  std::vector<std::string> run_and_store(const std::string& commands) {
    run(commands);
    const std::vector<std::string> lines = log();
    EXPECT_FALSE(contains(lines, program + " ERROR"));
    EXPECT_TRUE(contains(lines, "Current Results Stored"));
    return lines;
  }
  // Replaces the pulse program by a shell script.
  void stand_in(const std::string& body) const {
    std::filesystem::remove(this->root / "system" / program);
    testing_support::write_script((this->root / "system" / program).string(), body);
  }
};

// The real program: for what only its process shows (its exit, the files of
// a whole session, a replay by another start).
using program_root_with = pulse_root<testing_shell::program_root>;

// The Gantrelo, Pulse, Pulse2 and Pulse4 analyses in the test process.
struct pulse_analyses_in_process : testing_shell::program_in_process {
  pulse_analyses_in_process() {
    install_gantrelo_driver();
    install_pulse_driver();
    install_pulse2_driver();
    install_pulse4_driver();
  }
};
using root_in_process_with = pulse_root<pulse_analyses_in_process>;

// The commands that begin a run: the history, log and answers files named,
// the series read and the analysis chosen.
inline std::string run_start(const std::string& algorithm) {
  return "SAVE_AS_CMD history.bat\nSAVE_AS_LOG session.log\nSAVE_AS_BST answers.bst\nREAD_NATIVE razevir.dat\n"
         "Algorithm " + algorithm + "\n";
}

// The positions of the answer file's POSITION lines.
inline std::vector<double> answer_positions(const std::vector<std::string>& answers) {
  std::vector<double> positions;
  for (std::string line : answers) {
    if (line.find("POSITION") == std::string::npos) continue;
    double value = 0;
    if (next_double(line, value)) positions.push_back(value);
  }
  return positions;
}

inline void expect_pulses_found(const std::vector<std::string>& answers) {
  const std::vector<double> found = answer_positions(answers);
  ASSERT_EQ(found.size(), std::size(kPulsePositions));
  for (std::size_t p = 0; p < found.size(); ++p) EXPECT_NEAR(found[p], kPulsePositions[p], kSamplingInterval);
}

// The stored points' FX1 and FX2 columns (and FX3 when asked) are filled:
// no missing values.
inline void expect_curves_stored(const std::string& stored, bool with_fx3 = true) {
  std::size_t lines = 0;
  for (const std::string& line : read_lines(stored)) {
    if (line.empty() || line[0] == '!' || line[0] == ';') continue;
    ++lines;
    std::string fields = line;
    std::vector<double> values;
    for (double value = 0; next_double(fields, value);) values.push_back(value);
    ASSERT_EQ(values.size(), 7u) << line;
    for (std::size_t column = 4; column < (with_fx3 ? 7u : 6u); ++column) EXPECT_GT(values[column], -1.0E30) << line;
  }
  EXPECT_EQ(lines, 72u);
}

}  // namespace tervalix::testing_pulse
