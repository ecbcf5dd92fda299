// The general fitting engine: it fits the parameters its caller marks to
// observed values by particle swarm, Nelder-Mead or Levenberg-Marquardt
// under a least-absolute, least-squares or min-max criterion, reads its
// options from the caller's dialog fields, lets the user stop a fit, and
// reports the fit with information criteria and asymptotic standard errors.
// It knows its caller's model only as a callback. The methods keep all they
// count in the fit's own state and reach the user only through its display.
#pragma once

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tervalix {

inline constexpr int kFitMaxParameters = 60;
inline constexpr int kFitResultLines = 6;
inline constexpr int kFitResultWidth = 50;

// The dialog fields the engine reads its options from and shows its state in.
struct fit_field_set {
  int dialog = 0;
  int max_iterations = 0;
  int conv_limit = 0;
  int conv_cycles = 0;
  int method = 0;
  int criterion = 0;
  int confidence = 0;
  int plot_as_you_go = 0;
  int status = 0;
  int start_abort = 0;
  int cc_limit = 0;
  int derivative_range = 0;
};

struct FIT_SETTINGS {
  std::string method;
  std::string criterion;
  std::string interval;
  double conv_limit = 5.0E-6;
  double cc_limit = 0.9995;
  double derivative_range = 1.0E7;
  int conv_cycles = 2;
  int max_iterations = 2000;
  int n = 0;  // usable values
  int k = 0;  // fitted parameters
  std::array<std::string, kFitResultLines> lines;  // each 50 characters
};

// The model callback: computes CALC(1..N) for the parameter vector; sets
// error to 1 when it cannot and never back to 0.
using fit_model = std::function<void(int NPAR, double* params, int N, const double* X, const double* extra,
                                     double* CALC, int& error)>;
using fit_progress = std::function<void()>;

// What a fit works on: N observed values with their uncertainties and use
// entries (a value is used when USE >= 0.5), and NPAR parameters of which
// those with fit flag 1 move. Pointers index from 0; names are shown
// without trailing blanks.
struct fit_problem {
  int N = 0;
  const double* X = nullptr;
  const double* Y = nullptr;
  const double* SD = nullptr;
  const double* USE = nullptr;
  const double* extra = nullptr;
  double* CALC = nullptr;
  int NPAR = 0;
  double* params = nullptr;               // varied in place
  const double* listed_values = nullptr;  // shown under "Based up these values:"
  const int* fit_flags = nullptr;
  const std::string* names = nullptr;
  const int* listed = nullptr;
  fit_model model;
  fit_progress progress;
  int batch = 0;
};

struct fit_outcome {
  double best = 0.0;
  int abort = 0;
  int error = 0;
};

using fit_objective = double (*)(const fit_problem& problem);

double OBJECTIVE_L1(const fit_problem& problem);
double OBJECTIVE_L2(const fit_problem& problem);
// OBJECTIVE_L2 of the model values given instead of CALC: the weighted sum of
// squared residuals of the points in use.
double l2_objective_at(const fit_problem& problem, const double* values);
double OBJECTIVE_MINMAX(const fit_problem& problem);

// What a fit shows or asks while it runs. Every member may be left empty:
// the fit then goes without it.
struct fit_display {
  // Takes the waiting events; true when the user asked to stop.
  std::function<bool()> stop_requested;
  // The state of Plot As You Go, read at every new best point.
  std::function<bool()> plot_as_you_go;
  // A text into the status label.
  std::function<void(const std::string& text)> show_status;
  // A message for the user, with its title.
  std::function<void(const std::string& text, const std::string& title)> tell;
};

// One fit's own data: the dialog fields it reads its options from, its
// settings and result lines, the fitted parameter list, its counters, best
// and start points, and the covariance of its last second-mode
// Levenberg-Marquardt call. Each fit has its own, so that fits can run at once.
struct fit_state {
  fit_field_set fields;
  FIT_SETTINGS settings;
  fit_display display;
  std::vector<int> fitted;  // 0-based parameter indexes, ascending
  std::array<double, kFitMaxParameters> best_point{};
  std::array<double, kFitMaxParameters> start_point{};
  double best_value = 1.0E300;
  double last_value = 0.0;
  int evaluations = 0;
  std::vector<double> PprimeP;  // k x k, column after column
  double scale = 0.0;
};

// The display of a fit run from the dialog of the field set: stop by Cancel
// or the start/abort button, Plot As You Go and the status label from their
// fields, messages in a box.
fit_display dialog_fit_display(const fit_field_set& fields);

// Fills the fields of the set with the engine's defaults and choice lists.
void PUT_FIT_OPTIONS(const fit_field_set& fields);

// Reads the options back from the fit's fields, counts, refuses what cannot
// be fitted, runs the chosen method with the dialog's display and writes the
// report into the listing (may be null).
void RUN_FIT(fit_state& fit, fit_problem& problem, fit_outcome& outcome, std::ostream* listing);

// Counts the usable values and the fitted parameters into the settings and
// builds the fitted-parameter list (the methods read them).
void count_fit_problem(fit_state& fit, const fit_problem& problem);

void PARTICLE_SWARM_FIT(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective);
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
