// The data conditioner, run by the reader on each set it reads: rejections
// with their boxes and log lines, the gap filling (values from
// tests/reference/conditioner_gap_points.py), the defaults it gives, the
// variance-model warning, and the merge sort of points.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "data/core/data_conditioner.h"
#include "data_test_support.h"

namespace tervalix::data_testing {
namespace {

using DataConditionerTest = DataTest;

// Data lines "Y DY X 1 0 0 0" from three columns.
std::string lines_of(const std::vector<std::string>& y, const std::vector<std::string>& dy,
                     const std::vector<std::string>& x) {
  std::string text;
  for (std::size_t i = 0; i < x.size(); ++i) text += y[i] + " " + dy[i] + " " + x[i] + " 1 0 0 0\n";
  return text;
}

std::string lines_at_times(const std::vector<std::string>& x) {
  return lines_of(std::vector<std::string>(x.size(), "10"), std::vector<std::string>(x.size(), "1"), x);
}

TEST_F(DataConditionerTest, Rejections) {
  const std::string tiny = "Data point 3 has too small of an uncertainty.";
  const std::string tiny_box = tiny + "\rThe second column of the data file cannot be this small!";
  const std::string tiny_last = "Data point 5 has too small of an uncertainty.";
  const std::string indent(10, ' ');
  struct Case {
    std::string file, box_text;
    std::vector<std::string> log;
    std::string not_logged = {};
  };
  const Case cases[] = {
      {lines_of({"10", "11", "12", "13", "14"}, {"1", "1", "0", "1", "1"}, {"0", "10", "20", "30", "40"}), tiny_box,
       {"Serious error in data set", tiny}},
      // DY equal to 1.0E-5 |Y| is too small, here both 0.
      {lines_of({"10", "11", "0", "13", "14"}, {"1", "1", "0", "1", "1"}, {"0", "10", "20", "30", "40"}), tiny_box,
       {"Serious error in data set", tiny}},
      {lines_of({"10", "11", "12", "13", "14"}, {"1", "1", "1", "1", "0"}, {"0", "10", "20", "30", "40"}),
       tiny_last + "\rThe second column of the data file cannot be this small!", {"Serious error in data set", tiny_last}},
      {lines_of({"10", "11", "12", "13", "14"}, {"1", "1", "-2", "1", "1"}, {"40", "30", "20", "10", "0"}), tiny_box,
       {"Serious error in data set", tiny}},
      // A missing value (NaN or an empty field) is named as such; a missing Y
      // with a huge uncertainty passes (see below).
      {lines_of({"10", "11", "NaN", "13", "14"}, {"1", "1", "1", "1", "1"}, {"0", "10", "20", "30", "40"}),
       "Data point 3 has no concentration (NaN or an empty field).\rThe first column of the data file must hold a number!",
       {"Serious error in data set", "Data point 3 has no concentration (NaN or an empty field)."}},
      {lines_of({"10", "11", "12", "13", "14"}, {"1", "1", "1", "NaN", "0"}, {"0", "10", "20", "30", "40"}),
       "Data point 4 has no uncertainty (NaN or an empty field).\rThe second column of the data file must hold a number!",
       {"Serious error in data set", "Data point 4 has no uncertainty (NaN or an empty field)."}},
      {lines_at_times({"0", "10", "10", "20", "30"}), "Minimal Time Increment is Too Small: 0.00000",
       {"Minimal Time Increment is Too Small: 0.00000"}},
      {lines_at_times({"0", "10", "20", "30", "30.00001"}), "Minimal Time Increment is Too Small: 9.536743E-06",
       {"Minimal Time Increment is Too Small: 9.536743E-06"}},
      {lines_at_times({"0", "10", "20", "29", "39", "49"}), "Median/Minimum time increment is too big: 9.00000",
       {"Median/Minimum time increment is too big: 9.00000"}},
      // A median 1.026 times the smallest step.
      {lines_at_times({"0", "10", "20", "29.75", "39.75", "49.75"}), "Median/Minimum time increment is too big: 9.75000",
       {"Median/Minimum time increment is too big: 9.75000"}},
      // 2.05 steps: past the one-point gap, so nothing is added.
      {lines_at_times({"0", "10", "20", "40.5", "50.5", "60.5"}), "Irregular data spacing: ",
       {indent + "DATA_CONDITIONER: Serious error in data set: Irregular data spacing"},
       indent + "DATA_CONDITIONER: added a point after time = 20.0000"},
      {lines_at_times({"0", "10", "20", "45", "55", "65"}), "Irregular data spacing: ",
       {indent + "DATA_CONDITIONER: Serious error in data set: Irregular data spacing"}},
      {lines_at_times({"0", "10", "20", "35", "45", "55", "65"}), "Irregular data spacing: ",
       {indent + "DATA_CONDITIONER: Serious error in data set: Irregular data spacing"}},
      // Steps that are no plain non-negative numbers: a zero step of -0, and a
      // time that is no number, which takes the sort's order of the steps.
      {lines_at_times({"0", "-0", "10", "20", "30"}), "Minimal Time Increment is Too Small: 0.00000",
       {"Minimal Time Increment is Too Small: 0.00000"}},
      {lines_at_times({"0", "10", "NaN", "30", "40"}), "Minimal Time Increment is Too Small: 10.0000",
       {"Minimal Time Increment is Too Small: 10.0000"}},
      {lines_of({"10", "0", "12", "0", "14"}, {"1", "1", "1", "1", "1"}, {"0", "10", "20", "30", "40"}),
       "Not Enough Valid Data Points!",
       {indent + "DATA_CONDITIONER: Serious error in data set: Not Enough Valid Data Points!"}},
  };
  for (const Case& c : cases) {
    INIT_DATA_SET_STORE();
    clear_question_record();
    expect_boxes(1);
    const std::size_t log_before = log_lines().size();
    EXPECT_EQ(read_lines("r.dat", c.file), 1) << c.box_text;
    EXPECT_EQ(DATA_SET_COUNT(), 0);
    EXPECT_EQ(store_state().points_in_use, 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Serious error in data set|" + c.box_text});
    const std::vector<std::string> log = log_lines();
    for (const std::string& line : c.log)
      EXPECT_NE(std::find(log.begin() + static_cast<long>(log_before), log.end(), line), log.end()) << line;
    if (!c.not_logged.empty()) {
      EXPECT_EQ(std::find(log.begin() + static_cast<long>(log_before), log.end(), c.not_logged), log.end());
    }
  }
}

// Sets just inside the limits of the step rules.
TEST_F(DataConditionerTest, StepsJustInsideTheLimitsAreAccepted) {
  for (const std::vector<std::string>& times : {
           // Even count of steps: the median is the mean of 10 and 10.3, 1.015 times the smallest.
           std::vector<std::string>{"0", "10", "20", "30.3", "40.6"},
           // A step 1.015 times the median is a regular one.
           {"0", "10", "20", "30.15", "40.15", "50.15"},
       }) {
    INIT_DATA_SET_STORE();
    EXPECT_EQ(read_lines("s.dat", lines_at_times(times)), 0) << times.back();
    EXPECT_EQ(points(1).size(), times.size()) << times.back();
  }
}

// Many steps of 1000 and 1030 in a shuffled order: the middle steps decide.
// A median of 1000 makes the longer steps irregular, one of 1030 is too far
// above the smallest step, and the mean of the two middle steps of an even
// count (1015) lets every step pass.
TEST_F(DataConditionerTest, TheMiddleOfManyShuffledStepsIsTheMedian) {
  const std::string irregular = "Irregular data spacing: ";
  const std::string too_big = "Median/Minimum time increment is too big: 1000.00";
  struct Case {
    int short_steps, long_steps;
    std::string box_text;  // empty: accepted
  };
  const Case cases[] = {{50, 49, irregular}, {49, 50, too_big}, {50, 50, ""},     {51, 49, irregular},
                        {49, 51, too_big},   {2, 2, ""},        {300, 301, too_big}, {301, 300, irregular}};
  std::mt19937 generator(11);
  for (const Case& c : cases) {
    std::vector<int> steps(c.short_steps, 1000);
    steps.insert(steps.end(), c.long_steps, 1030);
    std::shuffle(steps.begin(), steps.end(), generator);
    std::vector<std::string> times{"0"};
    int time = 0;
    for (int step : steps) times.push_back(std::to_string(time += step));
    INIT_DATA_SET_STORE();
    clear_question_record();
    expect_boxes(c.box_text.empty() ? 0 : 1);
    EXPECT_EQ(read_lines("steps.dat", lines_at_times(times)), c.box_text.empty() ? 0 : 1) << c.short_steps;
    const std::vector<std::string> expected_boxes =
        c.box_text.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Serious error in data set|" + c.box_text};
    EXPECT_EQ(boxes(), expected_boxes) << c.short_steps << " " << c.long_steps;
  }
}

TEST_F(DataConditionerTest, MissingYWithHugeUncertaintyPasses) {
  const std::string text =
      lines_of({"10", "11", "NaN", "13", "14", "15"}, {"1", "1", "2E30", "1", "1", "1"}, {"0", "10", "20", "30", "40", "50"});
  EXPECT_EQ(read_lines("m.dat", text), 0);
}

TEST_F(DataConditionerTest, FillsGapsOfTwoAndThreeSteps) {
  const std::string text = lines_of({"3.1", "4.7", "5.3", "7.9", "6.2", "5.5", "2.9", "3.3"},
                                    {"0.31", "0.52", "0.45", "0.61", "0.5", "0.47", "0.33", "0.29"},
                                    {"0", "10", "20", "40", "50", "60", "90", "100"});
  ASSERT_EQ(read_lines("g.dat", text), 0);
  const std::vector<data_point> p = points(1);
  ASSERT_EQ(p.size(), 11u);
  EXPECT_EQ(store_state().points_in_use, 11);
  EXPECT_EQ(record(1).LAST_POINT, 11);
  struct Inserted {
    std::size_t place;
    float x, y, dy;
  };
  const Inserted expected[] = {{3, 30, 6.60000038f, 1.05999994f}, {7, 69.9999924f, 4.63333273f, 1.26999998f},
                               {8, 79.9999924f, 3.76666641f, 1.13f}};
  for (const Inserted& e : expected) {
    EXPECT_EQ(p[e.place].X, e.x);
    EXPECT_EQ(p[e.place].Y, e.y);
    EXPECT_EQ(p[e.place].DY, e.dy);
    EXPECT_EQ(p[e.place].REPS, 0);
    EXPECT_EQ(p[e.place].FX1, kMissingValue);
  }
  // The thirds of the 30-minute gap fall a step short of 70 and 80.
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (k != 7 && k != 8) {
      EXPECT_EQ(p[k].X, 10.0f * static_cast<float>(k));
    }
  }
  EXPECT_TRUE(log_has("          DATA_CONDITIONER: added a point after time = 20.0000"));
  EXPECT_TRUE(log_has("          DATA_CONDITIONER: added two points after time = 60.0000"));
}

TEST_F(DataConditionerTest, FillsAGapBeforeTheLastPointAndSortsFirst) {
  // Given in descending order, with gaps after 10 and before the last point.
  ASSERT_EQ(read_lines("d.dat", lines_at_times({"70", "50", "40", "30", "20", "10", "-10"})), 0);
  const std::vector<data_point> p = points(1);
  std::vector<float> times;
  for (const data_point& point : p) times.push_back(point.X);
  EXPECT_EQ(times, (std::vector<float>{-10, 0, 10, 20, 30, 40, 50, 60, 70}));
  EXPECT_TRUE(log_has("          DATA_CONDITIONER: data set sorted"));
  EXPECT_EQ(record(1).CROP_Start, -10.0f);
  EXPECT_EQ(record(1).CROP_End, 70.0f);
}

TEST_F(DataConditionerTest, DefaultsAndEmptyResultSlots) {
  // A record slot left with results from earlier use.
  data_set_record& reused = store_state().data_sets[1];
  reused.ANSWER(5, 3) = 9;
  reused.INTEGER(2, 6) = 9;
  reused.SAVED_FIT_FLAG(4) = 1;
  reused.FIT_ALL_POSITIONS = reused.FIT_ALL_HEIGHTS = 1;
  ASSERT_EQ(read_lines("a.dat", "!integer(2) = 3\n!FILETYPE = RAZEVIR\n!header_y(1)=E2\n" + series_lines(5)), 0);
  const data_set_record set = record(1);
  EXPECT_EQ(set.ANSWER(5, 3), 0.0);
  EXPECT_EQ(set.INTEGER(2, 6), kUnsetInteger);
  EXPECT_EQ(set.SAVED_FIT_FLAG(4), 0);
  EXPECT_EQ(set.FIT_ALL_POSITIONS + set.FIT_ALL_HEIGHTS, 0);
  EXPECT_EQ(set.FILETYPE, "RAZEVIR");
  EXPECT_EQ((std::vector<int>{set.INTEGER(1), set.INTEGER(2), set.INTEGER(3), set.INTEGER(4), set.INTEGER(5)}),
            (std::vector<int>{0, 3, 0, 5, kUnsetInteger}));
  const std::vector<std::string> titles(set.COLUMN_TITLE.begin(), set.COLUMN_TITLE.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"E2", "SEM", "TIME", "REPS", "", "", "", ""}));
  ASSERT_EQ(read_lines("b.dat", series_lines(5)), 0);
  EXPECT_EQ(record(2).INTEGER(2), 4);
  EXPECT_EQ(record(2).FILETYPE, "CONCENTRATION");
}

