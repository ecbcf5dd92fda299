// The deconvolution fit's quick arrays, quick model and residual.
#include "deconv/core/quick_model.h"

#include <algorithm>
#include <cmath>

namespace tervalix {

// The arrays are a snapshot: a later change to a point's Y, DY or REPS has no effect on the
// residuals until they are built again, as the automatic analysis does in its refresh after each
// Calculate.
quick_arrays make_quick_arrays(std::span<const data_point> points) {
  quick_arrays quick;
  for (const data_point& p : points) {
    quick.x.push_back(p.X);
    quick.y.push_back(p.Y);
    quick.dy.push_back(p.DY);
    quick.reps.push_back(p.REPS);
  }
  // Built from the finished x, so it has to follow the loop.
  quick.times = pulse_model_times(quick.x);
  return quick;
}

void PULSE_MODEL_QUICK(const quick_arrays& quick, const pulse_model_layout& layout, const data_set_record& record,
                       std::span<data_point> points, int& error, std::span<const char> held_pulses) {
  pulse_model_at_times(quick.times, layout, record, points, error, held_pulses);
}

namespace {

// f(r) for the single-precision residual of every point with REPS > 0.
template <typename F>
void for_each_weighted_residual(const quick_arrays& quick, std::span<const data_point> points, F f) {
  // The shorter of the two lengths bounds the loop, so a points span of another size than the
  // snapshot is never read past its end.
  const int count = std::min(quick.npts(), static_cast<int>(points.size()));
  for (int i = 0; i < count; ++i) {
    if (quick.reps[static_cast<std::size_t>(i)] <= 0) continue;
    f((quick.y[static_cast<std::size_t>(i)] - points[static_cast<std::size_t>(i)].FX1) /
      quick.dy[static_cast<std::size_t>(i)]);
  }
}

}  // namespace

double quick_weighted_rms(const quick_arrays& quick, std::span<const data_point> points, int& n) {
  double SS = 0.0;
  n = 0;
  // The float parameter rounds each residual to single precision before it is squared in double;
  // residuals 1, -2 and 2 give SS = 9, n = 3 and a result of about 1.732.
  for_each_weighted_residual(quick, points, [&](float r) {
    SS += static_cast<double>(r) * r;
    ++n;
  });
  return n > 0 ? std::sqrt(std::fabs(SS / n)) : 0.0;
}

void quick_weighted_residuals_in_double(const quick_arrays& quick, std::span<const double> C, std::vector<double>& r) {
  r.clear();
  const std::size_t count = std::min(quick.x.size(), C.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Skipped points leave no gap, so r's indices are not point indices: with reps 2, 0, 1, r[1]
    // belongs to the third point.
    if (quick.reps[i] > 0) r.push_back((static_cast<double>(quick.y[i]) - C[i]) / quick.dy[i]);
  }
}

}  // namespace tervalix
