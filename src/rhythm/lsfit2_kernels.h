// The numerical kernels of the least-squares engine LSFIT2: the Cholesky
// solve of the normal equations, the numerical partial derivatives of a
// model at one point, the eigen-analysis of a symmetric matrix (Householder
// tridiagonalisation and the QL method) and the weighted sum of squares.
// Matrices are stored by columns; the formulas index rows and columns from 1.
#pragma once

#include <functional>
#include <span>

namespace tervalix {

// A model's value at point i (1..N) for the parameter vector p. It sets
// iflag to a non-zero value when it cannot evaluate the model and leaves it
// alone otherwise. Whatever else the model needs (the times) it captures.
using lsfit_model = std::function<double(std::span<const double> p, int i, int& iflag)>;

// Element (i, j), from 1, of a matrix stored by columns with leading
// dimension nm.
struct column_matrix {
  std::span<double> values;
  int nm = 0;
  double& operator()(int i, int j) const { return values[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nm]; }
};

// How CHOLESKY_FACTOR treats a negative pivot: the Gauss-Newton step takes
// its magnitude and goes on; an inversion for standard errors must fail.
enum class negative_pivot { take_magnitude, fail };

// Solves A x = b by A = U'U with U upper triangular (only the upper triangle
// of the n x n matrix A is read; A and b are not changed). A zero or
// undefined pivot, and under negative_pivot::fail also a negative one,
// clears ok and leaves x unchanged. u (n x n) and w (n) are work space.
void CHOLESKY_FACTOR(std::span<const double> A, std::span<double> x, std::span<const double> b, int n, int& ok,
                     std::span<double> u, std::span<double> w,
                     negative_pivot rule = negative_pivot::take_magnitude);

// The derivative of FUNC at point i with respect to every fitted parameter
// (ifit non-zero), calc_i being the model's value at p: a five-point central
// difference with a step adapted to the model's change, falling back to the
// central or the forward difference where the model fails. 100 trials for
// one step without success set iflag to 1.
void NUMERIC_PARTIALS(std::span<const double> p, std::span<const int> ifit, int i, std::span<double> partials,
                      const lsfit_model& FUNC, double calc_i, int& iflag);

// Householder reduction of the symmetric n x n matrix held in z (its lower
// triangle is read) to tridiagonal form: d the diagonal, e(2..n) the
// sub-diagonal with e(1) = 0, z the orthogonal transformation.
void TRIDIAGONALIZE(int nm, int n, std::span<double> d, std::span<double> e, std::span<double> z);

// Eigenvalues (ascending, into d) and eigenvectors (columns of z) of the
// tridiagonal matrix d, e that TRIDIAGONALIZE left, by the QL method with
// implicit shifts. ierr is 0, or the index of the eigenvalue that 30
// iterations did not settle.
void TQL2(int nm, int n, std::span<double> d, std::span<double> e, std::span<double> z, int& ierr);

// sqrt(a^2 + b^2) without overflow.
double PYTHAG(double a, double b);

// The sum over the points of ((y(i) - FUNC(p, i)) / sd(i))^2; 1.0E300 with
// iflag 1 when the model fails.
double WEIGHTED_SSR(std::span<const double> p, std::span<const double> y, std::span<const double> sd,
                    const lsfit_model& FUNC, int& iflag);

}  // namespace tervalix
