// Tests of the weighted residuals of a signal-response fit appended to its
// listing: a runs test on their signs and their autocorrelation at lags 1
// to at most 15.
#pragma once

#include <ostream>
#include <span>

namespace tervalix {

// The standard normal cumulative probability.
double SR_NORMAL_CDF(double x);

// Runs test; writes nothing without a listing or with 10 residuals or fewer.
void SR_RUNS_TEST(std::span<const double> residuals, std::ostream* listing);

// Autocorrelation with standard errors, one-sided probabilities and a mark
// for P < 0.025; writes nothing without a listing or below 10 residuals.
void SR_RESIDUAL_ACF(std::span<const double> residuals, std::ostream* listing);

}  // namespace tervalix
