// The numerical kernels of the signal-response analysis: the model response
// of up to five delayed, spread and transformed inputs combined, plus basal
// secretion, convolved with a one- or two-exponential elimination; the
// mapping between model values and the constrained values a fit varies; the
// model grid, the parameters in use and the response points in use. Pure
// functions of the state: no dialog, no store, no file.
#pragma once

#include <optional>
#include <string>

#include "sigresp/core/sr_state.h"

namespace tervalix {

// Linear interpolation of the table (TX(j), TY(j)), j = 1..NT, TX ascending
// and NT >= 2, at the ascending times X(i) - SHIFT, i = 1..N, into OUT(i).
// Times outside the table are extrapolated along its end segments.
void INTERPOLATE_SERIES(int NT, const double* TX, const double* TY, int N, const double* X, double* OUT,
                        double SHIFT);

// DST(k) = SCALE x sum over j = LO..HI of accum1(j) x SRC(k - j), k = 1..N;
// terms outside 1..N are dropped. accum2 is the accumulator.
void CONVOLVE_KERNEL(sr_state& state, int N, const double* SRC, double* DST, int LO, int HI, double SCALE);

// Builds the spreading kernel of spread w (w >= 0) in accum1(-m..m),
// normalised to sum 1, for state.spreading; returns m.
int build_spreading_kernel(sr_state& state, double w);

// Why the model could not be evaluated: a parameter outside what its check
// allows.
enum class sr_model_failure_kind {
  kNegativeDelay,
  kDelayBeyondMaximum,
  kNegativeSpread,      // names the spread
  kSpreadBeyondMaximum, // names the spread
  kHillSlopeNotPositive,
  kHillThresholdNotPositive,
  kNegativeBasal,
  kHalfLifeNotPositive,        // one exponential
  kFirstHalfLifeNotPositive,   // two exponentials
  kFractionOutsideZeroToOne,   // the second exponential's fraction
  kSecondHalfLifeNotPositive,
  kNegativeC0,
};

// A failed check with the name of the parameter its message shows (empty
// for the checks that name none).
struct sr_model_failure {
  sr_model_failure_kind kind = sr_model_failure_kind::kNegativeDelay;
  std::string parameter;
};

// Evaluates the model on the grid (results columns 2 to 18) and at the times
// X(1..N) into CALC. Returns the first failed check, or none on success;
// CALC is untouched after a failure.
std::optional<sr_model_failure> evaluate_signal_response(sr_state& state, int N, const double* X, double* CALC);

// 10^c with its exponent clamped, so that no constrained value overflows.
double power_of_ten(double c);

// The model value of constrained value c under a constraint type: 0 c
// itself, 1 10^c, 2 the fraction 1 / (1 + 10^-c), 3 and 4 that fraction of
// Max_Delay and of Max_Spread; an unknown type gives the value `unchanged`.
double model_value_from_constrained(int constraint_type, double c, double max_delay, double max_spread,
                                    double unchanged);

// Maps the constrained values C(1..NPAR) of every fitted slot into `value`,
// slots in ascending order (a fitted Max_Delay before the delays it scales).
void map_constrained_values(SR_PARAMETERS& table, int NPAR, const double* C);

// Whether model value v lies in the range its constraint type allows for a
// fit to start (bounds included), and its constrained value.
bool constrained_from_model_value(int constraint_type, double v, double max_delay, double max_spread, double& c);

// The largest Max_Delay and Max_Spread, and the largest magnitude of any
// other parameter.
inline constexpr double kLargestSrMaximum = 0.179E309;
inline constexpr double kLargestSrValue = 1.0E300;

// The values a parameter's grid cell accepts under its constraint type: at
// least 0 for types 1 to 4, at most 1, the maximum delay or the maximum
// spread for types 2, 3 and 4 (a replayed value is held to the same range).
struct parameter_value_range {
  double lowest = -kLargestSrValue, highest = kLargestSrValue;
};
parameter_value_range parameter_cell_range(int constraint_type, double max_delay, double max_spread);

// Largest model grid the analysis lays out.
inline constexpr int kSrMaxGridPoints = 500000;

// Number of grid points for the common range and maxima at spacing h, or -1
// when the range or spacing give no finite count (cut to kSrMaxGridPoints + 1
// above the cap).
int sr_grid_points(double t_start, double t_end, double max_delay, double max_spread, double h);

// Allocates results (n_grid rows), accum1 and accum2 and lays out the grid
// times. state.n_grid must be set.
void lay_out_grid(sr_state& state);

// Marks the SR_PARAMETERS slots the current model configuration uses, names
// the elimination slots, and sets n_in_use, grid_row and grid_param.
void choose_parameters_in_use(sr_state& state);

// Picks the response points in use (f_pointer, n_used, first_used,
// last_used) and computes ssr0. A point is in use when it has replicates, a
// value, a positive uncertainty and a time inside the modelled window.
void pick_response_points(sr_state& state);

// The weighted sum of squared residuals of the response points in use
// against raw_data column 25.
double weighted_ssr(const sr_state& state);

}  // namespace tervalix
