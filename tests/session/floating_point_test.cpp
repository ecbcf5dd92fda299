/*
 * Calls prepare_floating_point first in each test, then computes in the same thread to see that
 * results below the normal range become zero and that invalid operations give NaN or infinity.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "session/floating_point.h"

namespace tervalix {
namespace {

TEST(FloatingPoint, DenormalResultsAreFlushedToZero) {
  prepare_floating_point();
  // Volatile operands keep the compiler from folding the product at compile time, where the
  // run-time flush mode would not apply.
  volatile float smallest = std::numeric_limits<float>::min();
  volatile float half = 0.5f;
  EXPECT_EQ(smallest * half, 0.0f);
  volatile double tiny = std::numeric_limits<double>::min();
  EXPECT_EQ(tiny / 4.0, 0.0);
}

TEST(FloatingPoint, InvalidOperationsDoNotTrap) {
  prepare_floating_point();
  volatile double zero = 0.0;
  EXPECT_TRUE(std::isnan(zero / zero));
  EXPECT_TRUE(std::isinf(1.0 / zero));
}

}  // namespace
}  // namespace tervalix
