// Auto- and cross-correlation by their standard definitions (1/N estimators,
// Moran's standard errors, the Durbin-Levinson recursion) and Kendall's tau-b.
#include "irregularity/correlation.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

namespace tervalix {

namespace {

// Estimates the dependence between equally spaced series at each lag, directly from the
// definitions and without FFTs. DACF and DCCF centre the data with mean_of and take every lag from
// covariance_at_lag; DPACF works on the ac vector of a finished DACF, so DACF has to run first.
// KENDALL_TAU compares all pairs of points, and kendall_by_lag applies it to shifted windows of
// the two series. No state is kept between calls.
double mean_of(const std::vector<double>& x) {
  return std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
}

// (1/N) sum over the t where both positions exist of (a(t) - ma)(b(t + k) - mb).
double covariance_at_lag(const std::vector<double>& a, double ma, const std::vector<double>& b, double mb, int k) {
  // The length comes from a alone, so b must be at least as long. With n = 5 and k = -2, t runs 2
  // .. 4 and pairs a[2] with b[0]; with k = 2 it runs 0 .. 2.
  const int n = static_cast<int>(a.size());
  double sum = 0;
  for (int t = std::max(0, -k); t < n && t + k < n; ++t) sum += (a[t] - ma) * (b[t + k] - mb);
  // The divisor stays n although just n - |k| products were added, which shrinks the estimates at
  // long lags.
  return sum / n;
}

}  // namespace

autocorrelation DACF(const std::vector<double>& x, int maxlag) {
  const int n = static_cast<int>(x.size());
  autocorrelation result;
  result.mean = mean_of(x);
  for (int k = 0; k <= maxlag; ++k) {
    result.acv.push_back(covariance_at_lag(x, result.mean, x, result.mean, k));
    // acv[0] is pushed in the first pass, before it is used as divisor, so ac[0] is 1. A variance
    // of 0 makes the ratios not-a-number.
    result.ac.push_back(result.acv[k] / result.acv[0]);
  }
  for (int k = 1; k <= maxlag; ++k) {
    // The product is formed in double because n (n + 2) exceeds a 32-bit int from n = 46340. For n
    // = 100 and k = 1 the error is sqrt(99 / 10200), about 0.0985.
    result.se.push_back(std::sqrt(static_cast<double>(n - k) / (static_cast<double>(n) * (n + 2))));
  }
  return result;
}

std::vector<double> DPACF(const std::vector<double>& ac, int maxlag) {
  std::vector<double> pac;
  // phi[j] holds the coefficients phi(k-1, j) of the previous order, j = 1 .. k-1.
  std::vector<double> phi(maxlag + 1, 0.0);
  std::vector<double> next(maxlag + 1, 0.0);
  for (int k = 1; k <= maxlag; ++k) {
    double numerator = ac[k];
    // At k = 1 the inner loop is empty and pac[0] = ac[1]. With ac[1] = 0.5 and ac[2] = 0.4, order
    // 2 gives (0.4 - 0.25) / (1 - 0.25) = 0.2.
    double denominator = 1.0;
    for (int j = 1; j < k; ++j) {
      numerator -= phi[j] * ac[k - j];
      denominator -= phi[j] * ac[j];
    }
    const double phi_kk = numerator / denominator;
    // A second vector is needed since phi[k - j] must still hold the previous order while phi[j]
    // is being updated.
    for (int j = 1; j < k; ++j) next[j] = phi[j] - phi_kk * phi[k - j];
    next[k] = phi_kk;
    phi.swap(next);
    pac.push_back(phi_kk);
  }
  return pac;
}

cross_correlation DCCF(const std::vector<double>& a, const std::vector<double>& b, int maxlag) {
  cross_correlation result;
  result.mean_a = mean_of(a);
  result.mean_b = mean_of(b);
  result.variance_a = covariance_at_lag(a, result.mean_a, a, result.mean_a, 0);
  result.variance_b = covariance_at_lag(b, result.mean_b, b, result.mean_b, 0);
  const double scale = std::sqrt(result.variance_a * result.variance_b);
  for (int k = -maxlag; k <= maxlag; ++k) {
    result.ccv.push_back(covariance_at_lag(a, result.mean_a, b, result.mean_b, k));
    result.cc.push_back(result.ccv.back() / scale);
  }
  return result;
}

std::vector<double> cross_correlation_errors(int n, int maxlag) {
  std::vector<double> errors;
  for (int k = -maxlag; k <= maxlag; ++k) errors.push_back(1.0 / std::sqrt(static_cast<double>(n - std::abs(k))));
  return errors;
}

kendall_result KENDALL_TAU(const float* x, const float* y, int n) {
  int cx = 0;
  int cy = 0;
  int s = 0;
  for (int j = 0; j < n - 1; ++j) {
    for (int k = j + 1; k < n; ++k) {
      const float a1 = x[j] - x[k];
      const float a2 = y[j] - y[k];
      // Only the product's sign counts: in double precision it is exact,
      // where single precision would overflow or vanish for data in a unit
      // far from 1.
      const double p = static_cast<double>(a1) * a2;
      if (p != 0.0) {
        ++cx;
        ++cy;
        s += p > 0.0 ? 1 : -1;
      } else {
        // A pair tied in x alone counts in cy alone, and the reverse. For x = 1, 1, 2 and y = 1,
        // 2, 3 this gives s = 2, cx = 2, cy = 3 and tau = 2 / sqrt(6), about 0.816.
        if (a1 != 0.0f) ++cx;
        if (a2 != 0.0f) ++cy;
      }
    }
  }
  kendall_result result;
  result.tau = static_cast<float>(s) / std::sqrt(static_cast<float>(cy) * static_cast<float>(cx));
  const float count = static_cast<float>(n);
  result.sigma = std::sqrt((4.0f * count + 10.0f) / ((count - 1.0f) * (9.0f * count)));
  return result;
}

std::vector<kendall_result> kendall_by_lag(const std::vector<float>& a, const std::vector<float>& b, int maxlag,
                                           const std::function<void()>& between_lags) {
  const int n = static_cast<int>(a.size());
  std::vector<kendall_result> results;
  for (int k = -maxlag; k <= maxlag; ++k) {
    if (between_lags) between_lags();
    const int m = std::abs(k);
    // The windows start so that both pointers stay inside their series for n - m items: k = -2
    // pairs a[2] with b[0], k = 2 pairs a[0] with b[2].
    const float* x = k <= 0 ? a.data() + m : a.data();
    const float* y = k <= 0 ? b.data() : b.data() + k;
    results.push_back(KENDALL_TAU(x, y, n - m));
  }
  return results;
}

}  // namespace tervalix
