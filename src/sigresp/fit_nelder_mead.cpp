// The "Nelder-Mead" method: the downhill simplex over the fitted parameters
// in the engine's (constrained) units. The start simplex steps each fitted
// parameter by 0.2; each pass ranks the vertices, tests convergence on the
// spread of values and parameters, polls for a stop and reflects, expands,
// contracts or shrinks.
#include <cmath>
#include <vector>

#include "sigresp/fit_engine.h"

namespace tervalix {
namespace {

// Vertices 1..m of k values, and their objective values.
struct simplex {
  int m = 0, k = 0;
  std::vector<double> P, F, S;
  simplex(int vertices, int columns)
      : m(vertices), k(columns), P(static_cast<std::size_t>(vertices) * columns), F(vertices), S(columns) {}
  double& at(int i, int j) { return P[static_cast<std::size_t>(i - 1) * k + (j - 1)]; }
  double& f(int i) { return F[i - 1]; }
  double& sum(int j) { return S[j - 1]; }
  void sum_columns() {
    for (int j = 1; j <= k; ++j) {
      sum(j) = 0.0;
      for (int i = 1; i <= m; ++i) sum(j) += at(i, j);
    }
  }
};

// Vertex or trial values into the fitted entries of the parameter vector.
template <class Value>
void put_fitted(const fit_state& fit, fit_problem& problem, int k, Value value) {
  const std::vector<int>& fitted = fit.fitted;
  for (int j = 1; j <= k; ++j) problem.params[fitted[j - 1]] = value(j);
}

struct ranks {
  int lo = 1, hi = 1, nh = 1;
};

ranks rank_vertices(simplex& s) {
  ranks r;
  if (s.f(1) > s.f(2)) {
    r.hi = 1;
    r.nh = 2;
  } else {
    r.hi = 2;
    r.nh = 1;
  }
  for (int i = 1; i <= s.m; ++i) {
    if (s.f(i) <= s.f(r.lo)) r.lo = i;
    if (s.f(i) > s.f(r.hi)) {
      r.nh = r.hi;
      r.hi = i;
    } else if (s.f(i) > s.f(r.nh) && i != r.hi) {
      r.nh = i;
    }
  }
  return r;
}

double relative_spread(double a, double b) {
  const double denominator = std::fabs(a) + std::fabs(b);
  return denominator == 0.0 ? 0.0 : 2.0 * std::fabs(a - b) / denominator;
}

// Counts consecutive converged passes; true when enough have been seen.
bool converged(const FIT_SETTINGS& settings, simplex& s, const ranks& r, int& count) {
  double d = relative_spread(s.f(r.hi), s.f(r.lo));
  if (!(d < settings.conv_limit)) {
    count = 0;
    return false;
  }
  for (int j = 1; j <= s.k; ++j)
    if (std::fabs(s.at(r.lo, j)) + std::fabs(s.at(r.hi, j)) != 0.0)
      d = std::max(d, relative_spread(s.at(r.hi, j), s.at(r.lo, j)));
  count = d < settings.conv_limit ? count + 1 : 0;
  return count >= settings.conv_cycles;
}

// One trial on the line through the worst vertex; false after a failed
// model evaluation.
bool try_point(fit_state& fit, simplex& s, int hi, double factor, fit_problem& problem, fit_outcome& outcome,
               fit_objective objective, double& t) {
  const double a = (1.0 - factor) / s.k;
  const double b = a - factor;
  std::vector<double> T(s.k);
  for (int j = 1; j <= s.k; ++j) T[j - 1] = s.sum(j) * a - s.at(hi, j) * b;
  put_fitted(fit, problem, s.k, [&](int j) { return T[j - 1]; });
  if (!fit_steps::trial(fit, problem, outcome, objective)) return false;
  t = fit.last_value;
  if (t < s.f(hi)) {
    s.f(hi) = t;
    for (int j = 1; j <= s.k; ++j) {
      s.sum(j) = (s.sum(j) - s.at(hi, j)) + T[j - 1];
      s.at(hi, j) = T[j - 1];
    }
  }
  return true;
}

bool evaluate_vertex(fit_state& fit, simplex& s, int i, fit_problem& problem, fit_outcome& outcome,
                     fit_objective objective) {
  put_fitted(fit, problem, s.k, [&](int j) { return s.at(i, j); });
  if (!fit_steps::trial(fit, problem, outcome, objective)) return false;
  s.f(i) = fit.last_value;
  return true;
}

void NELDER_MEAD_ITERATE(fit_state& fit, simplex& s, fit_problem& problem, fit_outcome& outcome,
                         fit_objective objective) {
  int convergence_count = 0;
  for (;;) {
    s.sum_columns();
    for (;;) {
      const ranks r = rank_vertices(s);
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
      double t = 0.0;
      if (!try_point(fit, s, r.hi, -1.0, problem, outcome, objective, t)) return;
      if (t <= s.f(r.lo)) {
        if (!try_point(fit, s, r.hi, 2.0, problem, outcome, objective, t)) return;
        continue;
      }
      if (t >= s.f(r.nh)) {
        const double h = s.f(r.hi);
        if (!try_point(fit, s, r.hi, 0.5, problem, outcome, objective, t)) return;
        if (t < h) continue;
        for (int i = 1; i <= s.m; ++i) {
          if (i == r.lo) continue;
          for (int j = 1; j <= s.k; ++j) s.at(i, j) = 0.5 * (s.at(i, j) + s.at(r.lo, j));
          if (!evaluate_vertex(fit, s, i, problem, outcome, objective)) return;
        }
        fit.evaluations += s.k;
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
  simplex s(m, k);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= k; ++j) s.at(i, j) = problem.params[fit.fitted[j - 1]];
  for (int j = 1; j <= k; ++j) s.at(j + 1, j) += static_cast<double>(0.2f);
  bool started = true;
  for (int i = 1; i <= m && started; ++i) started = evaluate_vertex(fit, s, i, problem, outcome, objective);
  if (started) {
    fit.evaluations = m;
    NELDER_MEAD_ITERATE(fit, s, problem, outcome, objective);
  }
  // A failed model evaluation ends the run at its start values; the
  // evaluation limit keeps the best point found.
  if (!started || (outcome.error && fit.evaluations < fit.settings.max_iterations))
    std::copy(fit.start_point.begin(), fit.start_point.begin() + problem.NPAR, fit.best_point.begin());
  fit_steps::end_step(fit, problem, outcome, objective);
}

}  // namespace tervalix
