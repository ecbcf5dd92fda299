// The pulse programs themselves (pulse, pulse2, pulse4), run on seeded
// razevir series of tests/reference/pulse_benchmark_series.py with their truth
// beside them (a few seeds; bench/pulse_programs_bench.py runs many): at the
// parameters their dialogs give by default they find every pulse within 15
// minutes, add none, give back the half-life within 20 % and never a negative
// basal secretion. Then what their own parameters promise, and the checks of
// their command files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/process.h"
#include "program_io.h"
#include "session/edit_format.h"
#include "session/number_reader.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::read_lines;
using testing_support::write_text;

struct truth {
  std::vector<double> half_lives, positions;
};

std::string series_path(const std::string& name) {
  return std::string(TERVALIX_TEST_DIR) + "/data/benchmark/" + name;
}

truth read_truth(const std::string& name) {
  truth t;
  for (std::string line : read_lines(series_path(name + ".truth"))) {
    const std::string word = line.substr(0, line.find(' '));
    line.erase(0, word.size());
    std::vector<double>& into = word == "pulse" ? t.positions : t.half_lives;
    double value = 0;
    if (word == "fraction" || !next_double(line, value)) continue;
    into.push_back(value);
    while (word == "half-lives" && next_double(line, value)) into.push_back(value);
  }
  return t;
}

// The first number of every line whose label (the second word) begins with
// the prefix.
std::vector<double> answer_values(const std::vector<std::string>& answers, const std::string& prefix) {
  std::vector<double> values;
  for (std::string line : answers) {
    double value = 0;
    if (!next_double(line, value)) continue;
    const std::size_t label = line.find_first_not_of(' ');
    if (label != std::string::npos && line.compare(label, prefix.size(), prefix) == 0) values.push_back(value);
  }
  return values;
}

struct program_run {
  testing_support::scratch_root scratch;
  std::string listing = scratch.file("run.lst"), o1 = scratch.file("run.o1"), answers = scratch.file("run.bst");
  int exit_code = -1;

  // Runs the program on the command file's lines, in the scratch folder.
  void run(const std::string& program, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_text(scratch.file("run.cmd"), text);
    ProcessRequest request;
    request.arguments = {std::string(TERVALIX_BIN_DIR) + "/system/" + program, scratch.file("run.cmd")};
    request.working_folder = scratch.folder();
    request.time_limit_seconds = 300;
    const ProcessResult result = run_program(request);
    exit_code = result.started && !result.timed_out ? result.exit_code : -1;
  }
};

// The data file's first sampling interval, smallest Y and sample count.
void series_facts(const std::string& data, double& interval, double& smallest, int& count) {
  double first_times[2] = {0, 0};
  smallest = 1.0E30;
  count = 0;
  const std::vector<std::string> lines = read_lines(data);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    double y = 0, dy = 0, x = 0;
    if (!next_double(line, y) || !next_double(line, dy) || !next_double(line, x)) continue;
    smallest = std::min(smallest, y);
    if (count < 2) first_times[count] = x;
    ++count;
  }
  interval = first_times[1] - first_times[0];
}

// The command file each driver writes at its dialog's defaults.
std::vector<std::string> default_command(const std::string& program, const std::string& data, const program_run& r) {
  double interval = 0, smallest = 0;
  int n = 0;
  series_facts(data, interval, smallest, n);
  const std::string sd = std::to_string(0.5 * interval);
  if (program == "pulse") {
    return {data, r.listing, r.o1, r.answers, r.scratch.file("run.o8"), "50", "0", "0", "0", "0", "0", sd, "3",
            "1.645", "1.645"};
  }
  if (program == "pulse2") return {data, r.listing, r.o1, r.answers, "50", "0", "0", sd, "0.8", "0", "1"};
  return {data, r.listing, std::to_string(0.75 * smallest), sd, std::to_string(std::max(1, n / 20)),
          std::to_string(std::max(2, n / 2)), "2.0", "0.95", "0.95", r.o1, r.answers};
}

