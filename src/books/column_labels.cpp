// The column label file: three fixed sections naming the columns of the
// Most Results book (A to BG) and of the Secretion Areas and Secretion
// Intervals books (A to J). Titles ending in a blank keep it: the file's
// readers rely on the exact texts.
#include "books/column_labels.h"

#include <array>

#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// The letters are part of the literals, not computed, so a column added in the middle means
// relettering all that follow: 26 single letters, 26 from AA to AZ and 7 from BA to BG make the
// 59. A size larger than the list would still compile and leave null pointers at the end. Some
// titles contain commas themselves, as in S, so a title is everything after the second comma, not
// the third comma-separated field.
constexpr std::array<const char*, 59> kMostResultsColumns = {
    ",A,File Handle",
    ",B,Basal Secretion",
    ",C,C at T=0 ",
    ",D,Half-Duration i.e. 2.354*SD ",
    ",E,Half-Life-1 ",
    ",F,Fraction-2 ",
    ",G,Half-Life-2 ",
    ",H,# secretion Events ",
    ",I,# outliers ",
    ",J,Total Pulsatile Production ",
    ",K,Total Production ",
    ",L,% Pulsatile ",
    ",M,Mean Data Value ",
    ",N,Area Under the Data Curve ",
    ",O,time between secretion and concentration peaks ",
    ",P,Variance",
    ",Q,ApEn # MC Cycles ",
    ",R,ApEn R ",
    ",S,ApEn(1,R,) ",
    ",T,Noise Added ApEn(1,R,,) ",
    ",U,Noise Added ApEn(1,R,,) SD ",
    ",V,Shuffled ApEn(1,R,,) ",
    ",W,Shuffled ApEn(1,R,,) SD ",
    ",X,Ratio ApEn(1,R,,) ",
    ",Y,Ratio ApEn(1,R,,) SD ",
    ",Z,Z for ApEn(1,R,,)",
    ",AA,P for ApEn(1,R,,)",
    ",AB,ApEn(2,R,) ",
    ",AC,Noise Added ApEn(2,R,,) ",
    ",AD,Noise Added ApEn(2,R,,) SD ",
    ",AE,Shuffled ApEn(2,R,,) ",
    ",AF,Shuffled ApEn(2,R,,) SD ",
    ",AG,Ratio ApEn(2,R,,) ",
    ",AH,Ratio ApEn(2,R,,) SD ",
    ",AI,Z for ApEn(2,R,,)",
    ",AJ,P for ApEn(2,R,,)",
    ",AK,Cosine Period ",
    ",AL,Cosine Amplitude ",
    ",AM,Cosine Phase ",
    ",AN,Cosine Mean ",
    ",AO,Cosine Slope ",
    ",AP,Cosine % Remaining ",
    ",AQ,MDC from DUD2EDUZ file ",
    ",AR,%CV from DUD2EDUZ ",
    ",AS,Data Interval",
    ",AT,# Data Points",
    ",AU,#reps",
    ",AV,Apparent MDC",
    ",AW,Apparent CV",
    ",AX,Mean Log10( Interpulse Interval )",
    ",AY,S.D. Log10( Interpulse Interval )",
    ",AZ,Median Log10( Interpulse Interval )",
    ",BA,Mean Log10( Peak Area )",
    ",BB,S.D. Log10( Peak Area )",
    ",BC,Median Log10( Peak Area )",
    ",BD,Akaike's Information Criterion",
    ",BE,Akaike's Information Criterion bias-corrected",
    ",BF,Bayesian Information Criterion",
    ",BG,Schwartz's Bayesian Criterion",
};

// D holds the previous interval and E the previous area; the intervals table below has these two
// the other way round, so the tables cannot share their entries.
constexpr std::array<const char*, 10> kSecretionAreaColumns = {
    ",A,File Handle",
    ",B,Log10( Secretion Event Area )",
    ",C,Secretion Event Time",
    ",D,Log10( Previous Interval )",
    ",E,Log10( Previous Event Area )",
    ",F,Log10 ( Basal Secretion )",
    ",G,Log10 ( Secretion SD ) ",
    ",H,Log10 ( Half-Life-1 )",
    ",I,Fraction-2 ",
    ",J,Log10 (Half-Life-2 )",
};

constexpr std::array<const char*, 10> kSecretionIntervalColumns = {
    ",A,File Handle",
    ",B,Log10( InterPulse Interval )",
    ",C,Interval Start Time",
    ",D,Log10( Previous Event Area )",
    ",E,Log10( Previous Interval )",
    ",F,Log10 ( Basal Secretion )",
    ",G,Log10 ( Secretion SD ) ",
    ",H,Log10 ( Half-Life-1 )",
    ",I,Fraction-2 ",
    ",J,Log10 (Half-Life-2 )",
};

// N is deduced from the table, so the 59-entry and the 10-entry tables go through the same code
// without a separate count.
template <std::size_t N>
void add_section(std::vector<std::string>& lines, const std::string& book_name,
                 const std::array<const char*, N>& columns) {
  // Only the book name goes through trim_right; the titles are copied as they stand, which keeps
  // their trailing blanks.
  lines.push_back("In " + trim_right(book_name) + ",,");
  // Each literal is converted to a std::string here, which requires every table entry to be
  // non-null.
  lines.insert(lines.end(), columns.begin(), columns.end());
}

}  // namespace

std::vector<std::string> column_label_lines(const std::string& most_results, const std::string& secretion_areas,
                                            const std::string& secretion_intervals) {
  std::vector<std::string> lines;
  add_section(lines, most_results, kMostResultsColumns);
  // Separators stand only between sections, so none follows the last one.
  lines.push_back(",,");
  add_section(lines, secretion_areas, kSecretionAreaColumns);
  lines.push_back(",,");
  add_section(lines, secretion_intervals, kSecretionIntervalColumns);
  return lines;
}

}  // namespace tervalix
