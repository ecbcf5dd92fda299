// The single cosine's computation from the rhythm core alone: the period scan
// against weighted linear least squares and the fit of period, amplitude,
// phase and mean against scipy's curve_fit (both made by numpy and scipy for
// the rhythm suite).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rhythm/core/cosine_fit.h"
#include "rhythm/core/rhythm_reference.h"

namespace tervalix::rhythm_core_test {

using rhythm_testing::reference;

// The reference cosine sampled every hour, DY 0.5.
std::vector<data_point> hourly_series() {
  const std::vector<double>& y = reference("cos_y");
  std::vector<data_point> points(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) {
    points[i].X = static_cast<float>(i);
    points[i].Y = static_cast<float>(y[i]);
    points[i].DY = 0.5f;
    points[i].REPS = 1;
  }
  return points;
}

TEST(RhythmCore, CosineScanAndFitAgreeWithNumpyAndScipy) {
  cosine_fit_state s;
  cosine_initial_analysis(s, hourly_series());
  const std::vector<double>& scan = reference("cos_scan");
  ASSERT_EQ(s.scan.size() * 2, scan.size());
  for (std::size_t r = 0; r < s.scan.size(); ++r) {
    EXPECT_FLOAT_EQ(s.scan[r].period, static_cast<float>(scan[2 * r]));
    EXPECT_NEAR(s.scan[r].percent, scan[2 * r + 1], 1e-4) << "period " << s.scan[r].period;
  }
  s.grid_values = {23.0, 4.0, 2.0, 9.0, 0.0};
  s.grid_flags = {1, 1, 1, 1, 0};
  ASSERT_EQ(cosine_user_fit(s), 0);
  const std::vector<double>& expected = reference("cos_fit");
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(s.fit[k], expected.at(k), 1e-5 * std::fabs(expected.at(k))) << k;
  EXPECT_EQ(s.fit[kSlope - 1], 0.0);
}

}  // namespace tervalix::rhythm_core_test
