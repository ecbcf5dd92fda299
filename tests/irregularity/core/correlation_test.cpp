// Auto- and cross-correlation against statsmodels, the standard errors by
// formula, and Kendall's tau against scipy and its worked cases.
#include "irregularity/core/correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "irregularity_fixture.h"

namespace tervalix {
namespace {

using testing_irregularity::reference;
using testing_irregularity::reference_floats;

// The series as the program holds them (single precision), widened.
std::vector<double> stored(const std::string& key) {
  // Reading through reference_floats rounds each value to single precision before it is widened
  // again, so the kernels see slightly different data than the double-precision reference file
  // holds. The comparisons with reference values therefore allow 1e-6.
  const std::vector<float> values = reference_floats(key);
  return std::vector<double>(values.begin(), values.end());
}

// The reference entries must reach this far: lags 0 to 12 for the acf and pacf keys, and 25 values
// from lag -12 to 12 for ccf and kendall. They are indexed without a bounds check, so a larger
// value here needs longer entries.
constexpr int kLags = 12;

TEST(Correlation, AutocorrelationsAgreeWithStatsmodels) {
  for (const char* series : {"a", "b"}) {
    const autocorrelation acf = DACF(stored(std::string("corr_") + series), kLags);
    // DPACF takes the autocorrelations from lag 0 on, but its result starts at lag 1. Lag k is
    // thus pacf[k - 1], while the reference keeps a lag 0 entry and has it at [k].
    const std::vector<double> pacf = DPACF(acf.ac, kLags);
    const std::vector<double>& acf_reference = reference(std::string("acf_") + series);
    const std::vector<double>& pacf_reference = reference(std::string("pacf_") + series);
    for (int k = 0; k <= kLags; ++k) EXPECT_NEAR(acf.ac[k], acf_reference[k], 1e-6) << series << " lag " << k;
    for (int k = 1; k <= kLags; ++k) EXPECT_NEAR(pacf[k - 1], pacf_reference[k], 1e-6) << series << " lag " << k;
  }
}

TEST(Correlation, CrossCorrelationsAgreeWithStatsmodelsWithBFollowingA) {
  const cross_correlation ccf = DCCF(stored("corr_a"), stored("corr_b"), kLags);
  for (int k = -kLags; k <= kLags; ++k) {
    EXPECT_NEAR(ccf.cc[k + kLags], reference("ccf")[k + kLags], 1e-6) << "lag " << k;
  }
  // b was made from a three steps earlier: the peak lies at a positive lag.
  EXPECT_GT(ccf.cc[kLags + 3], ccf.cc[kLags - 3]);
}

TEST(Correlation, StandardErrorsByFormula) {
  const autocorrelation acf = DACF({1, 3, 2, 5, 4, 6, 5, 8, 7, 9}, 5);
  // se also starts at lag 1. With n = 10, lag k gives sqrt((n - k) / (n (n + 2))): 9 / 120 at lag
  // 1 and 5 / 120 at lag 5.
  EXPECT_DOUBLE_EQ(acf.se[0], std::sqrt(9.0 / 120));
  EXPECT_DOUBLE_EQ(acf.se[4], std::sqrt(5.0 / 120));
  const std::vector<double> errors = cross_correlation_errors(10, 5);
  // Here index 5 is lag 0, and the error is 1 / sqrt(n - |lag|): all 10 points overlap at lag 0,
  // but only 5 at lags -5 and 5.
  EXPECT_DOUBLE_EQ(errors[0], 1 / std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(errors[5], 1 / std::sqrt(10.0));
  EXPECT_DOUBLE_EQ(errors[10], 1 / std::sqrt(5.0));
  const std::vector<float> x{1, 3, 2, 5, 4, 6, 5, 8, 7, 9};
  // Kendall's sigma is sqrt(2 (2n + 5) / (9 n (n - 1))), so n = 10 at lag 0 gives 50 / 810.
  EXPECT_FLOAT_EQ(kendall_by_lag(x, x, 5)[5].sigma, std::sqrt(50.0f / 810.0f));
}

TEST(Correlation, IdenticalSeriesAreSymmetric) {
  const std::vector<double> a = stored("corr_a");
  const cross_correlation ccf = DCCF(a, a, 4);
  EXPECT_NEAR(ccf.cc[4], 1.0, 1e-15);
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(ccf.cc[4 + k], ccf.cc[4 - k], 1e-15);
  const std::vector<float> a32 = reference_floats("corr_a");
  EXPECT_EQ(kendall_by_lag(a32, a32, 4)[4].tau, 1.0f);
}

TEST(Correlation, KendallTauAgreesWithScipyAtEveryLag) {
  const std::vector<kendall_result> tau = kendall_by_lag(reference_floats("corr_a"), reference_floats("corr_b"), kLags);
  for (int k = -kLags; k <= kLags; ++k) {
    EXPECT_NEAR(tau[k + kLags].tau, reference("kendall")[k + kLags], 1e-6) << "lag " << k;
  }
}

TEST(Correlation, KendallTauCases) {
  struct tau_case {
    std::vector<float> x, y;
    float tau, sigma;
  };
  const float nan = std::nanf("");
  // Sigma depends on the length alone, so ties leave it at 22 / 54 for three points. In the third
  // case one pair ties in x: s = 2 over sqrt(2 * 3). A constant y leaves no untied pair, and tau
  // becomes 0 / 0.
  const std::vector<tau_case> cases{
      {{1, 2, 3}, {1, 2, 3}, 1.0f, std::sqrt(22.0f / 54.0f)},
      {{1, 2, 3}, {3, 2, 1}, -1.0f, std::sqrt(22.0f / 54.0f)},
      {{1, 1, 2}, {1, 2, 3}, 2.0f / std::sqrt(6.0f), std::sqrt(22.0f / 54.0f)},
      {{1, 2}, {2, 1}, -1.0f, 1.0f},
      {{1, 2, 3}, {4, 4, 4}, nan, std::sqrt(22.0f / 54.0f)},
  };
  for (const tau_case& c : cases) {
    const kendall_result result = KENDALL_TAU(c.x.data(), c.y.data(), static_cast<int>(c.x.size()));
    if (std::isnan(c.tau)) {
      EXPECT_TRUE(std::isnan(result.tau));
    } else {
      EXPECT_FLOAT_EQ(result.tau, c.tau);
    }
    EXPECT_FLOAT_EQ(result.sigma, c.sigma);
  }
  const float one = 1;
  // One point makes no pair, so tau is 0 / 0, and n - 1 = 0 in the denominator of sigma makes it
  // infinite.
  const kendall_result single = KENDALL_TAU(&one, &one, 1);
  EXPECT_TRUE(std::isnan(single.tau));
  EXPECT_TRUE(std::isinf(single.sigma));
}

// Tau-b by its definition, one pair after another.
float kendall_by_pairs(const std::vector<float>& x, const std::vector<float>& y) {
  std::int64_t cx = 0, cy = 0, s = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    for (std::size_t k = j + 1; k < x.size(); ++k) {
      const int sx = (x[j] > x[k]) - (x[j] < x[k]);
      const int sy = (y[j] > y[k]) - (y[j] < y[k]);
      cx += sx != 0;
      cy += sy != 0;
      s += sx * sy;
    }
  }
  // Each count becomes a float before the multiplication. The test below compares with EXPECT_EQ,
  // so the order of rounding here matters to the last bit.
  return static_cast<float>(s) / std::sqrt(static_cast<float>(cy) * static_cast<float>(cx));
}

// Series with many ties in one, the other or both, and none.
TEST(Correlation, KendallTauCountsThePairsAsTheirDefinitionDoes) {
  std::mt19937 random(7);
  for (const int levels : {2, 5, 40, 1000000}) {
    std::uniform_int_distribution<int> level(0, levels - 1);
    for (const int n : {2, 3, 17, 400}) {
      std::vector<float> x, y;
      for (int i = 0; i < n; ++i) {
        x.push_back(static_cast<float>(level(random)) * 0.5f);
        // A first draw divisible by 7 gives the value 1, otherwise a second draw is used, which
        // adds ties in y even with many levels. The scaling and offset are exact in single
        // precision, so distinct levels stay distinct.
        y.push_back(static_cast<float>(level(random) % 7 == 0 ? 1 : level(random)) - 3.25f);
      }
      const float tau = KENDALL_TAU(x.data(), y.data(), n).tau;
      const float by_pairs = kendall_by_pairs(x, y);  // not a number where every pair ties in x or in y
      if (std::isnan(by_pairs)) EXPECT_TRUE(std::isnan(tau)) << levels << " levels, n " << n;
      else EXPECT_EQ(tau, by_pairs) << levels << " levels, n " << n;
    }
  }
}

// Past 65 536 points the pairs outnumber a 32-bit count.
TEST(Correlation, KendallTauOfALongSeriesCountsEveryPair) {
  // These make 70000 * 69999 / 2 = 2,449,965,000 pairs, above the signed 32-bit limit of
  // 2,147,483,647.
  const int n = 70000;
  std::vector<float> up(n), down(n);
  for (int i = 0; i < n; ++i) {
    up[i] = static_cast<float>(i);
    down[i] = static_cast<float>(n - i);
  }
  EXPECT_EQ(KENDALL_TAU(up.data(), up.data(), n).tau, 1.0f);
  EXPECT_EQ(KENDALL_TAU(up.data(), down.data(), n).tau, -1.0f);
}

TEST(Correlation, KendallTauOfAValueThatIsNoNumberIsNoNumber) {
  const float nan = std::nanf("");
  const std::vector<float> x{1, nan, 3, 4}, y{2, 1, 4, 3};
  // Plain comparisons would take the NaN for a tie and yield a finite tau, here 1 / sqrt(3 * 6),
  // so the kernel has to notice it in either argument. The last check shows that y alone gives a
  // number.
  EXPECT_TRUE(std::isnan(KENDALL_TAU(x.data(), y.data(), 4).tau));
  EXPECT_TRUE(std::isnan(KENDALL_TAU(y.data(), x.data(), 4).tau));
  EXPECT_FALSE(std::isnan(KENDALL_TAU(y.data(), y.data(), 4).tau));
}

}  // namespace
}  // namespace tervalix

