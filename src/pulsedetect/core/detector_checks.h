// The checks around the pulse detector that the pulse programs share: the
// method's settings from the half-lives given, the checks of the values a
// command file gives, the elimination they describe, and the warning of a fit
// whose residuals its DY do not explain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pulsedetect/core/detector.h"

namespace tervalix::detector {

// A baseline's drift is sought on the scale of this many half-lives given
// (see fit_settings::drift_scale): slower than the pulses' decay.
inline constexpr double kDriftScale = 4.0;
// Pulse and Pulse2 try secretion SDs down to the filter SD over 1.5 to this
// power: the filter SD given by default, half the sampling interval, is no
// floor of the pulses' own SD. Pulse4's Min Secretion Event SD is one.
inline constexpr int kSdsBelowFilter = 3;

// The half-lives' check: Half-Life-1 positive, Fraction Half-Life-2 from 0 to
// below 1 and, when it is 0.001 or more, Half-Life-2 positive.
bool valid_half_lives(double half_life1, double fraction2, double half_life2, std::string& error);
// A probability strictly between 0 and 1; the error names it otherwise.
bool valid_probability(double p, const std::string& name, std::string& error);
// The elimination of the half-lives: two components when Fraction
// Half-Life-2 is 0.001 or more.
elimination elimination_of(double half_life1, double fraction2, double half_life2);

// Why a fit failed, with the values the fit stands on that may lie beyond
// what the model can hold: the half-lives, the secretion SD, the sampling and
// the largest concentration.
std::string fit_failure(const std::vector<sample>& samples, const elimination& elim, double secretion_sd);

// A fit whose pulses and baseline's drift, as sought, leave a weighted
// residual variance above this does not fit the data, or its DY are too
// small: its residuals are more than three times the samples' SD (DY).
inline constexpr double kLargestFitVariance = 9.0;
// The beginning of the listing's line that says so; the analyses look for it
// to show it in the log and the status.
inline constexpr std::string_view kFitWarningLead =
    " WARNING: the model does not fit the data, or the DY are too small";
// The listing's warning line when the variance the pulses sought leave is
// above kLargestFitVariance, else empty. The fit is still the answer: where
// the DY are too small the true model itself leaves such a variance. A drift
// of the baseline that the pulses were sought beside is not held against the
// fit: the model's one basal secretion leaves it, and the pulses found stand.
std::string fit_warning(const model_fit& fit, const elimination& elim);

}  // namespace tervalix::detector
