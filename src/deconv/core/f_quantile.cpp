// F quantile and probability level of the pulse tests, on the approximation
// of the F quantile shared with LSFIT2; the probability P comes in single
// precision, and so does the result.
#include "deconv/core/f_quantile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric_text/numeric_utils.h"

namespace tervalix {

double F_QUANTILE_TERM(double F, double nu1, double nu2) { return PAULSON_Z(F, nu1, nu2); }

float F_QUANTILE(int nu1, int nu2, float P) {
  if (!(P > 0.5f)) return -1.0f;
  if (nu2 == 1 && P > 0.99f) return 5000.0f;
  const double z = normal_upper_deviate(1.0f - P);
  if (nu1 < 1 || nu2 < 1) return -1.0f;
  double F = kLargestFQuantile;
  // Where Paulson's deviate never reaches z the quantile is beyond any F a
  // fit can show.
  if (!approximate_f_quantile(z, nu1, nu2, F) || F > kLargestFQuantile) F = kLargestFQuantile;
  return static_cast<float>(F);
}

float F_PROBABILITY(int nu1, int nu2, float F) {
  float lo = 0.501f, hi = 0.995f;
  if (!(F >= F_QUANTILE(nu1, nu2, 0.501f))) return kLowestFLevel;
  if (F > F_QUANTILE(nu1, nu2, 0.995f)) return kHighestFLevel;
  float mid = lo;
  for (int step = 0; step < 14; ++step) {
    mid = (lo + hi) * 0.5f;
    if (F < F_QUANTILE(nu1, nu2, mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return mid;
}

float pulse_removal_F(int nu2, double SS_without, double SS_with) {
  constexpr double largest = std::numeric_limits<float>::max();
  if (!(SS_with > 0.0)) return SS_without > 0.0 ? static_cast<float>(largest) : 0.0f;
  return static_cast<float>(std::clamp(0.5 * nu2 * (SS_without / SS_with - 1.0), -largest, largest));
}

}  // namespace tervalix
