// What a fit writes into its caller's listing (may be null) and into its six
// result lines: the counts of values and parameters or why there is nothing
// to fit, the fitted values, the best value with the values it rests on, the
// information criteria of a least-squares fit, the asymptotic standard
// errors and correlations, and the result lines themselves. Nothing here
// runs a fit; the engine's front decides which parts a report has.
#pragma once

#include <ostream>
#include <string>

#include "sigresp/core/fit_state.h"

namespace tervalix {

// A result line: the text cut or blank-padded to 50 characters.
std::string fit_result_line(const std::string& text);

// The usable values n and the fitted parameters k.
void write_fit_counts(std::ostream* listing, const FIT_SETTINGS& s);
// The reason nothing was fitted, between blank lines.
void write_fit_refusal(std::ostream* listing, const std::string& reason);

// The fitted parameters with their values.
void write_fitted_values(std::ostream* listing, const fit_problem& problem);

// Result lines 3 to 6: the information criteria of a least-squares fit from
// its weighted SSR, blank under another criterion.
void put_information_criteria(FIT_SETTINGS& s, double SSR);

// The best objective value and the listed values it rests on.
void write_best_value(std::ostream* listing, const fit_problem& problem, const FIT_SETTINGS& s, double best);

// The method gives no confidence intervals: said in the listing and in
// result line 2.
void write_no_confidence_intervals(std::ostream* listing, FIT_SETTINGS& s);

// Standard errors (when there are more values than parameters) and the
// correlation matrix from the fit's covariance PprimeP and scale value.
void write_asymptotic_errors(std::ostream* listing, const fit_state& fit, const fit_problem& problem);

// A blank line and the six result lines.
void write_result_lines(std::ostream* listing, const FIT_SETTINGS& s);

}  // namespace tervalix