namespace tervalix {
namespace {

// Every kernel that goes lag by lag looks out before each lag, so that a
// long run stops within one lag's work; a look that throws stops it.
TEST(Correlation, EveryLagKernelLooksOutBeforeEachLag) {
  std::vector<double> x(400);
  for (std::size_t t = 0; t < x.size(); ++t)
    x[t] = std::sin(0.3 * static_cast<double>(t)) + 0.01 * static_cast<double>(t % 7);
  const int maxlag = 50;
  int looks = 0;
  const std::function<void()> count = [&looks] { ++looks; };
  const autocorrelation acf = DACF(x, maxlag, count);
  // Lags 0 to 50 make 51 looks. DPACF starts at lag 1 and makes 50, and DCCF covers -50 to 50 and
  // makes 101.
  EXPECT_EQ(looks, maxlag + 1);
  looks = 0;
  // Only the first call is given the counter, so the comparison run adds nothing to looks.
  EXPECT_EQ(DPACF(acf.ac, maxlag, count), DPACF(acf.ac, maxlag));
  EXPECT_EQ(looks, maxlag);
  looks = 0;
  EXPECT_EQ(DCCF(x, x, maxlag, count).cc, DCCF(x, x, maxlag).cc);
  EXPECT_EQ(looks, 2 * maxlag + 1);
  struct stopped {};
  const std::function<void()> stop = [] { throw stopped{}; };
  // The look comes before the work of a lag, so this throws at the very first one. The local type
  // makes sure that the exception caught is the look's own, passed on unchanged.
  EXPECT_THROW(DACF(x, maxlag, stop), stopped);
  EXPECT_THROW(DPACF(acf.ac, maxlag, stop), stopped);
  EXPECT_THROW(DCCF(x, x, maxlag, stop), stopped);
}

}  // namespace
}  // namespace tervalix
