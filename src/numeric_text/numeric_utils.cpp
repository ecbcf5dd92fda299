// Small numeric routines, in single precision where the listings and curves
// that use them expect it. The cubic spline is the SPLINE/SEVAL pair of Forsythe,
// Malcolm and Moler, step for step.
#include "numeric_text/numeric_utils.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tervalix {

namespace {

void flat_spline(int n, float* b, float* c, float* d) {
  std::fill(b, b + n, 0.0f);
  std::fill(c, c + n, 0.0f);
  std::fill(d, d + n, 0.0f);
}

// Element i, from 1, of a vector.
template <class T>
T& at1(std::span<T> v, int i) {
  return v[static_cast<std::size_t>(i - 1)];
}

}  // namespace

void MERGE_SORT_REAL(float* a, int n, float* w) {
  merge_sort_with_work(a, n, w, [](float left, float right) { return left < right; });
}

float NORMAL_CDF(float x) { return 0.5f * (std::erf(0.70710677f * x) + 1.0f); }

void SPLINE_PREPARE_DATA(float* x, float* y, int& n) {
  if (n < 1) return;
  const auto [low, high] = std::minmax_element(x, x + n);
  if (*high == *low) return;
  const float eps = 0.01f * (*high - *low);
  std::vector<char> dropped(static_cast<std::size_t>(n), 0);
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (std::fabs(x[i] - x[j]) < eps) {
        dropped[static_cast<std::size_t>(i)] = 1;
        x[j] = (x[i] + x[j]) * 0.5f;
        y[j] = (y[i] + y[j]) * 0.5f;
        break;
      }
    }
  }
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (dropped[static_cast<std::size_t>(i)]) continue;
    x[kept] = x[i];
    y[kept] = y[i];
    ++kept;
  }
  n = kept;
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!(x[j] >= x[i])) {
        std::swap(x[i], x[j]);
        std::swap(y[i], y[j]);
      }
    }
  }
}

void SPLINE_COEFFICIENTS(int n, const float* x, const float* y, float* b, float* c, float* d) {
  if (n < 2) return;
  for (int i = 0; i + 1 < n; ++i) {
    if (!(x[i + 1] > x[i])) {
      flat_spline(n, b, c, d);
      return;
    }
  }
  if (n == 2) {
    b[0] = (y[1] - y[0]) / (x[1] - x[0]);
    c[0] = 0.0f;
    d[0] = 0.0f;
    b[1] = b[0];
    c[1] = 0.0f;
    d[1] = 0.0f;
    return;
  }
  const int last = n - 1;
  // The tridiagonal system: b the diagonal, d the off-diagonal, c the right-hand side.
  d[0] = x[1] - x[0];
  c[1] = (y[1] - y[0]) / d[0];
  for (int i = 1; i < last; ++i) {
    d[i] = x[i + 1] - x[i];
    b[i] = 2.0f * (d[i - 1] + d[i]);
    c[i + 1] = (y[i + 1] - y[i]) / d[i];
    c[i] = c[i + 1] - c[i];
  }
  // End conditions: third derivatives at both ends matched to the third
  // divided differences of the four end points (zero for three points).
  b[0] = -d[0];
  b[last] = -d[last - 1];
  c[0] = 0.0f;
  c[last] = 0.0f;
  if (n > 3) {
    c[0] = c[2] / (x[3] - x[1]) - c[1] / (x[2] - x[0]);
    c[last] = c[last - 1] / (x[last] - x[last - 2]) - c[last - 2] / (x[last - 1] - x[last - 3]);
    // The squares are formed first, as the routine forms them.
    c[0] = c[0] * (d[0] * d[0]) / (x[3] - x[0]);
    c[last] = -c[last] * (d[last - 1] * d[last - 1]) / (x[last] - x[last - 3]);
  }
  // Forward elimination and back substitution.
  for (int i = 1; i < n; ++i) {
    const float t = d[i - 1] / b[i - 1];
    b[i] = b[i] - t * d[i - 1];
    c[i] = c[i] - t * c[i - 1];
  }
  c[last] = c[last] / b[last];
  for (int i = last - 1; i >= 0; --i) c[i] = (c[i] - d[i] * c[i + 1]) / b[i];
  // The polynomial coefficients of each interval.
  b[last] = (y[last] - y[last - 1]) / d[last - 1] + d[last - 1] * (c[last - 1] + 2.0f * c[last]);
  for (int i = 0; i < last; ++i) {
    b[i] = (y[i + 1] - y[i]) / d[i] - d[i] * (c[i + 1] + 2.0f * c[i]);
    d[i] = (c[i + 1] - c[i]) / d[i];
    c[i] = 3.0f * c[i];
  }
  c[last] = 3.0f * c[last];
  d[last] = d[last - 1];
}

