// The computation of the single cosine analysis: the model
// Y = Amplitude cos(2 pi (X - Phase) / Period) + Mean + Slope X, the
// reference fit of the mean, the starting estimates, the scan of trial
// periods, the user's fit with confidence limits and the subtraction of a
// cosine from the series. Every fit is LSFIT2's.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

inline constexpr int kCosineParameters = 5;
enum cosine_parameter { kPeriod = 1, kAmplitude, kPhase, kMean, kSlope };  // index from 1

using cosine_vector = std::array<double, kCosineParameters>;
using cosine_flags = std::array<int, kCosineParameters>;

// "Period", "Amplitude", "Phase", "Mean", "Slope", each 10 characters.
const std::array<std::string, kCosineParameters>& cosine_labels();

// The model at x(I) (I from 1) for the parameters P; a period that is not
// positive sets IERR to 1 and gives 0.
double COSINE_MODEL(std::span<const double> P, std::span<const double> x, int I, int& IERR);

// The partial derivatives of the model at x(I) by each of the five
// parameters into partials (by parameter, from 0); a period that is not
// positive sets IERR to 1 and leaves them.
void cosine_partials(std::span<const double> P, std::span<const double> x, int I, std::span<double> partials,
                     int& IERR);

// One row of the period scan.
struct cosine_scan_row {
  float period = 0.0f;
  float percent = 0.0f;  // of the reference variance, at most 100
};

// What the analysis keeps of its working copy between its steps.
struct cosine_fit_state {
  std::vector<double> x, y, dy;
  // The series as LSFIT2 fits it: Y and DY over unit. The unit is 1 unless
  // the largest magnitude of Y is so large (above 1E10) that LSFIT2's steps
  // in absolute terms (a parameter at 0 moves by 0.001) no longer move the
  // model; it is then the power of two nearest that magnitude.
  double unit = 1.0;
  std::vector<double> fit_y, fit_dy;
  std::vector<double> fxs;  // what LSFIT2 left of its last call
  std::vector<cosine_scan_row> scan;
  cosine_vector fit{};
  cosine_flags fit_flags{};
  cosine_vector grid_values{};
  cosine_flags grid_flags{};
  cosine_vector lower{};
  cosine_vector upper{};
  // Sides of the limits' box that the confidence region reaches well past
  // (1 for such a side): that limit bounds nothing.
  cosine_flags lower_open{};
  cosine_flags upper_open{};
  double reference_variance = 0.0;
  int reference_error = 0;  // error code of the reference fit; the scan needs 0
  double fit_variance = 0.0;
  int error_code = 0;
  bool fit_curve_shown = false;
  bool results_available = false;
};

// Copies the series, fits the mean alone (the reference), sets the starting
// estimates into the grid values and flags, and scans the trial periods
// X(j) - X(1), j = 4..N. Each trial fit starts at the weighted linear
// least-squares cosine of its period and takes analytic partials. When the
// reference fit fails (reference_error not 0) there is no scan.
// between_trials (may be empty) is called before each trial period, so that
// a long scan can be stopped (it throws to stop; the state is then partial).
void cosine_initial_analysis(cosine_fit_state& state, std::span<const data_point> points,
                             const std::function<void()>& between_trials = {});

// A positive amplitude, and the phase in [0, Period).
void normalise_cosine(cosine_vector& p);

// Moves the confidence limits of a fit with its normalisation (raw to
// normalised values), so that each interval still holds its value: a flipped
// amplitude flips its interval, and the phase interval shifts with the phase.
void normalise_cosine_limits(const cosine_vector& raw, const cosine_vector& normalised, cosine_vector& lower,
                             cosine_vector& upper);

// Fits the grid values with the grid flags (LSFIT2 with confidence limits
// at 0.682) and normalises the result. Returns the error code: 0 on success,
// which alone gives results and the fit curve; any other code, positive or
// negative, leaves neither. A successful fit also marks the open sides of
// its limits (cosine_open_limits).
int cosine_user_fit(cosine_fit_state& state);

// Whether the last fit succeeded: LSFIT2's code is 0.
bool cosine_fit_succeeded(const cosine_fit_state& state);

// Marks each side of a successful fit's limits past which the confidence
// region (sum of squares at most its minimum times the critical ratio)
// reaches well beyond the box: the one-parameter profile, the sum of squares
// with parameter k held and the other fitted ones fitted, stays within the
// region at 1.5, 2 and 3 times the side's distance from the fitted value.
// Where the quadratic approximation describes the region, the box falls
// short of the profile by at most the square root of the number of fitted
// parameters (at most 2.24), so such a region is never marked.
void cosine_open_limits(cosine_fit_state& state);

// 100 x the fit variance over the reference variance.
double cosine_percent(const cosine_fit_state& state);

// The period of the scan row with the smallest percent (the first of equal
// ones); false when the scan has no row.
bool best_scan_period(const cosine_fit_state& state, double& period);

// Subtracts the cosine of the grid values from Y of every point (nothing
// when the period is not positive) and renames the handle " modified ...".
void cosine_subtract(cosine_fit_state& state, data_set_record& record, std::span<data_point> points);

}  // namespace tervalix
