// The quick arrays of the deconvolution fit: the points' time, concentration,
// uncertainty and replicate count in packed single-precision arrays, taken
// when the driver refreshes, and the model and residual the fit objective
// evaluates from them thousands of times per fit.
#pragma once

#include <span>
#include <vector>

#include "data/core/data_set.h"
#include "model/core/pulse_model.h"

namespace tervalix {

struct quick_arrays {
  std::vector<float> x, y, dy;
  std::vector<int> reps;
  pulse_model_times times;  // x as the model takes it
  int npts() const { return static_cast<int>(x.size()); }
};

// Takes the points' X, Y, DY and REPS.
quick_arrays make_quick_arrays(std::span<const data_point> points);

// PULSE_MODEL_QUICK: the concentration of PULSE_MODEL_CURVE at the quick
// times, with the counts the fit copied and the half-lives in single
// precision, into FX1 of the first npts points. error 1 on a failed
// evaluation (the failing point and every later one keep their FX1).
// held_pulses as pulse_model_at_times takes it.
void PULSE_MODEL_QUICK(const quick_arrays& quick, const pulse_model_layout& layout, const data_set_record& record,
                       std::span<data_point> points, int& error, std::span<const char> held_pulses = {});

// The RMS weighted residual sqrt(|SS / n|) over the points with REPS > 0,
// each residual (y - FX1) / dy in single precision and summed in double.
// n is returned too; with n = 0 the value is 0.
double quick_weighted_rms(const quick_arrays& quick, std::span<const data_point> points, int& n);

// The weighted residuals (y - C) / dy in double precision of the model
// values C (the first C.size() points), one for each point with REPS > 0,
// in order.
void quick_weighted_residuals_in_double(const quick_arrays& quick, std::span<const double> C, std::vector<double>& r);

}  // namespace tervalix
