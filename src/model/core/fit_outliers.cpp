// The weighted residuals of a fit's points and their outliers.
#include "model/core/fit_outliers.h"

#include <algorithm>
#include <cmath>

#include "model/core/pulse_model.h"

namespace tervalix {

namespace {

constexpr double kOutlierRatio = 4.0;

}  // namespace

weighted_residuals compute_residuals(std::span<const data_point> points) {
  weighted_residuals w;
  w.R.assign(points.size(), 0.0f);
  w.weighted.assign(points.size(), false);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const data_point& p = points[i];
    if (!has_usable_uncertainty(p)) continue;
    const float r = (p.Y - p.FX1) / p.DY;
    if (!std::isfinite(r)) continue;
    w.R[i] = r;
    // A point without REPS keeps its residual but stays out of SS and m, and so cannot become an
    // outlier.
    if (p.REPS > 0) {
      w.weighted[i] = true;
      w.SS += static_cast<double>(r * r);
      ++w.m;
    }
  }
  // Both ends start at 0, so the range includes 0 even when all residuals have the same sign.
  for (float r : w.R) {
    w.rmin = std::min(w.rmin, r);
    w.rmax = std::max(w.rmax, r);
  }
  if (std::fabs(w.rmin - w.rmax) < 1.0e-4f) {
    w.rmin = -1.0f;
    w.rmax = 1.0f;
  }
  return w;
}

std::vector<bool> find_outliers(const weighted_residuals& w) {
  std::vector<bool> flags(w.R.size(), false);
  if (w.m <= 1) return flags;
  for (std::size_t i = 0; i < w.R.size(); ++i) {
    if (!w.weighted[i]) continue;
    // The point's own square is taken out of SS, so a large residual does not raise its own
    // threshold. For 1, 1, 1, 1 and 5, SS is 29 and the others give sqrt(4 / 4) = 1, so 5 is
    // flagged.
    const double others = std::sqrt(std::fabs(w.SS - static_cast<double>(w.R[i] * w.R[i])) / (w.m - 1));
    flags[i] = std::fabs(static_cast<double>(w.R[i])) / others > kOutlierRatio;
  }
  return flags;
}

std::vector<bool> fit_outliers(std::span<const data_point> points) { return find_outliers(compute_residuals(points)); }

}  // namespace tervalix
