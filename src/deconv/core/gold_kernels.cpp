// Gold's-method kernels and iteration: the Gaussian secretion shape, the
// exponential elimination, their convolution, the forward model and the
// multiplicative iteration. Every kernel is cut where its exponent falls
// below -14, so that a pass costs n times the kernel's support, not n².
// The Gold's-method analysis and the Prelumen initialisation build on them.
#include "deconv/core/gold_kernels.h"

#include <algorithm>
#include <cmath>

namespace tervalix {

namespace {

constexpr int kMostPasses = 3000;
constexpr int kLeastPasses = 100;  // the stop rule is looked at after this pass
constexpr int kStalledPassesToStop = 5;
// The improvement factor and the floor of the stop rule, held in single
// precision.
constexpr double kImprovement = static_cast<double>(0.9999f);
constexpr double kFloor = static_cast<double>(1.0e-10f);

}  // namespace

void gold_kernel::clear() {
  std::fill(values.begin(), values.end(), 0.0);
  lo = hi = 0;
}

void fill_decaying_lags(gold_kernel& kernel, const std::function<double(int)>& exponent, bool mirrored) {
  kernel.clear();
  int last = -1;
  for (int k = 0; k <= kernel.m; ++k) {
    const double a = exponent(k);
    if (!(a >= kLowestKernelExponent)) break;  // also stops on a value that is not a number
    kernel(k) = std::exp(a);
    if (mirrored) kernel(-k) = kernel(k);
    last = k;
  }
  // Lag 0 is cut only by a width that is not a number: it still marks the window.
  last = std::max(last, 0);
  kernel.lo = mirrored ? -last : 0;
  kernel.hi = last;
}

void normalise_to_unit_area(gold_kernel& kernel, double dt) {
  double s = 0.0;
  for (int k = kernel.lo; k <= kernel.hi; ++k) s += kernel(k);
  for (double& value : kernel.values) value = value * (1.0 / s) * (1.0 / dt);
}

void SECRETION_KERNEL(double sd, double dt, gold_kernel& kernel) {
  fill_decaying_lags(
      kernel,
      [&](int k) {
        const double x = (k * dt) * (1.0 / sd);
        return -(x * x * 0.5);
      },
      true);
  normalise_to_unit_area(kernel, dt);
}

void ELIMINATION_KERNEL(double half_life, double dt, gold_kernel& kernel) {
  fill_decaying_lags(
      kernel,
      [&](int k) {
        const double t = static_cast<float>(k) * kLn2Single;
        return -(t * dt * (1.0 / half_life));
      },
      false);
}

void CONVOLVE_KERNELS(const gold_kernel& a, const gold_kernel& b, gold_kernel& c) {
  c.clear();
  for (int i = a.lo; i <= a.hi; ++i) {
    for (int j = b.lo; j <= b.hi; ++j) {
      const int k = i + j;
      if (k < -c.m) continue;
      if (k > c.m) break;
      c(k) += a(i) * b(j);
      c.lo = std::min(c.lo, k);
      c.hi = std::max(c.hi, k);
    }
  }
}

void convolve_series(std::span<const double> source, double scale, const gold_kernel& kernel, double base,
                     std::span<double> target) {
  const int n = static_cast<int>(target.size());
  std::fill(target.begin(), target.end(), base);
  for (int i = 0; i < n; ++i) {
    const double a = scale * source[static_cast<std::size_t>(i)];
    for (int j = kernel.lo; j <= kernel.hi; ++j) {
      const int k = i + j;
      if (k < 0) continue;
      if (k >= n) break;
      target[static_cast<std::size_t>(k)] += a * kernel(j);
    }
  }
}

double ratio_update(double estimate, double observed, double predicted) {
  return predicted == 0.0 ? estimate : (observed * estimate) / predicted;
}

int GOLD_ITERATION(double& mean_square, double scale, std::span<const double> y, std::span<const double> dy,
                   std::span<const int> reps, std::span<double> conv, std::span<double> est,
                   const gold_kernel& kernel) {
  mean_square = 0.0;
  const std::size_t n = y.size();
  for (std::size_t i = 0; i < n; ++i) est[i] = 0.001 * y[i];
  double best = 1.0e100;
  int stalls = 0;
  for (int pass = 1; pass <= kMostPasses; ++pass) {
    convolve_series(est, scale, kernel, 0.0, conv);
    // The misfit is that of the prediction made before this pass's update.
    double sum = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (reps[i] < 1) continue;
      ++count;
      est[i] = ratio_update(est[i], y[i], conv[i]);
      const double r = (conv[i] - y[i]) / dy[i];
      sum += r * r;
    }
    if (count == 0) return 1;
    mean_square = sum / count;
    if (mean_square < kImprovement * best && mean_square > kFloor) {
      best = mean_square;
      stalls = 0;
    } else {
      ++stalls;
    }
    if (stalls >= kStalledPassesToStop && pass > kLeastPasses) return 0;
  }
  return 1;
}

}  // namespace tervalix
