// Approximate entropy and cross-ApEn from the irregularity core alone,
// against numpy's brute-force template counts; the Monte-Carlo surrogates
// draw from the source the caller gives, never from the program's generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core_reference.h"
#include "irregularity/core/approximate_entropy.h"

namespace tervalix::irregularity_core_test {

constexpr const char* kReference = "irregularity/reference/irregularity_reference.txt";

const std::vector<double>& reference(const std::string& key) { return core_testing::reference(kReference, key); }

TEST(IrregularityCore, ApproximateEntropyAgreesWithNumpy) {
  for (const char* name : {"pulsatile", "walk", "noise"}) {
    const std::string key = std::string("apen_") + name;
    const std::vector<float> y = core_testing::as_floats(reference(key + "_y"));
    const std::vector<int> mask(y.size(), 1);
    const auto value = APPROXIMATE_ENTROPY(static_cast<int>(y.size()), y.data(), mask.data(),
                                           static_cast<float>(reference(key + "_r").at(0)));
    EXPECT_NEAR(value[0], reference(key).at(0), 1e-5) << name;
    EXPECT_NEAR(value[1], reference(key).at(1), 1e-5) << name;
  }
}

TEST(IrregularityCore, CrossApproximateEntropyAgreesWithNumpy) {
  std::vector<double> a = reference("xapen_a");
  std::vector<double> b = reference("xapen_b");
  ASSERT_EQ(a.size(), b.size());
  xapen_z_scores(a);
  xapen_z_scores(b);
  xapen_workspace work;
  const auto value = CROSS_APEN_MATCH(static_cast<int>(a.size()), a.data(), b.data(), 0.2, work);
  EXPECT_NEAR(value[0], reference("xapen").at(0), 1e-9);
  EXPECT_NEAR(value[1], reference("xapen").at(1), 1e-9);
}

// The same seeded source gives the same surrogates; each run draws the
// count the calculation names (12 n a noise cycle, n - 1 a shuffled one).
TEST(IrregularityCore, MonteCarloDrawsOnlyFromTheGivenSource) {
  const std::vector<float> y = core_testing::as_floats(reference("apen_walk_y"));
  const int n = static_cast<int>(y.size());
  apen_series series{y, std::vector<float>(y.size(), 0.1f), std::vector<int>(y.size(), 1)};
  const int mc = 3;
  const auto run = [&](long long& draws) {
    std::uint64_t state = 2026;
    return apen_monte_carlo(series, 0.2f, mc, [&] {
      ++draws;
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<double>(state >> 11) * 0x1.0p-53;
    });
  };
  long long first_draws = 0, second_draws = 0;
  const auto first = run(first_draws);
  const auto second = run(second_draws);
  EXPECT_EQ(first_draws, static_cast<long long>(mc) * (12 * n + (n - 1)));
  EXPECT_EQ(second_draws, first_draws);
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(first[m].noise_mean, second[m].noise_mean);
    EXPECT_EQ(first[m].shuffled_mean, second[m].shuffled_mean);
    EXPECT_EQ(first[m].data, static_cast<float>(APPROXIMATE_ENTROPY(n, y.data(), series.REPS.data(), 0.2f)[m]));
  }
}

}  // namespace tervalix::irregularity_core_test
