// Gold's (ratio) method of deconvolution: the kernels that map a secretion
// series into a concentration series (a unit-area Gaussian secretion shape,
// a decaying exponential elimination and their discrete convolution), the
// forward model that applies a kernel to a series, and the iteration that
// recovers a nonnegative secretion estimate from a concentration series.
// Pure functions of their arguments: no files, no messages, no data sets.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "numeric_text/ln2_constants.h"

namespace tervalix {

// A kernel over the lags -m..m (lag k stands for the time k·dt) that is 0
// outside its window lo..hi.
struct gold_kernel {
  int m = 0;
  int lo = 0;
  int hi = 0;
  std::vector<double> values;  // 2m + 1 entries, lag -m first

  gold_kernel() = default;
  explicit gold_kernel(int lags) : m(lags), values(static_cast<std::size_t>(2 * lags + 1), 0.0) {}
  double& operator()(int lag) { return values[static_cast<std::size_t>(lag + m)]; }
  double operator()(int lag) const { return values[static_cast<std::size_t>(lag + m)]; }
  // Every entry 0 and the window 0..0.
  void clear();
};

// A lag stays in a kernel while its exponent is at least this.
inline constexpr double kLowestKernelExponent = -14.0;

// Sets kernel(k) = e^exponent(k) for k = 0, 1, .. m (and kernel(-k) too when
// mirrored) until the first exponent below -14 or not a number; the window
// ends at the last lag kept (one entry, lag 0, when lag 1 is already cut).
void fill_decaying_lags(gold_kernel& kernel, const std::function<double(int)>& exponent, bool mirrored);
// Scales the kernel so that dt times the sum over its window is 1.
void normalise_to_unit_area(gold_kernel& kernel, double dt);

// SECRETION_KERNEL: the Gaussian of standard deviation sd over the lags
// k·dt, normalised to unit area; window -K..K.
void SECRETION_KERNEL(double sd, double dt, gold_kernel& kernel);
// ELIMINATION_KERNEL: e^-(k·ln 2·dt/HL) with k·ln 2 in single precision,
// kernel(0) = 1 (not normalised); window 0..K.
void ELIMINATION_KERNEL(double half_life, double dt, gold_kernel& kernel);
// CONVOLVE_KERNELS: c(k) = sum of a(i)·b(j) over i + j = k within both
// windows, clipped to -m..m (no factor dt); c's window is the range of
// lags reached, always including 0. All three kernels share one m.
void CONVOLVE_KERNELS(const gold_kernel& a, const gold_kernel& b, gold_kernel& c);

// The forward model: target(i) = base + sum over j of scale·source(j)·
// kernel(i - j) for the lags within the kernel's window; what would fall
// before the first or after the last point is lost.
void convolve_series(std::span<const double> source, double scale, const gold_kernel& kernel, double base,
                     std::span<double> target);

// The ratio update of one point: estimate·observed/predicted. A prediction
// of 0 leaves the estimate as it stands (the quotient has no value there).
double ratio_update(double estimate, double observed, double predicted);

// GOLD_ITERATION: starts the estimate at 0.001·y and multiplies it, at the
// counted points (reps of 1 or more), by y over the prediction made with the
// kernel (scale·est convolved), until five passes in a row after the 100th
// improve the mean squared weighted residual ((prediction - y)/dy)² by less
// than 0.01 % or it has reached 1.0E-10. Points not counted keep 0.001·y and
// take part in the prediction only. The mean square of the last pass is
// returned in mean_square (0 when no point is counted). Returns 0 when the
// stop rule was met, 1 when no point is counted or 3000 passes did not meet
// it. All series hold the same number of points; conv is work space.
int GOLD_ITERATION(double& mean_square, double scale, std::span<const double> y, std::span<const double> dy,
                   std::span<const int> reps, std::span<double> conv, std::span<double> est,
                   const gold_kernel& kernel);

}  // namespace tervalix
