// What one fit of the general fitting engine works on and keeps: its
// settings and result lines, the problem (observed values, parameters, model
// callback), its outcome, the failures it hands its display, its display and
// its own state. The engine's methods and its report writer both take these
// records.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tervalix {

inline constexpr int kFitMaxParameters = 60;
inline constexpr int kFitResultLines = 6;
inline constexpr int kFitResultWidth = 50;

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

// Why a Levenberg-Marquardt fit gave up; the fit then ends at its start point.
enum class fit_failure_kind {
  kHighCrossCorrelation,  // the derivatives of two fitted parameters are nearly collinear
  kHighDerivativeRange,   // one parameter's derivatives are far smaller than another's
  kMatrixNotFactored,     // no damping made the information matrix factorable
  kMatrixNotInverted,     // the covariance could not be solved for one column
};

// A failure with the parameter names its message shows: the correlated pair
// (in fitted order), the parameters of the largest and of the smallest
// derivatives, or the column that could not be solved for (first alone).
struct fit_failure {
  fit_failure_kind kind = fit_failure_kind::kHighCrossCorrelation;
  std::string first;
  std::string second;
};

// What a fit shows or asks while it runs. Every member may be left empty:
// the fit then goes without it.
struct fit_display {
  // Takes the waiting events; true when the user asked to stop.
  std::function<bool()> stop_requested;
  // The state of Plot As You Go, read at every new best point.
  std::function<bool()> plot_as_you_go;
  // A text into the status label.
  std::function<void(const std::string& text)> show_status;
  // Why the fit failed, for the user.
  std::function<void(const fit_failure& failure)> failed;
};

// One fit's own data: its settings and result lines, its display, the
// fitted parameter list, its counters, best and start points, and the
// covariance of its last second-mode Levenberg-Marquardt call. Each fit has
// its own, so that fits can run at once.
struct fit_state {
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

}  // namespace tervalix
