// A Levenberg-Marquardt polish of a least-squares fit: from near a minimum
// it reaches the minimum's bottom in a few steps where a downhill simplex of
// many parameters creeps along a long flat valley. It sees the fit only
// through the residuals of a trial set.
#pragma once

#include <functional>
#include <span>
#include <vector>

namespace tervalix {

// f(x, r, stop): the residuals of the trial set x into r (resized by the
// callee); false when the model cannot be evaluated at x. stop non-zero asks
// the polish to end at once.
using residual_function = std::function<bool(std::span<const double> x, std::vector<double>& r, int& stop)>;

// Moves x downhill in the sum of squared residuals by Levenberg-Marquardt
// steps within a trust radius (at first the length of x, so that the first
// steps are Gauss-Newton steps; a quarter of the step after a poor one, twice
// the radius after a good one that reached it) with a central-difference
// Jacobian (steps 1.0E-3 times the larger of |x(j)| and 1), until a step
// lowers the sum by a relative amount below 1.0E-6, 20 tries find no lower
// sum, or 100 steps. x receives the lowest set met; returns its sum of
// squares (HUGE_VAL when x itself cannot be evaluated).
double least_squares_polish(std::span<double> x, const residual_function& residuals, int& stop);

}  // namespace tervalix
