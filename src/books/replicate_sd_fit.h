// The apparent uncertainty model of a data set's assay: the fit of
// SD(x) = sqrt((MDC/2)^2 + (CV/100 x)^2) to the uncertainties of its
// measured points, by least absolute deviations with a downhill simplex.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "data/core/data_set.h"
#include "model/core/simplex.h"

namespace tervalix {

// MDC and CV (percent) of the fit, kMissingValue when there is none, and the
// mean replicate count of the points taken (kMissingValue when the fit stopped
// before minimising).
struct replicate_sd_fit {
  float MDC = kMissingValue;
  float CV = kMissingValue;
  float mean_reps = kMissingValue;
};

// Fits the model to the points with REPS >= 1 and a model concentration in
// FX1, taking those whose Y lies above the lowest hundredth of their range.
// No fit when that range is flat, fewer than 3 points are taken or the
// minimiser needs 10000 evaluations.
replicate_sd_fit FIT_REPLICATE_SD_MODEL(const data_set_record& record, std::span<const data_point> points);

// Nelder-Mead on the simplex (values matching its vertices on entry) until
// the best and worst values agree to the relative tolerance (both zero counts
// as agreement; row 1 then holds the best vertex) or 10000 evaluations are
// made. evaluations receives the count of objective calls.
using fit_objective = std::function<double(std::span<const double>)>;
void MINIMISE_FIT_OBJECTIVE(simplex_vertices& simplex, double tolerance, const fit_objective& objective,
                            int& evaluations);

}  // namespace tervalix
