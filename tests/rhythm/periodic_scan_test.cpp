// The periodic computation: the folding scan of an exact cycle, the
// candidate lines, the weights of unequal uncertainties against numpy, the
// pick of a cycle length, the average cycle and its subtraction, the refusal
// of zero uncertainties, and the graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/rhythm_reference.h"
#include "graphics/axis_scales.h"
#include "graphics/graph_options.h"
#include "rhythm/core/periodic_scan.h"
#include "rhythm/periodic/periodic_report.h"
#include "support/golden_file.h"

namespace tervalix {
namespace {

// n samples every 0.5 of a cycle of six values, DY 0.2 (point 4 inserted).
std::vector<data_point> six_sample_cycle(int n) {
  const float cycle[6] = {1.0f, 3.0f, 6.0f, 4.0f, 2.0f, 1.5f};
  std::vector<data_point> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    points[i].X = 0.5f * static_cast<float>(i);
    points[i].Y = cycle[i % 6];
    points[i].DY = 0.2f;
    points[i].REPS = i == 3 ? 0 : 1;
  }
  return points;
}

periodic_state scanned(const std::vector<data_point>& points) {
  periodic_state s;
  rebuild_periodic_series(s, points);
  scan_periodic_series(s);
  return s;
}

TEST(PeriodicScan, AnExactCycleLeavesNothingAtItsLengthAndItsMultiples) {
  const auto s = scanned(six_sample_cycle(36));
  ASSERT_EQ(s.trial_count, 12);  // mmax = 14: m = 3 .. 14
  EXPECT_FLOAT_EQ(s.period[3], 3.0f);  // m = 6
  EXPECT_NEAR(s.fraction[3], 0.0f, 1e-6);
  EXPECT_NEAR(s.fraction[9], 0.0f, 1e-6);  // m = 12
  EXPECT_GT(s.fraction[0], 0.5f);
  // Equal cycles: one singular value carries the cycles matrix.
  EXPECT_LT(s.SVR[3], 1e-5f);
  const auto lines = periodic_candidate_lines(s, "razevir  ");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "razevir:  Period =    3.0  --- 100.0% of variance");
  EXPECT_EQ(lines[1], "razevir:  Period =    4.5  ---  12.1% of variance");  // a local minimum too
  EXPECT_EQ(lines[2], "razevir:  Period =    6.0  --- 100.0% of variance");
}

// A candidate is a trial whose fraction no neighbour undercuts: both trials
// of a flat minimum are listed.
TEST(PeriodicScan, BothTrialsOfAFlatMinimumAreCandidates) {
  periodic_state s;
  s.period = {1.5f, 2.0f, 2.5f, 3.0f};
  s.fraction = {0.9f, 0.5f, 0.5f, 0.9f};
  EXPECT_EQ(periodic_candidate_lines(s, "razevir"),
            (std::vector<std::string>{"razevir:  Period =    2.0  ---  50.0% of variance",
                                      "razevir:  Period =    2.5  ---  50.0% of variance"}));
}

TEST(PeriodicScan, TrialCountsOfShortSeries) {
  EXPECT_EQ(scanned(six_sample_cycle(7)).period.size(), 0u);
  EXPECT_EQ(scanned(six_sample_cycle(8)).period.size(), 1u);
  const auto ten = scanned(six_sample_cycle(10));
  EXPECT_EQ(ten.period.size(), 2u);
  EXPECT_TRUE(periodic_candidate_lines(ten, "h").empty());  // no interior trial
  // mmax = 100 x 0.4 = 40: m = 3 .. 40.
  const auto hundred = scanned(six_sample_cycle(100));
  EXPECT_EQ(hundred.trial_count, 38);
  EXPECT_EQ(hundred.period.size(), 38u);
  EXPECT_FLOAT_EQ(hundred.period.back(), 20.0f);
}

TEST(PeriodicScan, ZeroUncertaintyIsRefusedNotInfinite) {
  auto points = six_sample_cycle(36);
  points[7].DY = 0.0f;
  periodic_state s;
  rebuild_periodic_series(s, points);
  EXPECT_FALSE(periodic_weights_valid(s));
  scan_periodic_series(s);
  EXPECT_TRUE(s.period.empty());
  EXPECT_TRUE(s.fraction.empty());
}

// Each point weighs 1 / DY^2: on a series whose DY differ within every
// phase, the residual fraction of each trial and the average cycle of six
// samples agree with numpy's weighted averages (rhythm_reference.py).
TEST(PeriodicScan, UnequalUncertaintiesWeighByTheirInverseSquares) {
  const auto& y = rhythm_testing::reference("per_y");
  const auto& dy = rhythm_testing::reference("per_dy");
  std::vector<data_point> points(y.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].X = 0.5f * static_cast<float>(i);
    points[i].Y = static_cast<float>(y[i]);
    points[i].DY = static_cast<float>(dy[i]);
    points[i].REPS = 1;
  }
  auto s = scanned(points);
  const auto& fraction = rhythm_testing::reference("per_fraction");
  ASSERT_EQ(s.fraction.size(), fraction.size());
  for (std::size_t k = 0; k < fraction.size(); ++k) EXPECT_NEAR(s.fraction[k], fraction[k], 2e-5) << "m = " << k + 3;
  ASSERT_TRUE(pick_periodic_cycle(s, 3.0, points));
  ASSERT_EQ(s.shown_m, 6);
  const auto& av_y = rhythm_testing::reference("per_m6_av_y");
  const auto& av_sd = rhythm_testing::reference("per_m6_av_sd");
  for (std::size_t j = 0; j < 6; ++j) {
    EXPECT_NEAR(s.av_y[j], av_y[j], 2e-6 * std::fabs(av_y[j]) + 1e-6) << "phase " << j + 1;
    EXPECT_NEAR(s.av_sd[j], av_sd[j], 1e-4 * av_sd[j]) << "phase " << j + 1;
  }
}

