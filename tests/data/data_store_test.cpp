// The data-set store: growth, the Data_Select menu items, copying records and
// points in and out, and the requests it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "session/menu_ids.h"

namespace tervalix::data_testing {
namespace {

using DataStoreTest = DataTest;

// Reads files named set1.dat onward, each adding one data set. A second call reuses the names but
// still appends new sets. On a failed read ASSERT_EQ leaves only this helper, so the calling test
// carries on.
void read_sets(DataTest& test, int count, int points_each = 5) {
  for (int i = 1; i <= count; ++i)
    ASSERT_EQ(test.read_lines("set" + std::to_string(i) + ".dat", series_lines(points_each)), 0) << i;
}

TEST_F(DataStoreTest, MenuItemsFollowTheSets) {
  read_sets(*this, 3);
  // Menu ids run on from the first item: set n has id 27777 + n - 1, so set 3 has 27779. The set
  // read last becomes the current one and carries the check mark.
  EXPECT_EQ((std::vector<int>{DATA_SET_MENU_ID(1), DATA_SET_MENU_ID(2), DATA_SET_MENU_ID(3)}),
            (std::vector<int>{kFirstDataSetItem, 27778, 27779}));
  EXPECT_EQ((std::vector<std::string>{menu_text(kFirstDataSetItem), menu_text(27778), menu_text(27779)}),
            (std::vector<std::string>{"set1.dat", "set2.dat", "set3.dat"}));
  EXPECT_EQ((std::vector<bool>{menu_checked(kFirstDataSetItem), menu_checked(27778), menu_checked(27779)}),
            (std::vector<bool>{false, false, true}));

  ASSERT_TRUE(SELECT_DATA_SET(2));
  EXPECT_EQ(CURRENT_DATA_SET(), 2);
  EXPECT_EQ((std::vector<bool>{menu_checked(kFirstDataSetItem), menu_checked(27778), menu_checked(27779)}),
            (std::vector<bool>{false, true, false}));

  data_set_record set = record(2);
  set.HANDLE = "renamed";
  ASSERT_TRUE(PUT_DATA_SET_RECORD(2, set));
  EXPECT_EQ(menu_text(27778), "renamed");

  CLEAR_DATA_SET_STORE();
  EXPECT_EQ(DATA_SET_COUNT(), 0);
  EXPECT_EQ(CURRENT_DATA_SET(), 0);
  // Clearing removes the items of the later sets but leaves the first in place, and the next set
  // read takes over that item with its id and a new text.
  EXPECT_TRUE(menu_item_exists(kFirstDataSetItem));
  EXPECT_FALSE(menu_item_exists(27778));
  EXPECT_FALSE(menu_item_exists(27779));
  read_sets(*this, 2);
  EXPECT_EQ(DATA_SET_MENU_ID(1), kFirstDataSetItem);
  EXPECT_EQ(DATA_SET_MENU_ID(2), 27778);
  EXPECT_EQ(menu_text(kFirstDataSetItem), "set1.dat");
}

TEST_F(DataStoreTest, SelectWithNoCurrentSetOnlyChecks) {
  read_sets(*this, 1);
  // Forces this state by hand, since reading a file makes its set current. There is no previous
  // item to uncheck here, and selecting must still check the new one.
  store_state().current_set = 0;
  menu_set_checked(kFirstDataSetItem, false);
  ASSERT_TRUE(SELECT_DATA_SET(1));
  EXPECT_TRUE(menu_checked(kFirstDataSetItem));
}

TEST_F(DataStoreTest, GrowsPastTenSetsAndTwoThousandPoints) {
  EXPECT_EQ(store_state().set_capacity, 10);
  EXPECT_EQ(store_state().point_capacity, 2000);
  read_sets(*this, 10);
  const data_set_record tenth = record(10);
  // Ten sets of 5 points use 50 points and just fill the set array. Another 2500 points make 2550,
  // so both arrays grow, and record 10 must come through unchanged.
  read_sets(*this, 1, 2500);
  EXPECT_EQ(DATA_SET_COUNT(), 11);
  EXPECT_EQ(store_state().set_capacity, 20);
  EXPECT_EQ(store_state().point_capacity, 3000);
  EXPECT_EQ(record(10).HANDLE, tenth.HANDLE);
  EXPECT_EQ(record(10).LAST_POINT, 50);
  EXPECT_EQ(record(11).FIRST_POINT, 51);
  EXPECT_EQ(points(11).size(), 2500u);
  // Samples lie 10 apart from 0, so the last of 2500 is at 2499 * 10 = 24990.
  EXPECT_EQ(points(11).back().X, 24990.0f);
  EXPECT_EQ(DATA_SET_MENU_ID(11), 27787);

  // Growth steps, and a second initialisation that keeps the arrays.
  GROW_DATA_POINTS(3000);
  EXPECT_EQ(store_state().point_capacity, 3000);
  // A request equal to the capacity changes nothing; one point more adds a step of 1000.
  GROW_DATA_POINTS(3001);
  EXPECT_EQ(store_state().point_capacity, 4000);
  INIT_DATA_SET_STORE();
  EXPECT_EQ(store_state().point_capacity, 4000);
  EXPECT_EQ(store_state().set_capacity, 20);
  EXPECT_EQ(store_state().next_menu_id, 27777);
  EXPECT_EQ(DATA_SET_COUNT(), 0);
}

TEST_F(DataStoreTest, ShortenedSetKeepsItsPlace) {
  read_sets(*this, 1, 8);
  std::vector<data_point> p = points(1);
  data_set_record set = record(1);
  // The last point and the count shrink together, from 8 to 5, because a record whose range and
  // count disagree is refused.
  set.LAST_POINT -= 3;
  set.NUMBER_OF_POINTS -= 3;
  ASSERT_TRUE(PUT_DATA_SET_RECORD(1, set));
  EXPECT_EQ(points(1).size(), 5u);
  p[0].Y = 99;
  p[5].Y = 77;
  // p still has 8 points. A longer array is accepted, but only the 5 points the record now covers
  // are written, so the Y of 77 in p[5] is not stored.
  ASSERT_TRUE(PUT_DATA_SET_POINTS(1, p));
  EXPECT_EQ(points(1)[0].Y, 99.0f);
  EXPECT_EQ(store_state().data_points[6].Y, 15.0f);  // beyond the new end: untouched
  // Shortening a set does not give points back: 8 stay in use, so the next set starts at 9 and not
  // at 6.
  EXPECT_EQ(store_state().points_in_use, 8);
  read_sets(*this, 1);
  EXPECT_EQ(record(2).FIRST_POINT, 9);
}

TEST_F(DataStoreTest, ParametersOnlyTouchRealsAndIntegers) {
  read_sets(*this, 1);
  const data_set_record before = record(1);
  data_set_record changed = before;
  changed.REAL(3) = 2.5f;
  changed.INTEGER(9) = 7;
  // The two-index form INTEGER(1, 2) is not carried over by PUT_DATA_SET_PARAMETERS, unlike
  // INTEGER(9).
  changed.INTEGER(1, 2) = 8;
  changed.ANSWER(1) = 3;
  changed.FIT_FLAG(1) = 1;
  changed.HANDLE = "other";
  ASSERT_TRUE(PUT_DATA_SET_PARAMETERS(1, changed));
  const data_set_record after = record(1);
  EXPECT_EQ(after.REAL(3), 2.5f);
  EXPECT_EQ(after.INTEGER(9), 7);
  EXPECT_EQ(after.INTEGER(1, 2), before.INTEGER(1, 2));
  EXPECT_EQ(after.ANSWER(1), before.ANSWER(1));
  EXPECT_EQ(after.FIT_FLAG(1), 0);
  EXPECT_EQ(after.HANDLE, before.HANDLE);
  EXPECT_EQ(menu_text(kFirstDataSetItem), "set1.dat");
}

TEST_F(DataStoreTest, RefusesRequestsOutsideTheSets) {
  read_sets(*this, 2);
  const data_set_record first = record(1);
  data_set_record set;
  std::vector<data_point> p;
  for (int n : {0, 3, -1}) {
    EXPECT_FALSE(GET_DATA_SET_RECORD(set, n)) << n;
    EXPECT_FALSE(PUT_DATA_SET_RECORD(n, first)) << n;
    EXPECT_FALSE(PUT_DATA_SET_PARAMETERS(n, first)) << n;
    EXPECT_FALSE(GET_DATA_SET_POINTS(n, p)) << n;
    EXPECT_FALSE(PUT_DATA_SET_POINTS(n, p)) << n;
    EXPECT_FALSE(SELECT_DATA_SET(n)) << n;
    EXPECT_EQ(DATA_SET_HANDLE(n), "") << n;
    EXPECT_EQ(DATA_SET_MENU_ID(n), 0) << n;
  }
  // Ranges that reach into the second set, past the points in use, before the
  // first point, or that disagree with their count.
  struct Change {
    int first, last, count;
  };
  // Set 1 holds points 1 to 5 and set 2 points 6 to 10. In the first three rows the count equals
  // last - first + 1, so the range alone causes the refusal; the fourth has a valid range but
  // counts 4 points instead of 5.
  const Change changes[] = {{1, 6, 6}, {1, 11, 11}, {0, 4, 5}, {1, 5, 4}};
  for (const Change& c : changes) {
    data_set_record bad = first;
    bad.FIRST_POINT = c.first;
    bad.LAST_POINT = c.last;
    bad.NUMBER_OF_POINTS = c.count;
    EXPECT_FALSE(PUT_DATA_SET_RECORD(1, bad)) << c.first << " " << c.last;
  }
  EXPECT_EQ(record(1).LAST_POINT, 5);
  const std::vector<data_point> short_array(4);
  EXPECT_FALSE(PUT_DATA_SET_POINTS(1, short_array));
  EXPECT_EQ(points(1)[0].Y, 10.0f);
}

// A value counts as missing when it equals the marker after rounding to single precision. The
// floats next to it on either side are ordinary values, so neither a tolerance nor a less-than
// test would do.
TEST(MissingValue, IsMinusOneE35InSinglePrecisionAndNothingNear) {
  const double widened = static_cast<double>(kMissingValue);
  const struct {
    double value;
    bool missing;
  } cases[] = {
      {kMissingValue, true},
      {widened, true},
      {-1.0E35, true},  // the double nearest -1.0E35 rounds to it in single precision
      {std::nextafter(kMissingValue, 0.0f), false},
      {std::nextafter(kMissingValue, -std::numeric_limits<float>::infinity()), false},
      {-1.0E30, false},
      {-9.0E34, false},
      {-2.0E35, false},
      {-1.0E300, false},
      {-std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {0.0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_missing(c.value), c.missing) << c.value;
}

}  // namespace
}  // namespace tervalix::data_testing
