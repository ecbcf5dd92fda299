// The rows of the three summary books: the worked razevir set S1, the columns
// that stay empty or hold fixed texts, the event statistics for one to four
// events, partial rows, and handles a spreadsheet must neither split nor run.
#include "books/book_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "books_fixture.h"

namespace tervalix {
namespace {

using books_testing::column_index;
using books_testing::empty_record;
using books_testing::fields_of;
using books_testing::series;
using books_testing::set_one_half_life_model;
using books_testing::worked_record;

const std::vector<data_point> kSixPoints = series({2, 3, 5, 4, 3, 2});

std::vector<std::string> most_results_fields(data_set_record record,
                                             const std::vector<data_point>& points = kSixPoints) {
  record.NUMBER_OF_POINTS = static_cast<int>(points.size());
  std::string book;
  WRITE_MOST_RESULTS_ROW(record, points, book);
  EXPECT_EQ(std::count(book.begin(), book.end(), '\n'), 1);
  EXPECT_EQ(book.back(), '\n');
  book.pop_back();
  EXPECT_EQ(std::count(book.begin(), book.end(), ','), 58) << book;
  return fields_of(book);
}

std::string field(const std::vector<std::string>& fields, const std::string& column) {
  return fields.at(column_index(column));
}

std::string area_rows(const data_set_record& record, bool partial) {
  std::string book;
  WRITE_SECRETION_AREA_ROWS(record, partial, book);
  return book;
}

std::string interval_rows(const data_set_record& record, bool partial) {
  std::string book;
  WRITE_SECRETION_INTERVAL_ROWS(record, partial, book);
  return book;
}

TEST(BookRows, WorkedSetInTheSecretionBooks) {
  const data_set_record s1 = worked_record();
  EXPECT_EQ(area_rows(s1, false),
            "S1,1.30115,70.0000,1.77815,1.50115,-1.69897,0.602060,1.65321,,\n"
            "S1,1.50115,160.000,1.95424,1.30115,-1.69897,0.602060,1.65321,,\n");
  EXPECT_EQ(area_rows(s1, true),
            "S1,1.50115,10.0000,,,-1.69897,0.602060,1.65321,,\n"
            "S1,1.30115,70.0000,1.77815,1.50115,-1.69897,0.602060,1.65321,,\n"
            "S1,1.50115,160.000,1.95424,1.30115,-1.69897,0.602060,1.65321,,\n");
  EXPECT_EQ(interval_rows(s1, false), "S1,1.95424,70.0000,1.30115,1.77815,-1.69897,0.602060,1.65321,,\n");
  EXPECT_EQ(interval_rows(s1, true),
            "S1,1.77815,10.0000,1.50115,,-1.69897,0.602060,1.65321,,\n"
            "S1,1.95424,70.0000,1.30115,1.77815,-1.69897,0.602060,1.65321,,\n");
}

TEST(BookRows, WorkedSetInTheMostResultsBook) {
  const std::vector<std::string> f = most_results_fields(worked_record());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"A", "S1"},        {"B", "2.000000E-02"}, {"C", "1.50000"}, {"D", "9.41600"},  {"E", "45.0000"},
      {"F", ""},          {"G", ""},             {"H", "3"},       {"I", ""},         {"J", "83.4188"},
      {"K", "84.6188"},   {"L", "98.5819"},      {"M", "3.16667"}, {"N", "190.000"},  {"O", ""},
      {"Q", ""},          {"AS", "10.0000"},     {"AT", "6"},      {"AU", ""},
      {"AV", ""},         {"AW", ""},            {"AX", "1.86620"}, {"AY", "0.124515"},       {"AZ", "1.86620"},
      {"BA", "1.43448"},  {"BB", "0.115470"},    {"BC", "1.50115"}, {"BD", ""},
      {"BE", ""},         {"BF", ""},            {"BG", ""}};
  for (const auto& [column, text] : expected) EXPECT_EQ(field(f, column), text) << column;
}

TEST(BookRows, SetWithoutAPulseModel) {
  data_set_record record = empty_record("razevir-free");
  record.INTEGER(3) = 0;
  const std::vector<std::string> f = most_results_fields(record);
  for (const char* column : {"B", "C", "D", "E", "F", "G", "AX", "AY", "AZ", "BA", "BB", "BC"}) {
    EXPECT_EQ(field(f, column), "") << column;
  }
  EXPECT_EQ(field(f, "H"), "0");
  for (const char* column : {"J", "K", "L"}) EXPECT_EQ(field(f, column), "0.") << column;
  EXPECT_EQ(area_rows(record, true), "");
  EXPECT_EQ(interval_rows(record, true), "");
}

