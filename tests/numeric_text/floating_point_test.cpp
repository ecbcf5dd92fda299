#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "numeric_text/floating_point.h"

namespace tervalix {
namespace {

// Each test starts from the environment a process gets by default, with the
// traps a library might have unmasked, so that it shows what the preparation
// changes; the test main's environment is restored afterwards.
class FloatingPoint : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fesetenv(FE_DFL_ENV);
#if defined(__GLIBC__)
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
  }
  void TearDown() override { prepare_floating_point(); }
};

TEST_F(FloatingPoint, DenormalResultsAreFlushedToZero) {
  volatile float smallest = std::numeric_limits<float>::min();
  volatile float half = 0.5f;
  volatile double tiny = std::numeric_limits<double>::min();
  ASSERT_NE(smallest * half, 0.0f);
  prepare_floating_point();
  EXPECT_EQ(smallest * half, 0.0f);
  EXPECT_EQ(tiny / 4.0, 0.0);
}

TEST_F(FloatingPoint, TrapsThatWereEnabledAreMasked) {
  prepare_floating_point();
#if defined(__GLIBC__)
  EXPECT_EQ(fegetexcept(), 0);
#endif
  volatile double zero = 0.0;
  EXPECT_TRUE(std::isnan(zero / zero));
  EXPECT_TRUE(std::isinf(1.0 / zero));
  volatile double largest = std::numeric_limits<double>::max();
  EXPECT_TRUE(std::isinf(largest * 2.0));
}

}  // namespace
}  // namespace tervalix
