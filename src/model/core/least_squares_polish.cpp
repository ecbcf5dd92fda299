// Trust-region Gauss-Newton steps (Levenberg-Marquardt with the damping
// found from the radius) on the normal equations of the residuals.
#include "model/core/least_squares_polish.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "numeric_text/numeric_utils.h"

namespace tervalix {
namespace {

constexpr int kMostTries = 20;
// About the cube root of the double-precision epsilon: the step that
// balances a central difference's truncation against the rounding of
// residuals evaluated in double precision.
constexpr double kDifferenceStep = 6.0E-6;

double sum_of_squares(const std::vector<double>& r) {
  double s = 0.0;
  for (double v : r) s += v * v;
  return s;
}

// The rows where a column of the Jacobian may differ from 0: first..last-1.
struct row_range {
  std::size_t first = 0;
  std::size_t last = 0;
};

// The rows of column c (m rows) between its first and last entry that is
// not 0.
row_range nonzero_rows(const double* c, std::size_t m) {
  std::size_t first = 0;
  while (first < m && c[first] == 0.0) ++first;
  std::size_t last = m;
  while (last > first && c[last - 1] == 0.0) --last;
  return {first, last};
}

// The central-difference Jacobian (m rows, n columns), each column kept only
// over its rows that may differ from 0 (the others are 0), one column after
// another. It is kept on the thread from one Jacobian to the next: a fit
// polishes again and again, and a column of a pulse covers only the points
// after it.
struct jacobian {
  // Room for every entry, left uninitialised so that only the pages the
  // columns reach are taken; the columns hold the first used of them.
  std::unique_ptr<double[]> values;
  std::size_t room = 0;
  std::size_t used = 0;
  std::vector<std::size_t> offset;  // column j's row rows[j].first lies at values[offset[j]]
  std::vector<row_range> rows;

  // Entry (i, j) for a row i of rows[j].
  double at(std::size_t i, std::size_t j) const { return values[offset[j] + i - rows[j].first]; }
  // Column j's values from its first row on.
  const double* column(std::size_t j) const { return values.get() + offset[j]; }

  // Appends column j: the differences from[0..count-1] of rows
  // first..first+count-1 over the divisor.
  void append(std::size_t j, const double* from, std::size_t first, std::size_t count, double divisor) {
    offset[j] = used;
    rows[j] = {first, first + count};
    used += count;
    // One loop of divisions, which the compiler takes two or four at a time.
    double* to = values.get() + offset[j];
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i] / divisor;
  }
};

// Column j of the central-difference Jacobian (m rows) appended to jac, by
// the caller's column function where it forms it, else from the residuals
// at both trial sets. x(j) is moved and put back. False when the column
// cannot be evaluated or a stop was asked.
bool jacobian_column(std::span<double> x, std::size_t j, std::size_t m, const residual_function& residuals,
                     const column_function& column, std::vector<double>& below_x, jacobian& jac, int& stop) {
  const double saved = x[j];
  const double h = kDifferenceStep * std::max(std::fabs(saved), 1.0);
  x[j] = saved + h;
  const double step = x[j] - saved;
  if (column) {
    thread_local column_difference d;
    below_x[j] = saved - step;
    const bool formed = column(x, below_x, j, d, stop);
    below_x[j] = saved;
    if (stop != 0) {
      x[j] = saved;
      return false;
    }
    if (formed && d.first + d.values.size() <= m) {
      x[j] = saved;
      jac.append(j, d.values.data(), d.first, d.values.size(), 2.0 * step);
      return true;
    }
  }
  thread_local std::vector<double> above, below;
  bool ok = residuals(x, above, stop) && stop == 0;
  if (ok) {
    x[j] = saved - step;
    ok = residuals(x, below, stop) && stop == 0;
  }
  x[j] = saved;
  if (!ok || above.size() != m || below.size() != m) return false;
  for (std::size_t i = 0; i < m; ++i) above[i] -= below[i];
  const row_range nonzero = nonzero_rows(above.data(), m);
  jac.append(j, above.data() + nonzero.first, nonzero.first, nonzero.last - nonzero.first, 2.0 * step);
  return true;
}

// The Jacobian at x; false when a column cannot be evaluated or a stop was
// asked.
bool central_jacobian(std::span<double> x, const std::vector<double>& r, const residual_function& residuals,
                      const column_function& column, jacobian& jac, int& stop) {
  const std::size_t m = r.size();
  const std::size_t n = x.size();
  // Room for every entry at once, taken when a Jacobian first needs more
  // (the room is kept on the thread): a column is appended without moving
  // the others.
  if (jac.room < m * n) {
    jac.values = std::make_unique_for_overwrite<double[]>(m * n);
    jac.room = m * n;
  }
  jac.used = 0;
  jac.offset.assign(n, 0);
  jac.rows.assign(n, {});
  std::vector<double> below_x(x.begin(), x.end());
  for (std::size_t j = 0; j < n; ++j) {
    if (!jacobian_column(x, j, m, residuals, column, below_x, jac, stop)) return false;
  }
  return true;
}

// sum plus the products of columns k and j over rows from..to-1, added in
// the order of the rows.
double add_products(const jacobian& jac, std::size_t k, std::size_t j, std::size_t from, std::size_t to, double sum) {
  const double* ck = jac.column(k);
  const double* cj = jac.column(j);
  const std::size_t fk = jac.rows[k].first, fj = jac.rows[j].first;
  for (std::size_t i = from; i < to; ++i) sum += ck[i - fk] * cj[i - fj];
  return sum;
}

// The columns whose products with a column are formed side by side.
constexpr std::size_t kProductsAtOnce = 8;

// a[k] = the product of columns k and j for k <= j, each summed in the order
// of the rows where both may differ from 0 (the others add products of 0).
// Over the rows that eight columns share with j, eight sums are formed side
// by side: each waits on its own previous addition only, so that their
// additions overlap.
void column_products(const jacobian& jac, std::size_t j, double* a) {
  const row_range rj = jac.rows[j];
  // The rows column k shares with column j.
  const auto shared = [&](std::size_t k) {
    const row_range rk = jac.rows[k];
    const std::size_t first = std::max(rk.first, rj.first);
    return row_range{first, std::max(first, std::min(rk.last, rj.last))};
  };
  std::size_t k = 0;
  for (; k + kProductsAtOnce <= j + 1; k += kProductsAtOnce) {
    row_range r[kProductsAtOnce];
    std::size_t lo = rj.first, hi = rj.last;
    for (std::size_t c = 0; c < kProductsAtOnce; ++c) {
      r[c] = shared(k + c);
      lo = std::max(lo, r[c].first);
      hi = std::min(hi, r[c].last);
    }
    hi = std::max(lo, hi);
    double sums[kProductsAtOnce];
    const double* columns[kProductsAtOnce];
    std::size_t firsts[kProductsAtOnce];
    for (std::size_t c = 0; c < kProductsAtOnce; ++c) {
      sums[c] = add_products(jac, k + c, j, r[c].first, std::min(lo, r[c].last), 0.0);
      columns[c] = jac.column(k + c);
      firsts[c] = jac.rows[k + c].first;
    }
    const double* cj = jac.column(j);
    for (std::size_t i = lo; i < hi; ++i) {
#pragma GCC unroll 8
      for (std::size_t c = 0; c < kProductsAtOnce; ++c) sums[c] += columns[c][i - firsts[c]] * cj[i - rj.first];
    }
    for (std::size_t c = 0; c < kProductsAtOnce; ++c) {
      a[k + c] = add_products(jac, k + c, j, std::max(hi, r[c].first), r[c].last, sums[c]);
    }
  }
  for (; k <= j; ++k) {
    const row_range rk = shared(k);
    a[k] = add_products(jac, k, j, rk.first, rk.last, 0.0);
  }
}

bool all_finite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
}

