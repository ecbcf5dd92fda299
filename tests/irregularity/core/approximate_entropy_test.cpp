// The approximate entropy kernels and surrogates: worked values, numpy
// brute force, exact counts of the fast kernel against the plain definition,
// and the surrogates' draws.
#include "irregularity/core/approximate_entropy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "irregularity_fixture.h"

namespace tervalix {
namespace {

using testing_irregularity::constant_source;
using testing_irregularity::reference;
using testing_irregularity::reference_floats;

// ApEn as the definition reads: every pair of templates, every coordinate.
std::array<float, 2> apen_by_definition(const std::vector<float>& y, const std::vector<int>& mask, float r) {
  const int n = static_cast<int>(y.size());
  std::array<double, 3> phi{};
  for (int m = 1; m <= 3; ++m) {
    auto valid = [&](int i) {
      for (int k = 0; k < m; ++k) {
        if (mask[i + k] == 0) return false;
      }
      return true;
    };
    int templates = 0;
    for (int i = 0; i + m <= n; ++i) templates += valid(i);
    double sum = 0;
    int used = 0;
    for (int i = 0; i + m <= n; ++i) {
      if (!valid(i)) continue;
      int matches = 0;
      for (int j = 0; j + m <= n; ++j) {
        if (!valid(j)) continue;
        bool match = true;
        for (int k = 0; k < m; ++k) match = match && std::fabs(y[i + k] - y[j + k]) <= r;
        matches += match;
      }
      if (matches == 0) continue;
      sum += std::log(static_cast<float>(matches) / static_cast<float>(templates));
      ++used;
    }
    phi[m - 1] = sum / used;
  }
  return {static_cast<float>(phi[0] - phi[1]), static_cast<float>(phi[1] - phi[2])};
}

std::array<float, 2> apen(const std::vector<float>& y, const std::vector<int>& mask, float r) {
  return APPROXIMATE_ENTROPY(static_cast<int>(y.size()), y.data(), mask.data(), r);
}

TEST(ApproximateEntropy, WorkedExamples) {
  const auto plain = apen({1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, 1.0f);
  EXPECT_NEAR(plain[0], -0.182597, 1e-6);
  EXPECT_NEAR(plain[1], -0.220105, 1e-6);
  const auto masked = apen({1, 3, 2, 5, 4}, {1, 1, 0, 1, 1}, 1.5f);
  EXPECT_NEAR(masked[0], -0.071921, 1e-6);
  EXPECT_TRUE(std::isnan(masked[1]));
}

TEST(ApproximateEntropy, AgreesWithNumpyBruteForce) {
  for (const char* name : {"pulsatile", "walk", "noise"}) {
    const std::string key = std::string("apen_") + name;
    const std::vector<float> y = reference_floats(key + "_y");
    const auto value = apen(y, std::vector<int>(y.size(), 1), static_cast<float>(reference(key + "_r")[0]));
    EXPECT_NEAR(value[0], reference(key)[0], 1e-5) << name;
    EXPECT_NEAR(value[1], reference(key)[1], 1e-5) << name;
  }
}

// Values on a quarter grid make many distances fall exactly on r; the
// masks, negative marks and repeated values test the counting paths.
TEST(ApproximateEntropy, FastCountsEqualTheDefinitionExactly) {
  std::mt19937 generator(7);
  std::uniform_int_distribution<int> grid(0, 16);
  std::uniform_int_distribution<int> mark(-1, 6);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 2 + trial * 3;
    std::vector<float> y(n);
    std::vector<int> mask(n);
    for (int i = 0; i < n; ++i) {
      y[i] = 0.25f * grid(generator) + 0.1f;
      mask[i] = trial % 2 ? std::max(mark(generator), 0) : mark(generator);
    }
    for (float r : {0.0f, 0.25f, 0.5f, 1.0f, 0.3f}) {
      const auto fast = apen(y, mask, r);
      const auto plain = apen_by_definition(y, mask, r);
      for (int m = 0; m < 2; ++m) {
        if (std::isnan(plain[m])) {
          EXPECT_TRUE(std::isnan(fast[m])) << "n " << n << " r " << r;
        } else {
          EXPECT_EQ(fast[m], plain[m]) << "n " << n << " r " << r;
        }
      }
    }
  }
}

// A long count looks out after every 1024 templates, so a stop need not wait
// for its end, and the looks change nothing of the result.
TEST(ApproximateEntropy, ALongCountLooksOutBetweenItsRowsAndStopsWhenALookThrows) {
  const int n = 5000;
  std::vector<float> y(n);
  for (int i = 0; i < n; ++i) y[i] = static_cast<float>((i * 7919) % 1000) / 100.0f;
  const std::vector<int> mask(n, 1);
  apen_workspace work;
  int looks = 0;
  const auto looked = APPROXIMATE_ENTROPY(n, y.data(), mask.data(), 0.2f, work, [&looks] { ++looks; });
  EXPECT_EQ(looks, n / kApEnRowsBetweenLooks);
  EXPECT_EQ(looked, apen(y, mask, 0.2f));
  struct stopped {};
  EXPECT_THROW(APPROXIMATE_ENTROPY(n, y.data(), mask.data(), 0.2f, work, [] { throw stopped{}; }), stopped);
  // Short series, as the usual sampling gives, are counted without a look.
  looks = 0;
  APPROXIMATE_ENTROPY(kApEnRowsBetweenLooks - 1, y.data(), mask.data(), 0.2f, work, [&looks] { ++looks; });
  EXPECT_EQ(looks, 0);
}

// The cross match of two long series looks out as the single count does,
// within its data match and within every surrogate's, and the looks change
// nothing of the result.
TEST(CrossApproximateEntropy, ALongMatchLooksOutBetweenItsRowsAndStopsWhenALookThrows) {
  const int n = 5000;
  std::vector<double> a(n), b(n);
  for (int i = 0; i < n; ++i) {
    a[i] = static_cast<double>((i * 7919) % 1000) / 100.0;
    b[i] = static_cast<double>((i * 104729) % 997) / 100.0;
  }
  xapen_workspace work;
  int looks = 0;
  const auto looked = CROSS_APEN_MATCH(n, a.data(), b.data(), 0.2, work, nullptr, [&looks] { ++looks; });
  EXPECT_EQ(looks, n / kApEnRowsBetweenLooks);
  EXPECT_EQ(looked, CROSS_APEN_MATCH(n, a.data(), b.data(), 0.2, work));
  struct stopped {};
  EXPECT_THROW(CROSS_APEN_MATCH(n, a.data(), b.data(), 0.2, work, nullptr, [] { throw stopped{}; }), stopped);
  // The whole calculation: the data match, then each cycle's look and its
  // two surrogate matches.
  looks = 0;
  const std::vector<double> dy(n, 0.1);
  double seed = 0.5;
  const uniform_source uniform = [&seed] { return seed = std::fmod(seed * 9301.0 + 0.4929, 1.0); };
  cross_apen_monte_carlo(a, dy, b, dy, 0.2, 2, uniform, [&looks] { ++looks; });
  EXPECT_EQ(looks, 5 * (n / kApEnRowsBetweenLooks) + 2);
}

TEST(ApproximateEntropy, DegenerateSeries) {
  const auto equal = apen({3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1}, 0.0f);
  EXPECT_EQ(equal[0], 0.0f);
  EXPECT_EQ(equal[1], 0.0f);
  const auto three = apen({1, 5, 9}, {1, 1, 1}, 0.5f);  // m = 3 has one template: phi(3) = ln 1
  EXPECT_NEAR(three[1], std::log(1.0 / 2) - 0.0, 1e-6);
  const auto two = apen({1, 5}, {1, 1}, 0.5f);
  EXPECT_TRUE(std::isfinite(two[0]));
  EXPECT_TRUE(std::isnan(two[1]));
  const auto negative_r = apen({1, 2, 3, 4}, {1, 1, 1, 1}, -0.1f);
  EXPECT_TRUE(std::isnan(negative_r[0]) && std::isnan(negative_r[1]));
}

apen_series series_of(std::vector<float> y, std::vector<float> dy, std::vector<int> reps) {
  return apen_series{std::move(y), std::move(dy), std::move(reps)};
}

TEST(ApproximateEntropy, FirstDifferenceMarksBothPointsValidity) {
  apen_series series = series_of({1, 4, 2, 7}, {3, 4, 0, 0}, {1, 0, 2, 3});
  apen_first_difference(series);
  EXPECT_EQ(series.Y, (std::vector<float>{3, -2, 5}));
  EXPECT_EQ(series.DY, (std::vector<float>{5, 4, 0}));
  EXPECT_EQ(series.REPS, (std::vector<int>{0, 0, 6}));
  apen_series alternating = series_of({1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, {1, 0, 1, 0, 1});
  apen_first_difference(alternating);
  for (int reps : alternating.REPS) EXPECT_EQ(reps, 0);
}

TEST(ApproximateEntropy, ZScoresUseValidPointsAndScaleAll) {
  apen_series series = series_of({1, 2, 3, 100}, {1, 1, 1, 1}, {1, 1, 1, 0});
  apen_z_scores(series);
  EXPECT_EQ(series.Y, (std::vector<float>{-1, 0, 1, 98}));
  EXPECT_EQ(series.DY, (std::vector<float>{1, 1, 1, 1}));
}

// With R as a fraction of the SD the values become Z-scores, but the noise
// added to them stays DY g in the units of the data: with an SD of 2 and
// g = 3 (twelve draws of 0.75) a DY of 0.5 moves each Z-score by 1.5.
TEST(ApproximateEntropy, NoiseAddedToZScoresIsInTheUnitsOfTheData) {
  apen_series series = series_of({0, 2, 4}, {0.5f, 0.5f, 0.5f}, {1, 1, 1});
  apen_z_scores(series);
  EXPECT_EQ(series.DY, (std::vector<float>{0.5f, 0.5f, 0.5f}));
  constant_source three_quarters{0.75};
  std::vector<float> value;
  std::vector<int> mask;
  apen_noise_surrogate(series, three_quarters.source(), value, mask);
  EXPECT_EQ(value, (std::vector<float>{0.5f, 1.5f, 2.5f}));
}

TEST(ApproximateEntropy, NoiseSurrogateOfAHalfGeneratorIsTheData) {
  const apen_series series = series_of({1.5f, -2, 7}, {0.3f, 2, 1}, {1, 0, 4});
  constant_source half{0.5};
  std::vector<float> value;
  std::vector<int> mask;
  apen_noise_surrogate(series, half.source(), value, mask);
  EXPECT_EQ(value, series.Y);
  EXPECT_EQ(mask, series.REPS);
  EXPECT_EQ(half.draws, 36);
}

TEST(ApproximateEntropy, ShuffleExchangesWithALaterPointAndAccumulates) {
  std::vector<float> value{1, 2};
  std::vector<int> mask{10, 20};
  constant_source any{0.999};
  apen_shuffle(value, mask, any.source());
  EXPECT_EQ(value, (std::vector<float>{2, 1}));
  EXPECT_EQ(mask, (std::vector<int>{20, 10}));
  // u = 0 exchanges each point with its neighbour: one pass rotates left by one, a second pass again.
  std::vector<float> four{1, 2, 3, 4};
  std::vector<int> marks{1, 2, 3, 4};
  constant_source zero{0.0};
  apen_shuffle(four, marks, zero.source());
  EXPECT_EQ(four, (std::vector<float>{2, 3, 4, 1}));
  apen_shuffle(four, marks, zero.source());
  EXPECT_EQ(four, (std::vector<float>{3, 4, 1, 2}));
  EXPECT_EQ(zero.draws, 6);
}

TEST(ApproximateEntropy, MomentsMatchNumpy) {
  const sample_moments moments = apen_moments(reference_floats("moments_values"));
  EXPECT_NEAR(moments.mean, reference("moments")[0], 1e-12);
  EXPECT_NEAR(moments.sd, reference("moments")[1], 1e-12);
}

TEST(ApproximateEntropy, JudgementCountsEqualShuffledValues) {
  apen_results_of_length result;
  result.data = 0.5f;
  result.noise_sd = 0.1f;
  result.shuffled_mean = 1.0f;
  result.shuffled_sd = 0.2f;
  std::vector<float> shuffled{0.9f, 0.5f, 0.3f, 1.2f};
  apen_judge(result, shuffled);
  EXPECT_EQ(shuffled, (std::vector<float>{0.3f, 0.5f, 0.9f, 1.2f}));
  EXPECT_FLOAT_EQ(result.ratio, 0.5f);
  EXPECT_NEAR(result.ratio_sd, std::sqrt(0.1 * 0.1 + 0.1 * 0.1), 1e-7);
  EXPECT_FLOAT_EQ(result.z, -2.5f);
  EXPECT_FLOAT_EQ(result.p, 0.5f);
  std::vector<float> all_larger{0.6f, 0.7f};
  apen_judge(result, all_larger);
  EXPECT_EQ(result.p, 0.0f);
}

TEST(ApproximateEntropy, MonteCarloDrawsInItsFixedNumber) {
  const apen_series series = series_of({1, 3, 2, 5, 4, 6, 2}, {0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1});
  constant_source half{0.5};
  int last_noise_cycle = 0;
  const auto results = apen_monte_carlo(series, 1.0f, 5, half.source(), [&](int phase, int cycle) {
    if (phase == 1) last_noise_cycle = cycle;
  });
  EXPECT_EQ(half.draws, 12 * 7 * 5 + 6 * 5);
  EXPECT_EQ(last_noise_cycle, 5);
  // No uncertainty: every noise-added surrogate is the data.
  for (const auto& result : results) {
    EXPECT_EQ(result.noise_mean, result.data);
    EXPECT_EQ(result.noise_sd, 0.0f);
  }
}

std::vector<double> doubles(const std::vector<double>& values) { return values; }

TEST(CrossApproximateEntropy, AgreesWithNumpyForAPairWithUnmatchedTemplates) {
  std::vector<double> a = doubles(reference("xapen_a"));
  std::vector<double> b = doubles(reference("xapen_b"));
  xapen_z_scores(a);
  xapen_z_scores(b);
  xapen_workspace work;
  const auto value = CROSS_APEN_MATCH(static_cast<int>(a.size()), a.data(), b.data(), 0.2, work);
  EXPECT_NEAR(value[0], reference("xapen")[0], 1e-9);
  EXPECT_NEAR(value[1], reference("xapen")[1], 1e-9);
}

TEST(CrossApproximateEntropy, WithItselfEqualsApEnAndHitsEveryTemplateAtLagZero) {
  const std::vector<float> y = reference_floats("apen_walk_y");
  const int n = static_cast<int>(y.size());
  apen_series series = series_of(y, std::vector<float>(n, 0), std::vector<int>(n, 1));
  apen_z_scores(series);
  std::vector<double> z(series.Y.begin(), series.Y.end());
  xapen_workspace work;
  xapen_hits hits;
  const auto cross = CROSS_APEN_MATCH(n, z.data(), z.data(), 0.2, work, &hits);
  const auto single = APPROXIMATE_ENTROPY(n, series.Y.data(), series.REPS.data(), 0.2f);
  EXPECT_NEAR(cross[0], single[0], 1e-5);
  EXPECT_NEAR(cross[1], single[1], 1e-5);
  for (int m = 1; m <= 3; ++m) EXPECT_EQ(hits[m - 1][n], n - m + 1);
}

TEST(CrossApproximateEntropy, HitsCountMatchesByLagInclusiveOfR) {
  // b is a shifted one step later: a(i) = b(i + 1) exactly; the distance 0.5 equals r.
  const std::vector<double> a{0, 1, 2, 0.5};
  const std::vector<double> b{9, 0, 1, 2};
  xapen_workspace work;
  xapen_hits hits;
  CROSS_APEN_MATCH(4, a.data(), b.data(), 0.5, work, &hits);
  // lag +1: (0,1), (1,2), (2,3) for m = 1; (0,1), (1,2) for m = 2; (0,1) for m = 3.
  EXPECT_EQ(hits[0][4 + 1], 3);
  EXPECT_EQ(hits[1][4 + 1], 2);
  EXPECT_EQ(hits[2][4 + 1], 1);
  // a(3) = 0.5 matches b(1) = 0 and b(2) = 1 at distance exactly 0.5: lags -2 and -1.
  EXPECT_EQ(hits[0][4 - 2], 1);
  EXPECT_EQ(hits[0][4 - 1], 1);
}

TEST(CrossApproximateEntropy, FewerThanTwoCyclesLeaveTheStatisticsUnset) {
  const std::vector<double> y{1, 3, 2, 5, 4};
  const std::vector<double> dy(5, 0.1);
  constant_source half{0.5};
  const xapen_results one = cross_apen_monte_carlo(y, dy, y, dy, 0.2, 1, half.source());
  EXPECT_FALSE(one.surrogates);
  EXPECT_EQ(half.draws, 0);
  std::mt19937_64 generator(3);
  const uniform_source random = [&generator] { return std::uniform_real_distribution<double>(0, 1)(generator); };
  const xapen_results two = cross_apen_monte_carlo(y, dy, y, dy, 0.2, 2, random);
  EXPECT_TRUE(two.surrogates);
  EXPECT_TRUE(std::isfinite(two.random_sd[0]));
}

}  // namespace
}  // namespace tervalix
