// LSFIT2: the cosine fit against scipy's curve_fit, the limits of each mode
// against the covariance and the analytic boundary, the failure codes and
// the listing lines.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "rhythm/core/f_quantile.h"
#include "rhythm/core/lsfit2.h"
#include "rhythm_reference.h"

namespace tervalix {
namespace {

using rhythm_testing::reference;

const std::vector<std::string> kNames{"Period", "Amplitude", "Phase", "Mean", "Slope"};

struct cosine_series {
  std::vector<double> x, y, sd;
  cosine_series() : y(reference("cos_y")) {
    for (std::size_t i = 0; i < y.size(); ++i) {
      x.push_back(static_cast<double>(i));
      sd.push_back(0.5);
    }
  }
  lsfit_model model() const {
    return [this](std::span<const double> p, int i, int& iflag) {
      if (!(p[0] > 0.0)) {
        iflag = 1;
        return 0.0;
      }
      const double t = x[static_cast<std::size_t>(i - 1)];
      return p[1] * std::cos(6.283185307 * (t - p[2]) / p[0]) + p[3] + p[4] * t;
    };
  }
};

struct fit_outcome {
  std::vector<double> p, lower, upper, calc;
  double variance = 0.0;
  int ierr = -99;
};

fit_outcome fit(const lsfit_model& model, const std::vector<double>& y, const std::vector<double>& sd,
                std::vector<double> start, const std::vector<int>& ifit, int mode, std::ostream* listing = nullptr,
                int onestep = 0) {
  fit_outcome out;
  out.p = std::move(start);
  out.lower.assign(out.p.size(), -7.0);
  out.upper.assign(out.p.size(), 7.0);
  out.calc.assign(y.size(), 0.0);
  LSFIT2(model, {}, 0, kNames, ifit, out.p, out.lower, out.upper, y, sd, out.calc, listing, out.variance, out.ierr, mode,
         0.682, onestep);
  return out;
}

TEST(Lsfit2, CosineFitMatchesCurveFitAndModeOneLimitsTheCovariance) {
  const cosine_series s;
  const auto out = fit(s.model(), s.y, s.sd, {23, 4, 2, 9, 0}, {1, 1, 1, 1, 0}, kStandardErrorLimits);
  ASSERT_EQ(out.ierr, 0);
  const auto& expected = reference("cos_fit");
  const auto& se = reference("cos_se");
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(out.p[k], expected[k], 1e-6 * std::fabs(expected[k])) << kNames[k];
    EXPECT_NEAR(out.upper[k] - out.p[k], se[k], 1e-3 * se[k]) << kNames[k];
    EXPECT_NEAR(out.p[k] - out.lower[k], se[k], 1e-3 * se[k]) << kNames[k];
  }
  // The held slope keeps the caller's limits; calc holds weighted residuals.
  EXPECT_EQ(out.lower[4], -7.0);
  EXPECT_EQ(out.upper[4], 7.0);
  double ssr = 0.0;
  for (double r : out.calc) ssr += r * r;
  EXPECT_NEAR(out.variance, ssr / (s.y.size() - 4), 1e-9);
}

TEST(Lsfit2, ModeTwoWidensTheStandardErrorByTheLargestEigenvalue) {
  const cosine_series s;
  const auto one = fit(s.model(), s.y, s.sd, {23, 4, 2, 9, 0}, {1, 1, 1, 1, 0}, kStandardErrorLimits);
  std::ostringstream listing;
  const auto two = fit(s.model(), s.y, s.sd, {23, 4, 2, 9, 0}, {1, 1, 1, 1, 0}, kEigenvalueLimits, &listing);
  ASSERT_EQ(two.ierr, 0);
  const double largest = (two.upper[0] - two.p[0]) / (one.upper[0] - one.p[0]);
  EXPECT_GT(largest, 1.0);  // the largest eigenvalue of a correlation matrix is at least 1
  for (int k = 1; k < 4; ++k) EXPECT_NEAR((two.upper[k] - two.p[k]) / (one.upper[k] - one.p[k]), largest, 1e-9);
  EXPECT_NE(listing.str().find(" Eigenvalues of the Correlation Matrix"), std::string::npos);
}

TEST(Lsfit2, ModeThreeLimitOfAConstantIsTheAnalyticBoundary) {
  // y = a: SSR(a) = SSR_min + (a - mean)^2 * sum(w), so the boundary
  // SSR_min * RATIO lies at mean +- sqrt(SSR_min (RATIO - 1) / sum(w)).
  const std::vector<double> y{3.1, 2.7, 3.6, 2.9, 3.3, 3.0, 2.5, 3.4};
  const std::vector<double> sd{0.2, 0.3, 0.25, 0.2, 0.4, 0.3, 0.2, 0.35};
  const lsfit_model constant = [](std::span<const double> p, int, int&) { return p[0]; };
  f_quantile_memory memory;
  std::ostringstream listing;
  fit_outcome out;
  out.p = {1.0};
  out.lower = out.upper = {0.0};
  out.calc.assign(y.size(), 0.0);
  LSFIT2(constant, {}, 0, kNames, std::vector<int>{1}, out.p, out.lower, out.upper, y, sd, out.calc, &listing,
         out.variance, out.ierr, kSearchedLimits, 0.682, 0);
  ASSERT_EQ(out.ierr, 0) << listing.str();
  double sw = 0.0, swy = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    sw += 1 / (sd[i] * sd[i]);
    swy += y[i] / (sd[i] * sd[i]);
  }
  const double mean = swy / sw;
  double ssr = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) ssr += std::pow((y[i] - mean) / sd[i], 2);
  int ierr = 0;
  const int df = static_cast<int>(y.size()) - 1;
  const double ratio = std::min(1.0 + static_cast<double>(1.0f / df) * FSTKZW(1, df, 0.682, ierr, nullptr, memory),
                                FSTKZW(df, df, 0.682, ierr, nullptr, memory));
  const double half_width = std::sqrt(ssr * (ratio - 1.0) / sw);
  EXPECT_NEAR(out.p[0], mean, 1e-9);
  EXPECT_NEAR(out.upper[0] - mean, half_width, 2e-3 * half_width);
  EXPECT_NEAR(mean - out.lower[0], half_width, 2e-3 * half_width);
  // One fitted parameter: two eigenvector searches and no axis search.
  EXPECT_NE(listing.str().find(" 1.0 + (    1/    7)*F(    1,    7,   0.68)="), std::string::npos) << listing.str();
  EXPECT_NE(listing.str().find(" F(    7,    7,   0.68)="), std::string::npos);
  EXPECT_NE(listing.str().find(" A probability of 0.68 corresponds to a fractional change in variance\n of "),
            std::string::npos);
}

