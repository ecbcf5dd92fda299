// What the fitting methods share, free of any dialog: the count of usable
// values and fitted parameters, the three objectives, and the steps of a
// method (start, stop request, status text, best point, trial, end step),
// which reach the user only through the fit's display.
#include <cmath>

#include "numeric_text/edit_format.h"
#include "sigresp/core/fit_engine.h"
#include "sigresp/core/fit_report.h"

namespace tervalix {
namespace {

// A use entry that is not a number compares false and so leaves its value out.
bool used(const fit_problem& problem, int i) { return problem.USE[i] >= 0.5; }

}  // namespace

// Rebuilds the list and both counts from scratch, so it can be called again after flags or use
// entries change. It has to run before a method starts, because the methods size their work by k
// and reach the parameters through fitted. Flags 1, 0, 1 give fitted = {0, 2} and k = 2.
void count_fit_problem(fit_state& fit, const fit_problem& problem) {
  fit.settings.n = 0;
  for (int i = 0; i < problem.N; ++i)
    if (used(problem, i)) ++fit.settings.n;
  fit.fitted.clear();
  for (int i = 0; i < problem.NPAR && i < kFitMaxParameters; ++i)
    if (problem.fit_flags[i] == 1) fit.fitted.push_back(i);
  fit.settings.k = static_cast<int>(fit.fitted.size());
}

// Scaled residuals of 1 and -2 give 3 here, 5 in the squared form and 2 in the largest-residual
// form. With no value in use each of the three gives 0.
double OBJECTIVE_L1(const fit_problem& p) {
  double sum = 0.0;
  for (int i = 0; i < p.N; ++i)
    if (used(p, i)) sum += std::fabs((p.Y[i] - p.CALC[i]) / p.SD[i]);
  return sum;
}

// Takes the model values as an argument so that a caller can score a curve other than the one held
// in CALC.
double l2_objective_at(const fit_problem& p, const double* values) {
  double sum = 0.0;
  for (int i = 0; i < p.N; ++i) {
    if (!used(p, i)) continue;
    const double r = (p.Y[i] - values[i]) / p.SD[i];
    sum += r * r;
  }
  return sum;
}

double OBJECTIVE_L2(const fit_problem& p) { return l2_objective_at(p, p.CALC); }

double OBJECTIVE_MINMAX(const fit_problem& p) {
  double largest = 0.0;
  for (int i = 0; i < p.N; ++i)
    if (used(p, i)) largest = std::max(largest, std::fabs((p.Y[i] - p.CALC[i]) / p.SD[i]));
  return largest;
}

namespace fit_steps {

// Both points start as the caller's parameters, so end_step has a valid point to restore even when
// no trial succeeds. The error flag must be cleared here because the model callback only ever sets
// it.
void begin(fit_state& fit, fit_problem& problem, fit_outcome& outcome) {
  fit.evaluations = 0;
  // Larger than any ordinary objective value, so the first trial below it becomes the best point.
  fit.best_value = 1.0E300;
  outcome.abort = outcome.error = 0;
  std::copy(problem.params, problem.params + problem.NPAR, fit.best_point.begin());
  std::copy(problem.params, problem.params + problem.NPAR, fit.start_point.begin());
}

bool abort_requested(const fit_state& fit) { return fit.display.stop_requested && fit.display.stop_requested(); }

void show_status(const fit_state& fit, int counter) {
  if (fit.display.show_status)
    fit.display.show_status(std::to_string(counter) + "/" + std::to_string(fit.settings.max_iterations));
}

void keep_if_best(fit_state& fit, fit_problem& problem, double value) {
  // Written as a negated comparison so that a value that is not a number is never kept; on a tie
  // the earlier point stays.
  if (!(value < fit.best_value)) return;
  fit.best_value = value;
  std::copy(problem.params, problem.params + problem.NPAR, fit.best_point.begin());
  if (fit.display.plot_as_you_go && fit.display.plot_as_you_go()) problem.progress();
}

bool trial(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective) {
  problem.model(problem.NPAR, problem.params, problem.N, problem.X, problem.extra, problem.CALC, outcome.error);
  // Leaves before the objective reads CALC, so last_value and the best point still belong to the
  // last successful trial.
  if (outcome.error) return false;
  fit.last_value = objective(problem);
  keep_if_best(fit, problem, fit.last_value);
  return true;
}

std::string evaluations_line(int counter, double best) {
  return format_values("(A,I6,A,1P,G15.5)", std::string("After"), counter, std::string(" function calls NORM = "),
                       best);
}

// The last trial need not have been the best one, so the best parameters are put back and the
// model is run again; CALC and the reported value then belong to the parameters the caller
// receives.
void end_step(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective) {
  std::copy(fit.best_point.begin(), fit.best_point.begin() + problem.NPAR, problem.params);
  // A separate flag keeps this extra run from changing the error the method reports.
  int ignored = 0;
  problem.model(problem.NPAR, problem.params, problem.N, problem.X, problem.extra, problem.CALC, ignored);
  outcome.best = objective(problem);
  fit.settings.lines[0] = fit_result_line(evaluations_line(fit.evaluations, outcome.best));
  // Wipes what an earlier fit left, so lines about criteria or confidence intervals have to be put
  // in after this step.
  for (int l = 1; l < kFitResultLines; ++l) fit.settings.lines[l] = std::string(kFitResultWidth, ' ');
}

}  // namespace fit_steps

}  // namespace tervalix
