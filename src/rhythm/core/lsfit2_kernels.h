// The numerical kernels of the least-squares engine LSFIT2: the numerical
// partial derivatives of a model at one point, the eigen-analysis of a
// symmetric matrix (Householder tridiagonalisation and the QL method) and the
// weighted sum of squares. Its Cholesky solve is the shared one of
// numeric_utils.
// Matrices are stored by columns; the formulas index rows and columns from 1.
#pragma once

#include <functional>
#include <span>

#include "numeric_text/numeric_utils.h"  // CHOLESKY_FACTOR, column_matrix

namespace tervalix {

// A model's value at point i (1..N) for the parameter vector p. It sets
// iflag to a non-zero value when it cannot evaluate the model and leaves it
// alone otherwise. Whatever else the model needs (the times) it captures.
using lsfit_model = std::function<double(std::span<const double> p, int i, int& iflag)>;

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

// The sum over the points of ((y(i) - FUNC(p, i)) / sd(i))^2, the points
// taken in order; 1.0E300 with iflag 1 as soon as the model fails (iflag is
// left alone otherwise). Given values (as long as y), the model's values are
// kept there; the point where the model fails keeps its old one.
double WEIGHTED_SSR(std::span<const double> p, std::span<const double> y, std::span<const double> sd,
                    const lsfit_model& FUNC, int& iflag, std::span<double> values = {});

}  // namespace tervalix
