// Runs test and autocorrelation of the weighted residuals of a final fit.
#include "model/core/residual_tests.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/listing.h"
#include "model/core/pulse_model.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/numeric_utils.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// Turns the points of a fitted record into weighted residuals and checks whether they look random,
// first by runs of equal sign and then by correlation between neighbours. Both tests write full
// results to a listing stream, while only notable findings reach the summary string that they
// share. The runs test assigns that string and the autocorrelation test appends to it, so they
// must run in that order. The file-name entry point opens the listing and hands over to the stream
// one.
constexpr const char* kZScoreFormat = "('Z-score for too ',A,' runs = ',A,'  (P=',F6.4,').')";
constexpr int kMaxListedLags = 15;
// Sizes the arrays handed to SERIES_AUTOCORRELATION, so it must not be cut down to kMaxListedLags,
// which limits only what is listed and counted afterwards.
constexpr int kSeriesLagRoom = 29;  // what SERIES_AUTOCORRELATION may fill

std::string z_score_line(const char* direction, float z, float P) {
  return format_values(kZScoreFormat, std::string(direction), trim(format_values("(1P,G15.4)", z)), P);
}

// A further line of the summary follows the text after a carriage return,
// the line break of message texts.
void append_summary(std::string& summary, const std::string& text) {
  // A summary that is empty or all spaces is replaced, so the text never starts with a stray line
  // break.
  if (summary.find_first_not_of(' ') == std::string::npos)
    summary = text;
  else
    summary += "\r" + text;
}

}  // namespace

void FIT_RUNS_TEST(std::span<const float> R, std::string& summary, std::ostream& listing) {
  const int n = static_cast<int>(R.size());
  if (n < 6) return;
  // NaN fails this comparison and so counts as negative.
  auto positive = [](float r) { return r >= 0.0f; };
  const long long pos = std::count_if(R.begin(), R.end(), positive);
  const long long neg = n - pos;
  // The first residual opens a run and each change of sign opens another: + + - + has 3 runs.
  int runs = 1;
  for (int i = 0; i + 1 < n; ++i)
    if (positive(R[i]) != positive(R[i + 1])) ++runs;
  // Products in double: 2 pos neg (2 pos neg - N) overflows 32-bit integers
  // from a few hundred residuals on.
  const double N = n;
  const double twice_product = 2.0 * static_cast<double>(pos) * static_cast<double>(neg);
  // With 5 positive and 5 negative residuals, twice_product is 50, mu is 6, the variance is 50 *
  // 40 / 900 = 2.22 and sigma is about 1.49.
  const float mu = static_cast<float>(twice_product / N + 1.0);
  // One-signed residuals give a variance of -0; taken as +0 so that z is
  // +Infinity with P = 1, not -Infinity with P = 0.
  const double variance = std::max(0.0, twice_product * (twice_product - N) / (N * N * (N - 1.0)));
  const float sigma = static_cast<float>(std::sqrt(variance));

  write_listing_lines(listing, format_values("(/,'The Actual Number of Runs for the Residuals was ',A,/,'and the Expected Number of Runs was ',A,' +/- ',A)",
                                             trim(format_values("(I5,'          ')", runs)),
                                             trim(format_values("(F8.2,'       ')", mu)),
                                             trim(format_values("(F8.2,'       ')", sigma))));
  const float actual = static_cast<float>(runs);
  // When the count equals mu, both branches run and both lines are listed, each with z = 0.5 /
  // sigma.
  if (actual >= mu) {
    const float z = std::fabs(actual - mu - 0.5f) / sigma;
    write_listing_lines(listing, z_score_line("many", z, NORMAL_CDF(z)));
  }
  if (actual <= mu) {
    const float z = std::fabs(actual - mu + 0.5f) / sigma;
    const float P = NORMAL_CDF(z);
    write_listing_lines(listing, z_score_line("Few", z, P));
    // Only too few runs reach the summary. With mu 6 and sigma 1.49, 3 runs give z = 2.5 / 1.49 =
    // 1.68 and P of about 0.953, just enough.
    if (P > 0.95f) summary = z_score_line("few residual", z, P);
  }
}

