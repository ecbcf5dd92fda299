// Sorting, the normal distribution function, the F quantile, the cubic
// spline, Gaussian deviates and autocorrelations.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "numeric_text/numeric_utils.h"
#include "numeric_text/random.h"

namespace tervalix {
namespace {

TEST(NumericUtils, MergeSortAgreesWithStdSort) {
  std::mt19937 generator(7);
  std::uniform_int_distribution<int> small(-5, 5);  // many equal values
  std::normal_distribution<float> spread(0.0f, 100.0f);
  for (int n : {0, 1, 2, 3, 4, 5, 7, 16, 33, 100, 1001}) {
    for (int round = 0; round < 3; ++round) {
      std::vector<float> a(static_cast<std::size_t>(n));
      for (float& v : a) v = round == 0 ? static_cast<float>(small(generator)) : spread(generator);
      if (round == 2) std::sort(a.rbegin(), a.rend());
      std::vector<float> expected = a;
      std::sort(expected.begin(), expected.end());
      std::vector<float> work(a.size() + 1, -1.0f);
      MERGE_SORT_REAL(a.data(), n, work.data());
      EXPECT_EQ(a, expected) << "n = " << n;
    }
  }
  float three[] = {3.0f, 1.0f, 2.0f};
  float work[3];
  MERGE_SORT_REAL(three, 3, work);
  EXPECT_EQ(std::vector<float>(three, three + 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  // Equal values are taken from the right half first: only the signs of zeros show it.
  float zeros[] = {0.0f, 1.0f, -0.0f};
  MERGE_SORT_REAL(zeros, 3, work);
  EXPECT_TRUE(std::signbit(zeros[0]));
  EXPECT_FALSE(std::signbit(zeros[1]));
}

TEST(NumericUtils, NormalCdfMatchesKnownProbabilities) {
  // Values of scipy.stats.norm.cdf.
  EXPECT_EQ(NORMAL_CDF(0.0f), 0.5f);
  EXPECT_NEAR(NORMAL_CDF(1.96f), 0.9750021, 1e-6);
  EXPECT_NEAR(NORMAL_CDF(-1.0f), 0.15865525, 1e-6);
  EXPECT_NEAR(NORMAL_CDF(3.0f), 0.9986501, 1e-6);
  EXPECT_EQ(NORMAL_CDF(-40.0f), 0.0f);
}

struct Spline {
  std::vector<float> x, y, b, c, d;
  explicit Spline(std::vector<float> xs, float (*f)(float)) : x(std::move(xs)) {
    for (float v : x) y.push_back(f(v));
    b.assign(x.size(), 0.0f);
    c = d = b;
    SPLINE_COEFFICIENTS(static_cast<int>(x.size()), x.data(), y.data(), b.data(), c.data(), d.data());
  }
  // The value at u, starting the search from the interval of the last call.
  float at(float u) {
    return SPLINE_VALUE(static_cast<int>(x.size()), u, x.data(), y.data(), b.data(), c.data(), d.data(), interval);
  }
  int interval = 0;
};

float cubic(float u) { return 1.0f + 2.0f * u - 0.5f * u * u + 0.1f * u * u * u; }
float parabola(float u) { return 3.0f - u + 0.25f * u * u; }
float line(float u) { return -1.0f + 0.5f * u; }

// The F quantile of a normal deviate against scipy's f.ppf
// (tests/reference/f_quantile.py) within 3.5 %, by Paulson's approximation
// (fewer than 5 numerator degrees of freedom) and by the closed form.
// With the degrees of freedom swapped most rows fall far outside.
TEST(NumericUtils, FQuantileAgreesWithScipyOverATableOfDegreesOfFreedom) {
  std::ifstream table(TERVALIX_SOURCE_DIR "/tests/reference/f_quantile.txt");
  int n = 0, m = 0, rows = 0;
  double x = 0.0, expected = 0.0;
  while (table >> n >> m >> x >> expected) {
    ++rows;
    double F = 0.0;
    ASSERT_TRUE(approximate_f_quantile(x, n, m, F)) << n << " " << m << " " << x;
    EXPECT_NEAR(F / expected, 1.0, 0.035) << n << " " << m << " " << x << ": " << F << " for " << expected;
  }
  EXPECT_EQ(rows, 77);
}

TEST(NumericUtils, SplineReproducesCubicsParabolasAndLines) {
  const struct {
    std::vector<float> x;
    float (*f)(float);
  } cases[] = {
      {{0.0f, 1.0f, 2.5f, 3.0f, 4.75f, 6.0f, 8.0f, 10.0f}, cubic},
      {{0.0f, 1.5f, 2.0f, 5.0f}, cubic},
      {{-1.0f, 0.5f, 4.0f}, parabola},
      {{1.0f, 3.0f}, line},
  };
  for (const auto& c : cases) {
    Spline spline(c.x, c.f);
    // Across the knots, in increasing order as the viewer calls it, and a
    // little beyond both ends, where the end polynomials continue.
    for (float u = c.x.front() - 1.0f; u <= c.x.back() + 1.0f; u += 0.125f) {
      SCOPED_TRACE(u);
      EXPECT_NEAR(spline.at(u), c.f(u), 2e-4f * (1.0f + std::fabs(c.f(u))));
    }
    // Back at every knot in decreasing order: the remembered interval is stale.
    for (std::size_t k = c.x.size(); k-- > 0;) EXPECT_NEAR(spline.at(c.x[k]), spline.y[k], 1e-4f);
  }
}

TEST(NumericUtils, SplineCoefficientsIgnoreTooFewPointsAndSurviveEqualAbscissae) {
  float x[] = {2.0f, 2.0f, 2.0f};
  float y[] = {1.0f, 5.0f, 3.0f};
  float b[] = {7.0f, 7.0f, 7.0f};
  float c[] = {7.0f, 7.0f, 7.0f};
  float d[] = {7.0f, 7.0f, 7.0f};
  SPLINE_COEFFICIENTS(1, x, y, b, c, d);
  EXPECT_EQ(b[0], 7.0f);
  SPLINE_COEFFICIENTS(3, x, y, b, c, d);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(b[i] == 0.0f && c[i] == 0.0f && d[i] == 0.0f);
  int interval = 0;
  EXPECT_TRUE(std::isfinite(SPLINE_VALUE(3, 2.5f, x, y, b, c, d, interval)));
}

// A word of hexadecimal digits as the float with that bit pattern.
float float_of_bits(const std::string& hex) {
  const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
  return std::bit_cast<float>(bits);
}

TEST(NumericUtils, SplineAgreesBitForBitWithTheFortranRoutines) {
  // tests/reference/spline_fmm.f90 ran SPLINE and SEVAL in single precision.
  std::ifstream file(TERVALIX_SOURCE_DIR "/tests/reference/spline_fmm.txt");
  ASSERT_TRUE(file);
  // SEVAL keeps its interval from call to call, over all the sets.
  int interval = 0;
  std::string word;
  int sets = 0;
  while (file >> word) {
    ASSERT_EQ(word, "set");
    int n = 0;
    file >> n;
    std::vector<float> x(static_cast<std::size_t>(n)), y = x, b = x, c = x, d = x;
    std::string p, q, r;
    for (int i = 0; i < n; ++i) {
      file >> p >> q;
      x[static_cast<std::size_t>(i)] = float_of_bits(p);
      y[static_cast<std::size_t>(i)] = float_of_bits(q);
    }
    SPLINE_COEFFICIENTS(n, x.data(), y.data(), b.data(), c.data(), d.data());
    for (int i = 0; i < n; ++i) {
      file >> p >> q >> r;
      SCOPED_TRACE("n " + std::to_string(n) + " i " + std::to_string(i));
      EXPECT_EQ(b[static_cast<std::size_t>(i)], float_of_bits(p));
      EXPECT_EQ(c[static_cast<std::size_t>(i)], float_of_bits(q));
      EXPECT_EQ(d[static_cast<std::size_t>(i)], float_of_bits(r));
    }
    for (int k = 0; k <= 20; ++k) {
      file >> p >> q;
      const float u = float_of_bits(p);
      EXPECT_EQ(SPLINE_VALUE(n, u, x.data(), y.data(), b.data(), c.data(), d.data(), interval), float_of_bits(q))
          << "n " << n << " u " << u;
    }
    ++sets;
  }
  EXPECT_EQ(sets, 4);
}

TEST(NumericUtils, SplinePreparationMergesNearPointsAndSorts) {
  float x[] = {1.0f, 0.0f, 0.005f};
  float y[] = {9.0f, 2.0f, 4.0f};
  int n = 3;
  SPLINE_PREPARE_DATA(x, y, n);
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(x[0], 0.0025f);
  EXPECT_FLOAT_EQ(y[0], 3.0f);
  EXPECT_EQ(x[1], 1.0f);
  EXPECT_EQ(y[1], 9.0f);

  float same_x[] = {4.0f, 4.0f};
  float same_y[] = {1.0f, 2.0f};
  int m = 2;
  SPLINE_PREPARE_DATA(same_x, same_y, m);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(same_y[1], 2.0f);
}

TEST(NumericUtils, GaussianDeviatesHaveUnitMomentsAndStayWithinSix) {
  random_generator random(20090124);
  const int draws = 1000000;
  double sum = 0.0;
  double squares = 0.0;
  float largest = 0.0f;
  for (int i = 0; i < draws; ++i) {
    const float g = GAUSSIAN_DEVIATE(random);
    sum += g;
    squares += static_cast<double>(g) * g;
    largest = std::max(largest, std::fabs(g));
  }
  const double mean = sum / draws;
  EXPECT_NEAR(mean, 0.0, 0.005);
  EXPECT_NEAR(squares / draws - mean * mean, 1.0, 0.007);
  EXPECT_LE(largest, 6.0f);
}

TEST(NumericUtils, AutocorrelationMatchesStatsmodels) {
  // tests/reference/series_autocorrelation.py wrote the series and acf(adjusted=False).
  std::ifstream file(TERVALIX_SOURCE_DIR "/tests/reference/series_autocorrelation.txt");
  std::vector<float> x;
  std::vector<double> expected;
  std::string word;
  std::vector<double>* target = nullptr;
  std::vector<double> series;
  while (file >> word) {
    if (word == "x") target = &series;
    else if (word == "acf") target = &expected;
    else target->push_back(std::stod(word));
  }
  for (double v : series) x.push_back(static_cast<float>(v));
  ASSERT_EQ(x.size(), 40u);
  ASSERT_EQ(expected.size(), 29u);
  float r[29];
  float se[29];
  int maxlag = -1;
  SERIES_AUTOCORRELATION(x.data(), 40, maxlag, r, se);
  ASSERT_EQ(maxlag, 29);
  for (int k = 0; k < 29; ++k) EXPECT_NEAR(r[k], expected[static_cast<std::size_t>(k)], 2e-6) << "lag " << k + 1;
  EXPECT_NEAR(se[0], std::sqrt(39.0 / (40.0 * 42.0)), 1e-6);

  SERIES_AUTOCORRELATION(x.data(), 20, maxlag, r, se);
  EXPECT_EQ(maxlag, 15);
  SERIES_AUTOCORRELATION(x.data(), 9, maxlag, r, se);
  EXPECT_EQ(maxlag, 0);
  const std::vector<float> constant(12, 3.5f);
  SERIES_AUTOCORRELATION(constant.data(), 12, maxlag, r, se);
  EXPECT_EQ(maxlag, 0);
}

}  // namespace
}  // namespace tervalix
