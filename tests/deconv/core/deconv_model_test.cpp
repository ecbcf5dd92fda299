// The deconvolution driver's model services.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "deconv/core/deconv_model.h"

namespace tervalix {
namespace {

std::vector<data_point> points_of(const std::vector<float>& ys, const std::vector<float>& fx1) {
  std::vector<data_point> points;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    data_point p;
    p.X = 10.0f * static_cast<float>(i);
    p.Y = ys[i];
    p.DY = 0.5f;
    p.FX1 = fx1[i];
    p.REPS = 2;
    points.push_back(p);
  }
  return points;
}

TEST(DeconvModel, TheDefaultModelHasOneHalfLifeAndNoPulses) {
  data_set_record record;
  record.FIT_FLAG(3) = 1;
  set_default_pulse_model(record, points_of({1, 2, 3}, {0, 0, 0}));
  EXPECT_EQ(record.ANSWER(3), 5.0);
  EXPECT_EQ(record.ANSWER(4), 50.0);
  EXPECT_EQ(pulse_model_parameter_count(record), 4);
  EXPECT_EQ(record.FIT_FLAG(3), 1);
}

TEST(DeconvModel, SortingMovesHeightsAndFlagsWithTheirPositions) {
  data_set_record record;
  set_default_pulse_model(record, points_of({1, 2}, {0, 0}));
  record.INTEGER(3) = 3;
  const double pulses[][2] = {{300, 0.3}, {100, 0.1}, {200, 0.2}};
  for (int p = 0; p < 3; ++p) {
    record.ANSWER(5 + 2 * p) = pulses[p][0];
    record.ANSWER(6 + 2 * p) = pulses[p][1];
    record.FIT_FLAG(5 + 2 * p) = p;
    record.FIT_FLAG(6 + 2 * p) = 10 + p;
  }
  SORT_PEAKS_BY_POSITION(record);
  EXPECT_EQ(record.ANSWER(5), 100);
  EXPECT_EQ(record.ANSWER(6), 0.1);
  EXPECT_EQ(record.ANSWER(9), 300);
  EXPECT_EQ(record.ANSWER(10), 0.3);
  EXPECT_EQ(record.FIT_FLAG(5), 1);
  EXPECT_EQ(record.FIT_FLAG(6), 11);
  EXPECT_EQ(record.FIT_FLAG(10), 10);
}

// A model that fills the answer table to its last row (98 pulses after one
// half-life: 200 parameters) is sorted too.
TEST(DeconvModel, AModelFillingTheWholeTableIsSorted) {
  data_set_record record;
  set_default_pulse_model(record, points_of({1, 2}, {0, 0}));
  record.INTEGER(3) = 98;
  ASSERT_EQ(pulse_model_parameter_count(record), kAnswerRows);
  for (int p = 0; p < 98; ++p) {
    record.ANSWER(5 + 2 * p) = 1000.0 - 10.0 * p;
    record.ANSWER(6 + 2 * p) = 0.01 * p;
  }
  SORT_PEAKS_BY_POSITION(record);
  EXPECT_EQ(record.ANSWER(5), 30.0);
  EXPECT_DOUBLE_EQ(record.ANSWER(6), 0.01 * 97);
  EXPECT_EQ(record.ANSWER(199), 1000.0);
  EXPECT_EQ(record.ANSWER(200), 0.0);
}

TEST(DeconvModel, FitStatisticsAreRefusedWithoutPointsOrVariation) {
  const fit_statistics s = weighted_fit_statistics(points_of({1, 2, 3, 4}, {1, 2, 3, 5}));
  ASSERT_TRUE(s.usable);
  EXPECT_EQ(s.n, 4);
  EXPECT_NEAR(s.rms, std::sqrt(4.0 / 4.0), 1e-12);  // one residual of 2
  EXPECT_NEAR(s.residual_variance, 100.0 * 4.0 / 20.0, 1e-9);  // ST = 5 / 0.25

  EXPECT_FALSE(weighted_fit_statistics(points_of({2, 2, 2}, {1, 2, 3})).usable);  // ST = 0
  // Equal concentrations with unequal uncertainties: the weighted mean may
  // round away from them, the spread is still none. A point not in use does
  // not count.
  std::vector<data_point> weighted = points_of({2.3f, 2.3f, 2.3f, 9.0f}, {1, 2, 3, 4});
  weighted[1].DY = 0.07f;
  weighted[2].DY = 3.1f;
  weighted[3].REPS = 0;
  int n = 0;
  EXPECT_EQ(weighted_total_sum_of_squares(weighted, n), 0.0);
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(weighted_fit_statistics(weighted).usable);
  weighted[3].REPS = 1;
  EXPECT_GT(weighted_total_sum_of_squares(weighted, n), 0.0);
  std::vector<data_point> inserted = points_of({1, 2}, {0, 0});
  for (data_point& p : inserted) p.REPS = 0;
  const fit_statistics none = weighted_fit_statistics(inserted);
  EXPECT_FALSE(none.usable);
  EXPECT_EQ(none.n, 0);
  EXPECT_TRUE(std::isfinite(none.rms));
}

TEST(DeconvModel, TrackBarsScaleToTheirParameters) {
  data_set_record record;
  set_default_pulse_model(record, points_of({1, 8}, {0, 0}));
  record.ANSWER(1) = 0.3;  // 0.1 doubles to 0.2 and 0.4
  track_bars bars;
  start_track_bars(bars, points_of({1, 8}, {0, 0}));
  const std::array<int, 6> first = track_bar_positions(bars, record);
  EXPECT_FLOAT_EQ(bars.scale[0], 0.4f);
  EXPECT_EQ(first[0], 25);
  EXPECT_EQ(first[1], 100);  // P(2) = 0 leaves the bar at the bottom
  EXPECT_FLOAT_EQ(bars.scale[1], 8.0f);
  EXPECT_FLOAT_EQ(bars.scale[2], 25.0f);
  EXPECT_EQ(first[3], 50);  // HL 50 of 100
  EXPECT_NEAR(track_bar_value(bars, 1, 25), 0.3, 1e-6);
  // Later refreshes double only past 99 % and shrink below 5 %.
  record.ANSWER(1) = 0.39;
  EXPECT_EQ(track_bar_positions(bars, record)[0], 3);
  record.ANSWER(1) = 0.397;
  track_bar_positions(bars, record);
  EXPECT_FLOAT_EQ(bars.scale[0], 0.794f);
  record.ANSWER(1) = 0.01;
  track_bar_positions(bars, record);
  EXPECT_FLOAT_EQ(bars.scale[0], 0.02f);
  // A basal of -1.0E30, the lowest a replay takes, leaves its bar far below
  // the bottom within an int's range (the sanitizer build checks the sum).
  record.ANSWER(1) = -1.0E30;
  EXPECT_EQ(track_bar_positions(bars, record)[0], 100 + 999999);
}

}  // namespace
}  // namespace tervalix
