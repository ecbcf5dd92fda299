// Correlation statistics of paired series for the sheet correlations:
// Pearson's r, Spearman's D and Rs, Kendall's tau, each with its
// significance, in single precision. No state.
#include "books/correlation_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "books/incomplete_beta.h"
#include "irregularity/core/correlation.h"

namespace tervalix {
namespace {

constexpr float kTiny = 1.0E-20f;
constexpr float kOneOverRootTwo = 0.70710671f;
constexpr int NSTACK = 50;

// Two-sided significance of a normal deviate.
float normal_significance(float z) { return COMPLEMENTARY_ERF(std::fabs(z) * kOneOverRootTwo); }

// I_w(df/2, 1/2) at w = df / (t^2 + df): the two-sided significance of t,
// counting a bad argument into the notices.
float t_significance(float t, float df, statistics_notices& notices) {
  const betai_result significance = betai(0.5f * df, 0.5f, df / (t * t + df));
  if (significance.bad_argument) ++notices.bad_betai_argument;
  return significance.value;
}

// The 1-based view of the two arrays sort2 works on: positions move together.
struct paired_arrays {
  float* a;
  float* b;
  float& A(int i) { return a[i - 1]; }
  float& B(int i) { return b[i - 1]; }
  void exchange(int i, int j) {
    std::swap(A(i), A(j));
    std::swap(B(i), B(j));
  }
};

void insertion_sort(paired_arrays& s, int l, int r) {
  for (int j = l + 1; j <= r; ++j) {
    const float v = s.A(j);
    const float partner = s.B(j);
    int i = j - 1;
    for (; i >= l && s.A(i) > v; --i) {
      s.A(i + 1) = s.A(i);
      s.B(i + 1) = s.B(i);
    }
    s.A(i + 1) = v;
    s.B(i + 1) = partner;
  }
}

}  // namespace

pearson_result PEARSON_R(const float* x, const float* y, int n) {
  float sum_x = 0.0f;
  float sum_y = 0.0f;
  for (int j = 0; j < n; ++j) {
    sum_x += x[j];
    sum_y += y[j];
  }
  const float mx = sum_x / static_cast<float>(n);
  const float my = sum_y / static_cast<float>(n);
  float sxx = 0.0f;
  float syy = 0.0f;
  float sxy = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float xt = x[j] - mx;
    const float yt = y[j] - my;
    sxx += xt * xt;
    syy += yt * yt;
    sxy += xt * yt;
  }
  pearson_result result;
  // Rounding can carry r of series on an exact line just past 1; a
  // correlation beyond 1 would make t and its significance not numbers.
  result.r = std::clamp(sxy / (std::sqrt(sxx * syy) + kTiny), -1.0f, 1.0f);
  const float r = result.r;
  result.z = 0.5f * std::log(((1.0f + r) + kTiny) / ((1.0f - r) + kTiny));
  const float df = static_cast<float>(n - 2);
  const float t = r * std::sqrt(df / (((1.0f + r) + kTiny) * ((1.0f - r) + kTiny)));
  result.prob = t_significance(t, df, result.notices);
  return result;
}

float COMPLEMENTARY_ERF(float x) {
  const float u = std::fabs(x);
  const float t = 1.0f / (1.0f + 0.5f * u);
  // The polynomial in t from its innermost term outwards, then -u^2 - c0.
  constexpr float c[10] = {1.26551223f,  1.00002368f, 0.37409196f,  0.09678418f,  -0.18628806f,
                           0.27886807f, -1.13520398f, 1.48851587f, -0.82215223f, 0.17087277f};
  float polynomial = c[9];
  for (int k = 8; k >= 1; --k) polynomial = c[k] + t * polynomial;
  const float s = t * polynomial + (-u * u - c[0]);
  const float r = t * std::exp(s);
  return x < 0.0f ? 2.0f - r : r;
}

