// Round linear ranges and logarithmic decades, against the tables of worked
// examples of the axis layout rules.
#include "graphics/axis_scales.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tervalix {
namespace {

// Ends and interval count belong together: (out_hi - out_lo) / n is the step between ticks, so 0
// to 24 widened to 0 to 28 with n = 7 has a step of 4.
struct nice_case {
  float lo, hi;
  float out_lo, out_hi;
  int n;
};

TEST(NiceAxisRange, WidensToRoundValuesWithFiveToNineIntervals) {
  const nice_case cases[] = {
      {0, 10, 0, 12, 6},
      {0, 24, 0, 28, 7},
      {0, 100, 0, 120, 6},
      {0, 1440, 0, 1600, 8},
      {0, 1, 0, 1.25f, 5},
      {0, 0.9f, 0, 1.0f, 8},
      {2, 7, 1, 8, 7},
      {10, 20, 8, 22, 7},
      {100, 150, 90, 160, 7},
      {1.1f, 1.9f, 1.0f, 2.0f, 8},
      {50, 51, 49.75f, 51.25f, 6},
      {-5, 5, -6, 6, 6},
      {-0.5f, 2, -1, 2.5f, 7},
      {-3, 10, -4, 12, 8},
      {-10, 3, -12, 4, 8},
      {-7, -2, -8, -1, 7},
      {1.1f, 6, 1, 7, 6},
      {2.1f, 7, 1, 8, 7},
      {-6, -1.1f, -7, 0, 7},
      // The lower end at least 0.2 steps below lo: 11.19 steps down to 10
      // (then ten intervals of 1 become five of 2), 11.21 stays at 11.
      {11.19f, 19, 10, 20, 5},
      {11.21f, 19, 11, 20, 9},
      // A range mostly below 0 is rounded as its mirror image.
      {-19, 1, -20, 4, 6},
      {-1, 19, -4, 20, 6},
      {-7, 1, -8, 2, 5},
  };
  for (const nice_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
    float out_lo = 0, out_hi = 0;
    // n is read as well as written: 0 asks for a count to be chosen.
    int n = 0;
    NICE_AXIS_RANGE(c.lo, c.hi, out_lo, out_hi, n);
    // The tolerance is about 1e-5 for an end at 0 and grows with the value, to about 0.016 at
    // 1600.
    EXPECT_NEAR(out_lo, c.out_lo, 1e-5f * (1 + std::fabs(c.out_lo)));
    EXPECT_NEAR(out_hi, c.out_hi, 1e-5f * (1 + std::fabs(c.out_hi)));
    EXPECT_EQ(n, c.n);
  }
}

TEST(NiceAxisRange, GivenIntervalsKeepTheRangeAndOutputsMayShareInputs) {
  float lo = 3, hi = 17;
  int n = 4;
  // A count above 0 is an instruction: the range must come back exactly, without rounding.
  NICE_AXIS_RANGE(lo, hi, lo, hi, n);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 17);
  EXPECT_EQ(n, 4);
  n = 0;
  NICE_AXIS_RANGE(lo, hi, lo, hi, n);
  // The call has overwritten its own inputs, so the original ends are repeated here as literals.
  EXPECT_LE(lo, 3);
  EXPECT_GE(hi, 17);
}

TEST(NiceAxisRange, EndsWithAnIncreasingRangeForEmptyReversedAndHugeRanges) {
  const float ranges[][2] = {{5, 5},           {3, 3}, {-5, -5},        {0, 0},         {1e30f, 1e30f},
                             {-1e30f, -1e30f}, {7, 2}, {1, 1.0000001f}, {1e30f, 3e38f}, {-3e38f, 3e38f}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(testing::Message() << range[0] << " .. " << range[1]);
    float out_lo = 0, out_hi = 0;
    int n = 0;
    NICE_AXIS_RANGE(range[0], range[1], out_lo, out_hi, n);
    EXPECT_LT(out_lo, out_hi);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 9);
    // Equal ends need only give an increasing range. Covering -3e38 to 3e38 takes a width of 6e38,
    // beyond the largest float of about 3.4e38, so an infinite width skips the containment check.
    if (range[0] != range[1] && std::isfinite(out_hi - out_lo)) {
      // The result increases even for the reversed pair 7, 2, so it is compared with the smaller
      // and larger input.
      EXPECT_LE(out_lo, std::fmin(range[0], range[1]));
      EXPECT_GE(out_hi, std::fmax(range[0], range[1]));
    }
  }
}

struct log_case {
  float lo, hi;
  float nearest_lo, nearest_hi;  // data values of the ends with decade = 0
  float decade_lo, decade_hi;    // with decade = 1
};

TEST(LogAxisRange, NearestMarksAndWholeDecades) {
  // An upper end lying on a mark moves to the next one, 30 to 40, and a lower end of 0, which has
  // no logarithm, gets a tiny positive value.
  const log_case cases[] = {
      {1, 1000, 0.9f, 2000, 0.1f, 10000},
      {0.5f, 200, 0.5f, 300, 0.1f, 1000},
      {2, 30, 2, 40, 1, 100},
      {10, 100, 10, 200, 10, 1000},
      {15, 85, 10, 100, 10, 100},
      {9, 95, 9, 100, 1, 100},
      {2, 85, 2, 100, 1, 100},  // the mark 9 is never an upper end
      {0.3f, 8.05f, 0.3f, 10, 0.1f, 10},
      {0.1f, 10, 0.09f, 20, 0.01f, 100},
      {3, 5, 1, 10, 1, 10},
      {0, 100, 9.0e-31f, 200, 1.0e-31f, 1000},
  };
  for (const log_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
    float out_lo = 0, out_hi = 0;
    LOG_AXIS_RANGE(c.lo, c.hi, out_lo, out_hi, 0);
    // The outputs are base-ten exponents. Comparing ratios keeps the check meaningful at 1e-31,
    // where an absolute tolerance would accept almost anything.
    EXPECT_NEAR(std::pow(10.0, out_lo) / c.nearest_lo, 1.0, 1e-4);
    EXPECT_NEAR(std::pow(10.0, out_hi) / c.nearest_hi, 1.0, 1e-4);
    LOG_AXIS_RANGE(c.lo, c.hi, out_lo, out_hi, 1);
    EXPECT_NEAR(std::pow(10.0, out_lo) / c.decade_lo, 1.0, 1e-4);
    EXPECT_NEAR(std::pow(10.0, out_hi) / c.decade_hi, 1.0, 1e-4);
    // The ratio check alone would pass an exponent off by 0.00004; decade ends must be exact
    // integers.
    EXPECT_EQ(out_lo, std::trunc(out_lo));
    EXPECT_EQ(out_hi, std::trunc(out_hi));
  }
}

}  // namespace
}  // namespace tervalix
