// Sheet correlations: the Most Results book's columns whose labels name the
// pulse model or the log interval and area distributions, screened for
// enough spread, correlated in pairs over the data sets that have both, and
// the pairs with a significant test written to the session log. The tables
// live only for one call.
#include "books/sheet_correlations.h"

#include <array>
#include <cmath>
#include <string_view>

#include "books/correlation_statistics.h"
#include "data/core/data_set.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "session/user_teller.h"

namespace tervalix {
namespace {

constexpr int kColumns = 65;
constexpr std::size_t kLabelLength = 50;
constexpr std::size_t kSheetLineLength = 4096;
constexpr float kUnread = -1.0E30f;
constexpr int kLeastPairs = 5;
constexpr float kSignificance = 0.05f;
constexpr std::array<std::string_view, 6> kCorrelatedLabels = {"Basal Secretion", "Half-Duration", "Half-Life",
                                                               "Fraction-2",      "Mean Log10",    "Median Log10"};

bool value_present(float v) { return !is_no_result(v, -1.0E29f); }

// The labels of book columns B onwards (entry 0 is column B), read after the
// heading and the column A line until a line is not a column line.
std::array<std::string, kColumns> read_labels(const std::vector<std::string>& lines) {
  std::array<std::string, kColumns> names;
  for (int k = 0; k < kColumns && k + 2 < static_cast<int>(lines.size()); ++k) {
    const std::string line = left_adjusted(lines[k + 2].substr(0, std::min(lines[k + 2].size(), kLabelLength)));
    if (line.empty() || line[0] != ',') break;
    const std::size_t second = line.find(',', 1);
    if (second == std::string::npos) break;
    names[k] = left_adjusted(line.substr(second + 1));
  }
  return names;
}

// The fields of one book row after the handle; an empty field, or a value
// that is not finite, stays unread. False for a row without a comma.
bool read_row(const std::string& line, std::array<float, kColumns>& row, std::array<bool, kColumns>& used) {
  std::string text = line.substr(0, std::min(line.size(), kSheetLineLength));
  const std::size_t handle_end = text.find(',');
  if (handle_end == std::string::npos) return false;
  text = left_adjusted(text.substr(handle_end + 1));
  for (int k = 0; k < kColumns && !text.empty(); ++k) {
    if (text[0] == ',') {
      text = left_adjusted(text.substr(1));
      continue;
    }
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos) text[comma] = ' ';
    const std::size_t word_end = std::min(text.size(), text.find(' '));
    float value = 0.0f;
    std::string word = text.substr(0, word_end);
    next_real(word, value);  // a word that is not a number reads as 0
    text = left_adjusted(text.substr(word_end));
    if (!std::isfinite(value)) continue;
    row[k] = value;
    used[k] = true;
  }
  return true;
}

// False for a column with fewer than two values, a mean near 0, or a spread
// below 1.0E-4 of its mean.
bool has_spread(const std::vector<std::array<float, kColumns>>& book, int k) {
  float n = 0.0f;
  float sum = 0.0f;
  float squares = 0.0f;
  for (const auto& row : book) {
    if (!value_present(row[k])) continue;
    n += 1.0f;
    sum += row[k];
    squares += row[k] * row[k];
  }
  if (!(n > 1.1f)) return false;
  const float mean = sum / n;
  if (std::fabs(mean) < 1.0E-8f) return false;
  const float sd = std::sqrt(std::fabs((n * mean * mean + (squares - 2.0f * mean * sum)) / (n - 1.0f)));
  return !(sd < 1.0E-4f * mean);
}

bool correlated_label(const std::string& name) {
  for (std::string_view label : kCorrelatedLabels) {
    if (name.starts_with(label)) return true;
  }
  return false;
}

// A mean of logarithms is never set against a median of logarithms.
bool mean_against_median(const std::string& a, const std::string& b) {
  return (a.starts_with("Mean Log10") && b.starts_with("Median Log10")) ||
         (b.starts_with("Mean Log10") && a.starts_with("Median Log10"));
}

bool constant(const std::vector<float>& values) {
  for (float v : values) {
    if (v != values.front()) return false;
  }
  return true;
}

// One information box, owned by no window, for each impossible state a
// statistic met; the correlations go on after OK.
void show_statistics_notices(const statistics_notices& notices) {
  const auto show = [](int count, const std::string& notice) {
    for (int i = 0; i < count; ++i) {
      tell_user({kButtonsOk, kIconInformation, notice + "\nPress Enter to Continue.", "Tervalix"});
    }
  };
  show(notices.sort_stack_full, "NSTACK too small in sort2");
  show(notices.bad_betai_argument, "bad argument x in betai");
}

std::string value_and_p(const std::string& caption, float value, float p) {
  return caption + REAL_TO_TEXT(value) + "  with p=" + REAL_TO_TEXT(p);
}

// Tests one pair of complete rows and logs it when any test is significant.
void correlate_pair(const std::string& first, const std::string& second, const std::vector<float>& xx,
                    const std::vector<float>& yy) {
  const int n = static_cast<int>(xx.size());
  std::vector<float> wksp1(n);
  std::vector<float> wksp2(n);
  const spearman_result spearman = SPEARMAN_RANK(xx.data(), yy.data(), n, wksp1.data(), wksp2.data());
  show_statistics_notices(spearman.notices);
  const kendall_pairs_result kendall = KENDALL_TAU_PAIRS(xx.data(), yy.data(), n);
  const pearson_result pearson = PEARSON_R(xx.data(), yy.data(), n);
  show_statistics_notices(pearson.notices);
  // A p that is not a number is never significant.
  const bool significant = spearman.p_D <= kSignificance || spearman.p_Rs <= kSignificance ||
                           kendall.p <= kSignificance || pearson.prob <= kSignificance;
  if (!significant) return;
  WRITE_LOG_LINE(trim_right(first) + " vs. " + trim_right(second));
  WRITE_LOG_LINE(value_and_p("      Pearsons r=", pearson.r, pearson.prob));
  WRITE_LOG_LINE(value_and_p("      Spearman D=", spearman.D, spearman.p_D));
  WRITE_LOG_LINE(value_and_p("      Spearman Rs=", spearman.Rs, spearman.p_Rs));
  WRITE_LOG_LINE(value_and_p("      Kendalls Tau=", kendall.tau, kendall.p));
}

}  // namespace