TEST(Lsfit2, ModeThreeOnTheCosineFindsLimitsAroundTheFit) {
  const cosine_series s;
  const auto one = fit(s.model(), s.y, s.sd, {23, 4, 2, 9, 0}, {1, 1, 1, 1, 0}, kStandardErrorLimits);
  const auto three = fit(s.model(), s.y, s.sd, {23, 4, 2, 9, 0}, {1, 1, 1, 1, 0}, kSearchedLimits);
  ASSERT_EQ(three.ierr, 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT(three.lower[k], three.p[k]);
    EXPECT_GT(three.upper[k], three.p[k]);
    // A near-quadratic sum of squares puts the boundary within a few standard errors.
    EXPECT_LT(three.upper[k] - three.p[k], 5 * (one.upper[k] - one.p[k]));
  }
}

TEST(Lsfit2, FailureCodesLeaveTheirArgumentsAsDescribed) {
  const cosine_series s;
  // Nothing fitted.
  auto none = fit(s.model(), s.y, s.sd, {23, 4, 2, 9, 0}, {0, 0, 0, 0, 0}, kFitOnly);
  EXPECT_EQ(none.ierr, 2);
  EXPECT_EQ(none.p, (std::vector<double>{23, 4, 2, 9, 0}));
  // A zero SD at point 3: calc(1..3) hold model values, p is unchanged.
  auto sd = s.sd;
  sd[2] = 0.0;
  auto zero_sd = fit(s.model(), s.y, sd, {23, 4, 2, 9, 0}, {1, 1, 1, 1, 0}, kFitOnly);
  EXPECT_EQ(zero_sd.ierr, 4);
  int unused = 0;
  EXPECT_DOUBLE_EQ(zero_sd.calc[2], s.model()(std::vector<double>{23, 4, 2, 9, 0}, 3, unused));
  EXPECT_EQ(zero_sd.calc[3], 0.0);
  // The model fails at the start values.
  EXPECT_EQ(fit(s.model(), s.y, s.sd, {0, 4, 2, 9, 0}, {1, 1, 1, 1, 0}, kFitOnly).ierr, 3);
}