// The step of the normal equations (A + damping I) delta = g; false when
// the matrix cannot be factored.
bool damped_step(const std::vector<double>& A, const std::vector<double>& g, double damping, std::vector<double>& delta,
                 std::vector<double>& work_matrix, std::vector<double>& u, std::vector<double>& w) {
  const int n = static_cast<int>(g.size());
  work_matrix = A;
  for (int j = 0; j < n; ++j) work_matrix[static_cast<std::size_t>(j) * (n + 1)] += damping;
  int ok = 1;
  CHOLESKY_FACTOR(work_matrix, delta, g, n, ok, u, w, negative_pivot::fail);
  return ok == 1 && all_finite(delta);
}

double norm(const std::vector<double>& v) {
  double s = 0.0;
  for (double e : v) s += e * e;
  return std::sqrt(s);
}

// The Gauss-Newton step of the normal equations, taken once for the tries
// of a step: it does not depend on the trust radius.
struct gauss_newton_step {
  bool solved = false;
  std::vector<double> delta;
  double length = 0.0;
};

// The step within the trust radius: the Gauss-Newton step when it is no
// longer, else the damped step whose length is the radius (Newton's method
// on 1/|delta| - 1/radius, the damping found to the given part of the
// radius). damping receives the damping taken (0 for the Gauss-Newton step).
bool trust_region_step(const std::vector<double>& A, const std::vector<double>& g, const gauss_newton_step& newton,
                       double radius, double accuracy, std::vector<double>& delta, double& damping,
                       std::vector<double>& work_matrix, std::vector<double>& u, std::vector<double>& w,
                       std::vector<double>& q) {
  damping = 0.0;
  if (newton.solved && newton.length <= radius) {
    delta = newton.delta;
    return true;
  }
  // Damping of |g| / radius gives a step shorter than the radius.
  double low = 0.0;
  double high = norm(g) / radius;
  damping = 1.0E-3 * high;
  for (int iteration = 0; iteration < 30; ++iteration) {
    if (!damped_step(A, g, damping, delta, work_matrix, u, w)) {
      low = damping;
      damping = std::sqrt(std::max(low, 1.0E-300) * high);
      continue;
    }
    const double length = norm(delta);
    if (std::fabs(length - radius) <= accuracy * radius) return true;
    if (length > radius) {
      low = damping;
    } else {
      high = damping;
    }
    // q = (A + damping I)^-1 delta, by the factor just taken where there is
    // one; d|delta|/d damping = -delta'q / |delta|.
    if (g.size() >= 2) {
      CHOLESKY_SOLVE(u, q, delta, static_cast<int>(g.size()), w);
      if (!all_finite(q)) return true;
    } else if (!damped_step(A, delta, damping, q, work_matrix, u, w)) {
      return true;
    }
    double dq = 0.0;
    for (std::size_t j = 0; j < delta.size(); ++j) dq += delta[j] * q[j];
    double next = damping + (length / radius - 1.0) * length * length / std::max(dq, 1.0E-300);
    if (!(next > low && next < high)) next = 0.5 * (low + high);
    damping = next;
  }
  return damped_step(A, g, damping, delta, work_matrix, u, w);
}

