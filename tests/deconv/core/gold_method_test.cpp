// The Gold's-method deconvolution of a data set: identity kernels, the
// razevir pulse train against numpy's iteration and against the secretion
// that made it, the stopping tests, the event count and the guards on
// divisions by 0.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "deconv/core/gold_method.h"
#include "gold_reference.h"

namespace tervalix {
namespace {

using gold_testing::expect_close_series;
using gold_testing::pulse_train;
using gold_testing::reference;

// Twelve points every 10 minutes with three strict maxima above 2 DY (at
// points 3, 8 and the last), one maximum below 2 DY (point 5), a plateau
// (points 10 and 11) and a first point higher than its neighbour.
std::vector<data_point> twelve_points() {
  const float y[] = {9, 2, 7, 1, 1.9f, 1, 4, 8, 5, 6, 6, 7};
  std::vector<data_point> points(12);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].X = 10.0f * static_cast<float>(i + 1);
    points[i].Y = y[i];
    points[i].DY = 1.0f;
    points[i].REPS = 2;
  }
  return points;
}

// Runs a whole computation and keeps the last iteration number of each iteration.
struct computation {
  int main_iterations = 0;
  int error_iterations = 0;
  std::vector<double> secretion_after_first;
};

computation compute(gold_state& s) {
  computation c;
  BUILD_GOLD_KERNEL(s);
  GOLD_DECONVOLVE(s, [&](int iteration, double) {
    c.main_iterations = iteration;
    if (iteration == 2) c.secretion_after_first = s.calc_sec;
  });
  if (s.plot_stage == kGoldConverged) {
    GOLD_DECONVOLVE_ERRORS(s, [&](int iteration, double) { c.error_iterations = iteration; });
    COUNT_SIGNIFICANT_EVENTS(s);
  }
  return c;
}

struct identity_case {
  int shape;
  float sec_sd;
  float half_life;
};

// SD below dt/√28 (and for the combined shape a half-life below ln 2·dt/14)
// leaves one kernel entry, 1/dt: the model is the secretion itself.
TEST(GoldMethod, IdentityKernelGivesTheDataInOneIterationAndStopsAt101) {
  const std::vector<data_point> points = twelve_points();
  const identity_case cases[] = {{kGoldGaussian, 10.0f / std::sqrt(28.0f) * 0.999f, 45.0f},
                                 {kGoldGaussianExponential, 1.0f, 0.49f}};
  for (const identity_case& c : cases) {
    gold_state s;
    s.shape_choice = c.shape;
    s.sec_sd = c.sec_sd;
    s.half_life = c.half_life;
    GOLD_LOAD_SERIES(s, points);
    const computation run = compute(s);
    EXPECT_EQ(s.k_lo(), 0);
    EXPECT_EQ(s.k_hi(), 0);
    EXPECT_EQ(s.calc_s(0), 0.1);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_DOUBLE_EQ(run.secretion_after_first[i], points[i].Y) << i;
      EXPECT_DOUBLE_EQ(s.calc_dy[i], points[i].DY) << i;
    }
    EXPECT_EQ(run.main_iterations, 101);
    EXPECT_EQ(run.error_iterations, 101);
    EXPECT_EQ(s.plot_stage, kGoldUncertainties);
    EXPECT_EQ(s.event_count, 3);
  }
}

// One step over the cut: lag 1 joins the Gaussian.
TEST(GoldMethod, SdJustAboveTheCutSpreadsTheKernelOverLag1) {
  gold_state s;
  s.shape_choice = kGoldGaussian;
  s.sec_sd = 10.0f / std::sqrt(28.0f) * 1.001f;
  GOLD_LOAD_SERIES(s, twelve_points());
  BUILD_GOLD_KERNEL(s);
  EXPECT_EQ(s.k_lo(), -1);
  EXPECT_EQ(s.k_hi(), 1);
  EXPECT_NEAR((s.calc_s(-1) + s.calc_s(0) + s.calc_s(1)) * 10.0, 1.0, 1e-15);
}

struct train_case {
  int shape;
  float sec_sd;
  const char* key;
  int stage;
};

// The three shapes against the numpy version of the same iterations.
TEST(GoldMethod, PulseTrainMatchesNumpy) {
  const train_case cases[] = {{kGoldExponential, 8.0f, "shape2", kGoldIterating},
                              {kGoldGaussianExponential, 8.0f, "shape3", kGoldUncertainties},
                              {kGoldGaussian, 12.0f, "shape1", kGoldUncertainties}};
  for (const train_case& c : cases) {
    const std::string key = c.key;
    gold_state s;
    s.shape_choice = c.shape;
    s.sec_sd = c.sec_sd;
    s.half_life = 45.0f;
    GOLD_LOAD_SERIES(s, pulse_train());
    s.calc_dy.assign(s.calc_dy.size(), -3.0);  // a stopped main iteration leaves these as they were
    const computation run = compute(s);
    EXPECT_EQ(s.plot_stage, c.stage) << key;
    EXPECT_EQ(s.k_lo(), reference(key + "_window")[0]) << key;
    EXPECT_EQ(s.k_hi(), reference(key + "_window")[1]) << key;
    EXPECT_EQ(run.main_iterations, reference(key + "_iterations")[0]) << key;
    EXPECT_EQ(run.error_iterations, reference(key + "_iterations")[1]) << key;
    expect_close_series(s.calc_sec, reference(key + "_sec"), key + " secretion");
    expect_close_series(s.calc_conc, reference(key + "_conc"), key + " model");
    if (c.stage == kGoldUncertainties) {
      expect_close_series(s.calc_dy, reference(key + "_dy"), key + " uncertainty");
    } else {
      EXPECT_EQ(s.calc_dy, std::vector<double>(s.calc_dy.size(), -3.0)) << key;
    }
  }
}