float SPLINE_VALUE(int n, float u, const float* x, const float* y, const float* b, const float* c,
                   const float* d, int& interval) {
  int i = interval;
  if (i < 0 || i >= n - 1) i = 0;
  if (u < x[i] || u > x[i + 1]) {
    // Bisection over x[0..n-1]; at and above x[n-1] the last point's interval.
    i = 0;
    int j = n;
    do {
      const int k = (i + j) / 2;
      if (u < x[k]) j = k;
      if (u >= x[k]) i = k;
    } while (j > i + 1);
  }
  interval = i;
  const float t = u - x[i];
  return y[i] + t * (b[i] + t * (c[i] + t * d[i]));
}

float GAUSSIAN_DEVIATE(random_generator& random) {
  double sum = -6.0;
  for (int i = 0; i < 12; ++i) sum += random.uniform();
  return static_cast<float>(sum);
}

void SERIES_AUTOCORRELATION(const float* x, int n, int& maxlag, float* r, float* se) {
  maxlag = 0;
  if (n < 10) return;
  double mean = 0.0;
  for (int i = 0; i < n; ++i) mean += x[i];
  mean /= n;
  double variance = 0.0;
  for (int i = 0; i < n; ++i) variance += (x[i] - mean) * (x[i] - mean);
  variance /= n;
  if (variance == 0.0) return;
  maxlag = std::min(static_cast<int>(0.75f * static_cast<float>(n)), 29);
  for (int k = 1; k <= maxlag; ++k) {
    double sum = 0.0;
    for (int i = 0; i + k < n; ++i) sum += (x[i] - mean) * (x[i + k] - mean);
    r[k - 1] = static_cast<float>(sum / n / variance);
    se[k - 1] = std::sqrt(static_cast<float>(n - k) * (1.0f / static_cast<float>(n)) *
                          (1.0f / static_cast<float>(n + 2)));
  }
}

double normal_upper_deviate(double q) {
  const double t = std::sqrt(std::log(1.0 / (q * q)));
  return t - (2.515517 + t * (0.802853 + t * 0.010328)) / (1.0 + t * (1.432788 + t * (0.189269 + t * 0.001308)));
}

double PAULSON_Z(double F, double n, double m) {
  const double a = 2.0 / (9.0 * n);
  const double b = 2.0 / (9.0 * m);
  const double cube_root = std::exp(std::log(F) / 3.0);
  return ((1.0 - b) * cube_root - (1.0 - a)) / std::sqrt(b * cube_root * cube_root + a);
}

bool approximate_f_quantile(double x, int n, int m, double& F) {
  if (n >= 5 && m >= 5) {
    const double h = 2.0 / (1.0 / (n - 1) + 1.0 / (m - 1));
    const double lambda = (x * x - 3.0) / 6.0;
    const double w = x * std::sqrt(h + lambda) / h -
                     (1.0 / (n - 1) - 1.0 / (m - 1)) * (lambda + 0.8333333333 - 0.66666667 / h);
    F = std::exp(2.0 * w);
    return true;
  }
  const double tolerance = static_cast<double>(1.0E-4f);
  constexpr int kDoublingLimit = 100;  // 2^101 is about 2.5E30
  double lower = 1.0, upper = 2.0;
  for (int doublings = 0;; ++doublings) {
    if (doublings > kDoublingLimit) return false;
    const double z = PAULSON_Z(upper, n, m);
    if (std::fabs(z - x) < tolerance) {
      F = upper;
      return true;
    }
    if (z >= x) break;
    lower = upper;
    upper = 2.0 * upper;
  }
  for (;;) {
    const double mid = (lower + upper) * 0.5;
    // Far out the doubles between the ends are fewer than the tolerance asks.
    if (std::fabs(lower - upper) < tolerance || mid <= lower || mid >= upper) {
      F = mid;
      return true;
    }
    if (PAULSON_Z(mid, n, m) >= x) {
      upper = mid;
    } else {
      lower = mid;
    }
  }
}

