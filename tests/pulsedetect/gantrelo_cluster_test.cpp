// The Gantrelo cluster algorithm: the data reader's grid, the pulse and
// valley listings, and the failures that end a run; the listing of tables
// that overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pulsedetect/core/gantrelo_cluster.h"
#include "pulsedetect/gantrelo/gantrelo_report.h"
#include "numeric_text/edit_format.h"

namespace tervalix {
namespace {

struct sample {
  float Y, DY, X, REPS;
};

std::vector<std::string> pulse_data(const std::vector<sample>& samples) {
  std::vector<std::string> lines{" @$ "};
  for (const sample& s : samples) lines.push_back(format_values("(1P,4G15.5)", s.Y, s.DY, s.X, s.REPS));
  return lines;
}

// Twenty samples every 10 minutes at 10, points 5 to 8 at 20.
std::vector<sample> one_pulse_series() {
  std::vector<sample> samples;
  for (int i = 1; i <= 20; ++i) samples.push_back({i >= 5 && i <= 8 ? 20.0f : 10.0f, 3.0f, 10.0f * i, 2.0f});
  return samples;
}

std::vector<sample> at_times(const std::vector<float>& times, std::vector<float> reps = {}) {
  std::vector<sample> samples;
  for (std::size_t i = 0; i < times.size(); ++i) {
    samples.push_back({10.0f + static_cast<float>(i), 1.0f, times[i], reps.empty() ? 2.0f : reps[i]});
  }
  return samples;
}

TEST(GantreloCluster, OnePulseIsListedWithItsSizesAndNoValley) {
  std::vector<std::string> listing;
  const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(pulse_data(one_pulse_series()), {2, 2, 4.0f, 4.0f, 0.0f},
                                                           listing);
  ASSERT_FALSE(result.failed);
  ASSERT_EQ(result.pulses.size(), 1u);
  EXPECT_EQ(result.pulses[0].start, 5);
  EXPECT_EQ(result.pulses[0].end, 10);
  EXPECT_EQ(result.pulses[0].top, 5);
  EXPECT_EQ(result.nadir_count, 0);
  const std::vector<std::string> expected = {
      " MINIMUM SIZE OF PEAK =     2",
      " MINIMUM SIZE OF NADIR =     2",
      " T-SCORE TO DETECT UPWARD PEAK   =       4.00",
      " T-SCORE TO DETECT DOWNWARD PEAK =       4.00",
      " MINIMUM DATA VALUE FOR A PEAK   =       0.00",
      "                      PEAKS",
      "       POSITION     WIDTH   LARGEST LARGEST% MEAN%    AREA  L INCREASE",
      "     5 (    5-   10)    50.0   20.000   200.0   166.7  333.333   10.000",
      " FOUND     1 PEAKS",
      "",
      "",
      "                 VALLEYS",
      "       POSITION      WIDTH    NADIR    MEAN",
      " FOUND     0 VALLEYS",
  };
  EXPECT_EQ(listing, expected);
}

TEST(GantreloCluster, TwoPulsesGiveTheSummaryLinesAndTheValleyBetweenThem) {
  std::vector<sample> samples = one_pulse_series();
  for (int i = 13; i <= 15; ++i) samples[static_cast<std::size_t>(i - 1)].Y = 30.0f;
  std::vector<std::string> listing;
  const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(pulse_data(samples), {2, 2, 2.0f, 2.0f, 0.0f}, listing);
  ASSERT_FALSE(result.failed);
  ASSERT_EQ(result.pulses.size(), 2u);
  EXPECT_EQ(result.nadir_count, 1);
  auto has = [&](const std::string& start) {
    for (const std::string& line : listing) {
      if (line.rfind(start, 0) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(" FOUND     2 PEAKS"));
  EXPECT_TRUE(has(" MEAN INTERVAL BETWEEN PEAKS = "));
  EXPECT_TRUE(has(" MEAN LARGEST VALUE AS INCREASE ABOVE BASAL = "));
  EXPECT_TRUE(has(" FOUND     1 VALLEYS"));
  EXPECT_FALSE(has(" AVERAGE NADIR"));  // one valley has no summary
}

TEST(GantreloCluster, TheGridStartsAtTheFirstSampleAndFillsSingleGaps) {
  struct row {
    const char* name;
    std::vector<float> times;
    bool read;
    int N;
    std::vector<std::string> listing;
  };
  const std::vector<row> rows = {
      {"regular", {10, 20, 30, 40}, true, 4, {" Time Between Data Points =      10.00"}},
      {"late clock time", {480, 490, 500}, true, 3, {" Time Between Data Points =      10.00"}},
      {"time zero", {0, 10, 20}, true, 3, {" Time Between Data Points =      10.00"}},
      {"one gap",
       {10, 20, 40, 50},
       true,
       5,
       {" Time Between Data Points =      10.00", " Missing data point     3 at time =      30.00",
        " Data Point     3 Added at time =      30.0"}},
      {"two missing in a row",
       {10, 20, 50, 60},
       false,
       0,
       {" Time Between Data Points =      10.00", " Missing data point     3 at time =      30.00",
        " Missing data point     4 at time =      40.00", " Too many missing points at time=    30.000"}},
      {"off the grid", {10, 20, 30.3f}, true, 3,
       {" Time Between Data Points =      10.00", " Missing data point     3 at time =      30.00"}},
      {"just before a grid time",
       {0, 10, 29.9f, 40},
       true,
       5,
       {" Time Between Data Points =      10.00", " Missing data point     3 at time =      20.00",
        " Data Point     3 Added at time =      20.0"}},
      {"equal times", {10, 20, 20, 30}, false, 0, {" Sampling times do not increase at point     3"}},
  };
  for (const row& r : rows) {
    cluster_grid grid;
    std::vector<std::string> listing;
    ASSERT_EQ(GANTRELO_READ_DATA(pulse_data(at_times(r.times)), grid, listing), r.read) << r.name;
    EXPECT_EQ(listing, r.listing) << r.name;
    if (r.read) {
      EXPECT_EQ(grid.N(), r.N) << r.name;
    }
  }
}

TEST(GantreloCluster, AFilledPointTakesTheMeanOfItsNeighboursAndTenTimesTheirSd) {
  cluster_grid grid;
  std::vector<std::string> listing;
  ASSERT_TRUE(GANTRELO_READ_DATA(pulse_data(at_times({10, 20, 40, 50}, {3, 1, 5, 2})), grid, listing));
  EXPECT_EQ(grid.Y[2], (11.0f + 12.0f) * 0.5f);
  EXPECT_EQ(grid.DY[2], 10.0f);
  EXPECT_EQ(grid.X[2], 30.0f);
  EXPECT_EQ(grid.DF, (std::vector<int>{2, 1, 2, 4, 1}));  // REPS 3 -> 2, 1 -> 1, filled (1 + 4) / 2
  EXPECT_EQ(grid.sample_of, (std::vector<int>{1, 2, 0, 3, 4}));
}

// Pulses of 2 points at 30 between 2 points at 10: count of them are found
// (the first rise, from the series' start, is not).
std::vector<sample> pulse_train(int count) {
  std::vector<sample> samples;
  for (int i = 0; i < 4 * (count + 1) + 2; ++i) {
    samples.push_back({i % 4 >= 2 ? 30.0f : 10.0f, 0.5f, 10.0f * static_cast<float>(i + 1), 2.0f});
  }
  return samples;
}

TEST(GantreloCluster, BadInputTooFewPointsAndTooManyPeaksFailTheRunWithTheReason) {
  struct row {
    const char* name;
    std::vector<std::string> lines;
    cluster_parameters parameters;
    std::string last_line;
    std::string reason;
  };
  const std::vector<row> rows = {
      {"no marker", {" 10 1 10 2"}, {}, "  Gantrelo Program Version 8.00",
       "The pulse data file holds no series of numbers."},
      {"a word", {" @$ ", " 10 1 10 2", " 10 one 20 2"}, {}, "  Gantrelo Program Version 8.00",
       "The pulse data file holds no series of numbers."},
      {"equal times", pulse_data(at_times({10, 20, 20, 30})), {}, " Sampling times do not increase at point     3",
       "Sampling times do not increase at point     3"},
      {"p + q above N", pulse_data(at_times({10, 20, 30})), {2, 2, 2, 2, 0}, "  MINUMUM T-SCORE FOR INCREASE =      2.000",
       "The series has fewer points than # Points for Peak and # Points for Nadir together."},
      {"p below 1", pulse_data(at_times({10, 20, 30})), {0, 2, 2, 2, 0}, "  Total Area =     220.000    ",
       "# Points for Peak and # Points for Nadir must be at least 1."},
      {"1001 peaks", pulse_data(pulse_train(1001)), {1, 1, 2, 2, 0}, " MORE THAN  1000 PEAKS",
       "The series has more than 1000 peaks, more than a result can hold."},
  };
  for (const row& r : rows) {
    std::vector<std::string> listing;
    const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(r.lines, r.parameters, listing);
    EXPECT_TRUE(result.failed) << r.name;
    EXPECT_EQ(result.reason, r.reason) << r.name;
    ASSERT_FALSE(listing.empty()) << r.name;
    EXPECT_EQ(listing.back(), r.last_line) << r.name;
  }
  // The limit itself is a result.
  std::vector<std::string> listing;
  const cluster_result at_limit = GANTRELO_CLUSTER_ALGORITHM(pulse_data(pulse_train(1000)), {1, 1, 2, 2, 0}, listing);
  EXPECT_FALSE(at_limit.failed) << at_limit.reason;
  EXPECT_EQ(at_limit.pulses.size(), 1000u);
  EXPECT_EQ(at_limit.reason, "");
}

// Samples every 10 minutes, REPS 2 (one degree of freedom each).
std::vector<sample> levels(const std::vector<float>& Y, float DY = 1.0f) {
  std::vector<sample> samples;
  for (std::size_t i = 0; i < Y.size(); ++i) samples.push_back({Y[i], DY, 10.0f * static_cast<float>(i + 1), 2.0f});
  return samples;
}

std::vector<cluster_pulse> pulses_of(const std::vector<float>& Y, const cluster_parameters& parameters,
                                     int* valleys = nullptr) {
  std::vector<std::string> listing;
  const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(pulse_data(levels(Y)), parameters, listing);
  EXPECT_FALSE(result.failed);
  if (valleys) *valleys = result.nadir_count;
  return result.pulses;
}

// Three points at 1 before three at 3: both runs weigh 6, the pooled SD is
// sqrt(6 / (6 + 6 - 2)), so t = 2 / sqrt(0.6) / sqrt(1/6 + 1/6) = 2 sqrt(5)
// = 4.4721, and the run's mean is 3. A rise counts when its t lies above the
// minimum T-score for an increase and its mean above the minimum peak size.
TEST(GantreloCluster, ARiseCountsAboveItsMinimumTScoreAndPeakSize) {
  const std::vector<float> Y = {1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1};
  const struct {
    float increase_t, peak_size;
    std::size_t pulses;
  } rows[] = {
      {4.4f, 0.0f, 1}, {4.5f, 0.0f, 0}, {4.471f, 0.0f, 1}, {4.4725f, 0.0f, 0},
      {4.4f, 2.9f, 1}, {4.4f, 3.0f, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(pulses_of(Y, {3, 3, r.increase_t, 2.0f, r.peak_size}).size(), r.pulses)
        << r.increase_t << " " << r.peak_size;
  }
}

// A rise in the last p points ends the valley after the first pulse. With
// a T-score of 5 only the window of both raised points shows it (t = 6.93;
// the window before it, half raised, gives 3.46).
TEST(GantreloCluster, ARiseInTheLastPointsIsFound) {
  int valleys = -1;
  EXPECT_EQ(pulses_of({1, 1, 5, 5, 1, 1, 1, 1, 5, 5}, {2, 2, 5.0f, 5.0f, 0.0f}, &valleys).size(), 1u);
  EXPECT_EQ(valleys, 1);
  EXPECT_EQ(pulses_of({1, 1, 5, 5, 1, 1, 1, 1, 1, 1}, {2, 2, 5.0f, 5.0f, 0.0f}, &valleys).size(), 1u);
  EXPECT_EQ(valleys, 0);
}

// A pulse of 35 from a nadir of 10 before it to one of 20 after it: the run
// is points 5 to 9, its mean over 5 to 10 is (4 x 35 + 2 x 20) / 6 = 30,
// which is 200 % of the mean of both nadirs and 350 % the largest.
TEST(GantreloCluster, PulseSizesAreMeasuredAgainstTheNadirsOnBothSides) {
  std::vector<float> Y(16, 20.0f);
  std::fill(Y.begin(), Y.begin() + 4, 10.0f);
  std::fill(Y.begin() + 4, Y.begin() + 8, 35.0f);
  std::vector<std::string> listing;
  const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(pulse_data(levels(Y, 6.0f)), {2, 2, 4, 4, 0}, listing);
  ASSERT_EQ(result.pulses.size(), 1u);
  ASSERT_GE(listing.size(), 8u);
  EXPECT_EQ(listing[7], "     5 (    5-   10)    50.0   35.000   350.0   200.0 1000.000   25.000");
}

// Exactly p + q points are enough for a run.
TEST(GantreloCluster, AsManyPointsAsPeakAndNadirRun) {
  std::vector<std::string> listing;
  EXPECT_FALSE(GANTRELO_CLUSTER_ALGORITHM(pulse_data(levels({1, 1, 3, 3})), {2, 2, 2, 2, 0}, listing).failed);
  EXPECT_TRUE(GANTRELO_CLUSTER_ALGORITHM(pulse_data(levels({1, 1, 3})), {2, 2, 2, 2, 0}, listing).failed);
}

TEST(GantreloCluster, NumbersAreThoseOfTheSamplesAcrossAFilledGap) {
  // A gap at 40 minutes shifts the grid after it by one point.
  std::vector<sample> samples;
  for (int i = 1; i <= 20; ++i) {
    if (i == 4) continue;
    samples.push_back({i >= 8 && i <= 11 ? 20.0f : 10.0f, 3.0f, 10.0f * i, 2.0f});
  }
  std::vector<std::string> listing;
  const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(pulse_data(samples), {2, 2, 4, 4, 0}, listing);
  ASSERT_FALSE(result.failed);
  ASSERT_EQ(result.pulses.size(), 1u);
  EXPECT_EQ(result.pulses[0].start, 7);  // grid point 8 is the seventh sample
  EXPECT_EQ(result.pulses[0].end, 12);
  EXPECT_EQ(result.pulses[0].top, 7);
}

TEST(GantreloCluster, MeanAndSdSkipTheEmptyMark) {
  struct row {
    std::vector<float> values;
    float mean, sd;
  };
  const std::vector<row> rows = {
      {{}, 0.0f, 0.0f}, {{-1.0f}, 0.0f, 0.0f}, {{4.0f}, 4.0f, 0.0f}, {{2.0f, -1.0f, 4.0f}, 3.0f, std::sqrt(2.0f)}};
  for (const row& r : rows) {
    float mean = 9, sd = 9;
    GANTRELO_MEAN_SD(r.values, mean, sd);
    EXPECT_FLOAT_EQ(mean, r.mean);
    EXPECT_FLOAT_EQ(sd, r.sd);
  }
}

// A valley table that overflowed ends the listing after its last row: no
// count, no summary. The pulse section before it is whole.
TEST(GantreloReport, AnOverfullValleyTableEndsTheListing) {
  cluster_tables tables;
  tables.parameters = {2, 2, 2.0f, 2.0f, 0.0f};
  tables.DT = 10.0f;
  tables.pulses = {{5, 5, 10, 50.0f, 20.0f, 200.0f, 166.7f, 333.333f, 10.0f}};
  tables.valleys = {{12, 10, 14, 40.0f, 9.0f, 10.0f}, {17, 16, 19, 30.0f, 8.0f, 9.5f}};
  tables.too_many_valleys = true;
  const std::vector<std::string> lines = gantrelo_cluster_lines(tables);
  const std::vector<std::string> end = {" FOUND     1 PEAKS",
                                        "",
                                        "",
                                        "                 VALLEYS",
                                        "       POSITION      WIDTH    NADIR    MEAN",
                                        "    12 (   10-   14)     40.0    9.000   10.000",
                                        "    17 (   16-   19)     30.0    8.000    9.500",
                                        " MORE THAN  1000 VALLEYS"};
  ASSERT_GE(lines.size(), end.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(end.size()), lines.end()), end);
  tables.too_many_valleys = false;
  EXPECT_EQ(gantrelo_cluster_lines(tables).back(), " AVERAGE NADIR =      8.500 +/-      0.707");
}

// A valley's nadir is its lowest point, the last of equal lowest ones: the
// valley between the two pulses lies flat at 1.
TEST(GantreloCluster, AValleysNadirIsTheLastOfItsEqualLowestPoints) {
  const std::vector<float> Y = {1, 1, 5, 5, 1, 1, 1, 1, 5, 5};
  std::vector<std::string> listing;
  const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(pulse_data(levels(Y)), {2, 2, 5.0f, 5.0f, 0.0f}, listing);
  ASSERT_EQ(result.tables.valleys.size(), 1u);
  const cluster_valley_row& valley = result.tables.valleys[0];
  int last_lowest = valley.start;
  for (int i = valley.start; i <= valley.end; ++i) {
    if (Y[static_cast<std::size_t>(i - 1)] <= Y[static_cast<std::size_t>(last_lowest - 1)]) last_lowest = i;
  }
  EXPECT_GT(last_lowest, valley.start);
  EXPECT_EQ(valley.bottom, last_lowest);
  EXPECT_EQ(valley.nadir, 1.0f);
}

}  // namespace
}  // namespace tervalix
