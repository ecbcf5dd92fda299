// Small numeric routines shared by several parts of the program: a merge sort
// with a caller's work array, the normal distribution function, the cubic
// spline behind the viewer's smoothed curves, Gaussian deviates, the
// autocorrelations of a series, the approximate F quantile and the Cholesky
// solve of a symmetric system. Arrays are 0-based here, except the matrices
// stored by columns, whose formulas index from 1; counts are as given.
#pragma once

#include <cstddef>
#include <span>

#include "numeric_text/random.h"

namespace tervalix {

// Sorts a[0..n-1] ascending by `less`, using w[0..n-1] as work space (nothing
// is allocated); n < 2 leaves a as it is. Where neither of two values is less,
// the one from the right half comes first, so the sort is not stable.
template <class T, class Less>
void merge_sort_with_work(T* a, int n, T* w, Less less) {
  if (n < 2) return;
  if (n == 2) {
    if (less(a[1], a[0])) {
      w[0] = a[0];
      a[0] = a[1];
      a[1] = w[0];
    }
    return;
  }
  const int half = n / 2;
  merge_sort_with_work(a, half, w, less);
  merge_sort_with_work(a + half, n - half, w + half, less);
  int i = 0;
  int j = half;
  int k = 0;
  while (i < half && j < n) w[k++] = less(a[i], a[j]) ? a[i++] : a[j++];
  while (i < half) w[k++] = a[i++];
  while (j < n) w[k++] = a[j++];
  for (k = 0; k < n; ++k) a[k] = w[k];
}

// Sorts a[0..n-1] ascending with the work array w[0..n-1].
void MERGE_SORT_REAL(float* a, int n, float* w);

// The standard normal cumulative probability of x, in single precision.
float NORMAL_CDF(float x);

// Merges points whose abscissae lie closer than 1% of the range into their
// midpoint, then sorts the points by x; n shrinks accordingly. Points whose
// abscissae are all equal are left unchanged.
void SPLINE_PREPARE_DATA(float* x, float* y, int& n);

// The interpolating cubic spline through (x[i], y[i]) with the end conditions
// of Forsythe, Malcolm and Moler; on interval i the spline is
// y[i] + b[i]t + c[i]t^2 + d[i]t^3, t = u - x[i]. n < 2 does nothing; n = 2
// gives the straight line. Abscissae that do not increase strictly leave no
// interval to divide by: the spline is then flat at each y[i] (b, c, d zero).
void SPLINE_COEFFICIENTS(int n, const float* x, const float* y, float* b, float* c, float* d);

// The spline's value at u. interval (from 0) is the caller's first guess,
// kept when u lies in it and else found by bisection; it holds the interval
// used on return, so that a caller walking u upwards starts each search where
// the last one ended. Outside [x[0], x[n-1]] the end intervals' polynomials
// are extended.
float SPLINE_VALUE(int n, float u, const float* x, const float* y, const float* b, const float* c,
                   const float* d, int& interval);

// An approximately standard normal number: the sum of 12 uniform numbers
// drawn from random minus 6, added in double precision.
float GAUSSIAN_DEVIATE(random_generator& random);

// Autocorrelations r[0..maxlag-1] of x[0..n-1] at lags 1..maxlag (with the
// 1/n estimator) and their standard errors se[0..maxlag-1]; maxlag is
// min(0.75 n, 29), so r and se need room for 29 values. A series of fewer than
// 10 values or with no variance gives maxlag = 0 and writes nothing else.
void SERIES_AUTOCORRELATION(const float* x, int n, int& maxlag, float* r, float* se);

// The standard normal deviate exceeded with probability q (Abramowitz and
// Stegun 26.2.23), for 0 < q <= 0.5.
double normal_upper_deviate(double q);

// Paulson's normal deviate of F with n and m degrees of freedom.
double PAULSON_Z(double F, double n, double m);

// The F quantile with n and m degrees of freedom whose normal deviate is x:
// the closed form of Abramowitz and Stegun 26.6.16 for n and m of at least 5,
// else Paulson's approximation solved for F >= 1 by doubling the bracket
// [1, 2] and bisection to 1.0E-4. False when no F up to about 1.0E30 reaches
// x (Paulson's deviate is bounded for small m).
bool approximate_f_quantile(double x, int n, int m, double& F);

// Element i, from 1, of a vector.
template <class T>
T& at(std::span<T> v, int i) {
  return v[static_cast<std::size_t>(i - 1)];
}

// Element (i, j), from 1, of a matrix stored by columns with leading
// dimension nm.
struct column_matrix {
  std::span<double> values;
  int nm = 0;
  double& operator()(int i, int j) const { return values[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nm]; }
};

// How CHOLESKY_FACTOR treats a negative pivot: a Gauss-Newton or Marquardt
// step takes its magnitude and goes on; an inversion for standard errors
// may ask to fail instead.
enum class negative_pivot { take_magnitude, fail };

// Solves A x = b by A = U'U with U upper triangular (only the upper triangle
// of the n x n matrix A, stored by columns, is read; A and b are not
// changed). A zero or undefined pivot, and under negative_pivot::fail also a
// negative one, clears ok and leaves x unchanged; success leaves ok as the
// caller set it. u receives the factor U (n x n), w the forward-substitution
// vector (n); n = 1 touches neither.
void CHOLESKY_FACTOR(std::span<const double> A, std::span<double> x, std::span<const double> b, int n, int& ok,
                     std::span<double> u, std::span<double> w,
                     negative_pivot rule = negative_pivot::take_magnitude);

// Solves A x = b again, for another b, by the factor U that CHOLESKY_FACTOR
// left in u for n >= 2; w receives the forward-substitution vector.
void CHOLESKY_SOLVE(std::span<double> u, std::span<double> x, std::span<const double> b, int n, std::span<double> w);

}  // namespace tervalix