TEST(Lsfit2, AFailedTrialHalvesTheStep) {
  // y = p^2 fails for p > 3: the full Gauss-Newton step from 1 goes to
  // 3.625, where the model fails; the halved step goes on to 2.5.
  const std::vector<double> y{6.0, 6.25, 6.5};
  const std::vector<double> sd{1, 1, 1};
  const lsfit_model square = [](std::span<const double> p, int, int& flag) {
    if (p[0] > 3.0) flag = 1;
    return p[0] * p[0];
  };
  auto out = fit(square, y, sd, {1.0}, {1}, kFitOnly);
  EXPECT_EQ(out.ierr, 0);
  EXPECT_NEAR(out.p[0], 2.5, 1e-5);
}

TEST(Lsfit2, OneStepThatRaisesTheSumReturnsTheStart) {
  // The linearised step of atan from 1.5 towards 0 overshoots to -1.69.
  const std::vector<double> y{0, 0};
  const std::vector<double> sd{1, 1};
  const lsfit_model arc = [](std::span<const double> p, int, int&) { return std::atan(p[0]); };
  auto out = fit(arc, y, sd, {1.5}, {1}, kFitOnly, nullptr, 1);
  EXPECT_EQ(out.ierr, 0);
  EXPECT_EQ(out.p[0], 1.5);
  EXPECT_NEAR(out.calc[0], -std::atan(1.5), 1e-12);
}

TEST(Lsfit2, AsManyPointsAsParametersGiveVarianceZero) {
  const std::vector<double> y{2, 4};
  const std::vector<double> sd{1, 1};
  const lsfit_model line = [](std::span<const double> p, int i, int&) { return p[0] + p[1] * i; };
  auto out = fit(line, y, sd, {1, 1}, {1, 1}, kFitOnly);
  EXPECT_EQ(out.ierr, 0);
  EXPECT_EQ(out.variance, 0.0);
  EXPECT_EQ(out.lower, out.p);
  EXPECT_EQ(fit(line, y, sd, {1, 1}, {1, 1}, kSearchedLimits).ierr != 0, true);
  // No degree of freedom leaves no variance ratio to search for.
  EXPECT_EQ(fit(line, y, sd, {1, 1}, {1, 1}, kSearchedLimits).ierr, -6);
}

// A correlation matrix whose eigenvalue is not above zero refuses the
// searched limits with its line instead of searching them (one step, exact
// derivatives, three points of SD 1):
// - a constant onto three equal values leaves no variance at all: the
//   correlation matrix is 0 / 0;
// - a straight line whose slope column differs from the constant's only by
//   3E-8 at the last point: the fit is valid, its correlation is -1 to
//   working precision, and the smaller eigenvalue comes out exactly zero,
//   which refuses the limits as a NaN does.
TEST(Lsfit2, AnEigenvalueNotAboveZeroRefusesTheSearchedLimits) {
  const auto slope_column = [](int i) { return i == 3 ? 1.0 + 3e-8 : 1.0; };
  struct eigenvalue_case {
    const char* name;
    std::vector<double> y;
    lsfit_model model;
    lsfit_derivatives partials;
    std::vector<int> ifit;
    std::vector<std::string> listed;
    std::optional<double> fitted, variance;  // the first parameter and the variance, where known
  };
  const eigenvalue_case cases[] = {
      {"a constant onto equal values", {3, 3, 3},
       [](std::span<const double> p, int, int&) { return p[0]; },
       [](std::span<const double>, std::span<const int>, int, std::span<double> partials, int&) { partials[0] = 1.0; },
       {1}, {" One, or more, of the Eigenvalues was Zero:     1"}, 3.0, 0.0},
      {"a line whose columns differ by 3E-8", {3, 4, 5},
       [&](std::span<const double> p, int i, int&) { return p[0] + p[1] * slope_column(i); },
       [&](std::span<const double>, std::span<const int>, int i, std::span<double> partials, int&) {
         partials[0] = 1.0;
         partials[1] = slope_column(i);
       },
       {1, 1}, {"      0.0000         2.0000", " One, or more, of the Eigenvalues was Zero:     2"}, {}, {}},
  };
  for (const eigenvalue_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> p(c.ifit.size(), 1.0), lower(c.ifit.size()), upper(c.ifit.size()), calc(c.y.size());
    const std::vector<double> sd(c.y.size(), 1.0);
    double variance = -1.0;
    int ierr = -99;
    std::ostringstream listing;
    LSFIT2(c.model, c.partials, 1, kNames, c.ifit, p, lower, upper, c.y, sd, calc, &listing, variance, ierr,
           kSearchedLimits, 0.682, 1);
    EXPECT_EQ(ierr, -3) << listing.str();
    for (const std::string& line : c.listed) EXPECT_NE(listing.str().find(line), std::string::npos) << listing.str();
    if (c.fitted) EXPECT_EQ(p[0], *c.fitted);
    if (c.variance) EXPECT_EQ(variance, *c.variance);
  }
}