void SHEET_CORRELATIONS(const std::vector<std::string>& label_lines, const std::vector<std::string>& book_lines,
                        int data_sets) {
  WRITE_LOG_LINE(" Spreadsheets Created.");
  const std::array<std::string, kColumns> names = read_labels(label_lines);
  std::vector<std::array<float, kColumns>> book;
  std::array<bool, kColumns> used{};
  for (int r = 0; r < data_sets && r < static_cast<int>(book_lines.size()); ++r) {
    book.emplace_back();
    book.back().fill(kUnread);
    if (!read_row(book_lines[r], book.back(), used)) return;
  }
  for (int k = 0; k < kColumns; ++k) used[k] = used[k] && has_spread(book, k) && correlated_label(names[k]);

  for (int i = 0; i < kColumns - 1; ++i) {
    if (!used[i]) continue;
    for (int j = i + 1; j < kColumns; ++j) {
      if (!used[j] || mean_against_median(names[i], names[j])) continue;
      std::vector<float> xx;
      std::vector<float> yy;
      for (const auto& row : book) {
        if (!value_present(row[i]) || !value_present(row[j])) continue;
        xx.push_back(row[i]);
        yy.push_back(row[j]);
      }
      if (static_cast<int>(xx.size()) < kLeastPairs || constant(xx) || constant(yy)) continue;
      correlate_pair(names[i], names[j], xx, yy);
    }
  }
}

}  // namespace tervalix