// True pulses with a found pulse within 15 minutes, one found for one true.
int matched(const std::vector<double>& truth, std::vector<double> found) {
  int hits = 0;
  for (double t : truth) {
    auto best = found.end();
    for (auto f = found.begin(); f != found.end(); ++f) {
      if (std::fabs(*f - t) <= 15 && (best == found.end() || std::fabs(*f - t) < std::fabs(*best - t))) best = f;
    }
    if (best == found.end()) continue;
    ++hits;
    found.erase(best);
  }
  return hits;
}

void expect_seeded_pulses_found(const std::string& program) {
  for (const std::string name : {"n72_2", "n144_1", "n288_2", "two_hl_3", "flat_1"}) {
    const truth t = read_truth(name);
    program_run r;
    r.run(program, default_command(program, series_path(name + ".fix"), r));
    ASSERT_EQ(r.exit_code, 0) << name;
    const std::vector<std::string> answers = read_lines(r.answers);
    const std::vector<double> found = answer_values(answers, "POSITION");
    EXPECT_EQ(matched(t.positions, found), static_cast<int>(t.positions.size())) << name;
    EXPECT_EQ(found.size(), t.positions.size()) << name;
    ASSERT_EQ(answer_values(answers, "BASAL SEC.").size(), 1u);
    EXPECT_GE(answer_values(answers, "BASAL SEC.")[0], 0.0) << name;
    if (t.half_lives.size() == 1 && !t.positions.empty()) {
      const double half_life = answer_values(answers, "HALF-LIFE(1)").at(0);
      EXPECT_NEAR(half_life / t.half_lives[0], 1.0, 0.2) << name;
    }
  }
}

TEST(PulsePrograms, PulseAtItsDefaultsFindsTheSeededPulsesAndNoOthers) { expect_seeded_pulses_found("pulse"); }
TEST(PulsePrograms, Pulse2AtItsDefaultsFindsTheSeededPulsesAndNoOthers) { expect_seeded_pulses_found("pulse2"); }
TEST(PulsePrograms, Pulse4AtItsDefaultsFindsTheSeededPulsesAndNoOthers) { expect_seeded_pulses_found("pulse4"); }

TEST(PulsePrograms, Pulse2HoldsAFixedBaselineAndFitsAVariableOne) {
  // The flat series lies near 5.77; held at 5, the basal concentration listed
  // is 5 whatever the half-life; fitted, it is the series' level.
  const std::string data = series_path("flat_1.fix");
  for (const std::string variable : {"0", "1"}) {
    program_run r;
    r.run("pulse2", {data, r.listing, r.o1, r.answers, "50", "0", "0", "5", "0.8", "5", variable});
    ASSERT_EQ(r.exit_code, 0);
    std::vector<double> basal;
    for (std::string line : read_lines(r.listing)) {
      if (line.rfind("BASE-CONC.", 0) != 0) continue;
      line.erase(0, 10);
      double value = 0;
      if (next_double(line, value)) basal.push_back(value);
    }
    ASSERT_EQ(basal.size(), 1u);
    if (variable == "0") {
      EXPECT_NEAR(basal[0], 5.0, 1e-4);
      EXPECT_TRUE(testing_support::contains(read_lines(r.listing), " Baseline              FIXED"));
    } else {
      EXPECT_NEAR(basal[0], 5.77, 0.1);
    }
  }
}

// A filter SD of 0 stands for half the sampling interval, as the listing
// shows.
TEST(PulsePrograms, Pulse2TakesHalfTheSamplingIntervalForAFilterSdOfZero) {
  const std::string data = series_path("flat_1.fix");
  double interval = 0, smallest = 0;
  int n = 0;
  series_facts(data, interval, smallest, n);
  program_run r;
  r.run("pulse2", {data, r.listing, r.o1, r.answers, "50", "0", "0", "0", "0.8", "5", "0"});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_TRUE(testing_support::contains(read_lines(r.listing),
                                        format_values("(' Filter S.D.           ',1P,G15.5)", 0.5 * interval)));
}