statistics_notices sort2(int n, float* a, float* b) {
  paired_arrays s{a, b};
  statistics_notices notices;
  // The pending ranges: left bound below, right bound above.
  std::array<int, NSTACK> range_stack{};
  int stack_count = 0;
  int l = 1;
  int r = n;
  for (;;) {
    if (r - l < 7) {
      insertion_sort(s, l, r);
      if (stack_count == 0) return notices;
      r = range_stack[stack_count - 1];
      l = range_stack[stack_count - 2];
      stack_count -= 2;
      continue;
    }
    const int k = (l + r) / 2;
    s.exchange(k, l + 1);
    if (s.A(l) > s.A(r)) s.exchange(l, r);
    if (s.A(l + 1) > s.A(r)) s.exchange(l + 1, r);
    if (s.A(l) > s.A(l + 1)) s.exchange(l, l + 1);
    int i = l + 1;
    int j = r;
    const float v = s.A(l + 1);
    const float partner = s.B(l + 1);
    for (;;) {
      do ++i; while (s.A(i) < v);
      do --j; while (s.A(j) > v);
      if (j < i) break;
      s.exchange(i, j);
    }
    s.A(l + 1) = s.A(j);
    s.A(j) = v;
    s.B(l + 1) = s.B(j);
    s.B(j) = partner;
    // The longer part waits on the stack, the shorter one is sorted next.
    const bool right_longer = r - i + 1 >= j - l;
    const int wait_l = right_longer ? i : l;
    const int wait_r = right_longer ? r : j - 1;
    if (right_longer) {
      r = j - 1;
    } else {
      l = i;
    }
    if (stack_count + 2 > NSTACK) {
      // Unreachable below 2^25 values; the waiting range is sorted at once
      // rather than left unsorted.
      ++notices.sort_stack_full;
      insertion_sort(s, wait_l, wait_r);
      continue;
    }
    range_stack[stack_count] = wait_l;
    range_stack[stack_count + 1] = wait_r;
    stack_count += 2;
  }
}

float RANK_WITH_TIES(int n, float* w) {
  auto W = [w](int i) -> float& { return w[i - 1]; };
  float T = 0.0f;
  int j = 1;
  while (j < n) {
    if (W(j + 1) != W(j)) {
      W(j) = static_cast<float>(j);
      ++j;
      continue;
    }
    int jt = j + 1;
    while (jt <= n && W(jt) == W(j)) ++jt;
    const float rank = 0.5f * static_cast<float>(j + jt - 1);
    for (int ji = j; ji <= jt - 1; ++ji) W(ji) = rank;
    const float t = static_cast<float>(jt - j);
    T = (T + t * t * t) - t;
    j = jt;
  }
  if (j == n) W(n) = static_cast<float>(n);
  return T;
}

spearman_result SPEARMAN_RANK(const float* x, const float* y, int n, float* wx, float* wy) {
  std::copy(x, x + n, wx);
  std::copy(y, y + n, wy);
  spearman_result result;
  result.notices.add(sort2(n, wx, wy));
  const float Tx = RANK_WITH_TIES(n, wx);
  result.notices.add(sort2(n, wy, wx));
  const float Ty = RANK_WITH_TIES(n, wy);
  for (int j = 0; j < n; ++j) {
    const float d = wx[j] - wy[j];
    result.D += d * d;
  }
  const float N = static_cast<float>(n);
  const float K = (N * N) * N - N;
  const float expected = K * 0.16666667f - (Ty + Tx) * 0.083333336f;
  const float F = (1.0f - Ty / K) * (1.0f - Tx / K);
  const float V = (N + 1.0f) * (N + 1.0f) * (N * N * (N - 1.0f)) * 0.027777778f * F;
  result.z_D = (result.D - expected) / std::sqrt(V);
  result.p_D = normal_significance(result.z_D);
  result.Rs = (1.0f - ((Ty + Tx) * 0.083333336f + result.D) * (6.0f / K)) / std::sqrt(F);
  const float G = (1.0f - result.Rs) * (1.0f + result.Rs);
  if (G > 0.0f) {
    const float df = N - 2.0f;
    const float t = std::sqrt(df / G) * result.Rs;
    result.p_Rs = t_significance(t, df, result.notices);
  }
  return result;
}

kendall_pairs_result KENDALL_TAU_PAIRS(const float* x, const float* y, int n) {
  const kendall_result counted = KENDALL_TAU(x, y, n);
  kendall_pairs_result result;
  result.tau = counted.tau;
  // The deviate is tau over sqrt((4N + 10) / ((N - 1) 9N)), the sigma above.
  result.z = counted.tau / counted.sigma;
  result.p = normal_significance(result.z);
  return result;
}

}  // namespace tervalix
