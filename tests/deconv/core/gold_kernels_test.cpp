// The Gold's-method kernels (their windows on both sides of the -14 cut,
// unit area, the combined window) and the iteration (against the numpy
// version of the same iteration, the points it does not count, and a
// prediction of 0).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "deconv/core/gold_kernels.h"
#include "gold_reference.h"

namespace tervalix {
namespace {

using gold_testing::expect_close_series;
using gold_testing::pulse_train;
using gold_testing::reference;

double area(const gold_kernel& kernel, double dt) {
  double sum = 0.0;
  for (int k = kernel.lo; k <= kernel.hi; ++k) sum += kernel(k);
  return sum * dt;
}

struct window_case {
  double width;  // SD or half-life
  double dt;
  int m;
  int hi;  // the window's last lag
};

// A lag stays while (k·dt/SD)²/2 ≤ 14, that is k·dt ≤ √28·SD.
TEST(GoldKernels, SecretionKernelKeepsTheLagsUpToRootOf28SdAndHasUnitArea) {
  const double cut = 10.0 / std::sqrt(28.0);  // SD at which lag 1 sits on the cut for dt 10
  const window_case cases[] = {
      {cut * (1.0 + 1e-6), 10.0, 20, 1},  // lag 1 just inside
      {cut * (1.0 - 1e-6), 10.0, 20, 0},  // lag 1 just outside: one entry
      {4.0, 10.0, 20, 2},                 // 2.1 intervals
      {2.0 * cut * (1.0 + 1e-6), 10.0, 20, 2},
      {2.0 * cut * (1.0 - 1e-6), 10.0, 20, 1},
      {1000.0, 10.0, 20, 20},  // never cut: the whole -m..m
      {3.0, 1.0, 5, 5},
  };
  for (const window_case& c : cases) {
    gold_kernel kernel(c.m);
    SECRETION_KERNEL(c.width, c.dt, kernel);
    EXPECT_EQ(kernel.lo, -c.hi) << c.width;
    EXPECT_EQ(kernel.hi, c.hi) << c.width;
    EXPECT_NEAR(area(kernel, c.dt), 1.0, 1e-14) << c.width;
    for (int k = 1; k <= c.hi; ++k) {
      EXPECT_EQ(kernel(k), kernel(-k));
      const double ratio = std::exp(-0.5 * std::pow(k * c.dt / c.width, 2));
      EXPECT_NEAR(kernel(k) / kernel(0), ratio, 1e-14 * std::max(1.0, ratio)) << c.width << " lag " << k;
    }
    if (c.hi < c.m) {
      EXPECT_EQ(kernel(c.hi + 1), 0.0);
    }
  }
}

// A lag stays while k·ln 2·dt/HL ≤ 14; lag 0 is 1 and the kernel is not normalised.
TEST(GoldKernels, EliminationKernelKeepsTheLagsUpTo14OverLn2HalfLives) {
  const double cut = std::numbers::ln2 * 10.0 / 14.0;  // half-life at which lag 1 sits on the cut
  const window_case cases[] = {
      {cut * (1.0 + 1e-6), 10.0, 30, 1},
      {cut * (1.0 - 1e-6), 10.0, 30, 0},
      {45.0, 10.0, 144, 90},  // 14·45/(ln 2·10) = 90.9
      {45.0, 10.0, 30, 30},
  };
  for (const window_case& c : cases) {
    gold_kernel kernel(c.m);
    ELIMINATION_KERNEL(c.width, c.dt, kernel);
    EXPECT_EQ(kernel.lo, 0) << c.width;
    EXPECT_EQ(kernel.hi, c.hi) << c.width;
    EXPECT_EQ(kernel(0), 1.0);
    EXPECT_EQ(kernel(-1), 0.0);
    for (int k = 1; k <= c.hi; ++k) {
      // k·ln 2 in single precision: about 1e-7 of the exponent.
      EXPECT_NEAR(kernel(k), std::exp(-k * std::numbers::ln2 * c.dt / c.width), 2e-6 * kernel(k));
    }
  }
}

TEST(GoldKernels, ConvolutionSumsProductsOverTheWindowsAndReportsTheLagsReached) {
  gold_kernel a(3);
  a(0) = 1.0;
  a(1) = 2.0;
  a.lo = 0;
  a.hi = 1;
  gold_kernel b(3);
  b(-1) = 3.0;
  b(0) = 4.0;
  b.lo = -1;
  b.hi = 0;
  gold_kernel c(3);
  CONVOLVE_KERNELS(a, b, c);
  EXPECT_EQ(c.lo, -1);
  EXPECT_EQ(c.hi, 1);
  EXPECT_EQ(c.values, (std::vector<double>{0, 0, 3, 10, 8, 0, 0}));

  // Lags beyond m are lost; the window always holds lag 0.
  a.clear();
  a(2) = 1.0;
  a(3) = 1.0;
  a.lo = 2;
  a.hi = 3;
  b.clear();
  b(0) = 5.0;
  b(1) = 7.0;
  b.hi = 1;
  CONVOLVE_KERNELS(a, b, c);
  EXPECT_EQ(c.lo, 0);
  EXPECT_EQ(c.hi, 3);
  EXPECT_EQ(c.values, (std::vector<double>{0, 0, 0, 0, 0, 5, 12}));
}

// With an elimination too short for lag 1 the combination is the Gaussian alone.
TEST(GoldKernels, ShortHalfLifeLeavesTheGaussianAlone) {
  gold_kernel gauss(20);
  SECRETION_KERNEL(15.0, 10.0, gauss);
  gold_kernel elimination(20);
  ELIMINATION_KERNEL(0.4, 10.0, elimination);
  ASSERT_EQ(elimination.hi, 0);
  gold_kernel combined(20);
  CONVOLVE_KERNELS(gauss, elimination, combined);
  EXPECT_EQ(combined.lo, gauss.lo);
  EXPECT_EQ(combined.hi, gauss.hi);
  EXPECT_EQ(combined.values, gauss.values);
}

std::vector<double> series(const char* key) { return reference(key); }

// The iteration with the combined kernel and scale dt against numpy's
// iteration of the same formulas (numpy forms the elimination exponent in
// double precision, hence the wider tolerance).
TEST(GoldIteration, MatchesNumpyOnThePulseTrain) {
  const std::vector<double> y = series("train_y");
  const std::vector<double> dy = series("train_dy");
  const int n = static_cast<int>(y.size());
  const std::vector<int> reps(y.size(), 1);
  gold_kernel gauss(n), elimination(n), combined(n);
  SECRETION_KERNEL(8.0, 10.0, gauss);
  ELIMINATION_KERNEL(45.0, 10.0, elimination);
  CONVOLVE_KERNELS(gauss, elimination, combined);
  const std::vector<double>& window = reference("shape3_window");
  EXPECT_EQ(combined.lo, window[0]);
  EXPECT_EQ(combined.hi, window[1]);
  std::vector<double> conv(y.size()), est(y.size(), -5.0);
  double mean_square = -1.0;
  EXPECT_EQ(GOLD_ITERATION(mean_square, 10.0, y, dy, reps, conv, est, combined), 0);
  expect_close_series(est, reference("shape3_sec"), "secretion", 1e-7);
  expect_close_series(conv, reference("shape3_conc"), "prediction", 1e-7);
  EXPECT_GT(mean_square, 0.0);
}

TEST(GoldIteration, FailsAfter3000PassesWithoutMeetingTheStopRule) {
  // The elimination alone on noise-free data keeps improving the fit.
  const std::vector<double> y = series("train_y");
  const std::vector<double> dy = series("train_dy");
  const int n = static_cast<int>(y.size());
  const std::vector<int> reps(y.size(), 1);
  gold_kernel elimination(n);
  ELIMINATION_KERNEL(45.0, 10.0, elimination);
  std::vector<double> conv(y.size()), est(y.size());
  double mean_square = 0.0;
  EXPECT_EQ(GOLD_ITERATION(mean_square, 10.0, y, dy, reps, conv, est, elimination), 1);
  EXPECT_GT(mean_square, 0.0);
  for (double v : est) EXPECT_GE(v, 0.0);
}

// An identity kernel: the prediction is the estimate itself.
gold_kernel identity(int n, double dt) {
  gold_kernel kernel(n);
  SECRETION_KERNEL(0.1 * dt, dt, kernel);
  return kernel;
}

TEST(GoldIteration, PointsNotCountedKeepTheirStartAndStillFeedTheirNeighbours) {
  const std::vector<double> y{2.0, 4.0, 6.0, 3.0, 5.0};
  const std::vector<double> dy(5, 0.5);
  const std::vector<int> reps{1, 1, 0, 1, 1};
  std::vector<double> conv(5), est(5);
  double mean_square = 0.0;
  EXPECT_EQ(GOLD_ITERATION(mean_square, 10.0, y, dy, reps, conv, est, identity(5, 10.0)), 0);
  EXPECT_EQ(est[2], 0.001 * 6.0);
  for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_DOUBLE_EQ(est[i], y[i]);
  EXPECT_LE(mean_square, 1e-10);

  // A kernel spread over the neighbours: the inserted point's 0.006 reaches both.
  gold_kernel spread(5);
  spread(-1) = spread(0) = spread(1) = 1.0;
  spread.lo = -1;
  spread.hi = 1;
  const std::vector<double> flat(5, 1.0);
  std::vector<double> start(5);
  for (std::size_t i = 0; i < 5; ++i) start[i] = 0.001 * y[i];
  std::vector<double> expected(5);
  convolve_series(start, 1.0, spread, 0.0, expected);
  EXPECT_EQ(expected[1], 0.002 + 0.004 + 0.006);
  GOLD_ITERATION(mean_square, 1.0, y, flat, reps, conv, est, spread);
  EXPECT_EQ(est[2], 0.006);
}

TEST(GoldIteration, NoCountedPointFailsWithAMisfitOf0) {
  const std::vector<double> y{2.0, 4.0, 6.0};
  const std::vector<double> dy(3, 0.5);
  const std::vector<int> reps{0, -1, 0};
  std::vector<double> conv(3), est(3);
  double mean_square = 7.0;
  EXPECT_EQ(GOLD_ITERATION(mean_square, 10.0, y, dy, reps, conv, est, identity(3, 10.0)), 1);
  EXPECT_EQ(mean_square, 0.0);
  EXPECT_EQ(est, (std::vector<double>{0.002, 0.004, 0.006}));
}

// Zero concentrations within the kernel's reach predict 0 there: the
// estimate stays 0 instead of turning into 0/0.
TEST(GoldIteration, APredictionOf0LeavesTheEstimate) {
  const std::vector<double> y{0.0, 0.0, 0.0, 3.0, 5.0, 0.0};
  const std::vector<double> dy(6, 0.5);
  const std::vector<int> reps(6, 1);
  std::vector<double> conv(6), est(6);
  double mean_square = 0.0;
  EXPECT_EQ(GOLD_ITERATION(mean_square, 10.0, y, dy, reps, conv, est, identity(6, 10.0)), 0);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(est[i], y[i]) << i;
  EXPECT_FALSE(std::isnan(mean_square));
}

}  // namespace
}  // namespace tervalix
