// The linear-algebra kernels and the F quantile against numpy and scipy, and
// the edge cases of their own rules (negative pivots, the step adaptation of
// the numerical derivative, the bounded quantile search).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include "rhythm/core/f_quantile.h"
#include "rhythm/core/lsfit2_kernels.h"
#include "rhythm_reference.h"

namespace tervalix {
namespace {

using rhythm_testing::reference;

TEST(CholeskyFactor, SolvesTheNumpyFixtures) {
  for (int n : {1, 2, 3, 5}) {
    const auto key = "spd" + std::to_string(n);
    const auto& A = reference(key);
    std::vector<double> x(n, 0.0), u(n * n), w(n);
    int ok = 1;
    CHOLESKY_FACTOR(A, x, reference(key + "_b"), n, ok, u, w);
    EXPECT_EQ(ok, 1);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], reference(key + "_x")[i], 1e-12) << key;
  }
}

TEST(CholeskyFactor, NegativePivotTakenByMagnitudeOrRefused) {
  // [[4, 2], [2, -3]]: second pivot -4 taken as 4, so U = [[2, 1], [0, 2]].
  const std::vector<double> A{4, 2, 2, -3};
  const std::vector<double> b{2, 5};
  std::vector<double> x(2, 0.0), u(4), w(2);
  int ok = 1;
  CHOLESKY_FACTOR(A, x, b, 2, ok, u, w);
  EXPECT_EQ(ok, 1);
  EXPECT_DOUBLE_EQ(u[0], 2.0);
  EXPECT_DOUBLE_EQ(u[2], 1.0);
  EXPECT_DOUBLE_EQ(u[3], 2.0);
  // U'U x = b with U'U = [[4, 2], [2, 5]].
  EXPECT_NEAR(4 * x[0] + 2 * x[1], 2.0, 1e-12);
  EXPECT_NEAR(2 * x[0] + 5 * x[1], 5.0, 1e-12);
  std::vector<double> kept{7, 7};
  CHOLESKY_FACTOR(A, kept, b, 2, ok, u, w, negative_pivot::fail);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(kept, (std::vector<double>{7, 7}));
}

TEST(CholeskyFactor, ZeroPivotClearsOk) {
  struct zero_case {
    std::vector<double> A;
    int n;
  };
  for (const zero_case& c : {zero_case{{1, 1, 1, 1}, 2}, zero_case{{0}, 1}, zero_case{{NAN}, 1}}) {
    std::vector<double> x(c.n, 3.0), u(c.n * c.n), w(c.n), b(c.n, 1.0);
    int ok = 1;
    CHOLESKY_FACTOR(c.A, x, b, c.n, ok, u, w);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(x, std::vector<double>(c.n, 3.0));
  }
}

// The factor as the plain loops form it: each entry a(i, j) less the
// products U(k, i) U(k, j) in the order of k.
std::vector<double> plain_cholesky_factor(const std::vector<double>& A, int n) {
  std::vector<double> u(static_cast<std::size_t>(n) * n, 0.0);
  const auto U = [&](int i, int j) -> double& { return u[static_cast<std::size_t>(i + j * n)]; };
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      double t = A[static_cast<std::size_t>(i + j * n)];
      for (int k = 0; k < i; ++k) t -= U(k, i) * U(k, j);
      U(i, j) = j == i ? std::sqrt(t) : t / U(i, i);
    }
  }
  return u;
}

// Symmetric positive definite matrices of n rows by columns: M'M + I with
// M's entries drawn evenly from -1..1, entries more than band apart set to
// exactly 0 (a band of a polish's normal matrix) unless band < 0.
std::vector<double> positive_definite(int n, int band, unsigned seed) {
  std::mt19937 draw(seed);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  std::vector<double> M(static_cast<std::size_t>(n) * n), A(M.size(), 0.0);
  for (double& m : M) m = entry(draw);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (band >= 0 && std::abs(i - j) > band) continue;
      double s = i == j ? 1.0 : 0.0;
      for (int k = 0; k < n; ++k) s += M[static_cast<std::size_t>(k + i * n)] * M[static_cast<std::size_t>(k + j * n)];
      A[static_cast<std::size_t>(i + j * n)] = s;
    }
  }
  return A;
}