void FIT_RESIDUAL_AUTOCORRELATION(const std::string& kind, std::span<const float> R, std::string& summary,
                                  std::ostream& listing) {
  const int n = static_cast<int>(R.size());
  if (n < 10) return;
  write_listing_lines(listing, format_values("(/,'Autocorrelation Analysis for ',A,' Residuals',/,10X,'LAG    AUTOCORR          +/-             P',13X,'1-P')",
                                             trim_right(kind)));
  std::vector<float> r(kSeriesLagRoom), SE(kSeriesLagRoom);
  int series_lags = 0;
  // One NaN or infinite residual skips the calculation; series_lags then stays 0 and the message
  // below is listed instead of a table.
  const bool finite = std::all_of(R.begin(), R.end(), [](float x) { return std::isfinite(x); });
  if (finite) SERIES_AUTOCORRELATION(R.data(), n, series_lags, r.data(), SE.data());
  if (series_lags == 0) {
    write_listing_lines(listing, format_values("(10X,A,A)", std::string("Autocovariance(0)=0, autocorelation "),
                                               std::string("cannot be calculated!")));
    return;
  }
  const int lags = std::min(series_lags, kMaxListedLags);
  int marked = 0;
  for (int k = 1; k <= lags; ++k) {
    // P is the upper tail beyond |r| / SE, so strong correlation of either sign gets a star: r =
    // 0.5 with SE = 0.25 gives z = 2 and P of about 0.023.
    const float P = 1.0f - NORMAL_CDF(std::fabs(r[k - 1]) / SE[k - 1]);
    const bool significant = P < 0.025f;
    if (significant) ++marked;
    write_listing_lines(listing, format_values("(8X,I5,A,4X,F6.4,9X,A,9X,A,9X,A)", k, std::string(significant ? "*" : " "),
                                               r[k - 1], format_values("(F6.4)", SE[k - 1]), format_values("(F6.4)", P),
                                               format_values("(F6.4)", 1.0f - P)));
  }
  // The zero-lag return above keeps this division defined. Of 15 lags, 2 marked give 13.3% and
  // stay unreported, while 3 give 20% and are summarised.
  const float percent = 100.0f * marked / lags;
  if (percent > 15.0f)
    append_summary(summary, trim(format_values("(F4.0,'% of first ',I2,' residual autocorrelations are significantly non-zero (P<0.025).')",
                                                     percent, lags)));
}

int FIT_RESIDUAL_TESTS(const std::string& listing_name, const data_set_record& record,
                       std::span<const data_point> points, std::string& summary) {
  // Checked before opening, so an unusable record leaves the listing untouched.
  if (record_point_count(record, points.size()) < 0) return 1;
  std::ofstream listing;
  if (!open_listing_for_append(listing_name, listing)) return 1;
  return FIT_RESIDUAL_TESTS(listing, record, points, summary);
}

int FIT_RESIDUAL_TESTS(std::ostream& listing, const data_set_record& record, std::span<const data_point> points,
                       std::string& summary) {
  const int n = record_point_count(record, points.size());
  // A negative count must stop here, before it reaches reserve and first, which take unsigned
  // sizes.
  if (n < 0) return 1;
  std::vector<float> R;
  R.reserve(n);
  int left_out = 0;
  for (const data_point& p : points.first(n)) {
    // Skipped points leave no gap in R: without point 3, points 2 and 4 become neighbours for both
    // the runs and lag 1.
    if (has_usable_uncertainty(p))
      R.push_back((p.Y - p.FX1) / p.DY);
    else
      ++left_out;
  }
  summary.clear();
  if (left_out > 0)
    write_listing_lines(listing, format_values("(/,I6,' point(s) with zero or missing DY are left out of the residual tests.')",
                                               left_out));
  FIT_RUNS_TEST(R, summary, listing);
  FIT_RESIDUAL_AUTOCORRELATION("Weighted", R, summary, listing);
  return 0;
}

}  // namespace tervalix