namespace {

// t[j] -= f row[j] for j < count. Where the processor has AVX2 the loops
// here take four entries at a time, with the same operations and roundings
// (no multiply is fused with a subtraction).
[[gnu::target_clones("avx2", "default")]]
void subtract_scaled_row(double f, const double* row, double* t, int count) {
  for (int j = 0; j < count; ++j) t[j] -= f * row[j];
}

// The same for four rows in turn, f[0] row[0] first: each t[j] is loaded
// and stored once for the four.
[[gnu::target_clones("avx2", "default")]]
void subtract_four_scaled_rows(const double* f, const double* const* row, double* t, int count) {
  const double f0 = f[0], f1 = f[1], f2 = f[2], f3 = f[3];
  const double *r0 = row[0], *r1 = row[1], *r2 = row[2], *r3 = row[3];
  for (int j = 0; j < count; ++j) t[j] = (((t[j] - f0 * r0[j]) - f1 * r1[j]) - f2 * r2[j]) - f3 * r3[j];
}

}  // namespace

void CHOLESKY_FACTOR(std::span<const double> A, std::span<double> x, std::span<const double> b, int n, int& ok,
                     std::span<double> u, std::span<double> w, negative_pivot rule) {
  auto a = [&](int i, int j) { return A[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * n]; };
  const double a11 = a(1, 1);
  if (a11 == 0.0 || std::isnan(a11) || (rule == negative_pivot::fail && a11 < 0.0)) {
    ok = 0;
    return;
  }
  if (n == 1) {
    at1(x, 1) = at1(b, 1) / a11;
    return;
  }
  // U is formed by rows, row k of U from column k on in rows[(k-1) n + k-1
  // ...]: entry (i, j) is a(i, j) less U(k, i) U(k, j) for k = 1..i-1 in
  // turn, and the subtractions of one k run along row i at once. The rows are
  // the thread's scratch, kept for speed: they hold nothing between calls.
  thread_local std::vector<double> rows;
  rows.resize(static_cast<std::size_t>(n) * n);
  const auto row_from_diagonal = [&](int k) { return rows.data() + static_cast<std::size_t>(k - 1) * (n + 1); };
  for (int i = 1; i <= n; ++i) {
    double* t = row_from_diagonal(i);
    const int count = n - i + 1;
    for (int j = i; j <= n; ++j) t[j - i] = a(i, j);
    // U(k, i..n) of row k.
    const auto row_at_i = [&](int k) -> const double* { return row_from_diagonal(k) + (i - k); };
    int k = 1;
    for (; k + 3 < i; k += 4) {
      const double* four[4] = {row_at_i(k), row_at_i(k + 1), row_at_i(k + 2), row_at_i(k + 3)};
      const double f[4] = {four[0][0], four[1][0], four[2][0], four[3][0]};
      subtract_four_scaled_rows(f, four, t, count);
    }
    for (; k < i; ++k) subtract_scaled_row(row_at_i(k)[0], row_at_i(k), t, count);
    if (t[0] == 0.0 || std::isnan(t[0]) || (rule == negative_pivot::fail && t[0] < 0.0)) {
      ok = 0;
      return;
    }
    t[0] = std::sqrt(std::fabs(t[0]));  // a negative pivot is taken by its magnitude
    for (int j = 1; j < count; ++j) t[j] /= t[0];
  }
  const column_matrix U{u, n};
  for (int k = 1; k <= n; ++k) {
    const double* row_k = row_from_diagonal(k);
    for (int j = k; j <= n; ++j) U(k, j) = row_k[j - k];
  }
  CHOLESKY_SOLVE(u, x, b, n, w);
}

void CHOLESKY_SOLVE(std::span<double> u, std::span<double> x, std::span<const double> b, int n, std::span<double> w) {
  const column_matrix U{u, n};
  // Forward substitution U'w = b, then back substitution U x = w.
  at1(w, 1) = at1(b, 1) / U(1, 1);
  for (int i = 2; i <= n; ++i) {
    double t = at1(b, i);
    for (int k = 1; k < i; ++k) t -= U(k, i) * at1(w, k);
    at1(w, i) = t / U(i, i);
  }
  at1(x, n) = at1(w, n) / U(n, n);
  for (int i = n - 1; i >= 1; --i) {
    double t = at1(w, i);
    for (int k = i + 1; k <= n; ++k) t -= U(i, k) * at1(x, k);
    at1(x, i) = t / U(i, i);
  }
}

}  // namespace tervalix