// Each row's columns are formed several at once: the factor must be the
// plain loops' to the bit, whatever the count of columns left in a row, or
// a fit's steps (and the models they end with) would change.
TEST(CholeskyFactor, SameBitsAsThePlainLoops) {
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 12, 17, 40}) {
    for (int band : {-1, 2}) {
      const std::vector<double> A = positive_definite(n, band, static_cast<unsigned>(n * 10 + band + 1));
      std::vector<double> b(static_cast<std::size_t>(n)), x(b.size()), u(A.size(), 0.0), w(b.size());
      for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = 1.0 + i;
      int ok = 1;
      CHOLESKY_FACTOR(A, x, b, n, ok, u, w, negative_pivot::fail);
      ASSERT_EQ(ok, 1) << n;
      const std::vector<double> plain = plain_cholesky_factor(A, n);
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i <= j; ++i) {
          const auto at = static_cast<std::size_t>(i + j * n);
          EXPECT_EQ(u[at], plain[at]) << "n " << n << " band " << band << " U(" << i << ", " << j << ")";
        }
      }
      // And it solves A x = b.
      for (int i = 0; i < n; ++i) {
        double r = -b[static_cast<std::size_t>(i)];
        for (int j = 0; j < n; ++j) r += A[static_cast<std::size_t>(i + j * n)] * x[static_cast<std::size_t>(j)];
        EXPECT_NEAR(r, 0.0, 1e-9 * n) << n;
      }
    }
  }
}

// A pivot that fails far into a large matrix, in a row whose columns are
// formed several at once, still refuses the factor and leaves x alone.
TEST(CholeskyFactor, LatePivotFailsInALargeMatrix) {
  const int n = 12;
  std::vector<double> A = positive_definite(n, -1, 7u);
  A[static_cast<std::size_t>(6 + 6 * n)] = -50.0;
  std::vector<double> x(n, 3.0), b(n, 1.0), u(A.size()), w(n);
  int ok = 1;
  CHOLESKY_FACTOR(A, x, b, n, ok, u, w, negative_pivot::fail);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(x, std::vector<double>(n, 3.0));
}

TEST(Eigen, TridiagonalizeAndTql2MatchNumpyEigh) {
  for (int n : {1, 2, 3, 5}) {
    const auto key = "spd" + std::to_string(n);
    std::vector<double> z = reference(key), d(n), e(n);
    int ierr = -1;
    TRIDIAGONALIZE(n, n, d, e, z);
    TQL2(n, n, d, e, z, ierr);
    ASSERT_EQ(ierr, 0);
    const auto& eig = reference(key + "_eig");
    const auto& vec = reference(key + "_vec");
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(d[j], eig[j], 1e-10 * std::fabs(eig[n - 1])) << key;
      // Eigenvectors agree up to their sign.
      double dot = 0.0;
      for (int i = 0; i < n; ++i) dot += z[i + j * n] * vec[i + j * n];
      EXPECT_NEAR(std::fabs(dot), 1.0, 1e-10) << key << " vector " << j;
    }
  }
  std::vector<double> z = reference("rep3"), d(3), e(3);
  int ierr = -1;
  TRIDIAGONALIZE(3, 3, d, e, z);
  TQL2(3, 3, d, e, z, ierr);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(d[j], reference("rep3_eig")[j], 1e-12);
}

