// The pulse programs' method on a razevir series whose concentrations scipy
// integrated from a known pulse model (tests/reference/pulse_series.py): the
// pulses are found and the fit gives back the model.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "detector.h"
#include "session/number_reader.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using detector::sample;

std::vector<sample> reference_series() {
  std::vector<sample> samples;
  const std::string path = std::string(TERVALIX_TEST_DIR) + "/data/razevir_pulses.dat";
  for (std::string line : testing_support::read_lines(path)) {
    if (line.empty() || line[0] == '!') continue;
    sample s;
    double reps = 0;
    next_double(line, s.y);
    next_double(line, s.dy);
    next_double(line, s.x);
    next_double(line, reps);
    s.reps = static_cast<int>(reps);
    samples.push_back(s);
  }
  return samples;
}

TEST(PulseDetector, FindsTheFourPulsesAndFitsTheModelBack) {
  const std::vector<sample> samples = reference_series();
  ASSERT_EQ(samples.size(), 72u);
  detector::elimination e;
  e.half_life1 = 50;
  const detector::series_estimates s = detector::estimate_series(samples, 5, 3, e);
  const detector::events found = detector::find_events(s, 1.645, 1.645);
  ASSERT_EQ(found.pulses.size(), 4u);
  const double truth[][2] = {{104, 0.5}, {263, 0.3}, {436, 0.6}, {598, 0.4}};
  std::vector<double> positions;
  for (std::size_t p = 0; p < 4; ++p) {
    positions.push_back(samples[static_cast<std::size_t>(found.pulses[p])].x);
    EXPECT_NEAR(positions.back(), truth[p][0], 10.0);
  }
  const detector::model_fit fit = detector::fit_pulse_model(samples, positions, detector::sd_grid_from(5), e);
  ASSERT_TRUE(fit.ok);
  ASSERT_EQ(fit.positions.size(), 4u);
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_NEAR(fit.positions[p], truth[p][0], 1.0);
    EXPECT_NEAR(std::log10(fit.heights[p]), truth[p][1], 0.02);
  }
  EXPECT_DOUBLE_EQ(fit.sd, 5.0);
  EXPECT_NEAR(fit.c0, 3.0, 0.1);
  // 1 % noise against DY of about 1 %: a weighted variance near 1.
  EXPECT_LT(fit.variance, 2.0);
}

TEST(PulseDetector, HeightsThatAreNotPositiveDropTheirPulse) {
  // A flat series with a dip where a pulse is presumed: its height comes out
  // below zero, so the fit keeps none.
  std::vector<sample> samples;
  for (int i = 0; i < 30; ++i) samples.push_back({i >= 15 && i <= 17 ? 4.5 : 5.0, 0.1, 10.0 * i, 2});
  detector::elimination e;
  const detector::model_fit fit = detector::fit_pulse_model(samples, {150}, {5}, e);
  ASSERT_TRUE(fit.ok);
  EXPECT_TRUE(fit.positions.empty());
  EXPECT_NEAR(detector::basal_concentration(fit.basal, e), 5.0, 0.2);
}

TEST(PulseDetector, NormalQuantileMatchesTheTable) {
  EXPECT_NEAR(detector::normal_quantile(0.95), 1.644854, 1e-5);
  EXPECT_NEAR(detector::normal_quantile(0.8), 0.841621, 1e-5);
  EXPECT_NEAR(detector::normal_quantile(0.5), 0.0, 1e-9);
}

}  // namespace
}  // namespace tervalix