TEST(PulsePrograms, ALowerCutOffOrZScoreKeepsMorePulses) {
  // The same series at a looser and a stricter setting: never fewer pulses
  // at the looser one.
  const std::string data = series_path("n144_1.fix");
  auto pulses = [&](const std::string& program, const std::string& setting) {
    program_run r;
    std::vector<std::string> lines = default_command(program, data, r);
    if (program == "pulse2") {
      lines[8] = setting;
    } else {
      lines[14] = setting;
    }
    r.run(program, lines);
    EXPECT_EQ(r.exit_code, 0);
    return answer_values(read_lines(r.answers), "POSITION").size();
  };
  EXPECT_GE(pulses("pulse2", "0.5"), pulses("pulse2", "0.999"));
  EXPECT_GT(pulses("pulse2", "0.5"), pulses("pulse2", "0.99999999"));
  EXPECT_GE(pulses("pulse", "0.5"), pulses("pulse", "4"));
}

TEST(PulsePrograms, PulseSearchesHalfLife1WithinTwoOfItsSE) {
  // The series was made with a half-life of 43.3: with s.e. 1 about 50 the
  // search stays within 48 to 52; with s.e. 0 it ranges from 12.5 to 200.
  const std::string data = series_path("n144_1.fix");
  auto half_life = [&](const std::string& se) {
    program_run r;
    std::vector<std::string> lines = default_command("pulse", data, r);
    lines[6] = se;
    r.run("pulse", lines);
    EXPECT_EQ(r.exit_code, 0);
    return answer_values(read_lines(r.answers), "HALF-LIFE(1)").at(0);
  };
  const double bounded = half_life("1");
  EXPECT_GE(bounded, 48.0);
  EXPECT_LE(bounded, 48.5);
  EXPECT_NEAR(half_life("0"), 43.3, 0.2 * 43.3);
}

// Pulse4 keeps no more pulses than its Presumed Peaks maximum (line 6 of
// its command file), dropping the least significant: the series with seven
// pulses gives two at a maximum of 2 and three at 3.
TEST(PulsePrograms, Pulse4KeepsAtMostItsMaximumOfPeaks) {
  const std::string data = series_path("n144_1.fix");
  for (const int most : {2, 3}) {
    program_run r;
    std::vector<std::string> lines = default_command("pulse4", data, r);
    lines[4] = "1";
    lines[5] = std::to_string(most);
    r.run("pulse4", lines);
    ASSERT_EQ(r.exit_code, 0) << most;
    EXPECT_EQ(answer_values(read_lines(r.answers), "POSITION").size(), static_cast<std::size_t>(most));
  }
}

TEST(PulsePrograms, CommandFileLimits) {
  std::string error;
  EXPECT_TRUE(detector::valid_probability(0.9999, "the Probability Cut-Off", error));
  EXPECT_FALSE(detector::valid_probability(1.0, "the Probability Cut-Off", error));
  EXPECT_EQ(error, "the Probability Cut-Off must lie between 0 and 1");
  EXPECT_FALSE(detector::valid_probability(0.0, "P", error));
  EXPECT_TRUE(detector::valid_probability(0.0001, "P", error));
  EXPECT_TRUE(detector::valid_half_lives(50, 0.999, 100, error));
  EXPECT_FALSE(detector::valid_half_lives(50, 1.0, 100, error));
  EXPECT_FALSE(detector::valid_half_lives(50, -0.001, 100, error));
  EXPECT_TRUE(detector::valid_half_lives(50, 0.0009, 0, error));  // one component: no Half-Life-2 needed
  EXPECT_FALSE(detector::valid_half_lives(50, 0.001, 0, error));
  EXPECT_FALSE(detector::valid_half_lives(0, 0, 0, error));
  // The programs refuse such a command file with exit status 1.
  const std::string data = series_path("flat_1.fix");
  program_run pulse2;
  pulse2.run("pulse2", {data, pulse2.listing, pulse2.o1, pulse2.answers, "50", "0", "0", "5", "1.0", "0", "1"});
  EXPECT_EQ(pulse2.exit_code, 1);
  program_run pulse;
  std::vector<std::string> lines = default_command("pulse", data, pulse);
  lines[7] = "1.0";
  lines[9] = "100";
  pulse.run("pulse", lines);
  EXPECT_EQ(pulse.exit_code, 1);
}

}  // namespace
}  // namespace tervalix
