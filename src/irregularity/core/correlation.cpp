// Auto- and cross-correlation by their standard definitions (1/N estimators,
// Moran's standard errors, the Durbin-Levinson recursion) and Kendall's tau-b.
#include "irregularity/core/correlation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace tervalix {

namespace {

double mean_of(const std::vector<double>& x) {
  return std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
}

// (1/N) sum over the t where both positions exist of (a(t) - ma)(b(t + k) - mb).
double covariance_at_lag(const std::vector<double>& a, double ma, const std::vector<double>& b, double mb, int k) {
  const int n = static_cast<int>(a.size());
  double sum = 0;
  for (int t = std::max(0, -k); t < n && t + k < n; ++t) sum += (a[t] - ma) * (b[t + k] - mb);
  return sum / n;
}

}  // namespace

autocorrelation DACF(const std::vector<double>& x, int maxlag, const std::function<void()>& between_lags) {
  const int n = static_cast<int>(x.size());
  autocorrelation result;
  result.mean = mean_of(x);
  for (int k = 0; k <= maxlag; ++k) {
    if (between_lags) between_lags();
    result.acv.push_back(covariance_at_lag(x, result.mean, x, result.mean, k));
    result.ac.push_back(result.acv[k] / result.acv[0]);
  }
  for (int k = 1; k <= maxlag; ++k) {
    result.se.push_back(std::sqrt(static_cast<double>(n - k) / (static_cast<double>(n) * (n + 2))));
  }
  return result;
}

std::vector<double> DPACF(const std::vector<double>& ac, int maxlag, const std::function<void()>& between_lags) {
  std::vector<double> pac;
  // phi[j] holds the coefficients phi(k-1, j) of the previous order, j = 1 .. k-1.
  std::vector<double> phi(maxlag + 1, 0.0);
  std::vector<double> next(maxlag + 1, 0.0);
  for (int k = 1; k <= maxlag; ++k) {
    if (between_lags) between_lags();
    double numerator = ac[k];
    double denominator = 1.0;
    for (int j = 1; j < k; ++j) {
      numerator -= phi[j] * ac[k - j];
      denominator -= phi[j] * ac[j];
    }
    const double phi_kk = numerator / denominator;
    for (int j = 1; j < k; ++j) next[j] = phi[j] - phi_kk * phi[k - j];
    next[k] = phi_kk;
    phi.swap(next);
    pac.push_back(phi_kk);
  }
  return pac;
}

cross_correlation DCCF(const std::vector<double>& a, const std::vector<double>& b, int maxlag,
                       const std::function<void()>& between_lags) {
  cross_correlation result;
  result.mean_a = mean_of(a);
  result.mean_b = mean_of(b);
  result.variance_a = covariance_at_lag(a, result.mean_a, a, result.mean_a, 0);
  result.variance_b = covariance_at_lag(b, result.mean_b, b, result.mean_b, 0);
  const double scale = std::sqrt(result.variance_a * result.variance_b);
  for (int k = -maxlag; k <= maxlag; ++k) {
    if (between_lags) between_lags();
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

namespace {

// The pairs tied in a sequence ordered so that equal items stand together:
// t (t - 1) / 2 for every run of t equal items.
template <class Same>
std::int64_t tied_pairs(const std::vector<int>& order, Same same) {
  std::int64_t pairs = 0;
  std::int64_t run = 1;
  for (std::size_t i = 1; i <= order.size(); ++i) {
    if (i < order.size() && same(order[i - 1], order[i])) {
      ++run;
    } else {
      pairs += run * (run - 1) / 2;
      run = 1;
    }
  }
  return pairs;
}

// Sorts order by y with a stable merge sort and returns the number of
// exchanges it makes: the pairs that stood in order and whose y fall
// strictly.
std::int64_t sort_counting_exchanges(std::vector<int>& order, const float* y) {
  const std::size_t n = order.size();
  std::int64_t exchanges = 0;
  std::vector<int> merged(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t start = 0; start < n; start += 2 * width) {
      const std::size_t middle = std::min(start + width, n);
      const std::size_t end = std::min(start + 2 * width, n);
      std::size_t left = start, right = middle, out = start;
      while (left < middle && right < end) {
        if (y[order[right]] < y[order[left]]) {
          exchanges += static_cast<std::int64_t>(middle - left);
          merged[out++] = order[right++];
        } else {
          merged[out++] = order[left++];
        }
      }
      while (left < middle) merged[out++] = order[left++];
      while (right < end) merged[out++] = order[right++];
    }
    order.swap(merged);
  }
  return exchanges;
}

}  // namespace

// Knight's way of counting the pairs in n log n steps: sorted by x (and y
// within ties of x), the pairs that a sort by y then exchanges are the
// discordant ones; the tied pairs are counted from the runs of equal values.
kendall_result KENDALL_TAU(const float* x, const float* y, int n) {
  kendall_result result;
  const float count = static_cast<float>(n);
  result.sigma = std::sqrt((4.0f * count + 10.0f) / ((count - 1.0f) * (9.0f * count)));
  const auto not_a_number = [](float value) { return std::isnan(value); };
  if (std::any_of(x, x + std::max(n, 0), not_a_number) || std::any_of(y, y + std::max(n, 0), not_a_number)) {
    result.tau = std::nanf("");
    return result;
  }
  std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int i, int j) { return x[i] < x[j] || (x[i] == x[j] && y[i] < y[j]); });
  const std::int64_t all_pairs = static_cast<std::int64_t>(order.size()) * (static_cast<std::int64_t>(order.size()) - 1) / 2;
  const std::int64_t tied_x = tied_pairs(order, [&](int i, int j) { return x[i] == x[j]; });
  const std::int64_t tied_both = tied_pairs(order, [&](int i, int j) { return x[i] == x[j] && y[i] == y[j]; });
  const std::int64_t discordant = sort_counting_exchanges(order, y);
  const std::int64_t tied_y = tied_pairs(order, [&](int i, int j) { return y[i] == y[j]; });
  const std::int64_t cx = all_pairs - tied_x;
  const std::int64_t cy = all_pairs - tied_y;
  const std::int64_t s = cx - tied_y + tied_both - 2 * discordant;  // concordant - discordant
  result.tau = static_cast<float>(s) / std::sqrt(static_cast<float>(cy) * static_cast<float>(cx));
  return result;
}

std::vector<kendall_result> kendall_by_lag(const std::vector<float>& a, const std::vector<float>& b, int maxlag,
                                           const std::function<void()>& between_lags) {
  const int n = static_cast<int>(a.size());
  std::vector<kendall_result> results;
  for (int k = -maxlag; k <= maxlag; ++k) {
    if (between_lags) between_lags();
    const int m = std::abs(k);
    const float* x = k <= 0 ? a.data() + m : a.data();
    const float* y = k <= 0 ? b.data() : b.data() + k;
    results.push_back(KENDALL_TAU(x, y, n - m));
  }
  return results;
}

}  // namespace tervalix