TEST(PeriodicPick, NearestPeriodAndTheShorterOnATie) {
  const auto points = six_sample_cycle(36);
  auto s = scanned(points);
  ASSERT_TRUE(pick_periodic_cycle(s, 3.1, points));
  EXPECT_EQ(s.shown_m, 6);
  ASSERT_TRUE(pick_periodic_cycle(s, 3.25, points));  // between 3.0 and 3.5
  EXPECT_EQ(s.shown_m, 6);
  ASSERT_TRUE(pick_periodic_cycle(s, -40.0, points));
  EXPECT_EQ(s.shown_m, 3);
}

TEST(PeriodicPick, AverageCycleLeavesInsertedPointsOut) {
  auto points = six_sample_cycle(36);
  points[3].Y = 100.0f;  // the inserted point does not enter the average
  auto s = scanned(points);
  pick_periodic_cycle(s, 3.0, points);
  ASSERT_EQ(s.av_y.size(), 6u);
  EXPECT_FLOAT_EQ(s.av_x[0], 0.5f);
  EXPECT_FLOAT_EQ(s.av_y[3], 4.0f);
  EXPECT_FLOAT_EQ(s.av_sd[3], 0.0f);  // equal values: no spread
  EXPECT_FLOAT_EQ(s.av_y[0], 1.0f);
}

// A phase's SD is the standard error of its weighted mean: over three
// cycles whose first values are 1, 2 and an inserted point, the two counted
// (equal DY) give 0.5 there.
TEST(PeriodicPick, TwoValuesOfAPhaseGiveTheStandardErrorOfTheirMean) {
  auto points = six_sample_cycle(18);
  points[6].Y = 2.0f;
  points[12].REPS = 0;
  auto s = scanned(points);
  ASSERT_TRUE(pick_periodic_cycle(s, 3.0, points));
  ASSERT_EQ(s.shown_m, 6);
  EXPECT_FLOAT_EQ(s.av_y[0], 1.5f);
  EXPECT_FLOAT_EQ(s.av_sd[0], 0.5f);
}

TEST(PeriodicSubtract, RemovesTheCycleAndLogsItsPeriod) {
  const auto points = six_sample_cycle(36);
  auto s = scanned(points);
  pick_periodic_cycle(s, 3.0, points);
  const std::string line = subtract_periodic_cycle(s);
  EXPECT_EQ(line, "  Period of    3.00000000      subtracted");  // list-directed: a leading blank
  for (float v : s.a) EXPECT_NEAR(v, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(s.a_sd[0], 0.2f);
  scan_periodic_series(s);
  EXPECT_EQ(s.shown_m, 0);
}

std::string golden(const std::string& name) { return std::string(TERVALIX_TEST_DIR) + "/golden/" + name; }

TEST(PeriodicGraph, MatchesTheGoldenFileBeforeAndAfterAPick) {
  auto points = six_sample_cycle(12);
  points[1].Y = 2.5f;
  data_set_record record;
  record.HANDLE = "razevir cycle";
  record.FILENAME = "/data/razevir_cycle.dat";
  auto s = scanned(points);
  testing_support::expect_golden_file(golden("periodic_scan.grf"), periodic_graph(record, points, s));
  pick_periodic_cycle(s, 1.5, points);
  testing_support::expect_golden_file(golden("periodic_cycle.grf"), periodic_graph(record, points, s));
}

// The scan panel's vertical axis ends a fifth of a step or more above the
// curve, so that fractions near 1 do not run along its top edge.
TEST(PeriodicGraph, TheScanCurveStaysBelowTheTopOfItsAxis) {
  const auto points = six_sample_cycle(36);
  const auto s = scanned(points);
  const float highest = *std::max_element(s.fraction.begin(), s.fraction.end());
  ASSERT_GT(highest, 0.99f);  // the case that touched the edge
  std::istringstream graph(periodic_graph(data_set_record{}, points, s));
  std::string line;
  while (std::getline(graph, line) && line.rfind("AXIS Y", 0) != 0) {
  }
  ASSERT_TRUE(std::getline(graph, line));
  float lo = 0.0f, hi = 0.0f;
  ASSERT_TRUE(static_cast<bool>(std::istringstream(line) >> lo >> hi)) << line;
  float out_lo = 0.0f, out_hi = 0.0f;
  int n = 0;
  NICE_AXIS_RANGE(lo, hi, out_lo, out_hi, n);
  EXPECT_GE(out_hi - highest, 0.2f * (out_hi - out_lo) / static_cast<float>(n)) << line;
}

// A minimum is a candidate when it explains at least 5 % of the variance:
// at fractions 0.95 and 0.93 it is listed, at 0.96 not.
TEST(PeriodicScan, AMinimumExplainingFivePercentOfTheVarianceIsACandidate) {
  periodic_state s;
  s.period = {1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f};
  s.fraction = {1.0f, 0.95f, 1.0f, 0.93f, 1.0f, 0.96f, 1.0f};
  EXPECT_EQ(periodic_candidate_lines(s, "razevir"),
            (std::vector<std::string>{"razevir:  Period =    2.0  ---   5.0% of variance",
                                      "razevir:  Period =    3.0  ---   7.0% of variance"}));
}

}  // namespace
}  // namespace tervalix