// A model that meets every point leaves the sum of squares at 0: the test
// of its relative change (0 / 0) does not exceed the limit, so the fit ends
// there instead of halving the step until it gives up.
TEST(Lsfit2, AModelThatMeetsEveryPointConverges) {
  const std::vector<double> y(20, 2.0);
  const std::vector<double> sd(20, 0.1);
  const lsfit_model mean = [](std::span<const double> p, int, int&) { return p[0]; };
  const auto out = fit(mean, y, sd, {2.0}, {1}, kFitOnly);
  EXPECT_EQ(out.ierr, 0);
  EXPECT_EQ(out.p[0], 2.0);
  EXPECT_EQ(out.variance, 0.0);
}

TEST(Lsfit2, CollinearParametersFailTheInversionInsteadOfAWrongError) {
  // p1 and p2 enter only as their sum: the normal equations are singular
  // after the fit, so no standard error exists.
  const std::vector<double> y{1, 2, 3, 4};
  const std::vector<double> sd{1, 1, 1, 1};
  const lsfit_model sum = [](std::span<const double> p, int i, int&) { return (p[0] + p[1]) * i + p[2]; };
  auto out = fit(sum, y, sd, {0.4, 0.4, 0.1}, {1, 1, 1}, kStandardErrorLimits);
  EXPECT_NE(out.ierr, 0);
  if (out.ierr < 0) {
    EXPECT_EQ(out.ierr, kCovarianceFailure);
    EXPECT_EQ(out.lower, out.p);
  }
}

TEST(Lsfit2, ListingLayoutOfTheReport) {
  // Seven fitted parameters of a polynomial: the correlation row 7 wraps
  // after six values, the eigenvalues after five.
  std::vector<double> y, sd;
  for (int i = 1; i <= 20; ++i) {
    const double t = i / 20.0;
    y.push_back(1 + t + std::sin(9 * t));
    sd.push_back(0.1);
  }
  const lsfit_model poly = [](std::span<const double> p, int i, int&) {
    const double t = i / 20.0;
    double v = 0.0;
    for (int k = 6; k >= 0; --k) v = v * t + p[static_cast<std::size_t>(k)];
    return v;
  };
  const std::vector<std::string> names{"a0", "a1", "a2", "a3", "a4", "a5", "a6"};
  std::vector<double> p(7, 0.5), lower(7), upper(7), calc(y.size());
  std::ostringstream listing;
  double variance = 0.0;
  int ierr = -1;
  LSFIT2(poly, {}, 0, names, std::vector<int>(7, 1), p, lower, upper, y, sd, calc, &listing, variance, ierr,
         kEigenvalueLimits, 0.682, 0);
  ASSERT_EQ(ierr, 0);
  std::vector<std::string> lines;
  std::istringstream in(listing.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 17u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].substr(0, 18), " Variance of Fit =");
  EXPECT_EQ(lines[3], " Number of Degrees of Freedom =    13");
  EXPECT_EQ(lines[5], " Correlation Matrix");
  EXPECT_EQ(lines[6], " a0" + std::string(15, ' ') + "1.0000    ");
  EXPECT_EQ(lines[12].size(), 1u + 10 + 2 + 6 * 15);
  EXPECT_EQ(lines[13].substr(0, 13), std::string(13, ' '));
  EXPECT_EQ(lines[13].size(), 13u + 15);
  EXPECT_EQ(lines[15], " Eigenvalues of the Correlation Matrix");
  EXPECT_EQ(lines[16].size(), 1u + 5 * 15);
  EXPECT_EQ(lines[17].substr(0, 16), std::string(16, ' '));
}

}  // namespace
}  // namespace tervalix