TEST(Eigen, DiagonalMatrixSortsIntoAPermutation) {
  std::vector<double> z{3, 0, 0, 0, 1, 0, 0, 0, 2}, d(3), e(3);
  int ierr = -1;
  TRIDIAGONALIZE(3, 3, d, e, z);
  TQL2(3, 3, d, e, z, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(d, (std::vector<double>{1, 2, 3}));
  for (double v : z) EXPECT_TRUE(v == 0.0 || std::fabs(v) == 1.0);
  std::vector<double> one{5}, d1(1), e1(1, 9);
  TRIDIAGONALIZE(1, 1, d1, e1, one);
  EXPECT_EQ(d1[0], 5.0);
  EXPECT_EQ(e1[0], 0.0);
  EXPECT_EQ(one[0], 1.0);
}

TEST(Pythag, IsTheHypotenuseWithoutOverflow) {
  EXPECT_DOUBLE_EQ(PYTHAG(3, 4), 5.0);
  EXPECT_EQ(PYTHAG(0, 0), 0.0);
  EXPECT_NEAR(PYTHAG(3e200, 4e200) / 5e200, 1.0, 1e-15);
}

TEST(WeightedSsr, SumsWeightedResidualsOrReportsTheFailure) {
  const std::vector<double> y{1, 2, 3}, sd{1, 2, 0.5};
  const lsfit_model line = [](std::span<const double> p, int i, int&) { return p[0] * i; };
  int iflag = 0;
  EXPECT_DOUBLE_EQ(WEIGHTED_SSR(std::vector<double>{0.0}, y, sd, line, iflag), 1 + 1 + 36);
  EXPECT_EQ(iflag, 0);
  const lsfit_model failing = [](std::span<const double>, int i, int& flag) {
    if (i == 2) flag = 1;
    return 0.0;
  };
  EXPECT_EQ(WEIGHTED_SSR(std::vector<double>{0.0}, y, sd, failing, iflag), 1.0E300);
  EXPECT_EQ(iflag, 1);
  // Kept model values: every point up to the failing one, which keeps its old value.
  std::vector<double> values{-1, -1, -1};
  iflag = 0;
  EXPECT_DOUBLE_EQ(WEIGHTED_SSR(std::vector<double>{2.0}, y, sd, line, iflag, values), 1 + 1 + 36);
  EXPECT_EQ(values, (std::vector<double>{2, 4, 6}));
  values.assign(3, -1);
  WEIGHTED_SSR(std::vector<double>{2.0}, y, sd, failing, iflag, values);
  EXPECT_EQ(values, (std::vector<double>{0, -1, -1}));
}

TEST(NumericPartials, FivePointDifferenceOfSmoothModels) {
  const lsfit_model model = [](std::span<const double> p, int i, int&) {
    return p[0] * std::exp(p[1] * i) + p[2] * i;
  };
  const std::vector<double> p{2.0, 0.3, 0.0};
  const std::vector<int> ifit{1, 1, 1};
  std::vector<double> partials(3, -99.0);
  int iflag = 0;
  const int i = 2;
  int unused = 0;
  NUMERIC_PARTIALS(p, ifit, i, partials, model, model(p, i, unused), iflag);
  EXPECT_EQ(iflag, 0);
  EXPECT_NEAR(partials[0], std::exp(0.6), 1e-9);
  EXPECT_NEAR(partials[1], 2.0 * i * std::exp(0.6), 1e-7);
  EXPECT_NEAR(partials[2], i, 1e-9);  // p = 0 starts from the step 0.001
  const std::vector<int> only_first{1, 0, 0};
  std::vector<double> left(3, -99.0);
  NUMERIC_PARTIALS(p, only_first, i, left, model, model(p, i, unused), iflag);
  EXPECT_EQ(left[1], -99.0);
  EXPECT_EQ(left[2], -99.0);
}

TEST(NumericPartials, FallsBackWhereTheModelFails) {
  // The model fails below p = 1: at p - h only the forward difference is left.
  const lsfit_model model = [](std::span<const double> p, int, int& flag) {
    if (p[0] < 1.0) flag = 1;
    return p[0] * p[0];
  };
  std::vector<double> partials(1);
  int iflag = 0;
  int unused = 0;
  NUMERIC_PARTIALS(std::vector<double>{1.0}, std::vector<int>{1}, 1, partials, model, model(std::vector<double>{1.0}, 1, unused), iflag);
  EXPECT_EQ(iflag, 0);
  EXPECT_NEAR(partials[0], 2.0, 0.01);
  const lsfit_model never = [](std::span<const double>, int, int& flag) {
    flag = 1;
    return 0.0;
  };
  NUMERIC_PARTIALS(std::vector<double>{1.0}, std::vector<int>{1}, 1, partials, never, 1.0, iflag);
  EXPECT_EQ(iflag, 1);
}

TEST(FQuantile, WithinTwoPercentOfScipyForTwoDegreesOrMore) {
  f_quantile_memory memory;
  const auto& cases = reference("fppf");
  for (std::size_t c = 0; c + 3 < cases.size(); c += 4) {
    const int n = static_cast<int>(cases[c]);
    const int m = static_cast<int>(cases[c + 1]);
    if (n < 2 || m < 2) continue;
    int ierr = -1;
    const double F = FSTKZW(n, m, cases[c + 2], ierr, nullptr, memory);
    ASSERT_EQ(ierr, 0);
    // Both approximations are coarse in the far tail of few degrees of
    // freedom (Paulson's up to 28 % at P = 0.95, m = 2): 2 % holds at the
    // probability the limits use, 0.682.
    const double tolerance = cases[c + 2] == 0.682 ? 0.02 : 0.3;
    EXPECT_NEAR(F / cases[c + 3], 1.0, tolerance) << n << " " << m << " " << cases[c + 2];
  }
}

TEST(FQuantile, ExactCasesOfTheSearchAndTheFormula) {
  f_quantile_memory memory;
  int ierr = -1;
  // n = 1, m = 100, P = 0.6: the quantile lies below 1, the search returns
  // just above 1.
  const double low = FSTKZW(1, 100, 0.6, ierr, nullptr, memory);
  EXPECT_EQ(ierr, 0);
  EXPECT_GE(low, 1.0);
  EXPECT_LT(low, 1.0001);
  // n = 5, m = 5 is the closed formula: exp(2w) with h = 4.
  const double x = 0.4727;  // deviate of 0.682, close to the rational approximation's
  const double F55 = FSTKZW(5, 5, 0.682, ierr, nullptr, memory);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(F55, std::exp(2.0 * x * std::sqrt(4.0 + (x * x - 3.0) / 6.0) / 4.0), 0.01);
  // n = 4, m = 100 uses the search and lands on Paulson's z = x.
  const double F4 = FSTKZW(4, 100, 0.9, ierr, nullptr, memory);
  EXPECT_EQ(ierr, 0);
  const double q = 0.1;
  const double t = std::sqrt(std::log(1.0 / (q * q)));
  const double deviate = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) / (1 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
  EXPECT_NEAR(PAULSON_Z(F4, 4, 100), deviate, 1e-3);
}

TEST(FQuantile, FailuresKeepTheLastResultAndSayWhy) {
  f_quantile_memory memory;
  int ierr = 0;
  const double good = FSTKZW(5, 10, 0.9, ierr, nullptr, memory);
  struct failing_case {
    int n, m;
    double P;
    const char* message;
  };
  for (const failing_case& c : {failing_case{5, 10, 0.5, "FSTKZW-E P must be > 0.5"},
                                failing_case{0, 0, 0.9, "FSTKZW-F  n must be greater than zero"},
                                failing_case{3, 0, 0.9, "FSTKZW-F m must be greater than zero"},
                                // Paulson's z is bounded by about 1.65 for m = 1: P = 0.99 is out of reach.
                                failing_case{2, 1, 0.99, "FSTKZW-F no F value reaches P"}}) {
    std::ostringstream listing;
    EXPECT_EQ(FSTKZW(c.n, c.m, c.P, ierr, &listing, memory), good);
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(listing.str().find(c.message), std::string::npos) << listing.str();
    EXPECT_EQ(listing.str().find("m must"), c.n == 0 ? std::string::npos : listing.str().find("m must"));
  }
  // Just inside the bound for m = 1 the search still finds an F.
  FSTKZW(2, 1, 0.9, ierr, nullptr, memory);
  EXPECT_EQ(ierr, 0);
  // Another caller's memory has no result yet: its failure gives 0.
  f_quantile_memory other;
  EXPECT_EQ(FSTKZW(5, 10, 0.5, ierr, nullptr, other), 0.0);
  EXPECT_EQ(ierr, 1);
}

}  // namespace
}  // namespace tervalix
