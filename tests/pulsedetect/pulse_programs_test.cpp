// The pulse programs themselves (pulse, pulse2, pulse4), run on seeded
// razevir series of tests/reference/pulse_benchmark_series.py with their truth
// beside them (a few seeds; bench/pulse_programs_bench.py runs a grid of
// many): at the parameters their dialogs give by default they find every
// pulse within 15 minutes, add none, give back the half-life within 20 % and
// never a negative basal secretion. Then series of the pulse model made here
// (a drift without pulses, pulses at 2.5-minute sampling), what their own
// parameters promise, and the checks of their command files.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/core/pulse_model.h"
#include "pulsedetect/core/detector.h"
#include "pulsedetect/core/detector_checks.h"

#include "platform/process.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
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
  std::string reason;  // what the program wrote on its standard error

  // The listing the program wrote: pulse4 writes its own, pulse4.out.
  std::string listing_of(const std::string& program) const {
    return program == "pulse4" ? scratch.file("pulse4.out") : listing;
  }

  // Runs the program on the command file's lines, in the scratch folder.
  void run(const std::string& program, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_text(scratch.file("run.cmd"), text);
    ProcessRequest request;
    request.arguments = {std::string(TERVALIX_BIN_DIR) + "/system/" + program, scratch.file("run.cmd")};
    request.working_folder = scratch.folder();
    request.time_limit_seconds = 300;
    request.error_output = scratch.file("run.err");
    const ProcessResult result = run_program(request);
    exit_code = result.started && !result.timed_out ? result.exit_code : -1;
    reason = testing_support::read_text(scratch.file("run.err"));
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

// The first line of the listing that begins with the text.
std::string listing_line(const std::string& path, const std::string& begins) {
  for (const std::string& line : read_lines(path)) {
    if (line.rfind(begins, 0) == 0) return line;
  }
  return {};
}

// The words of the rest of a listing line after its label, brackets left out.
std::vector<std::string> words_after(const std::string& line, const std::string& label) {
  std::string rest = line.substr(std::min(label.size(), line.size()));
  std::replace_if(rest.begin(), rest.end(), [](char c) { return c == '(' || c == ')'; }, ' ');
  std::istringstream in(rest);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Each program's listing opens with the values its command file gave, each
// under its own label (a value of 0 for a filter SD would stand for half the
// sampling interval: these are all given). Pulse4 writes its listing to
// pulse4.out.
TEST(PulsePrograms, ListingHeadersShowTheCommandsValuesUnderTheirLabels) {
  struct header_line {
    std::string label;
    std::vector<std::string> words;  // numbers compare as numbers, other words as text
  };
  const std::string data = series_path("flat_1.fix");
  program_run pulse, pulse2, pulse4;
  const struct {
    const char* program;
    program_run& runner;
    std::vector<std::string> command;
    std::string listing;
    std::vector<header_line> header;
  } rows[] = {
      {"pulse",
       pulse,
       {data, pulse.listing, pulse.o1, pulse.answers, pulse.scratch.file("run.o8"), "50", "0", "0.2", "0", "120", "0",
        "2.5", "4", "1.5", "2.25"},
       pulse.listing,
       {{" Fraction Half-Life-2 ", {"0.2"}},
        {" Half-Life-2 ", {"120"}},
        {" Bandpass Filter S.D. ", {"2.5"}},
        {" Derivative Window ", {"4"}},
        {" Derivative Z-Score ", {"1.5"}},
        {" Secretion Z-Score ", {"2.25"}}}},
      {"pulse2",
       pulse2,
       {data, pulse2.listing, pulse2.o1, pulse2.answers, "50", "0.3", "140", "3.5", "0.9", "0", "1"},
       pulse2.listing,
       {{" Fraction Half-Life-2 ", {"0.3"}},
        {" Half-Life-2 ", {"140"}},
        {" Filter S.D. ", {"3.5"}},
        {" Probability Cut-Off ", {"0.9", "Z", "1.2816"}},  // scipy's norm.ppf(0.9)
        {" Baseline ", {"VARIABLE"}}}},
      {"pulse4",
       pulse4,
       {data, pulse4.listing, "1.5", "6.5", "3", "9", "2.5", "0.97", "0.93", pulse4.o1, pulse4.answers, "1", "60",
        "0", "90"},
       pulse4.scratch.file("pulse4.out"),
       {{" Initial Basal Concentration ", {"1.5"}},
        {" Min Secretion Event SD ", {"6.5"}},
        {" Presumed Peaks ", {"3", "to", "9"}},
        {" Runs Z for Presumed Peaks ", {"2.5"}},
        {" P for Peak Addition ", {"0.97"}},
        {" P for Peak Removal ", {"0.93"}},
        {" Elimination components ", {"1"}}}},
  };
  for (const auto& row : rows) {
    row.runner.run(row.program, row.command);
    ASSERT_EQ(row.runner.exit_code, 0) << row.program << ": " << row.runner.reason;
    for (const header_line& expected : row.header) {
      const std::string line = listing_line(row.listing, expected.label);
      const std::vector<std::string> words = words_after(line, expected.label);
      ASSERT_EQ(words.size(), expected.words.size()) << row.program << " \"" << line << "\"";
      for (std::size_t w = 0; w < words.size(); ++w) {
        char* end = nullptr;
        const double value = std::strtod(expected.words[w].c_str(), &end);
        if (*end == '\0') {
          EXPECT_NEAR(std::stod(words[w]), value, 1e-5 * std::fabs(value)) << row.program << " \"" << line << "\"";
        } else {
          EXPECT_EQ(words[w], expected.words[w]) << row.program << " \"" << line << "\"";
        }
      }
    }
  }
}

TEST(PulsePrograms, AHalfLifeAtTheEdgeOfItsSearchIsNoEstimate) {
  // The series was made with a half-life of 43.3. With s.e. 1 about 50 the
  // search stays within 48 to 52, and its best fit lies at 48, its edge: the
  // listing says so and the model keeps the 50 given. With s.e. 0 it ranges
  // from 12.5 to 200 (wider when needed) and finds 43.3 within 20 %. With
  // no pulse there is nothing to estimate it by.
  const std::string data = series_path("n144_1.fix");
  auto run = [&](const std::string& file, const std::string& se, double& half_life) {
    program_run r;
    std::vector<std::string> lines = default_command("pulse", file, r);
    lines[6] = se;
    r.run("pulse", lines);
    EXPECT_EQ(r.exit_code, 0);
    half_life = answer_values(read_lines(r.answers), "HALF-LIFE(1)").at(0);
    return listing_line(r.listing, " Half-Life-1");
  };
  double half_life = 0;
  std::string line = run(data, "1", half_life);
  EXPECT_EQ(half_life, 50.0);
  EXPECT_EQ(line.rfind(" Half-Life-1 not estimated: the best fit lies at the edge of the search, at   48.0", 0), 0u)
      << line;
  line = run(data, "0", half_life);
  EXPECT_NEAR(half_life, 43.3, 0.2 * 43.3);
  EXPECT_EQ(line.rfind(" Half-Life-1 fitted ", 0), 0u) << line;
  line = run(series_path("flat_1.fix"), "0", half_life);
  EXPECT_EQ(half_life, 50.0);
  EXPECT_EQ(line.rfind(" Half-Life-1 not estimated (no pulse found)", 0), 0u) << line;
}

// A seeded razevir series of the pulse model (one half-life) written as a
// pulse data file: samples every step minutes from 0 to span, noise CV 5 %
// (DY its SD times dy_share); with drift, the concentration drifts by that
// share over the series with a slow wave on it, and no pulse is added.
struct model_series {
  double step = 10, span = 1440, half_life = 60, sd = 5, level = 3, drift = 0, dy_share = 1;
  std::vector<double> positions, heights;
  unsigned seed = 1;

  std::string write(const testing_support::scratch_root& scratch) const {
    detector::model_fit truth;
    truth.basal = level * 0.69314718 / half_life;
    truth.sd = sd;
    truth.positions = positions;
    truth.heights = heights;
    detector::elimination elim;
    elim.half_life1 = half_life;
    data_set_record record = detector::model_record(truth, elim);
    std::vector<data_point> points;
    for (double t = 0; t <= span + 1e-9; t += step) {
      data_point p;
      p.X = static_cast<float>(t);
      points.push_back(p);
    }
    record.NUMBER_OF_POINTS = static_cast<int>(points.size());
    int error = 0;
    PULSE_MODEL_CURVE(points, record, error);
    std::mt19937 random(seed);
    auto normal = [&]() {  // Box-Muller, the same on every platform
      const double u = (random() + 1.0) / 4294967297.0, v = random() / 4294967296.0;
      return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
    };
    std::string text = " @$ \n";
    for (const data_point& p : points) {
      const double u = p.X / span;
      const double c = p.FX1 * (1 + drift * u + 0.5 * drift * std::sin(6.283185307179586 * u));
      const double noise = 0.05 * c;
      text += format_values("(1P,4G15.5)", c + noise * normal(), dy_share * noise, static_cast<double>(p.X), 1.0) +
              "\n";
    }
    const std::string path = scratch.file("series.fix");
    write_text(path, text);
    return path;
  }
};

// At DY half the noise's SD, Pulse4's half-life search on this series of two
// half-lives found its best fit at the short end of its scan, moved the scan
// there, found it at the long end of the new scan, and went to and fro with
// the pulses sought afresh at every new point: the run did not end within
// ten minutes. The scan moves one way only, and the answer holds the seven
// pulses of the series.
TEST(PulsePrograms, AHalfLifeSearchWhoseBestFitTurnsBackEnds) {
  const std::vector<double> truth{62.5, 138.3, 205.8, 339.6, 436.3, 517.8, 638.1};
  program_run r;
  r.run("pulse4", default_command("pulse4", series_path("grid_s20_two_hl_7_dy_half.fix"), r));
  ASSERT_EQ(r.exit_code, 0) << r.reason;
  const std::vector<double> found = answer_values(read_lines(r.answers), "POSITION");
  EXPECT_EQ(matched(truth, found), 7) << ::testing::PrintToString(found);
}

TEST(PulsePrograms, ADriftingSeriesWithoutPulsesGivesNoneAndItsBasalConcentration) {
  // 24 h every 10 minutes, the concentration 2 drifting by 40 % with a wave:
  // at their defaults the programs find at most one pulse, and Pulse2 lists a
  // basal concentration within the series' range.
  testing_support::scratch_root scratch;
  model_series design;
  design.level = 2;
  design.drift = 0.4;
  for (unsigned seed : {1u, 2u, 3u}) {
    design.seed = seed;
    const std::string data = design.write(scratch);
    for (const std::string program : {"pulse", "pulse2", "pulse4"}) {
      program_run r;
      r.run(program, default_command(program, data, r));
      ASSERT_EQ(r.exit_code, 0) << program;
      EXPECT_LE(answer_values(read_lines(r.answers), "POSITION").size(), 1u) << program << " seed " << seed;
      if (program != "pulse2") continue;
      std::string line = listing_line(r.listing, "BASE-CONC.").substr(10);
      double basal = 0;
      ASSERT_TRUE(next_double(line, basal));
      EXPECT_GT(basal, 2.0) << "seed " << seed;
      EXPECT_LT(basal, 2.0 * 1.6) << "seed " << seed;
    }
  }
}

TEST(PulsePrograms, Pulse2FindsNoWidePulsesStandingInForTheBaselineOfACoarselySampledSeries) {
  // bench/pulse_grid.py's s20_flat seed 3 (12 h every 20 minutes, no pulses,
  // half-life 93): at its defaults Pulse2 took a secretion SD of 76 minutes
  // there, with which four pulses side by side stood in for the basal
  // secretion (listed as 0). No SD wider than the half-life is tried now.
  program_run r;
  const std::string data = series_path("grid_s20_flat_3.fix");
  r.run("pulse2", default_command("pulse2", data, r));
  ASSERT_EQ(r.exit_code, 0);
  const std::vector<std::string> answers = read_lines(r.answers);
  EXPECT_EQ(answer_values(answers, "POSITION").size(), 0u);
  std::string line = listing_line(r.listing, "BASE-CONC.").substr(10);
  double basal = 0;
  ASSERT_TRUE(next_double(line, basal));
  EXPECT_GT(basal, 2.5);
  EXPECT_LT(basal, 3.2);
}

TEST(PulsePrograms, PulsesMissingFromAFitAreNotHiddenByTheirOwnMisfit) {
  // bench/pulse_grid.py's c15_large seed 3 (24 h every 15 minutes, half-life
  // 24, secretion SD 3.1, one pulse of SNR 130 among fifteen small ones).
  // The true model's weighted fit at the true positions passes twelve of
  // them at Pulse's threshold and fourteen at Pulse2's. Pulse found three
  // (weighted variance 5.7) and Pulse2 eight: no SD below the filter SD of
  // 7.5 was tried, and each pulse still missing was judged by a variance its
  // own misfit swelled. Now at least eight and twelve, each one of the
  // sixteen. Pulse4, whose SDs start at its Min Secretion Event SD of 7.5,
  // found four: its fit (variance 5.9) was judged by its variance, which the
  // pulses too small to be found and the large pulse's shape swell; judged
  // by the bulk of its residuals, it finds eight.
  const std::vector<double> truth{37.5,  108.7, 223.1, 273.8, 338.0,  413.1,  463.3,  521.5,
                                  638.8, 744.8, 859.7, 1030.7, 1121.0, 1263.3, 1317.6, 1395.8};
  const std::pair<std::string, int> least_found[] = {{"pulse", 8}, {"pulse2", 12}, {"pulse4", 8}};
  for (const auto& [program, least] : least_found) {
    program_run r;
    const std::string data = series_path("grid_c15_large_3.fix");
    r.run(program, default_command(program, data, r));
    ASSERT_EQ(r.exit_code, 0) << program;
    const std::vector<double> found = answer_values(read_lines(r.answers), "POSITION");
    EXPECT_GE(matched(truth, found), least) << program;
    EXPECT_EQ(matched(truth, found), static_cast<int>(found.size())) << program;
  }
}

TEST(PulsePrograms, DYBelowTheNoiseGiveNoFalsePulses) {
  // 24 h every 10 minutes, six pulses, the DY half the noise's SD: the
  // samples' DY alone would let the noise pass for pulses; judged by the
  // scale of the residuals the programs find most of the pulses and, over
  // three seeds, no false one (Pulse2, whose cut-off of 0.8 leaves a chance
  // of one in five to a series, one at most).
  testing_support::scratch_root scratch;
  model_series design;
  design.positions = {130, 370, 600, 820, 1060, 1300};
  design.heights = {0.3, 0.2, 0.35, 0.25, 0.2, 0.3};
  design.dy_share = 0.5;
  for (const auto& [program, most_false] : {std::pair<std::string, int>{"pulse", 0}, {"pulse2", 1}, {"pulse4", 0}}) {
    int false_pulses = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
      design.seed = seed;
      program_run r;
      r.run(program, default_command(program, design.write(scratch), r));
      ASSERT_EQ(r.exit_code, 0) << program;
      const std::vector<double> found = answer_values(read_lines(r.answers), "POSITION");
      false_pulses += static_cast<int>(found.size()) - matched(design.positions, found);
      EXPECT_GE(matched(design.positions, found), 4) << program << " seed " << seed;
    }
    EXPECT_LE(false_pulses, most_false) << program;
  }
}

TEST(PulsePrograms, ALargeWidePulseIsOnePulseNotACombOfNarrowOnes) {
  // bench/pulse_grid.py's c5gaps_large seed 3 (6 h every 5 minutes with
  // samples left out, half-life 71, secretion SD 9.3, pulses of SNR 14, 2.2,
  // 2.0 and 101). The SD grid's 8.4 misses the large pulse's shape by a
  // little; counted by their heights alone, four pulses of SD 0.74 side by
  // side fitted it better, and all three programs put three or four pulses
  // on it. With each pulse's time counted too, they take the SD 8.4 and one
  // pulse there, and every pulse they find is one of the true ones.
  const std::vector<double> truth{35.3, 153.5, 220.2, 320.7};
  for (const std::string program : {"pulse", "pulse2", "pulse4"}) {
    program_run r;
    r.run(program, default_command(program, series_path("grid_c5gaps_large_3.fix"), r));
    ASSERT_EQ(r.exit_code, 0) << program;
    const std::vector<double> found = answer_values(read_lines(r.answers), "POSITION");
    EXPECT_EQ(matched({320.7}, found), 1) << program << " " << ::testing::PrintToString(found);
    EXPECT_EQ(matched(truth, found), static_cast<int>(found.size())) << program << " " << ::testing::PrintToString(found);
  }
}

TEST(PulsePrograms, ADriftDoesNotTakeUpPulsesTheFitWithoutItFinds) {
  // bench/pulse_grid.py's c15_large seed 6 and c15_mixed seed 8 (24 h every
  // 15 minutes, no drift; half-lives 31 and 27, secretion SDs 6.2 and 4.5).
  // Pulse4's fits kept a drift of the baseline that took up pulses: the
  // drift's degree is chosen by first fits judged by their own variance,
  // which the pulses they still miss swell. It found 10 and 6 pulses; sought
  // without the drift as well where the drift's fit leaves a variance above
  // 1, 12 and 9, every one a true pulse, as Pulse and Pulse2 find.
  const std::vector<double> large{43.7,  133.8, 178.7, 247.6,  350.0,  408.6,  515.2,  600.7,
                                  671.5, 799.3, 912.9, 1108.2, 1193.3, 1268.3, 1352.3, 1406.7};
  const std::vector<double> mixed{66.3,  280.3, 391.2,  492.2,  548.8,  642.2, 705.5,
                                  841.4, 968.8, 1058.9, 1111.3, 1243.5, 1309.5};
  const struct {
    std::string program, series;
    const std::vector<double>& truth;
    int least;
  } cases[] = {{"pulse4", "grid_c15_large_6.fix", large, 12}, {"pulse4", "grid_c15_mixed_8.fix", mixed, 9},
               {"pulse", "grid_c15_large_6.fix", large, 11},  {"pulse", "grid_c15_mixed_8.fix", mixed, 9},
               {"pulse2", "grid_c15_large_6.fix", large, 12}, {"pulse2", "grid_c15_mixed_8.fix", mixed, 9}};
  for (const auto& c : cases) {
    program_run r;
    r.run(c.program, default_command(c.program, series_path(c.series), r));
    ASSERT_EQ(r.exit_code, 0) << c.program << " " << c.series;
    const std::vector<double> found = answer_values(read_lines(r.answers), "POSITION");
    EXPECT_GE(matched(c.truth, found), c.least) << c.program << " " << c.series;
    EXPECT_EQ(matched(c.truth, found), static_cast<int>(found.size())) << c.program << " " << c.series;
  }
}

TEST(PulsePrograms, ADriftIsTakenOnlyWhereNoDecayExplainsIt) {
  // bench/pulse_grid.py's s10_drift_2 and s8_drift_3 (24 h every 10 minutes
  // and 16 h every 8, pulses on a drifting basal secretion, half-lives 43.8
  // and 78.4) and s5_one_hl_2 (24 h every 5 minutes, no drift, half-life
  // 118.7). Half-Life-1 was searched without a drift, and a long decay stood
  // in for it: 96 to 100 and 117. Searched with one as well, the drift's best
  // fit beats the best without it by about 78 and 17 in the criterion, and
  // is taken; on s5_one_hl_2 by 7, below the evidence a drift needs, and
  // Pulse keeps its 125 (with the drift, 255).
  const struct {
    std::string program, series;
    double truth;
  } cases[] = {{"pulse", "grid_s10_drift_2.fix", 43.8},  {"pulse2", "grid_s10_drift_2.fix", 43.8},
               {"pulse4", "grid_s10_drift_2.fix", 43.8}, {"pulse", "grid_s8_drift_3.fix", 78.4},
               {"pulse", "grid_s5_one_hl_2.fix", 118.7}};
  for (const auto& c : cases) {
    program_run r;
    r.run(c.program, default_command(c.program, series_path(c.series), r));
    ASSERT_EQ(r.exit_code, 0) << c.program << " " << c.series;
    const double half_life = answer_values(read_lines(r.answers), "HALF-LIFE(1)").at(0);
    EXPECT_NEAR(half_life, c.truth, 0.1 * c.truth) << c.program << " " << c.series;
  }
}

TEST(PulsePrograms, Pulse4WithoutAHalfLifeEstimatePresumesItsPeaksFromItsInitialBasalConcentrationAgain) {
  // bench/pulse_grid.py's s20_drift seed 1 (12 h every 20 minutes, nine
  // pulses on a drifting basal secretion, half-life 86): the half-life rounds
  // end without an estimate. Its presumed peaks started from the first
  // round's basal concentration (3.5) went 5, then 1 above the next fit's
  // 4.2, and Pulse4 found none; from the Initial Basal Concentration again,
  // as the first round did, it finds five, each within 15 minutes of its own
  // true one.
  program_run r;
  const std::string data = series_path("grid_s20_drift_1.fix");
  r.run("pulse4", default_command("pulse4", data, r));
  ASSERT_EQ(r.exit_code, 0);
  const std::vector<double> truth{46.2, 105.3, 178.1, 251.2, 323.0, 367.6, 498.2, 586.7, 671.2};
  const std::vector<double> found = answer_values(read_lines(r.answers), "POSITION");
  EXPECT_GE(matched(truth, found), 5) << ::testing::PrintToString(found);
  EXPECT_EQ(matched(truth, found), static_cast<int>(found.size())) << ::testing::PrintToString(found);
}

TEST(PulsePrograms, PulsesAt2Point5MinuteSamplingAreNeitherSplitNorMerged) {
  // 6 h every 2.5 minutes, secretion SD 6, half-life 60: three single pulses
  // and a pair 25 minutes apart. Pulse and Pulse4 find five pulses, each
  // within 15 minutes of its own true one.
  testing_support::scratch_root scratch;
  model_series design;
  design.step = 2.5;
  design.span = 360;
  design.sd = 6;
  design.positions = {57.4, 130.4, 194.7, 265, 290};
  design.heights = {0.25, 0.2, 0.3, 0.25, 0.25};
  for (unsigned seed : {1u, 2u, 3u}) {
    design.seed = seed;
    const std::string data = design.write(scratch);
    for (const std::string program : {"pulse", "pulse4"}) {
      program_run r;
      r.run(program, default_command(program, data, r));
      ASSERT_EQ(r.exit_code, 0) << program;
      const std::vector<double> found = answer_values(read_lines(r.answers), "POSITION");
      EXPECT_EQ(found.size(), 5u) << program << " seed " << seed << " " << ::testing::PrintToString(found);
      EXPECT_EQ(matched(design.positions, found), 5) << program << " seed " << seed;
    }
  }
}

TEST(PulsePrograms, Pulse4PresumesPeaksAboveItsInitialBasalConcentrationWithinItsCounts) {
  // The listing gives each round of presumed peaks. Above an Initial Basal
  // Concentration of 1000 none stand, so the first round holds the Min #
  // Presumed Peaks; above 0.75 times the smallest Y many do, and no more than
  // the Max # Presumed Peaks.
  testing_support::scratch_root scratch;
  model_series design;
  design.positions = {200, 500, 800, 1100};
  design.heights = {0.3, 0.3, 0.3, 0.3};
  const std::string data = design.write(scratch);
  auto first_round = [&](const std::string& basal, int least, int most) {
    program_run r;
    std::vector<std::string> lines = default_command("pulse4", data, r);
    if (!basal.empty()) lines[2] = basal;
    lines[4] = std::to_string(least);
    lines[5] = std::to_string(most);
    r.run("pulse4", lines);
    EXPECT_EQ(r.exit_code, 0);
    std::string line = listing_line(r.scratch.file("pulse4.out"), " Presumed peaks").substr(15);
    int count = -1;
    next_integer(line, count);
    return count;
  };
  EXPECT_EQ(first_round("1000", 3, 72), 3);
  EXPECT_EQ(first_round("1000", 0, 72), 0);
  EXPECT_GE(first_round("", 0, 72), 4);
  EXPECT_EQ(first_round("", 0, 2), 2);
}

// Pulse4 keeps no more pulses than its Max # Presumed Peaks (line 6 of its
// command file), dropping the least significant: the model series with four
// clear pulses gives two at a maximum of 2 and three at 3.
TEST(PulsePrograms, Pulse4KeepsAtMostItsMaximumOfPeaks) {
  testing_support::scratch_root scratch;
  model_series design;
  design.positions = {200, 500, 800, 1100};
  design.heights = {0.3, 0.3, 0.3, 0.3};
  const std::string data = design.write(scratch);
  for (const int most : {2, 3}) {
    program_run r;
    std::vector<std::string> lines = default_command("pulse4", data, r);
    lines[4] = "0";
    lines[5] = std::to_string(most);
    r.run("pulse4", lines);
    ASSERT_EQ(r.exit_code, 0) << most;
    EXPECT_EQ(answer_values(read_lines(r.answers), "POSITION").size(), static_cast<std::size_t>(most));
  }
}

// Pulse4 adds a peak at its P for Peak Addition and keeps one at its P for
// Peak Removal, each probability on its own: on the drifting series only
// the addition's changes what is found (5 pulses at 0.5, none at 0.99999),
// on n144_1 only the removal's (7 pulses kept at 0.5, 6 at 0.99999). The
// addition's probability sets both the presumed peaks' threshold and the
// Z-score a pulse added from the residual must reach, which binds only where
// it is stricter than the removal's: at a removal of 0.5 the 15-minute series
// with large pulses keeps 15 pulses when they are added at 0.5 and 8 at
// 0.99999 (its fewer presumed peaks at 0.99999 with pulses added at the
// removal's Z-score would still end at 15).
TEST(PulsePrograms, Pulse4AddsAtItsAdditionProbabilityAndRemovesAtItsRemovalProbability) {
  const struct {
    const char* series;
    const char *add_loose, *add_strict, *remove_loose, *remove_strict;
  } rows[] = {
      {"grid_s20_drift_1.fix", "0.5", "0.99999", "0.95", "0.95"},
      {"n144_1.fix", "0.95", "0.95", "0.5", "0.99999"},
      {"grid_c15_large_3.fix", "0.5", "0.99999", "0.5", "0.5"},
  };
  for (const auto& row : rows) {
    auto pulses = [&](const char* add, const char* remove) {
      program_run r;
      std::vector<std::string> lines = default_command("pulse4", series_path(row.series), r);
      lines[7] = add;
      lines[8] = remove;
      r.run("pulse4", lines);
      EXPECT_EQ(r.exit_code, 0) << row.series;
      return answer_values(read_lines(r.answers), "POSITION").size();
    };
    EXPECT_GT(pulses(row.add_loose, row.remove_loose), pulses(row.add_strict, row.remove_strict)) << row.series;
  }
}

// Pulse4 seeks its pulses by Pulse's steps from presumed peaks of its own.
// At its defaults (both P values at the level of Pulse's Secretion Z-Score,
// the Min Secretion Event SD Pulse's filter SD, bounds that do not bind) it
// gives Pulse's pulses and SD where Pulse's fit takes an SD it tries and
// the search settles alike (n72_2), and differs where Pulse takes a
// narrower one (the 20-minute drifting series). Each of its own options set
// apart from Pulse's makes it differ: a wider Min Secretion Event SD, a Max
// # Presumed Peaks below the pulses, a stricter P for Peak Removal. Its SD
// (the answer's last value here) is never below its Min Secretion Event SD.
TEST(PulsePrograms, Pulse4GivesPulsesAnswerAtItsDefaultsOnlyWhereItsMethodSaysSo) {
  const struct {
    const char* series;
    std::vector<std::pair<std::size_t, const char*>> changed;  // Pulse4's command-file lines set
    bool same;
  } rows[] = {
      {"n72_2.fix", {}, true},
      {"grid_s20_drift_1.fix", {}, false},
      {"n72_2.fix", {{3, "15"}}, false},
      {"n72_2.fix", {{4, "1"}, {5, "2"}}, false},
      {"n144_1.fix", {{8, "0.99999"}}, false},
  };
  auto answer = [](const std::string& program, const std::vector<std::string>& lines, const program_run& r) {
    EXPECT_EQ(r.exit_code, 0) << program << " " << lines[0];
    const std::vector<std::string> answers = read_lines(r.answers);
    std::vector<double> found = answer_values(answers, "POSITION");
    for (const std::string& line : answers) {
      if (line.find("SEC.SD.") != std::string::npos) found.push_back(std::stod(line));
    }
    return found;
  };
  for (const auto& row : rows) {
    program_run pulse, pulse4;
    const std::vector<std::string> pulse_lines = default_command("pulse", series_path(row.series), pulse);
    pulse.run("pulse", pulse_lines);
    std::vector<std::string> lines = default_command("pulse4", series_path(row.series), pulse4);
    for (const auto& [line, value] : row.changed) lines[line] = value;
    pulse4.run("pulse4", lines);
    const std::vector<double> a = answer("pulse", pulse_lines, pulse), b = answer("pulse4", lines, pulse4);
    ASSERT_FALSE(b.empty()) << row.series;
    EXPECT_GE(b.back(), std::stod(lines[3])) << row.series << ": Pulse4's SD below its Min Secretion Event SD";
    EXPECT_EQ(a == b, row.same) << row.series << " " << ::testing::PrintToString(row.changed) << " "
                                << ::testing::PrintToString(a) << " " << ::testing::PrintToString(b);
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

// A copy of a series with each line after the header changed.
std::string changed_series(const program_run& r, const std::string& name,
                           const std::function<std::string(double y, double dy, double x, int line)>& change) {
  std::string text = " @$ \n";
  const std::vector<std::string> lines = read_lines(series_path(name));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    double y = 0, dy = 0, x = 0;
    if (!next_double(line, y) || !next_double(line, dy) || !next_double(line, x)) continue;
    text += change(y, dy, x, static_cast<int>(i + 1)) + "\n";
  }
  write_text(r.scratch.file("changed.fix"), text);
  return r.scratch.file("changed.fix");
}

std::string sample_line(double y, double dy, double x) {
  return format_values("(1P,4G15.5)", y, dy, x, 1.0);
}

// The end of a failed fit's reason on flat_1 at the filter SD of the defaults.
const std::string kFlatSeriesFacts =
    ", secretion SD 5.0000, sampling intervals from 10.000 to 10.000, concentrations up to 7.0318\n";

// A program that cannot run names why, with the value that stops it.
TEST(PulsePrograms, AFailedRunNamesItsReasonAndTheValue) {
  struct row {
    const char* name;
    const char* program;
    std::function<void(program_run&, std::vector<std::string>&)> spoil;
    std::string reason;
  };
  const std::vector<row> rows = {
      {"an infinite SEM", "pulse",
       [](program_run& r, std::vector<std::string>& lines) {
         lines[0] = changed_series(r, "flat_1.fix", [](double y, double dy, double x, int line) {
           return sample_line(y, line == 5 ? HUGE_VAL : dy, x);
         });
       },
       "pulse: line 5 of the pulse data file: the SEM Infinity is no finite number\n"},
      {"Pulse4's least count of peaks above its most", "pulse4",
       [](program_run&, std::vector<std::string>& lines) {
         lines[4] = "5";
         lines[5] = "3";
       },
       "pulse4: the Min # Presumed Peaks 5 must be from 0 to the Max # Presumed Peaks 3\n"},
      // A fit that fails names the values it stood on.
      {"a half-life of 1E6", "pulse", [](program_run&, std::vector<std::string>& lines) { lines[5] = "1.0E6"; },
       "pulse: the pulse model cannot be fitted to the data at Half-Life-1 1.00000E+06" + kFlatSeriesFacts},
      {"a half-life of 1E-6", "pulse", [](program_run&, std::vector<std::string>& lines) { lines[5] = "1.0E-6"; },
       "pulse: the pulse model cannot be fitted to the data at Half-Life-1 1.00000E-06" + kFlatSeriesFacts},
      {"a sampling interval of 1E-8", "pulse",
       [](program_run& r, std::vector<std::string>& lines) {
         lines[0] = changed_series(r, "flat_1.fix", [](double y, double dy, double x, int) {
           return sample_line(y, dy, x * 1.0E-9);
         });
         lines[11] = "5.0E-9";
       },
       "pulse: the pulse model cannot be fitted to the data at Half-Life-1 50.000, secretion SD 5.00000E-09, "
       "sampling intervals from 1.00000E-08 to 1.00000E-08, concentrations up to 7.0318\n"},
  };
  for (const row& r : rows) {
    program_run run;
    std::vector<std::string> lines = default_command(r.program, series_path("flat_1.fix"), run);
    r.spoil(run, lines);
    run.run(r.program, lines);
    EXPECT_EQ(run.exit_code, 1) << r.name;
    EXPECT_EQ(run.reason, r.reason) << r.name;
  }
}

// A fit whose residuals the samples' DY cannot explain is still the answer,
// with a warning: 12 h every 10 minutes at 3 +- a by turns, DY 0.15, which
// neither pulses (their concentration cannot fall in one interval) nor a
// slow drift can follow, leaves a weighted residual variance near
// (a / 0.15)^2: at a = 0.42 (about 8) each program answers, with no pulse and
// no warning; at 0.47 (9.95, above the limit of 9) each answers too, exits 0,
// and its listing says that the model does not fit or the DY are too small,
// with the variance.
TEST(PulsePrograms, AFitTheDYCannotExplainIsAnsweredWithAWarning) {
  testing_support::scratch_root scratch;
  for (const double a : {0.42, 0.47}) {
    std::string text = " @$ \n";
    for (int i = 0; i <= 72; ++i) text += sample_line(i % 2 ? 3 + a : 3 - a, 0.15, 10.0 * i) + "\n";
    const std::string data = scratch.file("alternating.fix");
    write_text(data, text);
    for (const std::string program : {"pulse", "pulse2", "pulse4"}) {
      program_run r;
      r.run(program, default_command(program, data, r));
      EXPECT_EQ(r.exit_code, 0) << program << r.reason;
      EXPECT_TRUE(answer_values(read_lines(r.answers), "POSITION").empty()) << program;
      const std::vector<std::string> listing = read_lines(r.listing_of(program));
      const auto warning = std::find_if(listing.begin(), listing.end(), [](const std::string& line) {
        return line.starts_with(" WARNING: the model does not fit the data, or the DY are too small: with 0 pulses");
      });
      EXPECT_EQ(warning != listing.end(), a > 0.45) << program;
      if (warning == listing.end()) continue;
      EXPECT_NE(warning->find(" the weighted residual variance is 9.9523, above 9.0000 (residuals more than three "
                              "times the samples' SD)"),
                std::string::npos)
          << *warning;
    }
  }
}

// bench/pulse_grid.py's s20_one_hl_1 (12 h every 20 minutes, half-life 83,
// secretion SD 7.2, eight pulses of SNR 4.3 to 13) with every DY half the
// noise's SD. Pulse took a half-life of 15 and put 18 pulses on it, 10 of them
// on the noise, and Pulse2 a half-life of 30 and 15 pulses, 7 on the noise:
// combs that fitted most samples exactly, so that the bulk of their residuals
// lay below the DY. With each pulse's time counted as a parameter the
// residuals show the noise, and with the DY scaled to it no program puts a
// pulse on the noise. Pulse2 and Pulse4 answer as with DY of the noise's SD
// (the file's doubled): the same eight pulses and half-life, and a variance
// four times that one's; Pulse, scaled to the larger noise its fit shows,
// leaves out the smallest pulse.
TEST(PulsePrograms, NoProgramPutsACombOnTheNoiseWhereTheDYAreHalfItsSD) {
  const std::vector<double> truth{46.3, 120.6, 221.7, 332.7, 387.6, 449.0, 533.7, 647.2};
  testing_support::scratch_root scratch;
  const std::string halved = series_path("grid_s20_one_hl_1_dy_half.fix");
  std::string text = " @$ \n";
  for (std::string line : read_lines(halved)) {
    double y = 0, dy = 0, x = 0;
    if (next_double(line, y) && next_double(line, dy) && next_double(line, x)) text += sample_line(y, 2 * dy, x) + "\n";
  }
  const std::string noise_sd = scratch.file("noise_sd.fix");
  write_text(noise_sd, text);
  struct answer {
    std::vector<double> positions;
    double half_life = 0, variance = 0;
  };
  auto answer_of = [](const std::string& program, const std::string& data) {
    program_run r;
    r.run(program, default_command(program, data, r));
    EXPECT_EQ(r.exit_code, 0) << program << r.reason;
    answer a;
    const std::vector<std::string> answers = read_lines(r.answers);
    a.positions = answer_values(answers, "POSITION");
    a.half_life = answer_values(answers, "HALF-LIFE(1)").at(0);
    for (std::string line : read_lines(r.listing_of(program))) {
      if (line.starts_with(" Weighted residual variance")) next_double(line.erase(0, 27), a.variance);
    }
    return a;
  };
  struct row {
    std::string program;
    int found;                // true pulses found, none beside them
    bool as_at_the_noise_sd;  // the answer of DY of the noise's SD
  };
  for (const row& r : std::vector<row>{{"pulse", 7, false}, {"pulse2", 8, true}, {"pulse4", 8, true}}) {
    const answer at_halved = answer_of(r.program, halved);
    EXPECT_EQ(matched(truth, at_halved.positions), r.found)
        << r.program << ::testing::PrintToString(at_halved.positions);
    EXPECT_EQ(at_halved.positions.size(), static_cast<std::size_t>(r.found)) << r.program;
    if (!r.as_at_the_noise_sd) continue;
    const answer at_noise_sd = answer_of(r.program, noise_sd);
    EXPECT_EQ(at_halved.positions, at_noise_sd.positions) << r.program;
    EXPECT_NEAR(at_halved.half_life, at_noise_sd.half_life, 1e-3 * at_noise_sd.half_life) << r.program;
    EXPECT_NEAR(at_halved.variance, 4 * at_noise_sd.variance, 0.05 * at_noise_sd.variance) << r.program;
  }
}

// Where the criterion cannot tell half-lives apart over more than a factor of
// 1.5, the listing gives that range on a line after the fitted value, a line
// the driver's scan of the listing passes over; the model keeps the fitted
// value. On two small pulses in 6 h (tests/reference/two_small_pulses.py,
// true half-life 50) every program gives one; on n144_1 (true DY, 144
// samples) none does. On the grid's s20_one_hl_2 (12 h every 20 minutes,
// true half-life 64.3, the oracle's 48.2) every program fits more than twice
// the truth (211 or 152) and now lists a range: the fits of the rounds before
// at their pulses lie as low in the criterion as the one taken, and the best
// fit leaves few degrees of freedom to judge by.
TEST(PulsePrograms, HalfLivesTheCriterionCannotTellApartAreListedAsARange) {
  for (const std::string name : {"two_small_pulses_6h", "n144_1", "grid_s20_one_hl_2"}) {
    for (const std::string program : {"pulse", "pulse2", "pulse4"}) {
      program_run r;
      r.run(program, default_command(program, series_path(name + ".fix"), r));
      ASSERT_EQ(r.exit_code, 0) << program << r.reason;
      const std::vector<std::string> listing = read_lines(r.listing_of(program));
      const auto fitted = std::find_if(listing.begin(), listing.end(), [](const std::string& line) {
        return line.starts_with(" Half-Life-1 fitted ");
      });
      ASSERT_NE(fitted, listing.end()) << program << " " << name;
      const bool ranged = fitted + 1 != listing.end() && (fitted + 1)->starts_with(" Half-Life-1 range ");
      EXPECT_EQ(ranged, name != "n144_1") << program << " " << name;
      if (!ranged) continue;
      std::string text = fitted->substr(22);
      double value = 0, low = 0, high = 0;
      ASSERT_TRUE(next_double(text, value));
      if (name == "grid_s20_one_hl_2") {
        EXPECT_GT(value, 2 * 64.3) << program;
      }
      char tail[64] = {};
      ASSERT_EQ(std::sscanf((fitted + 1)->c_str(), " Half-Life-1 range %lf to %lf%63[^\n]", &low, &high, tail), 3)
          << *(fitted + 1);
      EXPECT_STREQ(tail, ": fits the criterion cannot tell apart") << program;
      EXPECT_GT(high, 1.5 * low) << program;
      EXPECT_LE(low, value * 1.001) << program;
      EXPECT_GE(high, value * 0.999) << program;
      const std::vector<double> answer = answer_values(read_lines(r.answers), "HALF-LIFE(1)");
      ASSERT_EQ(answer.size(), 1u) << program;
      EXPECT_NEAR(answer[0], value, 1.0E-4 * value) << program;
      EXPECT_EQ((fitted + 1)->find("Located"), std::string::npos);
      EXPECT_EQ((fitted + 1)->find("BASE-CONC."), std::string::npos);
    }
  }
}

// A Fraction Half-Life-2 from 0.001 on makes a second elimination component,
// as it makes Half-Life-2 needed: at 0.001 the rate is 0.999 ln2 / 50 +
// 0.001 ln2 / 100, at 0.0009 ln2 / 50 alone.
TEST(PulseProgramInput, TheSecondHalfLifeCountsFromAFractionOfAThousandth) {
  const detector::elimination two = detector::elimination_of(50, 0.001, 100);
  EXPECT_TRUE(two.two_components);
  EXPECT_NEAR(two.rate(), 0.999 * std::log(2.0) / 50 + 0.001 * std::log(2.0) / 100, 1e-12);
  const detector::elimination one = detector::elimination_of(50, 0.0009, 100);
  EXPECT_FALSE(one.two_components);
  EXPECT_NEAR(one.rate(), std::log(2.0) / 50, 1e-12);
}

// Pulse4 takes a least count of presumed peaks from 0 on: -1 is refused
// with exit status 1, 0 runs.
TEST(PulsePrograms, Pulse4RefusesANegativeLeastCountOfPeaks) {
  const std::string data = series_path("flat_1.fix");
  for (const int least : {-1, 0}) {
    program_run r;
    std::vector<std::string> lines = default_command("pulse4", data, r);
    lines[4] = std::to_string(least);
    r.run("pulse4", lines);
    EXPECT_EQ(r.exit_code, least < 0 ? 1 : 0) << least;
  }
}

}  // namespace
}  // namespace tervalix
