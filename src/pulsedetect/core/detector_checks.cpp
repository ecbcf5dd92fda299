// The checks around the pulse detector: the values a command file gives, the
// elimination they describe and the warning of a fit its DY do not explain.
#include "pulsedetect/core/detector_checks.h"

#include <algorithm>
#include <cmath>

#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix::detector {

// Checks the settings a fit stands on and words the messages for a fit that failed or left too
// large a variance. The checks and elimination_of use the same 0.001 limit, so a second half-life
// is demanded exactly when the elimination has two components. elimination_of copies its arguments
// unchecked and relies on the checks having passed. Both message builders only read what they are
// given and share value_text, so numbers look alike in each.
bool valid_half_lives(double half_life1, double fraction2, double half_life2, std::string& error) {
  // Written as !(x > 0) so that a NaN half-life is refused too; with fraction2 at 0.0005
  // half_life2 is not looked at.
  if (!(half_life1 > 0) || (fraction2 >= 0.001 && !(half_life2 > 0)) || fraction2 < 0 || fraction2 >= 1) {
    error = "the half-lives must be positive and Fraction Half-Life-2 from 0 to below 1";
    return false;
  }
  return true;
}

bool valid_probability(double p, const std::string& name, std::string& error) {
  if (p > 0 && p < 1) return true;
  error = name + " must lie between 0 and 1";
  return false;
}

elimination elimination_of(double half_life1, double fraction2, double half_life2) {
  elimination e;
  e.half_life1 = half_life1;
  e.two_components = fraction2 >= 0.001;
  e.fraction2 = fraction2;
  e.half_life2 = half_life2;
  return e;
}

namespace {

// A value for a reason: its number trimmed.
std::string value_text(double x) { return trim(format_values("(1P,G12.5)", x)); }

}  // namespace

std::string fit_failure(const std::vector<sample>& samples, const elimination& elim, double secretion_sd) {
  double shortest = HUGE_VAL, longest = 0, largest = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    largest = std::max(largest, std::fabs(samples[i].y));
    // The first sample has no interval before it; times 0, 10, 30 give a shortest of 10 and a
    // longest of 20.
    if (i == 0) continue;
    shortest = std::min(shortest, samples[i].x - samples[i - 1].x);
    longest = std::max(longest, samples[i].x - samples[i - 1].x);
  }
  std::string values = "Half-Life-1 " + value_text(elim.half_life1);
  if (elim.two_components)
    values += ", Fraction Half-Life-2 " + value_text(elim.fraction2) + ", Half-Life-2 " + value_text(elim.half_life2);
  return "the pulse model cannot be fitted to the data at " + values + ", secretion SD " +
         value_text(secretion_sd) + ", sampling intervals from " + value_text(shortest) + " to " +
         value_text(longest) + ", concentrations up to " + value_text(largest);
}

std::string fit_warning(const model_fit& fit, const elimination& elim) {
  // The limit itself still passes: 9.0 gives no warning, 9.5 does.
  if (!(fit.search_variance > kLargestFitVariance)) return {};
  const std::size_t pulses = fit.positions.size();
  // The "three times" in the text is the square root of kLargestFitVariance, so the two must
  // change together.
  return std::string(kFitWarningLead) + ": with " + std::to_string(pulses) + (pulses == 1 ? " pulse" : " pulses") +
         " at Half-Life-1 " + value_text(elim.half_life1) + " the weighted residual variance is " +
         value_text(fit.search_variance) + ", above " + value_text(kLargestFitVariance) +
         " (residuals more than three times the samples' SD)";
}

}  // namespace tervalix::detector