// The first radius: the length of x, so that the first steps are
// Gauss-Newton steps.
double first_radius(std::span<const double> x) {
  double s = 0.0;
  for (double v : x) s += v * v;
  return s > 0.0 ? std::sqrt(s) : 1.0;
}

}  // namespace

double least_squares_polish(std::span<double> x, const residual_function& residuals, int& stop,
                            const polish_limits& limits, const column_function& column) {
  const int n = static_cast<int>(x.size());
  std::vector<double> r;
  if (n == 0 || !residuals(x, r, stop) || stop != 0) return HUGE_VAL;
  const std::size_t m = r.size();
  double S = sum_of_squares(r);
  double radius = first_radius(x);
  double S_at_first_radius = S;
  // The matrices are kept on the thread: a polish of many parameters would
  // otherwise take their pages afresh at every call.
  thread_local std::vector<double> A, u, work_matrix;
  A.resize(static_cast<std::size_t>(n) * n);
  u.resize(A.size());
  std::vector<double> g(n), delta(n), w(n), q(n), trial(n), rt;
  gauss_newton_step newton;
  thread_local jacobian jac;
  for (int step = 0; step < limits.most_steps; ++step) {
    if (!central_jacobian(x, r, residuals, column, jac, stop)) return S;
    // The normal equations J'J delta = -J'r (only the upper triangle is read).
    for (int j = 0; j < n; ++j) {
      const auto c = static_cast<std::size_t>(j);
      double gj = 0.0;
      for (std::size_t i = jac.rows[c].first; i < jac.rows[c].last; ++i) gj += jac.at(i, c) * r[i];
      g[j] = -gj;
      column_products(jac, c, A.data() + c * static_cast<std::size_t>(n));
    }
    newton.delta.resize(g.size());
    newton.solved = damped_step(A, g, 0.0, newton.delta, work_matrix, u, w);
    if (newton.solved) newton.length = norm(newton.delta);
    bool lowered = false;
    double gain = 0.0;
    double ratio = 0.0;
    double step_length = 0.0;
    for (int tries = 0; tries < kMostTries && !lowered; ++tries) {
      double damping = 0.0;
      if (!trust_region_step(A, g, newton, radius, limits.radius_accuracy, delta, damping, work_matrix, u, w, q))
        return S;
      step_length = norm(delta);
      for (int j = 0; j < n; ++j) trial[j] = x[j] + delta[j];
      const bool evaluated = residuals(trial, rt, stop);
      if (stop != 0) return S;
      const double St = evaluated && rt.size() == m ? sum_of_squares(rt) : HUGE_VAL;
      // The gain against the one the linear model predicts.
      double predicted = 0.0;
      for (int j = 0; j < n; ++j) predicted += delta[j] * (damping * delta[j] + g[j]);
      ratio = predicted > 0.0 && St < HUGE_VAL ? (S - St) / predicted : -1.0;
      if (ratio < 0.25) {
        radius = 0.25 * step_length;
      } else if (ratio > 0.75 && step_length >= 0.9 * radius) {
        radius *= 2.0;
      }
      if (St < S) {
        gain = (S - St) / S;
        std::copy(trial.begin(), trial.end(), x.begin());
        r.swap(rt);
        S = St;
        lowered = true;
      }
      if (!(radius > 0.0)) break;
    }
    // Thorough, a small gain ends the steps only where the linear model
    // foresaw it: a step cut short by a poor prediction gains little
    // without being near the bottom.
    if (!lowered || (gain < limits.least_gain && (!limits.thorough || ratio >= 0.25))) {
      // A radius cut short on the way may hold the steps back from a
      // descent that goes on: thorough, they begin again at the first
      // radius until that gains less than least_gain.
      if (!limits.thorough || S_at_first_radius - S <= limits.least_gain * S_at_first_radius) break;
      S_at_first_radius = S;
      radius = first_radius(x);
    }
  }
  return S;
}

}  // namespace tervalix
