// Auto- and cross-correlation of series and Kendall's tau: the numerical
// kernels of the correlation analysis. Pure functions; lags are indexed as
// the comments say (vectors are 0-based). Each kernel that works lag by lag
// takes between_lags (may be empty), called before each lag, so that a long
// run can be stopped (it throws to stop) and the windows paint meanwhile.
#pragma once

#include <functional>
#include <vector>

namespace tervalix {

// Autocovariances acv[k] = (1/N) sum over t of (x(t) - mean)(x(t+k) - mean),
// autocorrelations ac[k] = acv[k] / acv[0] for k = 0 .. maxlag, and Moran's
// standard errors se[k - 1] = sqrt((N - k) / (N (N + 2))) for k = 1 .. maxlag.
struct autocorrelation {
  double mean = 0;
  std::vector<double> acv;
  std::vector<double> ac;
  std::vector<double> se;
};
autocorrelation DACF(const std::vector<double>& x, int maxlag, const std::function<void()>& between_lags = {});

// Partial autocorrelations pac[k - 1], k = 1 .. maxlag, from the
// autocorrelations ac[0 .. maxlag] by the Durbin-Levinson recursion.
std::vector<double> DPACF(const std::vector<double>& ac, int maxlag,
                          const std::function<void()>& between_lags = {});

// Cross-covariances and cross-correlations of a and b (equally long) at lags
// k = -maxlag .. maxlag, stored at index k + maxlag: lag k pairs a(t) with
// b(t + k), so a positive lag means that b follows a. Covariance and
// variances have divisor N.
struct cross_correlation {
  double mean_a = 0;
  double mean_b = 0;
  double variance_a = 0;
  double variance_b = 0;
  std::vector<double> ccv;
  std::vector<double> cc;
};
cross_correlation DCCF(const std::vector<double>& a, const std::vector<double>& b, int maxlag,
                       const std::function<void()>& between_lags = {});

// Standard errors 1 / sqrt(N - |k|) of the cross-correlations of two
// independent series, at the same indexes as DCCF's.
std::vector<double> cross_correlation_errors(int n, int maxlag);

// Kendall's tau-b of the n pairs (x[i], y[i]), in single precision, and its
// standard deviation sqrt((4n + 10) / (9n (n - 1))) for independent series.
// Every pair tied in one series gives a not-a-number tau, and so does a
// value that is not a number; n = 1 an infinite sigma. It takes n log n steps.
struct kendall_result {
  float tau = 0;
  float sigma = 0;
};
kendall_result KENDALL_TAU(const float* x, const float* y, int n);

// Kendall's tau of a(t) with b(t + k) at every lag k = -maxlag .. maxlag
// (index k + maxlag), over the n - |k| pairs of the lag. between_lags, when
// given, is called before each lag (a long run lets the windows paint there;
// it may throw to stop the run).
std::vector<kendall_result> kendall_by_lag(const std::vector<float>& a, const std::vector<float>& b, int maxlag,
                                           const std::function<void()>& between_lags = {});

}  // namespace tervalix
