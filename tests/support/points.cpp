// Point comparison of the tests.
#include "support/points.h"

#include <gtest/gtest.h>

namespace tervalix::testing_support {

// Checks the sizes first, then each field on its own, so one run reports every differing field
// compared here with its index k, counted from 0.
void expect_same_points(const std::vector<data_point>& actual, const std::vector<data_point>& expected) {
  // A mismatch ends this function but not the calling test; without this check the loop could
  // index past the end of expected.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) {
    EXPECT_EQ(actual[k].Y, expected[k].Y) << k;
    EXPECT_EQ(actual[k].DY, expected[k].DY) << k;
    EXPECT_EQ(actual[k].X, expected[k].X) << k;
    EXPECT_EQ(actual[k].REPS, expected[k].REPS) << k;
    EXPECT_EQ(actual[k].FX1, expected[k].FX1) << k;
    EXPECT_EQ(actual[k].FX2, expected[k].FX2) << k;
    EXPECT_EQ(actual[k].FX3, expected[k].FX3) << k;
  }
}

}  // namespace tervalix::testing_support
