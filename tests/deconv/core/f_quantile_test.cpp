// The F quantile and probability level of the pulse tests, against their
// documented values and scipy's F distribution.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "deconv/core/f_quantile.h"

namespace tervalix {
namespace {

TEST(PulseFQuantile, DocumentedValuesAndLimits) {
  struct row {
    int nu1, nu2;
    float P;
    float F;
    float tolerance;
  };
  const row rows[] = {
      {2, 10, 0.95f, 4.0848f, 5e-4f},  {5, 10, 0.95f, 3.3451f, 5e-4f}, {2, 10, 0.55f, 1.00003f, 2e-5f},
      {2, 10, 0.5f, -1.0f, 0.0f},      {2, 10, 0.501f, 1.00003f, 1e-4f},
      {0, 1, 0.995f, 5000.0f, 0.0f},   {2, 1, 0.991f, 5000.0f, 0.0f},  {0, 10, 0.9f, -1.0f, 0.0f},
      {3, 0, 0.9f, -1.0f, 0.0f},
  };
  for (const row& r : rows) {
    EXPECT_NEAR(F_QUANTILE(r.nu1, r.nu2, r.P), r.F, r.tolerance) << r.nu1 << " " << r.nu2 << " " << r.P;
  }
  EXPECT_EQ(F_QUANTILE(2, 10, std::numeric_limits<float>::quiet_NaN()), -1.0f);
}

TEST(PulseFQuantile, TheSearchEndsWhereTheDeviateNeverReachesTheQuantile) {
  // Paulson's deviate for nu2 = 1 stays below the 0.98 quantile for every F.
  EXPECT_EQ(F_QUANTILE(2, 1, 0.98f), static_cast<float>(kLargestFQuantile));
  EXPECT_EQ(F_QUANTILE(2, 2, 0.999f), static_cast<float>(kLargestFQuantile));
  const float level = F_PROBABILITY(2, 1, 3000.0f);
  EXPECT_GE(level, 0.495f);
  EXPECT_LE(level, 0.9951f);
}

TEST(PulseFQuantile, ProbabilityLevelsAgreeWithScipy) {
  std::ifstream table(std::string(TERVALIX_SOURCE_DIR) + "/tests/reference/f_distribution_cdf.txt");
  int nu2 = 0, rows = 0;
  double F = 0, cdf = 0;
  while (table >> nu2 >> F >> cdf) {
    ++rows;
    const double expected = std::min(std::max(cdf, 0.495), 0.9951);
    EXPECT_NEAR(F_PROBABILITY(2, nu2, static_cast<float>(F)), expected, 0.003) << nu2 << " " << F;
  }
  EXPECT_EQ(rows, 24);
}

TEST(PulseFQuantile, ProbabilityLevelsStayInTheirRange) {
  EXPECT_EQ(F_PROBABILITY(2, 10, 0.5f), 0.495f);
  EXPECT_EQ(F_PROBABILITY(2, 10, std::numeric_limits<float>::quiet_NaN()), 0.495f);
  EXPECT_EQ(F_PROBABILITY(2, 10, 1000.0f), 0.9951f);
  EXPECT_EQ(F_PROBABILITY(2, 0, 0.0f), 0.9951f);
  EXPECT_EQ(F_PROBABILITY(2, 0, -2.0f), 0.495f);
}

TEST(PulseFQuantile, ThePulseRemovalFHandlesAPerfectFit) {
  EXPECT_FLOAT_EQ(pulse_removal_F(20, 15.0, 10.0), 5.0f);
  EXPECT_FLOAT_EQ(pulse_removal_F(20, 10.0, 10.0), 0.0f);
  // Without the pulse the fit is worse than perfect: as significant as can be.
  EXPECT_EQ(pulse_removal_F(20, 1.0, 0.0), std::numeric_limits<float>::max());
  EXPECT_EQ(F_PROBABILITY(2, 20, pulse_removal_F(20, 1.0, 0.0)), 0.9951f);
  // Perfect with and without it: the pulse adds nothing.
  EXPECT_EQ(pulse_removal_F(20, 0.0, 0.0), 0.0f);
  EXPECT_EQ(F_PROBABILITY(2, 20, pulse_removal_F(20, 0.0, 0.0)), 0.495f);
  EXPECT_EQ(pulse_removal_F(20, 1.0e300, 1.0e-300), std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace tervalix
