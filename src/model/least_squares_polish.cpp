// Trust-region Gauss-Newton steps (Levenberg-Marquardt with the damping
// found from the radius) on the normal equations of the residuals.
#include "model/least_squares_polish.h"

#include <algorithm>
#include <cmath>

#include "session/numeric_utils.h"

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

// Column j of the central-difference Jacobian (m rows) into c, which holds
// zeros, by the caller's column function where it forms it, else from the
// residuals at both trial sets; its rows that may differ from 0 into rows.
// x(j) is moved and put back. False when the column cannot be evaluated or
// a stop was asked.
bool jacobian_column(std::span<double> x, std::size_t j, std::size_t m, const residual_function& residuals,
                     const column_function& column, std::vector<double>& below_x, double* c, row_range& rows,
                     int& stop) {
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
      for (std::size_t i = 0; i < d.values.size(); ++i) c[d.first + i] = d.values[i] / (2.0 * step);
      rows = {d.first, d.first + d.values.size()};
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
  for (std::size_t i = 0; i < m; ++i) c[i] = (above[i] - below[i]) / (2.0 * step);
  rows = nonzero_rows(c, m);
  return true;
}

// The central-difference Jacobian, column after column (J(i, j) at
// j * m + i), with the rows where each column may differ from 0; false when
// a column cannot be evaluated or a stop was asked.
bool central_jacobian(std::span<double> x, const std::vector<double>& r, const residual_function& residuals,
                      const column_function& column, std::vector<double>& J, std::vector<row_range>& rows,
                      int& stop) {
  const std::size_t m = r.size();
  const std::size_t n = x.size();
  J.assign(m * n, 0.0);
  rows.assign(n, {});
  std::vector<double> below_x(x.begin(), x.end());
  for (std::size_t j = 0; j < n; ++j) {
    if (!jacobian_column(x, j, m, residuals, column, below_x, J.data() + j * m, rows[j], stop)) return false;
  }
  return true;
}

// a[k] = the product of columns k and j of J (m rows each) for k <= j, each
// summed in the order of the rows, over the rows where both may differ from
// 0 (the others add products of 0). Four sums are formed side by side: each
// waits on its own previous addition only, so the four take the time of one.
void column_products(const double* J, std::size_t m, const std::vector<row_range>& rows, int j, double* a) {
  const double* cj = J + static_cast<std::size_t>(j) * m;
  const row_range& rj = rows[static_cast<std::size_t>(j)];
  auto column = [&](int k) { return J + static_cast<std::size_t>(k) * m; };
  // The rows of column j where one of columns k..last-1 may differ from 0.
  auto shared_rows = [&](int k, int last) {
    row_range r{m, 0};
    for (int c = k; c < last; ++c) {
      r.first = std::min(r.first, rows[static_cast<std::size_t>(c)].first);
      r.last = std::max(r.last, rows[static_cast<std::size_t>(c)].last);
    }
    return row_range{std::max(r.first, rj.first), std::min(r.last, rj.last)};
  };
  int k = 0;
  for (; k + 3 <= j; k += 4) {
    const double *c0 = column(k), *c1 = column(k + 1), *c2 = column(k + 2), *c3 = column(k + 3);
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    const row_range r = shared_rows(k, k + 4);
    for (std::size_t i = r.first; i < r.last; ++i) {
      a0 += c0[i] * cj[i];
      a1 += c1[i] * cj[i];
      a2 += c2[i] * cj[i];
      a3 += c3[i] * cj[i];
    }
    a[k] = a0;
    a[k + 1] = a1;
    a[k + 2] = a2;
    a[k + 3] = a3;
  }
  for (; k <= j; ++k) {
    const double* ck = column(k);
    double sum = 0.0;
    const row_range r = shared_rows(k, k + 1);
    for (std::size_t i = r.first; i < r.last; ++i) sum += ck[i] * cj[i];
    a[k] = sum;
  }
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
  if (ok != 1) return false;
  for (double d : delta) {
    if (!std::isfinite(d)) return false;
  }
  return true;
}

double norm(const std::vector<double>& v) {
  double s = 0.0;
  for (double e : v) s += e * e;
  return std::sqrt(s);
}

// The step within the trust radius: the Gauss-Newton step when it is no
// longer, else the damped step whose length is the radius (Newton's method
// on 1/|delta| - 1/radius, the damping found to the given part of the
// radius). damping receives the damping taken (0 for the Gauss-Newton step).
bool trust_region_step(const std::vector<double>& A, const std::vector<double>& g, double radius, double accuracy,
                       std::vector<double>& delta, double& damping, std::vector<double>& work_matrix,
                       std::vector<double>& u, std::vector<double>& w, std::vector<double>& q) {
  damping = 0.0;
  if (damped_step(A, g, 0.0, delta, work_matrix, u, w) && norm(delta) <= radius) return true;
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
    // q = (A + damping I)^-1 delta; d|delta|/d damping = -delta'q / |delta|.
    if (!damped_step(A, delta, damping, q, work_matrix, u, w)) return true;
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
  std::vector<double> J, A(static_cast<std::size_t>(n) * n), g(n), delta(n), u(A.size()), w(n), q(n), work_matrix;
  std::vector<double> trial(n), rt;
  std::vector<row_range> rows;
  for (int step = 0; step < limits.most_steps; ++step) {
    if (!central_jacobian(x, r, residuals, column, J, rows, stop)) return S;
    // The normal equations J'J delta = -J'r (only the upper triangle is read).
    for (int j = 0; j < n; ++j) {
      const double* cj = J.data() + static_cast<std::size_t>(j) * m;
      double gj = 0.0;
      for (std::size_t i = rows[j].first; i < rows[j].last; ++i) gj += cj[i] * r[i];
      g[j] = -gj;
      column_products(J.data(), m, rows, j, A.data() + static_cast<std::size_t>(j) * n);
    }
    bool lowered = false;
    double gain = 0.0;
    double ratio = 0.0;
    double step_length = 0.0;
    for (int tries = 0; tries < kMostTries && !lowered; ++tries) {
      double damping = 0.0;
      if (!trust_region_step(A, g, radius, limits.radius_accuracy, delta, damping, work_matrix, u, w, q)) return S;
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
