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
// the radius after a good one that reached it; a damped step as long as the
// radius to limits.radius_accuracy times the radius) with a central-difference
// Jacobian (steps 6.0E-6 times the larger of |x(j)| and 1: the residuals
// must be smooth to near the double precision). The steps end when one
// lowers the sum by a relative amount below limits.least_gain, or when 20
// tries find no lower sum, or after most_steps steps. A thorough polish ends
// on a small gain only where the linear model foresaw it well (a gain at
// least a quarter of the predicted), and its steps then begin again at the
// first radius until that gains less than least_gain. x receives the lowest
// set met; returns its sum of squares (HUGE_VAL when x itself cannot be
// evaluated).
struct polish_limits {
  double least_gain = 1.0E-6;
  int most_steps = 100;
  bool thorough = false;
  double radius_accuracy = 0.1;
};
//
// column, when given, forms a column of the Jacobian's differences itself
// where it can do so for less than two evaluations of every residual:
// column(above, below, j, d, stop) receives the trial sets of the central
// difference in parameter j and puts r(above) - r(below) into d.values from
// row d.first on (the other rows' differences being 0); false where it
// cannot, the polish then evaluating the residuals at both sets. The
// normal equations' products run only over the rows where both columns
// differ from 0.
struct column_difference {
  std::size_t first = 0;
  std::vector<double> values;
};
using column_function = std::function<bool(std::span<const double> above, std::span<const double> below,
                                           std::size_t j, column_difference& d, int& stop)>;
double least_squares_polish(std::span<double> x, const residual_function& residuals, int& stop,
                            const polish_limits& limits = {}, const column_function& column = {});

}  // namespace tervalix
