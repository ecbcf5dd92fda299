// The Prelumen's event location on small deconvolved series whose rounds
// can be followed by hand: centres, amplitudes, consumed flanks and the
// ends of the search.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "deconv/core/prelumen_events.h"

namespace tervalix {
namespace {

std::vector<double> times(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = 10.0 * static_cast<double>(i);
  return x;
}

// 81 points falling by 0.01 from -0.01, with spikes of 5 at point 21 and 3
// at point 51 (counted from 1). The first round's centre is the median
// -0.40; the event takes its point and the falling flank up to the second
// spike. The second round's centre is the median of 50 free points,
// (-0.57 - 0.56)/2. Then only negative values are left: no peak.
TEST(PrelumenEvents, SpikesOnAFallingBackgroundAreFoundHighestFirst) {
  std::vector<double> est(81);
  for (std::size_t i = 0; i < est.size(); ++i) est[i] = -0.01 * static_cast<double>(i + 1);
  est[20] = 5.0;
  est[50] = 3.0;
  const std::vector<double> x = times(est.size());
  const prelumen_events found = PRELUMEN_LOCATE_EVENTS(est, x, 10.0, 1.0);
  ASSERT_EQ(found.events.size(), 2u);
  EXPECT_EQ(found.events[0].position, 200.0);
  EXPECT_DOUBLE_EQ(found.events[0].log_height, std::log10((5.0 - static_cast<double>(-0.40f)) / 10.0));
  EXPECT_EQ(found.events[1].position, 500.0);
  const double centre = static_cast<double>(0.5f * (static_cast<float>(-0.57) + static_cast<float>(-0.56)));
  EXPECT_DOUBLE_EQ(found.events[1].log_height, std::log10((3.0 - centre) / 10.0));
  EXPECT_TRUE(found.basal_set);
  EXPECT_DOUBLE_EQ(found.basal, centre / 10.0);
  // A narrow SD removes each event from its own point only.
  EXPECT_DOUBLE_EQ(est[20], static_cast<double>(-0.40f));
  EXPECT_EQ(est[21], -0.22);
}

TEST(PrelumenEvents, SeriesWithoutAnEventLeaveTheBasalUnset) {
  const std::vector<std::vector<double>> series = {
      {9.0, -1.0, -2.0, -3.0, -4.0, -5.0, 9.0},  // peaks only at the first and last point
      {-1.0, 5.0, -1.0, -2.0},                   // fewer than five points
      {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},            // a peak with no amplitude over the centre
  };
  for (std::vector<double> est : series) {
    const prelumen_events found = PRELUMEN_LOCATE_EVENTS(est, times(est.size()), 10.0, 5.0);
    EXPECT_TRUE(found.events.empty()) << est.size();
    EXPECT_FALSE(found.basal_set) << est.size();
  }
}

// The second round's peak (1.6 at point 7, free points 7..12 with centre
// 0.1 and spread 0.999) lies below the 95 % level (1.744) but above the 90 %
// level (1.381): it is an event only while its consumed neighbour, point 6,
// reaches that level too. The last point is never a peak.
TEST(PrelumenEvents, APeakBesideAConsumedFlankNeedsOnlyThe90PercentLevel) {
  for (const double neighbour : {1.5, 1.2}) {
    std::vector<double> est = {0.0, 0.1, 0.2, 10.0, 3.0, neighbour, 1.6, 0.1, 0.0, 0.1, 0.0, 1.75};
    const prelumen_events found = PRELUMEN_LOCATE_EVENTS(est, times(est.size()), 10.0, 0.1);
    ASSERT_GE(found.events.size(), 1u);
    EXPECT_EQ(found.events[0].position, 30.0);
    if (neighbour == 1.5) {
      ASSERT_EQ(found.events.size(), 2u);
      EXPECT_EQ(found.events[1].position, 60.0);
    } else {
      EXPECT_EQ(found.events.size(), 1u);
    }
  }
}

// The spread of the free points is their root mean square about the centre
// with divisor count - 1 (numpy: 1.0298 for a second-round peak of 1.7 among
// 1.7, 0.1, 0, 0.1, 0, 1.75 about 0.1; 1.1272 for one of 2.0): a peak of 1.7
// stays below its 95 % level of 1.794 and one of 2.0 reaches its 1.954.
TEST(PrelumenEvents, ThePeakLevelTakesTheSpreadWithDivisorCountLessOne) {
  for (const double peak : {1.7, 2.0}) {
    std::vector<double> est = {0.0, 0.1, 0.2, 10.0, 3.0, 1.2, peak, 0.1, 0.0, 0.1, 0.0, 1.75};
    const prelumen_events found = PRELUMEN_LOCATE_EVENTS(est, times(est.size()), 10.0, 0.1);
    EXPECT_EQ(found.events.size(), peak == 2.0 ? 2u : 1u) << peak;
  }
}

}  // namespace
}  // namespace tervalix
