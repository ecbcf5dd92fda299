// The fit engine's methods from the signal-response core alone, with a model
// given as a callback and a display that shows nothing: Levenberg-Marquardt
// and Nelder-Mead on a razevir elimination curve against scipy's
// least_squares (reference/core_reference.py), to a hundredth of the
// standard error of each parameter; and the failures the method hands its
// display as records, with the names they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core_reference.h"
#include "sigresp/core/fit_engine.h"
#include "sigresp/fit_problem_arrays.h"

namespace tervalix::sigresp_core_test {

const std::vector<double>& reference(const std::string& key) {
  return core_testing::reference("cores/reference/core_reference.txt", key);
}

// Amplitude exp(-rate x) + basal at the reference's times, SD 0.3, from the
// start 5, 0.1, 1.
struct decay_fit : sigresp_testing::fit_problem_arrays {
  fit_state fit;

  decay_fit() : fit_problem_arrays(static_cast<int>(reference("decay_x").size()), {5.0, 0.1, 1.0}) {
    // Into the arrays the problem points at.
    std::copy(reference("decay_x").begin(), reference("decay_x").end(), X.begin());
    std::copy(reference("decay_y").begin(), reference("decay_y").end(), Y.begin());
    std::fill(SD.begin(), SD.end(), 0.3);
    problem.model = [](int, double* p, int N, const double* x, const double*, double* C, int&) {
      for (int i = 0; i < N; ++i) C[i] = p[0] * std::exp(-p[1] * x[i]) + p[2];
    };
    count_fit_problem(fit, problem);
    fit.settings.conv_limit = 1.0E-12;
    fit.settings.max_iterations = 20000;
  }
};

TEST(SigrespCore, MarquardtAndNelderMeadAgreeWithScipy) {
  const std::vector<double>& expected = reference("decay_fit");
  const std::vector<double>& se = reference("decay_se");
  const double ssr = reference("decay_ssr").at(0);
  {
    decay_fit run;
    fit_outcome outcome;
    MARQUARDT_FIT(run.fit, run.problem, outcome, 0);
    EXPECT_EQ(outcome.error, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(run.params[k], expected.at(k), 0.01 * se.at(k)) << k;
    EXPECT_NEAR(outcome.best, ssr, 1e-5 * ssr);
  }
  {
    decay_fit run;
    fit_outcome outcome;
    NELDER_MEAD_FIT(run.fit, run.problem, outcome, OBJECTIVE_L2);
    EXPECT_EQ(outcome.error, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(run.params[k], expected.at(k), 0.01 * se.at(k)) << k;
    EXPECT_NEAR(outcome.best, ssr, 1e-5 * ssr);
  }
}

// Each refusal of Levenberg-Marquardt reaches the display once as its
// record, with the fitted parameters' names cut of trailing blanks, and the
// fit ends at its start.
TEST(SigrespCore, MarquardtFailuresReachTheDisplayAsRecords) {
  using kind = fit_failure_kind;
  // Derivative columns x and s ((x - 3)^2 - 2) over x = 1..5 whose squared
  // sums lie 10^-12.1 apart, beyond a range of 1000.
  const double s = std::sqrt(std::pow(10.0, -12.1) * 55.0 / 14.0);
  const struct {
    const char* what;
    std::function<void(const double* p, double* C)> model;
    fit_failure expected;
  } cases[] = {
      {"collinear", [](const double* p, double* C) { for (int i = 0; i < 5; ++i) C[i] = (p[0] + p[1]) * (i + 1.0); },
       {kind::kHighCrossCorrelation, "Slope", "Basal Sec"}},
      {"derivatives apart",
       [s](const double* p, double* C) {
         for (int i = 0; i < 5; ++i) C[i] = p[0] * (i + 1.0) + p[1] * s * ((i - 2.0) * (i - 2.0) - 2.0);
       },
       {kind::kHighDerivativeRange, "Slope", "Basal Sec"}},
      {"constant", [](const double*, double* C) { std::fill(C, C + 5, 1.0); }, {kind::kMatrixNotFactored, "", ""}},
  };
  for (const auto& c : cases) {
    sigresp_testing::fit_problem_arrays arrays(5, {1.0, 2.0});
    arrays.names = {"Slope   ", "Basal Sec"};
    arrays.problem.model = [&c](int, double* p, int, const double*, const double*, double* C, int&) { c.model(p, C); };
    fit_state fit;
    fit.settings.derivative_range = 1000.0;
    std::vector<fit_failure> told;
    fit.display.failed = [&told](const fit_failure& failure) { told.push_back(failure); };
    count_fit_problem(fit, arrays.problem);
    fit_outcome outcome;
    MARQUARDT_FIT(fit, arrays.problem, outcome, 0);
    EXPECT_EQ(outcome.error, 1) << c.what;
    ASSERT_EQ(told.size(), 1u) << c.what;
    EXPECT_EQ(told[0].kind, c.expected.kind) << c.what;
    EXPECT_EQ(told[0].first, c.expected.first) << c.what;
    EXPECT_EQ(told[0].second, c.expected.second) << c.what;
    EXPECT_EQ(arrays.params, (std::vector<double>{1.0, 2.0})) << c.what;
  }
}

}  // namespace tervalix::sigresp_core_test