TEST(BookRows, ProductionColumnsNeedBasalSecretionAndEvents) {
  data_set_record basal_only = empty_record("B1");
  basal_only.ANSWER(1) = 0.5;
  basal_only.INTEGER(3) = 0;
  const std::vector<std::string> b = most_results_fields(basal_only);
  EXPECT_EQ(field(b, "J"), "0.");
  EXPECT_EQ(field(b, "K"), "30.0000");  // 0.5 x 6 points x 10 minutes
  EXPECT_EQ(field(b, "L"), "0.");

  data_set_record events_only = worked_record();
  events_only.ANSWER(1) = kMissingValue;
  const std::vector<std::string> e = most_results_fields(events_only);
  EXPECT_EQ(field(e, "J"), "83.4188");
  EXPECT_EQ(field(e, "K"), "0.");
  EXPECT_EQ(field(e, "L"), "0.");
  EXPECT_EQ(field(e, "B"), "");
}

// A result slot taken in single precision at or below -1.0E30, or not a
// number, is no result: its field is empty, and K and L, which need the
// basal secretion, hold "0.".
TEST(BookRows, AValueAtOrBelowMinus1E30LeavesAResultFieldEmpty) {
  const float level = -1.0E30f;
  const struct {
    double value;
    std::string B;  // also R, from REAL(5)
  } cases[] = {
      {kMissingValue, ""},
      {-1.0E30, ""},
      {level, ""},
      {std::nextafter(level, -std::numeric_limits<float>::infinity()), ""},
      {std::nanf(""), ""},
      {std::nextafter(level, 0.0f), "-9.999999E+29"},
      {-1.0E29, "-1.000000E+29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    data_set_record record = empty_record("R1");
    record.INTEGER(3) = 0;
    record.ANSWER(1) = c.value;
    record.REAL(5) = static_cast<float>(c.value);
    const std::vector<std::string> f = most_results_fields(record);
    EXPECT_EQ(field(f, "B"), c.B);
    EXPECT_EQ(field(f, "R"), c.B);
    EXPECT_EQ(field(f, "K") == "0.", c.B.empty()) << field(f, "K");
  }
}

TEST(BookRows, SecondHalfLifeColumnsFollowTheModel) {
  data_set_record two = worked_record();
  two.INTEGER(1) = 2;
  two.INTEGER(4) = 7;
  two.ANSWER(5) = 0.0;   // fraction exactly 0 is a value
  two.ANSWER(6) = 100.0;
  two.ANSWER(7) = 10.0;
  two.ANSWER(8) = 0.5;
  two.ANSWER(9) = 70.0;
  two.ANSWER(10) = 0.3;
  two.INTEGER(3) = 2;
  const std::vector<std::string> f = most_results_fields(two);
  EXPECT_EQ(field(f, "F"), "0.00000");
  EXPECT_EQ(field(f, "G"), "100.000");
  EXPECT_EQ(area_rows(two, false), "S1,1.30115,70.0000,1.77815,1.50115,-1.69897,0.602060,1.65321,0.00000,2.00000\n");
  EXPECT_EQ(interval_rows(two, true), "S1,1.77815,10.0000,1.50115,,-1.69897,0.602060,1.65321,0.00000,2.00000\n");
  // One half-life: entries 5 and 6 hold the first event, never F and G.
  const std::vector<std::string> one = most_results_fields(worked_record());
  EXPECT_EQ(field(one, "F"), "");
  EXPECT_EQ(field(one, "G"), "");
}

TEST(BookRows, ModelFieldsOfTheSecretionBooksNeedPositiveValues) {
  for (double basal : {0.0, -0.01, static_cast<double>(kMissingValue), std::nan("")}) {
    data_set_record record = worked_record();
    record.ANSWER(1) = basal;
    EXPECT_EQ(fields_of(area_rows(record, true).substr(0, area_rows(record, true).find('\n')))[5], "") << basal;
  }
  data_set_record tiny = worked_record();
  tiny.ANSWER(1) = 1.0E-30;  // above 0 in single precision: a logarithm
  EXPECT_EQ(fields_of(interval_rows(tiny, false))[5], "-30.0000");
}

TEST(BookRows, EventStatisticsForOneToFourEvents) {
  data_set_record record = empty_record("E");
  // One event: no intervals; the mean and the median area are its own.
  set_one_half_life_model(record, 0.02, 4.0, 45.0, {{10.0, 0.5}});
  std::vector<std::string> f = most_results_fields(record);
  for (const char* column : {"AX", "AY", "AZ", "BB"}) EXPECT_EQ(field(f, column), "") << column;
  EXPECT_EQ(field(f, "BA"), "1.50115");
  EXPECT_EQ(field(f, "BC"), "1.50115");

  // Two events: the one interval is mean and median; BB has divisor 1.
  set_one_half_life_model(record, 0.02, 4.0, 45.0, {{10.0, 0.5}, {110.0, 0.3}});
  f = most_results_fields(record);
  EXPECT_EQ(field(f, "AX"), "2.00000");
  EXPECT_EQ(field(f, "AZ"), "2.00000");
  EXPECT_EQ(field(f, "AY"), "");
  EXPECT_EQ(field(f, "BB"), "0.141421");  // sqrt(0.2^2 / 2 x 2 / 1)

  // Three events: AY with divisor 1; the median is the mean of the two logs.
  set_one_half_life_model(record, 0.02, 4.0, 45.0, {{0.0, 0.5}, {10.0, 0.3}, {110.0, 0.5}});
  f = most_results_fields(record);
  EXPECT_EQ(field(f, "AZ"), "1.50000");
  EXPECT_EQ(field(f, "AY"), "0.707107");

  // Four events: the median area is half the sum of the middle two areas,
  // 10^0.3 and 10^0.5 times 4 sqrt(2 pi): its logarithm, not the mean of logs.
  set_one_half_life_model(record, 0.02, 4.0, 45.0, {{0.0, 0.0}, {10.0, 0.3}, {20.0, 0.5}, {30.0, 0.9}});
  f = most_results_fields(record);
  const double middle = 0.5 * (std::pow(10.0, 0.3) + std::pow(10.0, 0.5)) * 4.0 * 2.5066282749176025;
  EXPECT_NEAR(std::stod(field(f, "BC")), std::log10(middle), 6e-6);  // six digits written
}

TEST(BookRows, EventsOutsideTheAnswerTableAreNotRead) {
  // The first event below entry 5, or the last beyond entry 200: no events.
  struct Case {
    int first;
    int count;
    bool read;
  };
  for (const Case c : {Case{4, 3, false}, Case{5, 3, true}, Case{195, 3, true}, Case{196, 3, false},
                       Case{7, 97, true}, Case{7, 98, false}, Case{5, 2000000000, false}}) {
    data_set_record record = worked_record();
    record.INTEGER(3) = c.count;
    record.INTEGER(4) = c.first;
    for (int i = 5; i <= kAnswerRows; ++i) record.ANSWER(i) = i % 2 == 1 ? 10.0 * i : 0.3;
    EXPECT_EQ(book_event_count(record), c.read ? c.count : 0) << c.first << " " << c.count;
    const std::vector<std::string> f = most_results_fields(record);
    EXPECT_EQ(field(f, "J") == "0.", !c.read) << c.first << " " << c.count;
    EXPECT_EQ(area_rows(record, true).empty(), !c.read);
  }
}

TEST(BookRows, MissingAndUnsetValuesLeaveEmptyFields) {
  data_set_record record = worked_record();
  record.REAL(5) = 0.2f;
  record.REAL(7) = 1.1f;  // REAL(6), between them, stays missing
  record.INTEGER(5) = 0;
  record.INTEGER(8) = kUnsetInteger;
  record.REAL(30) = std::nanf("");
  record.NUMBER_OF_POINTS = 6;
  std::string book;
  WRITE_MOST_RESULTS_ROW(record, kSixPoints, book);
  EXPECT_NE(book.find(",0.200000,,1.10000,"), std::string::npos) << book;
  const std::vector<std::string> f = most_results_fields(record);
  EXPECT_EQ(field(f, "I"), "0");
  EXPECT_EQ(field(f, "Q"), "");
  EXPECT_EQ(field(f, "BD"), "");  // not a number: empty, never "NaN"

  // Stored positions out of order: an interval has no logarithm, and the
  // fields that would hold it are empty rather than "NaN".
  data_set_record backwards = worked_record();
  backwards.ANSWER(7) = 5.0;
  const std::vector<std::string> b = most_results_fields(backwards);
  EXPECT_EQ(field(b, "AX"), "");
  EXPECT_EQ(fields_of(area_rows(backwards, false))[3], "");
  EXPECT_EQ(area_rows(backwards, false).find("NaN"), std::string::npos);
}

TEST(BookRows, HandlesNeitherSplitTheRowNorRunAsFormulas) {
  struct Case {
    std::string handle;
    std::string written;
  };
  const Case cases[] = {{"S1   ", "S1"},          {"  S1", "  S1"},         {"a,b", "a;b"},
                        {"=1+2", "'=1+2"},       {"+razevir", "'+razevir"}, {"-razevir", "'-razevir"},
                        {"@SUM(A1)", "'@SUM(A1)"}, {"razevir-2", "razevir-2"}, {"", ""}};
  for (const Case& c : cases) {
    data_set_record record = worked_record();
    record.HANDLE = c.handle;
    const std::vector<std::string> f = most_results_fields(record);
    EXPECT_EQ(f[0], c.written) << c.handle;
    EXPECT_EQ(fields_of(area_rows(record, false))[0], c.written);
    EXPECT_EQ(fields_of(interval_rows(record, false))[0], c.written);
  }
}

TEST(BookRows, ReplicateColumnsFromTheModelConcentrations) {
  std::vector<data_point> points;
  for (float x : {1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 50.0f, 100.0f}) {
    data_point p;
    p.X = static_cast<float>(points.size());
    p.Y = p.FX1 = x;
    p.DY = static_cast<float>(std::sqrt(0.25 + (0.1 * x) * (0.1 * x)));
    p.REPS = 1;
    points.push_back(p);
  }
  const std::vector<std::string> f = most_results_fields(worked_record(), points);
  EXPECT_EQ(field(f, "AU"), "1.00000");
  EXPECT_EQ(field(f, "AV"), "1.00000");
  EXPECT_EQ(field(f, "AW"), "10.0000");
}

}  // namespace
}  // namespace tervalix
