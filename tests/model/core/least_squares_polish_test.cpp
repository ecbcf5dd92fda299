// The least-squares polish: the minimum of a small nonlinear fit as
// scipy.optimize.least_squares gives it, trial sets the model cannot take,
// and a stop.
#include "model/core/least_squares_polish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tervalix {
namespace {

// y = a exp(-b t) + c with uncertainties 0.2; scipy.optimize.least_squares
// from (5, 0.5, 1) with every tolerance 1e-15: a 8.28385081, b 0.06343846,
// c 1.96673312, sum of squares 1.3892383544065345.
struct decay_fit {
  std::vector<double> t, y;
  int calls = 0;
  decay_fit() {
    y = {10.3, 7.9, 6.4, 5.1, 4.4, 3.6, 3.3, 2.8, 2.7, 2.4, 2.3, 2.2};
    for (std::size_t i = 0; i < y.size(); ++i) t.push_back(5.0 * static_cast<double>(i));
  }
  // A rate below 0 cannot be evaluated, as a model's limits refuse a set.
  residual_function residuals() {
    return [this](std::span<const double> p, std::vector<double>& r, int&) {
      ++calls;
      if (p[1] < 0.0) return false;
      r.resize(y.size());
      for (std::size_t i = 0; i < y.size(); ++i) r[i] = (y[i] - (p[0] * std::exp(-p[1] * t[i]) + p[2])) / 0.2;
      return true;
    };
  }
};

TEST(LeastSquaresPolish, ReachesTheMinimumScipyFinds) {
  decay_fit fit;
  std::vector<double> x = {5.0, 0.5, 1.0};
  int stop = 0;
  const double S = least_squares_polish(x, fit.residuals(), stop);
  EXPECT_NEAR(S, 1.3892383544065345, 1e-5);
  EXPECT_NEAR(x[0], 8.28385081, 1e-3);
  EXPECT_NEAR(x[1], 0.06343846, 1e-5);
  EXPECT_NEAR(x[2], 1.96673312, 1e-3);
  EXPECT_EQ(stop, 0);
}

// Near the minimum the steps are Gauss-Newton steps of each new Jacobian:
// the sum falls to the bottom in a few steps, each a Jacobian (six calls)
// and one trial, none refused. A step taken from an earlier Jacobian
// overshoots and is refused, and the radius it cuts costs more steps.
TEST(LeastSquaresPolish, NearTheMinimumEachStepIsTheNewJacobiansGaussNewtonStep) {
  decay_fit fit;
  std::vector<double> x = {8.2, 0.064, 1.95};
  int stop = 0;
  const double S = least_squares_polish(x, fit.residuals(), stop, {1.0E-13, 100, false});
  EXPECT_NEAR(S, 1.3892383544065345, 1e-9);
  EXPECT_LE(fit.calls, 1 + 4 * 7) << "calls";
}

// A start beside the refused region: steps into it are tried and refused,
// and the polish still ends at the minimum.
TEST(LeastSquaresPolish, StepsTheModelRefusesAreNotTaken) {
  decay_fit fit;
  std::vector<double> x = {12.0, 0.001, 0.0};
  int stop = 0;
  const double S = least_squares_polish(x, fit.residuals(), stop);
  EXPECT_NEAR(S, 1.3892383544065345, 1e-5);
  EXPECT_GE(x[1], 0.0);
}

TEST(LeastSquaresPolish, AStartThatCannotBeEvaluatedIsLeftAsItIs) {
  decay_fit fit;
  std::vector<double> x = {5.0, -1.0, 1.0};
  int stop = 0;
  EXPECT_EQ(least_squares_polish(x, fit.residuals(), stop), HUGE_VAL);
  EXPECT_EQ(x, (std::vector<double>{5.0, -1.0, 1.0}));
}

// A stop asked for by the residuals ends the polish at that call, with x the
// lowest set met before it.
TEST(LeastSquaresPolish, AStopEndsItAtOnce) {
  decay_fit fit;
  const residual_function inner = fit.residuals();
  std::vector<double> x = {5.0, 0.5, 1.0};
  int stop = 0;
  least_squares_polish(
      x,
      [&](std::span<const double> p, std::vector<double>& r, int& s) {
        const bool ok = inner(p, r, s);
        if (fit.calls == 5) s = 1;
        return ok;
      },
      stop);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(fit.calls, 5);
  EXPECT_EQ(x, (std::vector<double>{5.0, 0.5, 1.0}));
}

// Two bumps on a level, each bump reaching three of twelve points: linear in
// its heights and level, so that numpy.linalg.lstsq gives the minimum
// (heights 2.60769231 and 1.80769231, level 0.96346154, sum of squares
// 4.46615385). The caller forms the bumps' columns over their three points
// alone; the level's it leaves to the polish.
struct bumps_fit {
  std::vector<double> y{1.1, 0.9, 2.6, 4.2, 2.4, 1.0, 1.2, 2.2, 3.1, 2.0, 0.8, 1.1};
  int calls = 0;
  static double bump(double u) { return std::max(0.0, 1.0 - u * u / 4.0); }
  static double centre(std::size_t j) { return j == 0 ? 3.0 : 8.0; }
  residual_function residuals() {
    return [this](std::span<const double> p, std::vector<double>& r, int&) {
      ++calls;
      r.resize(y.size());
      for (std::size_t i = 0; i < y.size(); ++i) {
        const double t = static_cast<double>(i);
        r[i] = (y[i] - (p[0] * bump(t - 3.0) + p[1] * bump(t - 8.0) + p[2])) / 0.5;
      }
      return true;
    };
  }
  column_function columns() {
    return [](std::span<const double> above, std::span<const double> below, std::size_t j, column_difference& d,
              int&) {
      if (j == 2) return false;
      d.first = static_cast<std::size_t>(centre(j)) - 1;
      d.values.clear();
      for (std::size_t i = d.first; i < d.first + 3; ++i) {
        d.values.push_back(-(above[j] - below[j]) * bump(static_cast<double>(i) - centre(j)) / 0.5);
      }
      return true;
    };
  }
};

TEST(LeastSquaresPolish, ColumnsTheCallerFormsReachTheSameMinimum) {
  int calls[2] = {0, 0};
  for (const bool caller_columns : {false, true}) {
    bumps_fit fit;
    std::vector<double> x = {1.0, 1.0, 0.0};
    int stop = 0;
    const double S = least_squares_polish(x, fit.residuals(), stop, {},
                                          caller_columns ? fit.columns() : column_function{});
    EXPECT_NEAR(S, 4.46615385, 1e-7) << caller_columns;
    EXPECT_NEAR(x[0], 2.60769231, 1e-7) << caller_columns;
    EXPECT_NEAR(x[1], 1.80769231, 1e-7) << caller_columns;
    EXPECT_NEAR(x[2], 0.96346154, 1e-7) << caller_columns;
    calls[caller_columns ? 1 : 0] = fit.calls;
  }
  // Each Jacobian differences the residuals for the level alone.
  EXPECT_LT(2 * calls[1], calls[0]);
}

}  // namespace
}  // namespace tervalix