// Removing the elimination recovers the secretion that made the train.
TEST(GoldMethod, PulseTrainSecretionIsRecovered) {
  gold_state s;
  s.shape_choice = kGoldExponential;
  s.half_life = 45.0f;
  GOLD_LOAD_SERIES(s, pulse_train());
  compute(s);
  const std::vector<double>& x = reference("train_x");
  for (double centre : reference("train_burst_times")) {
    std::size_t top = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (std::fabs(x[i] - centre) < 100.0 && s.calc_sec[i] > s.calc_sec[top]) top = i;
    }
    EXPECT_LE(std::fabs(x[top] - centre), 10.0) << centre;
  }
  const double total = std::accumulate(s.calc_sec.begin(), s.calc_sec.end(), 0.0) * s.delta_t;
  EXPECT_NEAR(total, reference("train_total_secretion")[0], 0.05 * reference("train_total_secretion")[0]);
  for (double v : s.calc_sec) EXPECT_GE(v, 0.0);
}

TEST(GoldMethod, LoadTakesLagTimesFromTheDataAndStartsTheModelAtHalfY) {
  std::vector<data_point> points = twelve_points();
  points[2].X = 32.0f;  // uneven spacing
  gold_state s;
  GOLD_LOAD_SERIES(s, points);
  EXPECT_EQ(s.delta_t, 10.0f);
  EXPECT_EQ(s.n_obs, 12);
  EXPECT_EQ(s.plot_stage, kGoldLoaded);
  EXPECT_EQ(s.obs_time[0], 0.0);
  EXPECT_EQ(s.obs_time[1], 10.0);
  EXPECT_EQ(s.obs_time[3], 32.0);
  EXPECT_EQ(s.obs_time[12], 120.0);
  EXPECT_EQ(s.calc_conc[0], 4.5);

  s.shape_choice = kGoldGaussian;
  s.sec_sd = 20.0f;
  BUILD_GOLD_KERNEL(s);
  EXPECT_NEAR(s.calc_s(3) / s.calc_s(0), std::exp(-0.5 * std::pow(32.0 / 20.0, 2)), 1e-15);
}

// Zero concentrations with basal 0 model 0: secretion and uncertainties stay
// numbers, the data's zero keeps a secretion of 0.
TEST(GoldMethod, ZeroConcentrationsGiveNoUndefinedValues) {
  std::vector<data_point> points = twelve_points();
  for (data_point& p : points) p.Y = 0.0f;
  points[7].Y = 6.0f;
  for (const bool all_zero : {false, true}) {
    if (all_zero) points[7].Y = 0.0f;
    gold_state s;
    s.shape_choice = kGoldGaussianExponential;
    s.sec_sd = 6.0f;
    s.half_life = 30.0f;
    GOLD_LOAD_SERIES(s, points);
    const computation run = compute(s);
    EXPECT_EQ(s.plot_stage, kGoldUncertainties);
    EXPECT_EQ(run.secretion_after_first[0], 0.0);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_FALSE(std::isnan(s.calc_sec[i])) << i;
      EXPECT_FALSE(std::isnan(s.calc_dy[i])) << i;
    }
    EXPECT_EQ(s.calc_sec[0], 0.0);
  }
}

TEST(GoldMethod, MonotonicSecretionCountsAtMostTheLastPoint) {
  gold_state s;
  GOLD_LOAD_SERIES(s, twelve_points());
  s.calc_dy.assign(12, 0.1);
  for (int i = 0; i < 12; ++i) s.calc_sec[static_cast<std::size_t>(i)] = 1.0 + i;
  EXPECT_EQ(COUNT_SIGNIFICANT_EVENTS(s), 1);
  for (int i = 0; i < 12; ++i) s.calc_sec[static_cast<std::size_t>(i)] = 12.0 - i;
  EXPECT_EQ(COUNT_SIGNIFICANT_EVENTS(s), 0);
  s.calc_sec.assign(12, 0.0);
  s.calc_sec[11] = 0.2;  // exactly 2 DY: not significant
  EXPECT_EQ(COUNT_SIGNIFICANT_EVENTS(s), 0);
  s.calc_sec[11] = 0.2000001;
  EXPECT_EQ(COUNT_SIGNIFICANT_EVENTS(s), 1);
}

}  // namespace
}  // namespace tervalix