TEST_F(DataConditionerTest, ConstantCoefficientOfVariationWarns) {
  const std::string text =
      lines_of({"8", "16", "24", "32", "40"}, {"1", "2", "3", "4", "5"}, {"0", "10", "20", "30", "40"});
  EXPECT_EQ(read_lines("cv.dat", text, 1), 0);
  EXPECT_TRUE(boxes().empty());
  expect_boxes(1);
  EXPECT_EQ(read_lines("cv.dat", text, 0), 0);
  ASSERT_EQ(boxes().size(), 1u);
  const std::string expected_text =
      "You have entered a data set with a variance model\rwhich consists of a constant Coefficient of "
      "Variation.\r\r" + root() + "cv.dat\r\rThis variance model implies that the measurement errors\rof the "
      "concentrations approach zero when the\rconcentration approaches zero.  I.e. it simply means that\rthe "
      "Minimal Detectable Concentration is zero.  Since this\ris clearly wrong it is expected that this software "
      "will\rnot provide optimal results with this variance model!";
  EXPECT_EQ(boxes()[0], "Bad Variance Model|" + expected_text);
  EXPECT_EQ(DATA_SET_COUNT(), 2);
}

// The warning comes when the SD of DY / Y lies below a thousandth of its
// mean: 0.0009 of it warns, 0.0011 does not.
TEST_F(DataConditionerTest, ANearlyConstantCoefficientOfVariationWarnsBelowAThousandth) {
  const std::pair<std::vector<std::string>, bool> rows[] = {
      {{"1.0010062", "1.9979875", "3.0030187", "3.9959751", "5.0000000"}, true},
      {{"1.0012298", "1.9975403", "3.0036895", "3.9950807", "5.0000000"}, false},
  };
  for (const auto& [dy, warns] : rows) {
    clear_question_record();
    if (warns) expect_boxes(1);
    const std::string text = lines_of({"10", "20", "30", "40", "50"}, dy, {"0", "10", "20", "30", "40"});
    EXPECT_EQ(read_lines("cv.dat", text, 0), 0);
    EXPECT_EQ(boxes().size(), warns ? 1u : 0u) << dy[0];
    if (!boxes().empty()) {
      EXPECT_EQ(boxes()[0].rfind("Bad Variance Model|", 0), 0u);
    }
  }
}

