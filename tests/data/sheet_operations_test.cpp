// The spreadsheet's data operations on a working copy: Average, Select and
// Crop against numpy float32 results (tests/reference/
// sheet_operations_reference.py), the refusals that keep a sheet of at least
// 2 rows, the formula cases and texts of Evaluate, the uniformity of Shuffle,
// Corrupt and the crop limits dragged with the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/sheet_operations.h"
#include "numeric_text/random.h"

namespace tervalix {
namespace {

// A record with the titles CONC, SEM, TIME, REPS and FIT (FX1); FX2..FX4 are
// hidden. Its points start at index 11 of the store.
data_set_record sheet_record_for(int count) {
  data_set_record record;
  record.COLUMN_TITLE = {"CONC", "SEM", "TIME", "REPS", "FIT", "", "", ""};
  record.FIRST_POINT = 11;
  record.LAST_POINT = 11 + count - 1;
  record.NUMBER_OF_POINTS = count;
  return record;
}

bool same_point(const data_point& a, const data_point& b) {
  return a.X == b.X && a.Y == b.Y && a.DY == b.DY && a.REPS == b.REPS && a.FX1 == b.FX1 && a.FX2 == b.FX2 &&
         a.FX3 == b.FX3 && a.FX4 == b.FX4 && a.SET_NUMBER == b.SET_NUMBER;
}

void expect_rows(const std::vector<data_point>& actual, const std::vector<data_point>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_TRUE(same_point(actual[i], expected[i])) << "row " << i + 1 << ": X " << actual[i].X << " Y " << actual[i].Y
                                                    << " DY " << actual[i].DY << " REPS " << actual[i].REPS;
  }
}

// The reference file: an "input" block and one block per operation, each a
// header line and "rows k" with k lines of X Y DY REPS FX1 FX2.
struct reference_case {
  std::string operation;
  std::vector<double> parameters;
  std::vector<data_point> rows;
};

std::vector<data_point> read_rows(std::istream& in) {
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<data_point> rows(static_cast<std::size_t>(count));
  for (data_point& point : rows) {
    double x, y, dy, fx1, fx2;
    in >> x >> y >> dy >> point.REPS >> fx1 >> fx2;
    point.X = static_cast<float>(x);
    point.Y = static_cast<float>(y);
    point.DY = static_cast<float>(dy);
    point.FX1 = static_cast<float>(fx1);
    point.FX2 = static_cast<float>(fx2);
  }
  return rows;
}

struct reference_file {
  double chi_square_limit = 0.0;  // the 0.999 quantile of chi-square with 23 degrees of freedom
  std::vector<data_point> input;
  std::vector<reference_case> cases;
};

reference_file load_reference() {
  reference_file reference;
  std::ifstream in(TERVALIX_SOURCE_DIR "/tests/reference/sheet_operations_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream header(line);
    reference_case entry;
    header >> entry.operation;
    if (entry.operation == "chi2_999_23") {
      header >> reference.chi_square_limit;
      continue;
    }
    for (double value; header >> value;) entry.parameters.push_back(value);
    entry.rows = read_rows(in);
    in.ignore(1, '\n');
    if (entry.operation == "input") {
      reference.input = entry.rows;
    } else {
      reference.cases.push_back(entry);
    }
  }
  return reference;
}

TEST(SheetOperations, AverageSelectAndCropAgreeWithFloat32References) {
  const reference_file reference = load_reference();
  ASSERT_EQ(reference.input.size(), 10u);
  ASSERT_EQ(reference.cases.size(), 10u);
  for (const reference_case& test : reference.cases) {
    SCOPED_TRACE(test.operation + " " + std::to_string(test.parameters[0]));
    data_set_record record = sheet_record_for(10);
    std::vector<data_point> points = reference.input;
    sheet_message message;
    if (test.operation == "average") {
      message = sheet_average(record, points, static_cast<int>(test.parameters[0]));
    } else if (test.operation == "select") {
      message = sheet_select(record, points, static_cast<int>(test.parameters[0]), static_cast<int>(test.parameters[1]));
    } else {
      message = sheet_crop(record, points, static_cast<float>(test.parameters[0]), static_cast<float>(test.parameters[1]));
      EXPECT_EQ(record.CROP_Start, test.rows.front().X);
      EXPECT_EQ(record.CROP_End, test.rows.back().X);
    }
    EXPECT_TRUE(message.empty()) << message.text;
    expect_rows(points, test.rows);
    const int count = static_cast<int>(test.rows.size());
    EXPECT_EQ(record.NUMBER_OF_POINTS, count);
    EXPECT_EQ(record.FIRST_POINT, 11);
    EXPECT_EQ(record.LAST_POINT, 11 + count - 1);
  }
}

TEST(SheetOperations, RefusalsLeaveTheSheetUnchanged) {
  using operation = std::function<sheet_message(data_set_record&, std::vector<data_point>&)>;
  const std::vector<std::pair<operation, std::string>> cases = {
      {[](auto& r, auto& p) { return sheet_average(r, p, 0); }, "*** Bin Size Must Be At Least 1"},
      {[](auto& r, auto& p) { return sheet_average(r, p, -3); }, "*** Bin Size Must Be At Least 1"},
      {[](auto& r, auto& p) { return sheet_average(r, p, 6); }, "*** Fewer Than 2 Rows Would Remain"},
      {[](auto& r, auto& p) { return sheet_average(r, p, 2147483647); }, "*** Fewer Than 2 Rows Would Remain"},
      {[](auto& r, auto& p) { return sheet_select(r, p, 0, 1); }, "*** Step Must Be At Least 1"},
      {[](auto& r, auto& p) { return sheet_select(r, p, -2, 1); }, "*** Step Must Be At Least 1"},
      {[](auto& r, auto& p) { return sheet_select(r, p, 2, 0); }, "*** First Row Must Be At Least 1"},
      {[](auto& r, auto& p) { return sheet_select(r, p, 2, 10); }, "*** Fewer Than 2 Rows Would Remain"},
      {[](auto& r, auto& p) { return sheet_select(r, p, 2147483647, 2147483647); }, "*** Fewer Than 2 Rows Would Remain"},
      {[](auto& r, auto& p) { return sheet_crop(r, p, 100.0f, 200.0f); }, "*** Fewer Than 2 Rows Would Remain"},
      {[](auto& r, auto& p) { return sheet_crop(r, p, 20.0f, 10.0f); }, "*** Fewer Than 2 Rows Would Remain"},
      {[](auto& r, auto& p) { return sheet_corrupt(r, p, 101); }, "*** Percentage Must Be 0 To 100"},
      {[](auto& r, auto& p) { return sheet_corrupt(r, p, -1); }, "*** Percentage Must Be 0 To 100"},
  };
  const std::vector<data_point> input = load_reference().input;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    data_set_record record = sheet_record_for(10);
    record.CROP_Start = 5.0f;
    record.CROP_End = 40.0f;
    std::vector<data_point> points = input;
    const sheet_message message = cases[k].first(record, points);
    EXPECT_EQ(message.text, cases[k].second) << "case " << k;
    EXPECT_EQ(message.title, "Data Spread Sheet");
    expect_rows(points, input);
    EXPECT_EQ(record.NUMBER_OF_POINTS, 10);
    EXPECT_EQ(record.LAST_POINT, 20);
    EXPECT_EQ(record.CROP_Start, 5.0f);
    EXPECT_EQ(record.CROP_End, 40.0f);
  }
}

