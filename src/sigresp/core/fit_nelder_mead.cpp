// The "Nelder-Mead" method: the downhill simplex over the fitted parameters
// in the engine's (constrained) units. The start simplex steps each fitted
// parameter by 0.2; each pass ranks the vertices, tests convergence on the
// spread of values and parameters, polls for a stop and reflects, expands,
// contracts or shrinks.
//
// The simplex, its ranking, column sums and trial points are the pulse fits'
// own (model/core/simplex.h); what differs is this search's loop: it polls before
// every step, counts to the engine's limit and convergence cycles, measures
// convergence in its own way, and a model that cannot be evaluated ends it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/simplex.h"
#include "sigresp/core/fit_engine.h"

namespace tervalix {
namespace {

// The objective of the shared simplex steps: the fitted values x go into the
// parameter vector and are evaluated as a trial. A model that cannot be
// evaluated sets stop, so that the step takes nothing from the value.
simplex_objective trial_objective(fit_state& fit, fit_problem& problem, fit_outcome& outcome,
                                  fit_objective objective) {
  return [&fit, &problem, &outcome, objective](std::span<const double> x, int& stop) {
    for (std::size_t j = 0; j < x.size(); ++j) problem.params[fit.fitted[j]] = x[j];
    stop = fit_steps::trial(fit, problem, outcome, objective) ? 0 : 1;
    return fit.last_value;
  };
}

double relative_spread(double a, double b) {
  const double denominator = std::fabs(a) + std::fabs(b);
  return denominator == 0.0 ? 0.0 : 2.0 * std::fabs(a - b) / denominator;
}

// Counts consecutive converged passes; true when enough have been seen. A
// value spread that is not a number resets the count.
bool converged(const FIT_SETTINGS& settings, simplex_vertices& s, const simplex_ranking& r, int& count) {
  double d = relative_spread(s.value(r.hi), s.value(r.lo));
  if (!(d < settings.conv_limit)) {
    count = 0;
    return false;
  }
  for (int j = 1; j <= s.n; ++j)
    if (std::fabs(s.at(r.lo, j)) + std::fabs(s.at(r.hi, j)) != 0.0)
      d = std::max(d, relative_spread(s.at(r.hi, j), s.at(r.lo, j)));
  count = d < settings.conv_limit ? count + 1 : 0;
  return count >= settings.conv_cycles;
}

// Evaluates vertex i into its value; false when the model cannot be
// evaluated there.
bool evaluate_vertex(simplex_vertices& s, int i, const simplex_objective& f) {
  int failed = 0;
  const double value = f(s.row(i), failed);
  if (failed != 0) return false;
  s.value(i) = value;
  return true;
}

void NELDER_MEAD_ITERATE(fit_state& fit, simplex_vertices& s, fit_outcome& outcome, const simplex_objective& f) {
  const int k = s.n;
  std::vector<double> psum(k), trial(k);
  int convergence_count = 0;
  int failed = 0;
  for (;;) {
    simplex_column_sums(s, psum);
    for (;;) {
      const simplex_ranking r = rank_simplex_vertices(s);
      if (converged(fit.settings, s, r, convergence_count)) return;
      if (fit_steps::abort_requested(fit)) {
        outcome.abort = 1;
        return;
      }
      if (fit.evaluations >= fit.settings.max_iterations) {
        outcome.error = 1;
        return;
      }
      fit_steps::show_status(fit, fit.evaluations);
      fit.evaluations += 2;
      double t = SIMPLEX_TRY(s, psum, trial, f, failed, r.hi, -1.0);
      if (failed != 0) return;
      if (t <= s.value(r.lo)) {
        SIMPLEX_TRY(s, psum, trial, f, failed, r.hi, 2.0);
        if (failed != 0) return;
        continue;
      }
      if (t >= s.value(r.nhi)) {
        const double h = s.value(r.hi);
        t = SIMPLEX_TRY(s, psum, trial, f, failed, r.hi, 0.5);
        if (failed != 0) return;
        if (t < h) continue;
        for (int i = 1; i <= k + 1; ++i) {
          if (i == r.lo) continue;
          for (int j = 1; j <= k; ++j) s.at(i, j) = 0.5 * (s.at(i, j) + s.at(r.lo, j));
          if (!evaluate_vertex(s, i, f)) return;
        }
        fit.evaluations += k;
        break;  // the column sums are formed again
      }
      fit.evaluations -= 1;
    }
  }
}

}  // namespace

void NELDER_MEAD_FIT(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective) {
  fit_steps::begin(fit, problem, outcome);
  const int k = fit.settings.k, m = k + 1;
  simplex_vertices s(k);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= k; ++j) s.at(i, j) = problem.params[fit.fitted[j - 1]];
  for (int j = 1; j <= k; ++j) s.at(j + 1, j) += static_cast<double>(0.2f);
  const simplex_objective f = trial_objective(fit, problem, outcome, objective);
  bool started = true;
  for (int i = 1; i <= m && started; ++i) started = evaluate_vertex(s, i, f);
  if (started) {
    fit.evaluations = m;
    NELDER_MEAD_ITERATE(fit, s, outcome, f);
  }
  // A failed model evaluation ends the run at its start values; the
  // evaluation limit keeps the best point found.
  if (!started || (outcome.error && fit.evaluations < fit.settings.max_iterations))
    std::copy(fit.start_point.begin(), fit.start_point.begin() + problem.NPAR, fit.best_point.begin());
  fit_steps::end_step(fit, problem, outcome, objective);
}

}  // namespace tervalix