// The sums of a single-precision analysis hold between 1E-15 and 1E15: the
// series is judged by its largest concentration and its largest
// uncertainty, and a refusal names the value that set the scale. A tiny
// value beside ordinary ones counts as 0 and passes.
TEST(ScaleOutside, TheLargestMagnitudeOfEachColumnSetsTheScale) {
  const struct {
    std::vector<float> y, dy;
    std::string fault;  // empty: the series passes
  } cases[] = {
      {{100, 1.0E-17f, 50}, {1, 1, 1}, ""},
      {{100, -1.0E-30f, 0}, {1, 1.0E-20f, 1}, ""},
      {{1.0E15f, 2, 3}, {1, 1, 1}, ""},
      {{-1.0E-15f, 1.0E-17f, 0}, {1, 1, 1}, ""},
      {{kMissingValue, 1, 2}, {2.0E30f, 1, 1}, "SEM(1) = 2.000000E+30, the largest magnitude of the uncertainties, "
                                               "lies outside the magnitudes 1.0E-15 to 1.0E+15"},
      {{1.0E-16f, -3.0E-16f, 1.0E-17f}, {1, 1, 1}, "CONC(2) = -3.000000E-16, the largest magnitude of the "
                                                  "concentrations, lies outside the magnitudes 1.0E-15 to 1.0E+15"},
      {{1, 2, 1.1E15f}, {1, 1, 1}, "CONC(3) = 1.100000E+15, the largest magnitude of the concentrations, "
                                  "lies outside the magnitudes 1.0E-15 to 1.0E+15"},
      {{1, 2, 3}, {1.0E-16f, 5.0E-16f, 0}, "SEM(2) = 5.000000E-16, the largest magnitude of the uncertainties, "
                                          "lies outside the magnitudes 1.0E-15 to 1.0E+15"},
  };
  const data_set_record set;
  for (const auto& c : cases) {
    std::vector<data_point> points(c.y.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      points[i].X = 10.0f * static_cast<float>(i);
      points[i].Y = c.y[i];
      points[i].DY = c.dy[i];
      points[i].REPS = 1;
    }
    const series_fault fault = scale_outside(set, points, 1.0E-15, 1.0E15);
    EXPECT_EQ(fault.reason, c.fault);
  }
}

