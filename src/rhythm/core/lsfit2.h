// LSFIT2: the weighted nonlinear least-squares engine of the rhythm
// analyses, a damped Gauss-Newton iteration with, by mode, the correlation
// matrix of the fitted parameters and their confidence limits.
#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "rhythm/core/lsfit2_kernels.h"

namespace tervalix {

// Partial derivatives of the model at point i into partials(k) for every
// fitted k; sets iflag non-zero when it fails.
using lsfit_derivatives = std::function<void(std::span<const double> p, std::span<const int> ifit, int i,
                                             std::span<double> partials, int& iflag)>;

// What follows a successful fit.
inline constexpr int kFitOnly = 0;
inline constexpr int kStandardErrorLimits = 1;
inline constexpr int kEigenvalueLimits = 2;
inline constexpr int kSearchedLimits = 3;  // every mode above 2

// The relative change of the sum of squares and of every fitted parameter
// within which an iteration has converged.
inline constexpr double kLsfitConvergence = 1.0e-5;

// The confidence analysis could not invert the normal-equation matrix: a
// pivot was not positive, so no standard error exists.
inline constexpr int kCovarianceFailure = -8;

// The critical variance ratio of the limit search at probability prob for
// nfit fitted parameters and df degrees of freedom: 1 + (nfit / df) F(nfit,
// df), at most F(df, df). 0 when a quantile cannot be found.
double lsfit2_critical_ratio(int nfit, int df, double prob);

// Fits the parameters k with ifit(k) != 0 so that the sum over the N = y.size()
// points of ((y(i) - f(i)) / sd(i))^2 is smallest. Derivatives come from
// DFUNC when ideriv != 0, else from NUMERIC_PARTIALS. On success (ierr 0) p
// holds the fitted values, calc the weighted residuals, variance the sum of
// squares over N - NFIT, and plower and pupper the limits of the mode. ierr
// 2..8 is a failed fit, -1..-6 and kCovarianceFailure a failed confidence
// analysis after a valid fit. With a listing the report lines go to it;
// names (10 characters) label the correlation matrix.
void LSFIT2(const lsfit_model& FUNC, const lsfit_derivatives& DFUNC, int ideriv, std::span<const std::string> names,
            std::span<const int> ifit, std::span<double> p, std::span<double> plower, std::span<double> pupper,
            std::span<const double> y, std::span<const double> sd, std::span<double> calc, std::ostream* listing,
            double& variance, int& ierr, int mode, double prob, int onestep);

}  // namespace tervalix