// Ten rows with the default titles: TIME 10, 20, ..., CONC 1..10, SEM 0.5,
// REPS 1.
std::vector<data_point> evaluate_fixture() {
  std::vector<data_point> points(10);
  for (int i = 1; i <= 10; ++i) {
    data_point& point = points[static_cast<std::size_t>(i - 1)];
    point.X = 10.0f * i;
    point.Y = static_cast<float>(i);
    point.DY = 0.5f;
    point.REPS = 1;
  }
  return points;
}

struct evaluate_case {
  std::string formula;
  std::string message;  // empty: the formula is applied
  std::string title;
  sheet_field field;    // the column checked
  std::vector<double> column;
};

const std::string kParse = "Function Parse Error";
const std::string kEvaluation = "Function Evaluation Error";
const std::vector<double> kConc = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

const std::vector<evaluate_case> kEvaluateCases = {
    {"CONC = CONC * 2", "", "", sheet_field::Y, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},
    {"conc(3:5) = 0", "", "", sheet_field::Y, {1, 2, 0, 0, 0, 6, 7, 8, 9, 10}},
    {"CONC(:4) = 1", "", "", sheet_field::Y, {1, 1, 1, 1, 5, 6, 7, 8, 9, 10}},
    {"CONC(7:) = 1", "", "", sheet_field::Y, {1, 2, 3, 4, 5, 6, 1, 1, 1, 1}},
    {"CONC(5) = 1", "", "", sheet_field::Y, {1, 2, 3, 4, 1, 6, 7, 8, 9, 10}},
    {"  CONC( 2 : 3 )=-n", "", "", sheet_field::Y, {1, -2, -3, 4, 5, 6, 7, 8, 9, 10}},
    {"CONC(5:3) = 1", "*** Invalid Range CONC(5:3) Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"CONC(a:3) = 1", "*** Invalid Range CONC(A:3) Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"CONC() = 1", "*** Invalid Range CONC() Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"CONC(8:12) = 1", "*** Invalid Range CONC(8:12) Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"CONC(0) = 1", "*** Invalid Range CONC(0) Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"CONC(3 = 1", "*** Invalid Range CONC(3 Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"FOO(1:3) = 1", "*** Unknown Variable FOO Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"time2 = 1", "*** Unknown Variable TIME2 Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"N = 1", "*** N Cannot Be On Left Of Equal Sign", kParse, sheet_field::Y, kConc},
    {"CONC 1", "*** No Equal Sign", kParse, sheet_field::Y, kConc},
    {"CONC = CONC +", "*** Error in syntax of function string:", kParse, sheet_field::Y, kConc},
    {"CONC = FIT", "*** Error in syntax of function string: Invalid element: FIT", kParse, sheet_field::Y, kConc},
    {"TIME = 1 / (N - 3)", "Division by zero N=3", kEvaluation, sheet_field::X,
     {-0.5, -1, 30, 40, 50, 60, 70, 80, 90, 100}},
    {"sem = sqrt(conc) * Time", "", "", sheet_field::DY,
     {10, 28.284271247461902, 51.96152422706632, 80, 111.80339887498948, 146.96938456699067, 185.20259177452135,
      226.27416997969522, 270, 316.22776601683796}},
    {"REPS = 2.95", "", "", sheet_field::REPS, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
    {"REPS = 2.85", "", "", sheet_field::REPS, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {"REPS = -0.95", "", "", sheet_field::REPS, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"REPS = N * 1e9", "Result out of integer range N=3", kEvaluation, sheet_field::REPS,
     {1000000000, 2000000000, 1, 1, 1, 1, 1, 1, 1, 1}},
};

TEST(SheetOperations, EvaluateAppliesAFormulaOrShowsWhyNot) {
  for (const evaluate_case& test : kEvaluateCases) {
    SCOPED_TRACE(test.formula);
    data_set_record record = sheet_record_for(10);
    record.COLUMN_TITLE[4] = "";  // no FIT column here
    std::vector<data_point> points = evaluate_fixture();
    const sheet_message message = sheet_evaluate(record, points, test.formula);
    EXPECT_EQ(message.text, test.message);
    EXPECT_EQ(message.title, test.title);
    for (int i = 1; i <= 10; ++i) {
      const double expected = test.column[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(sheet_cell_value(points[static_cast<std::size_t>(i - 1)], test.field, i), static_cast<float>(expected))
          << "row " << i;
    }
  }
}

TEST(SheetOperations, ParenthesisInTheFirstTwoPlacesBelongsToTheName) {
  data_set_record record = sheet_record_for(10);
  record.COLUMN_TITLE[0] = "Y";
  std::vector<data_point> points = evaluate_fixture();
  EXPECT_EQ(sheet_evaluate(record, points, "Y(1:3) = 0").text, "*** Unknown Variable Y(1:3) Left Of Equal Sign");
  EXPECT_TRUE(sheet_evaluate(record, points, "y = y + 1").empty());
  EXPECT_EQ(points[0].Y, 2.0f);
}

TEST(SheetOperations, ColumnsFollowTheTitlesThatAreNotBlank) {
  data_set_record record;
  record.COLUMN_TITLE = {"CONC", "SEM", "TIME", "REPS", "F1", "", "F3", "  "};
  std::vector<std::string> labels;
  std::vector<sheet_field> fields;
  for (const sheet_column& column : sheet_column_list(record)) {
    labels.push_back(column.title);
    fields.push_back(column.field);
    EXPECT_EQ(column.is_uncertainty, column.field == sheet_field::DY);
    EXPECT_EQ(column.is_real, column.field != sheet_field::N && column.field != sheet_field::REPS);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"N", "TIME", "CONC", "SEM", "REPS", "F1", "F3"}));
  EXPECT_EQ(fields, (std::vector<sheet_field>{sheet_field::N, sheet_field::X, sheet_field::Y, sheet_field::DY,
                                              sheet_field::REPS, sheet_field::FX1, sheet_field::FX3}));
}

// Four rows whose CONC 1..4 identify the pairs; SEM is ten times CONC.
std::vector<data_point> four_rows() {
  std::vector<data_point> points(4);
  for (int i = 0; i < 4; ++i) {
    points[static_cast<std::size_t>(i)].X = 100.0f + i;
    points[static_cast<std::size_t>(i)].Y = static_cast<float>(i + 1);
    points[static_cast<std::size_t>(i)].DY = 10.0f * (i + 1);
    points[static_cast<std::size_t>(i)].REPS = i;
  }
  return points;
}

TEST(SheetOperations, ShuffleGivesEveryOrderOfFourRowsAlike) {
  const double limit = load_reference().chi_square_limit;
  ASSERT_GT(limit, 0.0);
  seed_random(20091224);
  constexpr int kTrials = 24000;
  std::map<int, int> orders;
  for (int trial = 0; trial < kTrials; ++trial) {
    data_set_record record = sheet_record_for(4);
    std::vector<data_point> points = four_rows();
    sheet_shuffle(record, points);
    int order = 0;
    for (int i = 0; i < 4; ++i) {
      const data_point& point = points[static_cast<std::size_t>(i)];
      ASSERT_EQ(point.DY, 10.0f * point.Y);  // pairs move together
      ASSERT_EQ(point.X, 100.0f + i);        // over fixed times
      ASSERT_EQ(point.REPS, i);
      order = 10 * order + static_cast<int>(point.Y);
    }
    ++orders[order];
  }
  ASSERT_EQ(orders.size(), 24u);
  const double expected = kTrials / 24.0;
  double chi_square = 0.0;
  for (const auto& [order, observed] : orders) chi_square += (observed - expected) * (observed - expected) / expected;
  EXPECT_LT(chi_square, limit);
}

TEST(SheetOperations, ShuffleOfOneRowChangesNothing) {
  data_set_record record = sheet_record_for(1);
  std::vector<data_point> points = four_rows();
  points.resize(1);
  const std::vector<data_point> before = points;
  sheet_shuffle(record, points);
  expect_rows(points, before);
}

TEST(SheetOperations, CorruptMixesEachPairWithItsShuffledPartner) {
  for (const int percent : {100, 10, 0}) {
    SCOPED_TRACE(percent);
    data_set_record record = sheet_record_for(4);
    std::vector<data_point> shuffled = four_rows();
    seed_random(77);
    sheet_shuffle(record, shuffled);
    std::vector<data_point> points = four_rows();
    seed_random(77);
    EXPECT_TRUE(sheet_corrupt(record, points, percent).empty());
    const float f = static_cast<float>(percent) * 0.01f;
    for (std::size_t i = 0; i < 4; ++i) {
      const data_point own = four_rows()[i];
      EXPECT_EQ(points[i].Y, (1.0f - f) * own.Y + f * shuffled[i].Y);
      EXPECT_EQ(points[i].DY, (1.0f - f) * own.DY + f * shuffled[i].DY);
      EXPECT_EQ(points[i].X, own.X);
    }
    if (percent == 100) expect_rows(points, shuffled);
  }
}

TEST(SheetOperations, CorruptKeepsMissingValuesMissing) {
  data_set_record record = sheet_record_for(4);
  std::vector<data_point> points = four_rows();
  points[1].Y = kMissingValue;
  seed_random(5);
  ASSERT_TRUE(sheet_corrupt(record, points, 50).empty());
  // The missing value and the row its partner went to are missing; no value
  // lies between a real one and -1.0E35.
  int missing = 0;
  for (const data_point& point : points) {
    if (point.Y == kMissingValue) {
      ++missing;
    } else {
      EXPECT_TRUE(point.Y >= 1.0f && point.Y <= 4.0f) << point.Y;
    }
  }
  EXPECT_GE(missing, 1);
  EXPECT_LE(missing, 2);
}

TEST(SheetOperations, DraggedCropLimitMovesTheNearerOne) {
  struct drag_case {
    float press, release, start, end;
  };
  // Limits 100 and 103 (the first and last time) before every drag.
  const std::vector<drag_case> cases = {
      {100.2f, 101.5f, 101.5f, 103.0f},  // near the start
      {102.9f, 101.5f, 100.0f, 101.5f},  // near the end
      {101.5f, 102.0f, 100.0f, 102.0f},  // a tie moves the end
      {100.1f, 103.0f, 100.0f, 103.0f},  // onto the other limit: both reset
      {100.1f, 104.0f, 103.0f, 104.0f},  // crossed limits are exchanged
  };
  for (const drag_case& test : cases) {
    data_set_record record = sheet_record_for(4);
    record.CROP_Start = 100.0f;
    record.CROP_End = 103.0f;
    std::vector<data_point> points = four_rows();
    move_crop_limit(record, points, test.press, test.release);
    EXPECT_EQ(record.CROP_Start, test.start) << test.press << " -> " << test.release;
    EXPECT_EQ(record.CROP_End, test.end) << test.press << " -> " << test.release;
  }
}

}  // namespace
}  // namespace tervalix
