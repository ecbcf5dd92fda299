// The sheet correlations: which book columns are kept and paired, the exact
// log block of a significant pair, and the rows and labels that end reading.
#include "books/sheet_correlations.h"

#include <gtest/gtest.h>

#include <map>

#include "books/column_labels.h"
#include "books_fixture.h"

namespace tervalix {
namespace {

using books_testing::BooksTest;
using books_testing::column_index;

using columns = std::map<std::string, std::string>;

// A Most Results row with the given fields; every other field empty.
std::string book_row(const std::string& handle, const columns& values) {
  std::vector<std::string> fields(59);
  fields[0] = handle;
  for (const auto& [column, text] : values) fields[column_index(column)] = text;
  std::string row = fields[0];
  for (std::size_t i = 1; i < fields.size(); ++i) row += "," + fields[i];
  return row;
}

const std::vector<std::string> kLabels = column_label_lines("/books/RAZEVIR_1.csv", "b.csv", "c.csv");

// Six razevir sets: basal secretion and half-life rise together; the
// half-duration is the same everywhere (no spread), the second half-life is
// constant but negative (kept, yet never paired), the mean and median log
// intervals follow neither. One set has no mean log interval.
std::vector<std::string> six_rows() {
  const char* B[] = {"1.00000", "2.00000", "3.00000", "4.00000", "5.00000", "6.00000"};
  const char* E[] = {"2.00000", "4.00000", "5.00000", "4.00000", "5.00000", "7.00000"};
  const char* AX[] = {"1.20000", "0.900000", "1.50000", "1.10000", "0.800000", ""};
  const char* AZ[] = {"1.10000", "1.40000", "0.900000", "1.30000", "1.20000", "1.00000"};
  std::vector<std::string> rows;
  for (int r = 0; r < 6; ++r) {
    rows.push_back(book_row("S" + std::to_string(r + 1), {{"B", B[r]},
                                                          {"D", "9.41600"},
                                                          {"E", E[r]},
                                                          {"G", "-2.50000"},
                                                          {"H", "3"},
                                                          {"AX", AX[r]},
                                                          {"AZ", AZ[r]},
                                                          {"BD", "-1.000000E+35"}}));
  }
  return rows;
}

TEST_F(BooksTest, SignificantPairsAreLoggedInFiveLines) {
  SHEET_CORRELATIONS(kLabels, six_rows(), 6);
  // r, Rs and tau agree with scipy's pearsonr, spearmanr and kendalltau
  // (0.878310, 0.853310, 0.787726; p of r 0.0213116, of Rs 0.0306986); D's
  // deviate is (5 - 34) / sqrt(231) with the ties of the half-lives, and
  // tau's p is the normal one without a tie correction.
  EXPECT_EQ(new_log_lines(), (std::vector<std::string>{
                                 " Spreadsheets Created.",
                                 "Basal Secretion vs. Half-Life-1",
                                 "      Pearsons r=0.878310  with p=2.131163E-02",
                                 "      Spearman D=5.00000  with p=5.638347E-02",
                                 "      Spearman Rs=0.853310  with p=3.069856E-02",
                                 "      Kendalls Tau=0.787726  with p=2.643099E-02",
                             }));
}

TEST_F(BooksTest, TooFewSetsGiveNoPairs) {
  // Four sets: no pair reaches five complete rows; one set: no column keeps two values.
  std::vector<std::string> rows = six_rows();
  SHEET_CORRELATIONS(kLabels, {rows.begin(), rows.begin() + 4}, 4);
  SHEET_CORRELATIONS(kLabels, {rows.begin(), rows.begin() + 1}, 1);
  EXPECT_EQ(new_log_lines(), (std::vector<std::string>{" Spreadsheets Created.", " Spreadsheets Created."}));
}

TEST_F(BooksTest, ColumnsAreScreenedByTheirLabelsAndSpread) {
  struct Case {
    std::string column;
    std::vector<std::string> values;
    bool paired;
  };
  // Each column against basal secretion 1..6, which every case shares.
  const Case cases[] = {
      {"F", {"1.00000", "2.10000", "2.90000", "4.20000", "5.00000", "6.10000"}, true},   // "Fraction-2"
      {"G", {"1.00000", "2.10000", "2.90000", "4.20000", "5.00000", "6.10000"}, true},   // "Half-Life-2"
      {"C", {"1.00000", "2.10000", "2.90000", "4.20000", "5.00000", "6.10000"}, false},  // "C at T=0"
      {"AY", {"1.00000", "2.10000", "2.90000", "4.20000", "5.00000", "6.10000"}, false}, // "S.D. Log10(..."
      {"BA", {"1.00000", "2.10000", "2.90000", "4.20000", "5.00000", "6.10000"}, true},  // "Mean Log10( Peak Area )"
      {"BC", {"1.00000", "2.10000", "2.90000", "4.20000", "5.00000", "6.10000"}, true},  // "Median Log10( Peak Area )"
      {"E", {"-1.00000", "1.00000", "-1.00000", "1.00000", "-1.00000", "1.00000"}, false},  // mean 0
      {"E", {"2.50000", "2.50000", "2.50000", "2.50000", "2.50000", "2.50000"}, false},    // no spread
      {"E", {"abc", "2.00000", "3.00000", "4.00000", "5.00000", ""}, true},  // not a number: read as 0
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    for (int r = 0; r < 6; ++r) {
      rows.push_back(book_row("S", {{"B", std::to_string(r + 1) + ".00000"}, {c.column, c.values[r]}}));
    }
    const std::size_t before = new_log_lines().size();
    SHEET_CORRELATIONS(kLabels, rows, 6);
    const std::vector<std::string> logged = new_log_lines();
    EXPECT_EQ(logged.size() - before, c.paired ? 6u : 1u) << c.column << " " << c.values[0];
  }
}

TEST_F(BooksTest, MeanAndMedianOfLogsAreNeverPaired) {
  // AX follows BA and AZ follows BC exactly; AX with BC and AZ with BA are never tested.
  std::vector<std::string> rows;
  for (int r = 0; r < 6; ++r) {
    const std::string v = std::to_string(r + 1) + ".00000";
    const std::string w = std::to_string(2 * r + 3) + ".00000";
    rows.push_back(book_row("S", {{"AX", v}, {"BA", v}, {"AZ", w}, {"BC", w}}));
  }
  SHEET_CORRELATIONS(kLabels, rows, 6);
  std::vector<std::string> pairs;
  for (const std::string& line : new_log_lines()) {
    if (line.find(" vs. ") != std::string::npos) pairs.push_back(line);
  }
  EXPECT_EQ(pairs, (std::vector<std::string>{"Mean Log10( Interpulse Interval ) vs. Mean Log10( Peak Area )",
                                             "Median Log10( Interpulse Interval ) vs. Median Log10( Peak Area )"}));
}

TEST_F(BooksTest, ReadingEndsAtARowWithoutAComma) {
  std::vector<std::string> rows = six_rows();
  rows[2] = "S3 without fields";
  SHEET_CORRELATIONS(kLabels, rows, 6);
  // Labels that end early leave the later columns without a label: never kept.
  std::vector<std::string> short_labels(kLabels.begin(), kLabels.begin() + 4);
  SHEET_CORRELATIONS(short_labels, six_rows(), 6);
  EXPECT_EQ(new_log_lines(), (std::vector<std::string>{" Spreadsheets Created.", " Spreadsheets Created."}));
}

TEST_F(BooksTest, ValuesThatAreNotFiniteReadAsMissing) {
  std::vector<std::string> rows = six_rows();
  // An overflowing value in one set leaves the B-E pair with five rows: still tested.
  rows[0] = book_row("S1", {{"B", "1.0E+60"}, {"E", "2.00000"}});
  SHEET_CORRELATIONS(kLabels, rows, 6);
  const std::vector<std::string> logged = new_log_lines();
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[1], "Basal Secretion vs. Half-Life-1");
  for (const std::string& line : logged) EXPECT_EQ(line.find("Inf"), std::string::npos) << line;
}

TEST_F(BooksTest, ASignificanceThatIsNoNumberIsToldInABoxAndTheLogGoesOn) {
  // Squares beyond single precision: Pearson's r is not a number, so its
  // significance has a bad argument, which one box tells; the ranks still
  // give the pair its significant rank tests.
  std::vector<std::string> rows;
  for (int r = 0; r < 6; ++r) {
    const std::string v = std::to_string(r + 1) + ".00000E+20";
    rows.push_back(book_row("S", {{"B", v}, {"E", v}}));
  }
  queue_box_answer(kAnswerYes);
  SHEET_CORRELATIONS(kLabels, rows, 6);
  EXPECT_EQ(asked_questions(),
            (std::vector<std::string>{"Tervalix", "bad argument x in betai\nPress Enter to Continue."}));
  const std::vector<std::string> logged = new_log_lines();
  ASSERT_EQ(logged.size(), 6u);
  EXPECT_EQ(logged[1], "Basal Secretion vs. Half-Life-1");
  EXPECT_EQ(logged[2], "      Pearsons r=-NaN  with p=-NaN");  // inf / inf sets the sign bit
}

}  // namespace
}  // namespace tervalix
