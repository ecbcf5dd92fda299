// The runs test and the residual autocorrelation written after a Tambrel
// fit. Numbers inside sentences are formatted into a 15-character field
// first and then trimmed.
#include "sigresp/core/sr_residual_tests.h"

#include <algorithm>
#include <cmath>

#include "model/core/listing.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// Checks whether the residuals look randomly ordered and writes the findings as text to a listing;
// nothing is returned. The two tests run independently, and both need the residuals in their
// meaningful order, since runs and lags compare neighbours. Each turns its statistic into a
// probability through SR_NORMAL_CDF.
std::string in_sentence(const char* format, double value) { return trim(format_values(format, value)); }

void z_score_line(std::ostream& listing, const char* direction, double z) {
  // z is infinite when sigma is zero, which for more than 10 residuals happens just when all signs
  // agree, because the product of the two counts is then 0.
  if (!std::isfinite(z)) {
    write_listing_lines(listing, std::string("Z-score For Too ") + direction +
                                     " Runs cannot be calculated: every residual has the same sign.");
    return;
  }
  write_listing_lines(listing, format_values("('Z-score For Too ',A,' Runs = ',A,'  (P=',F6.4,')')",
                                             std::string(direction), in_sentence("(1P,G15.4)", z), SR_NORMAL_CDF(z)));
}

}  // namespace

// The factor is about 1 / sqrt(2), which fits erf to a normal of unit variance; x = 0 gives 0.5.
double SR_NORMAL_CDF(double x) { return 0.5 * (std::erf(x * 0.707106781373095) + 1.0); }

void SR_RUNS_TEST(std::span<const double> r, std::ostream* listing) {
  const int n = static_cast<int>(r.size());
  if (listing == nullptr || n <= 10) return;
  // Zero counts as positive, so a residual of exactly 0 continues a positive run.
  auto positive = [](double x) { return x >= 0.0; };
  // Counts and products in 64 bits: 2 n+ n- (2 n+ n- - N) passes 32 bits
  // from a few hundred residuals on.
  const long long n_pos = std::count_if(r.begin(), r.end(), positive);
  const long long n_neg = n - n_pos;
  const long long N = n_pos + n_neg;
  const long long twice = 2 * n_pos * n_neg;
  // With 6 positive and 6 negative residuals, twice is 72, mu is 72 / 12 + 1 = 7 and sigma is
  // sqrt(72 x 60 / (144 x 11)), about 1.65.
  const double mu = static_cast<double>(twice) / static_cast<double>(N) + 1.0;
  const double sigma = std::sqrt(static_cast<double>(twice) * static_cast<double>(twice - n_pos - n_neg) /
                                 (static_cast<double>(N * N) * static_cast<double>(N - 1)));
  int R = 1;
  for (int i = 0; i + 1 < n; ++i)
    if (positive(r[i]) != positive(r[i + 1])) ++R;
  write_listing_lines(*listing, "");
  write_listing_lines(*listing, "The Actual Number of Runs for the Residuals was " + trim(format_values("(I5)", R)));
  write_listing_lines(*listing, "and the Expected Number of Runs was " + in_sentence("(F8.2)", mu) + " +/- " +
                                    in_sentence("(F8.2)", sigma));
  // The 0.5 is a continuity correction: R = 4, mu = 7 and sigma 1.65 give z = 2.5 / 1.65, about
  // 1.51. When R equals mu, both lines are written.
  if (R >= mu) z_score_line(*listing, "Many", std::fabs(R - mu - 0.5) / sigma);
  if (R <= mu) z_score_line(*listing, "Few", std::fabs(R - mu + 0.5) / sigma);
}

void SR_RESIDUAL_ACF(std::span<const double> r, std::ostream* listing) {
  const int n = static_cast<int>(r.size());
  if (listing == nullptr || n < 10) return;
  write_listing_lines(*listing, format_values("(/,'Autocorrelation Analysis for Weighted Residuals',/,10X,"
                                              "'LAG    AUTOCORR          +/-             P',13X,'1-P')"));
  double m = 0.0;
  for (double x : r) m += x;
  m /= n;
  double c0 = 0.0;
  for (double x : r) c0 += (x - m) * (x - m);
  c0 /= n;
  // c0 divides the lag sums below; a NaN or infinite residual makes it NaN.
  if (c0 == 0.0 || std::isnan(c0)) {
    write_listing_lines(*listing,
                        format_values("(10X,'Autocovariance(0)=0, autocorelation ','cannot be calculated!')"));
    return;
  }
  // n = 10 gives 7 lags, n = 20 or more gives 15. L stays below n, so each lag has pairs to sum.
  const int L = std::min(static_cast<int>(0.75f * static_cast<float>(n)), 15);
  const double threshold = static_cast<double>(0.025f);
  int marked = 0;
  for (int k = 1; k <= L; ++k) {
    double sum = 0.0;
    for (int i = 0; i + k < n; ++i) sum += (r[i + k] - m) * (r[i] - m);
    // The sum is divided by n, not by its n - k terms, which damps the estimates at long lags.
    const double a = sum * (1.0 / n) * (1.0 / c0);
    // For n = 20 and k = 5 this is 15 / (20 x 22), about 0.034, so s is about 0.185.
    const double v = (n - k) * (1.0 / n) * (1.0 / (n + 2.0));
    if (!(v > 0.0)) {
      write_listing_lines(*listing, format_values("(8X,I5,1X,4X,F6.4)", k, a));
      continue;
    }
    const double s = std::sqrt(v);
    // The absolute value lets strong negative correlation be marked too; a mark needs |a / s|
    // above about 1.96.
    const double Phi = SR_NORMAL_CDF(std::fabs(a / s));
    const double P = 1.0 - Phi;
    const bool significant = P < threshold;
    if (significant) ++marked;
    write_listing_lines(*listing, format_values("(8X,I5,A1,4X,F6.4,9X,F6.4,9X,F6.4,9X,F6.4)", k,
                                                std::string(significant ? "*" : " "), a, s, P, Phi));
  }
  write_listing_lines(*listing, format_values("(F4.0,'% of first ',I2,' residual autocorrelations are significantly "
                                              "non-zero (P<0.025).')",
                                              100.0 * marked / L, L));
}

}  // namespace tervalix