TEST(SortDataPointsByTime, MatchesAnOrdinarySortOnDistinctTimes) {
  std::mt19937 generator(7);
  for (int n = 1; n <= 40; ++n) {
    std::vector<data_point> points(n), work(n);
    std::vector<float> times(n);
    for (int i = 0; i < n; ++i) times[i] = static_cast<float>(i) * 1.5f;
    std::shuffle(times.begin(), times.end(), generator);
    for (int i = 0; i < n; ++i) {
      points[i].X = times[i];
      points[i].Y = times[i] * 2;
    }
    SORT_DATA_POINTS_BY_TIME(points.data(), n, work.data());
    std::sort(times.begin(), times.end());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(points[i].X, times[i]);
      EXPECT_EQ(points[i].Y, times[i] * 2);  // whole records move
    }
  }
}

TEST(SortDataPointsByTime, EqualTimesTakeTheSecondHalfFirst) {
  std::vector<data_point> points(3), work(3);
  for (int i = 0; i < 3; ++i) {
    points[i].X = 5;
    points[i].Y = static_cast<float>(i + 1);
  }
  SORT_DATA_POINTS_BY_TIME(points.data(), 3, work.data());
  EXPECT_EQ((std::vector<float>{points[0].Y, points[1].Y, points[2].Y}), (std::vector<float>{2, 3, 1}));
}

}  // namespace
}  // namespace tervalix::data_testing
