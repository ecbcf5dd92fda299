// The general fitting engine: it fits the parameters its caller marks to
// observed values by particle swarm, Nelder-Mead or Levenberg-Marquardt
// under a least-absolute, least-squares or min-max criterion, lets the user
// stop a fit, and reports the fit with information criteria and asymptotic
// standard errors. It knows its caller's model only as a callback. The
// methods keep all they count in the fit's own state and reach the user only
// through its display, which gets their failures as records; the dialog
// front reads the options and words the failures.
#pragma once

#include <string>

#include "numeric_text/random.h"
#include "sigresp/core/fit_state.h"

namespace tervalix {

double OBJECTIVE_L1(const fit_problem& problem);
double OBJECTIVE_L2(const fit_problem& problem);
// OBJECTIVE_L2 of the model values given instead of CALC: the weighted sum of
// squared residuals of the points in use.
double l2_objective_at(const fit_problem& problem, const double* values);
double OBJECTIVE_MINMAX(const fit_problem& problem);

// Counts the usable values and the fitted parameters into the settings and
// builds the fitted-parameter list (the methods read them).
void count_fit_problem(fit_state& fit, const fit_problem& problem);

// The particle swarm draws its trials from random.
void PARTICLE_SWARM_FIT(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective,
                        random_generator& random);
void NELDER_MEAD_FIT(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective);
// mode 0 fits; mode 1 leaves the covariance in PprimeP and the weighted SSR
// in the scale value.
void MARQUARDT_FIT(fit_state& fit, fit_problem& problem, fit_outcome& outcome, int mode);

// Solves A x = RHS for a symmetric NDIM x NDIM matrix (column storage, only
// the upper triangle read) by A = U'U: the shared CHOLESKY_FACTOR on the
// Marquardt method's arrays. OK is set to 0 when a pivot is zero or
// undefined; a negative pivot is taken by its absolute value. The caller sets
// OK to 1 before the call.
void INFO_MATRIX_CHOLESKY(const double* A, double* SOL, const double* RHS, int NDIM, int& OK, double* FACT,
                          double* WORK);

// The steps every method shares.
namespace fit_steps {
// A method's start: no evaluations, flags clear, no best value, and the
// vector as best and start point.
void begin(fit_state& fit, fit_problem& problem, fit_outcome& outcome);
// True when the display says the user asked to stop.
bool abort_requested(const fit_state& fit);
// counter/maximum into the status label.
void show_status(const fit_state& fit, int counter);
// The model at the current parameter vector into CALC; false when it
// failed. Otherwise the objective becomes the last value, and a new best
// value takes the vector into the best point (and shows progress when Plot
// As You Go is on).
bool trial(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective);
// Keeps the vector as the best point when value improves on the best.
void keep_if_best(fit_state& fit, fit_problem& problem, double value);
// The best point back into the vector, evaluated once more; BEST and the
// result lines of a method's end.
void end_step(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective);
// "After", counter, " function calls NORM = ", best.
std::string evaluations_line(int counter, double best);
}  // namespace fit_steps

}  // namespace tervalix
