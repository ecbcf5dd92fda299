// Tests of the weighted residuals of a final fit appended to an analysis
// listing: a runs test on their signs and their autocorrelation at lags 1 to
// at most 15.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "data/core/data_set.h"

namespace tervalix {

// Forms R = (Y - FX1) / DY over the record's points (points whose DY is zero
// or missing are left out, and the listing says how many), appends the runs
// test and the "Weighted" autocorrelation table to the existing listing, and
// puts a short summary of significant results into summary. Returns 0, or 1
// when the listing cannot be opened or the record's point count is unusable.
int FIT_RESIDUAL_TESTS(const std::string& listing_name, const data_set_record& record,
                       std::span<const data_point> points, std::string& summary);
// The same into a listing of the caller's: 1 only for an unusable point
// count.
int FIT_RESIDUAL_TESTS(std::ostream& listing, const data_set_record& record, std::span<const data_point> points,
                       std::string& summary);

// Runs test on the signs of R (R >= 0 counts as positive); nothing below 6
// residuals.
void FIT_RUNS_TEST(std::span<const float> R, std::string& summary, std::ostream& listing);

// Autocorrelation of R with standard errors and one-sided probabilities;
// nothing below 10 residuals.
void FIT_RESIDUAL_AUTOCORRELATION(const std::string& kind, std::span<const float> R, std::string& summary,
                                  std::ostream& listing);

}  // namespace tervalix
