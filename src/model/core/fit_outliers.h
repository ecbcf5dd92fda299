// The weighted residuals of a fit's points and the outliers among them: a
// measured point whose residual is more than 4 times the root mean square of
// the other measured residuals. A point whose DY cannot weight its residual
// has a residual of 0 and is never an outlier.
#pragma once

#include <span>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

struct weighted_residuals {
  std::vector<float> R;         // R(i) = (Y - FX1) / DY, element i-1
  std::vector<bool> weighted;   // measured points whose DY weights them
  int m = 0;                    // their number
  double SS = 0.0;              // sum of their R(i) squared
  float rmin = 0.0f, rmax = 0.0f;
};

weighted_residuals compute_residuals(std::span<const data_point> points);

// Flags the measured points whose residual exceeds 4 times the root mean
// square of the other measured residuals; none when fewer than 2 are measured.
std::vector<bool> find_outliers(const weighted_residuals& w);

// The outliers among the points as the residual section finds them, one
// flag per point: a point in use whose weighted residual (Y - FX1) / DY is
// more than 4 times the root mean square of the others in use.
std::vector<bool> fit_outliers(std::span<const data_point> points);

}  // namespace tervalix
