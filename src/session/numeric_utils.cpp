// Small numeric routines, in single precision where the listings and curves
// that use them expect it. The cubic spline is the SPLINE/SEVAL pair of Forsythe,
// Malcolm and Moler, step for step.
#include "session/numeric_utils.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "session/random.h"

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

float GAUSSIAN_DEVIATE() {
  double sum = -6.0;
  for (int i = 0; i < 12; ++i) sum += UNIFORM_RANDOM();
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

// t less U(k, i) U(k, j) for k = 1..i-1 in turn, of a factor stored by
// columns (n rows).
double less_factor_products(std::span<const double> u, int n, int i, int j, double t) {
  const double* ui = u.data() + static_cast<std::size_t>(i - 1) * n;
  const double* uj = u.data() + static_cast<std::size_t>(j - 1) * n;
  for (int k = 0; k < i - 1; ++k) t -= ui[k] * uj[k];
  return t;
}

// The columns of a row of the factor formed at once.
constexpr int kColumnsAtOnce = 8;

// The same for columns j..j+kColumnsAtOnce-1 at once, t[c] for column j + c:
// each is subtracted in the order of k as one column alone would be, so the
// chains of subtractions run side by side and give the same bits.
void less_factor_products_of_columns(std::span<const double> u, int n, int i, int j, double* t) {
  const double* ui = u.data() + static_cast<std::size_t>(i - 1) * n;
  const double* uj = u.data() + static_cast<std::size_t>(j - 1) * n;
  double sums[kColumnsAtOnce];
  for (int c = 0; c < kColumnsAtOnce; ++c) sums[c] = t[c];
  for (int k = 0; k < i - 1; ++k) {
#pragma GCC unroll 8
    for (int c = 0; c < kColumnsAtOnce; ++c) sums[c] -= ui[k] * uj[static_cast<std::size_t>(c) * n + k];
  }
  for (int c = 0; c < kColumnsAtOnce; ++c) t[c] = sums[c];
}

}  // namespace

void CHOLESKY_FACTOR(std::span<const double> A, std::span<double> x, std::span<const double> b, int n, int& ok,
                     std::span<double> u, std::span<double> w, negative_pivot rule) {
  auto a = [&](int i, int j) { return A[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * n]; };
  const column_matrix U{u, n};
  const double a11 = a(1, 1);
  if (a11 == 0.0 || std::isnan(a11) || (rule == negative_pivot::fail && a11 < 0.0)) {
    ok = 0;
    return;
  }
  if (n == 1) {
    at1(x, 1) = at1(b, 1) / a11;
    return;
  }
  U(1, 1) = std::sqrt(std::fabs(a11));
  for (int j = 2; j <= n; ++j) U(1, j) = a(1, j) / U(1, 1);
  for (int i = 2; i <= n; ++i) {
    const double t = less_factor_products(u, n, i, i, a(i, i));
    if (t == 0.0 || std::isnan(t) || (rule == negative_pivot::fail && t < 0.0)) {
      ok = 0;
      return;
    }
    U(i, i) = std::sqrt(std::fabs(t));  // a negative pivot is taken by its magnitude
    int j = i + 1;
    for (; j + kColumnsAtOnce - 1 <= n; j += kColumnsAtOnce) {
      double t[kColumnsAtOnce];
      for (int c = 0; c < kColumnsAtOnce; ++c) t[c] = a(i, j + c);
      less_factor_products_of_columns(u, n, i, j, t);
      for (int c = 0; c < kColumnsAtOnce; ++c) U(i, j + c) = t[c] / U(i, i);
    }
    for (; j <= n; ++j) U(i, j) = less_factor_products(u, n, i, j, a(i, j)) / U(i, i);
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
