// The correlation statistics of two series paired by index, all in single
// precision: Pearson's r, Spearman's rank statistics, Kendall's tau, the
// complementary error function behind the normal significances, the ranking
// of a sorted array and a quicksort that carries a second array along.
// Arrays are 0-based here; counts are as given. No guard against degenerate
// input: a zero divisor gives an infinity or a not-a-number result.
#pragma once

namespace tervalix {

// The impossible states a statistic met on its way, counted so that its
// caller can tell the user of each; the statistic goes on regardless.
struct statistics_notices {
  int bad_betai_argument = 0;  // an argument x of betai outside 0 to 1, or not a number
  int sort_stack_full = 0;     // a range of sort2 sorted at once for want of stack room

  void add(const statistics_notices& other) {
    bad_betai_argument += other.bad_betai_argument;
    sort_stack_full += other.sort_stack_full;
  }
};

// Pearson's r of x[0..n-1] and y[0..n-1], its two-sided significance prob
// (Student's t with n - 2 degrees of freedom) and Fisher's z. r is clamped to
// [-1, 1], so that series on an exact line give r = +-1 and a tiny prob.
struct pearson_result {
  float r = 0;
  float prob = 0;
  float z = 0;
  statistics_notices notices;
};
pearson_result PEARSON_R(const float* x, const float* y, int n);

// Spearman's statistics of the n pairs: the sum D of squared rank
// differences with its normal deviate z_D and significance p_D, and the
// coefficient Rs with its t-based significance p_Rs (0 when |Rs| >= 1). wx and
// wy are work arrays of n values that end holding the rank pairs, in the order
// of ascending y.
struct spearman_result {
  float D = 0;
  float z_D = 0;
  float p_D = 0;
  float Rs = 0;
  float p_Rs = 0;
  statistics_notices notices;
};
spearman_result SPEARMAN_RANK(const float* x, const float* y, int n, float* wx, float* wy);

// Replaces w[0..n-1], sorted ascending, by its ranks (1-based), tied values by
// their mean rank; returns T, the sum of t^3 - t over the tie groups.
float RANK_WITH_TIES(int n, float* w);

// Kendall's tau of the n pairs over all pairs of rows, its normal deviate z
// and two-sided significance p.
struct kendall_pairs_result {
  float tau = 0;
  float z = 0;
  float p = 0;
};
kendall_pairs_result KENDALL_TAU_PAIRS(const float* x, const float* y, int n);

// The complementary error function by its Chebyshev-fitted exponential
// (fractional error below 1.2E-7).
float COMPLEMENTARY_ERF(float x);

// Sorts a[0..n-1] ascending by quicksort (median of three, insertion below 8
// values) and moves every b value with its a value. Not stable. Returns the
// notices met (a full stack of pending ranges: unreachable below 2^25 values).
[[nodiscard]] statistics_notices sort2(int n, float* a, float* b);

}  // namespace tervalix
