// Approximate entropy of one series and of a pair of series: the counting
// kernels, the Monte-Carlo surrogates the analyses judge them against, and the
// statistics over the surrogates. Pure functions of arrays and parameters;
// random numbers come from a caller's uniform source, so tests can script it.
// Arrays are 0-based; the formulas' point i is element i - 1.
#pragma once

#include <array>
#include <functional>
#include <vector>

namespace tervalix {

// A source of uniform numbers in [0, 1), one per call (the program passes its
// one generator).
using uniform_source = std::function<double()>;

// Scratch space of the single-series kernel, kept by the caller so that the
// 2 MC + 1 calls of a calculation allocate nothing after the first.
struct apen_workspace {
  std::vector<int> starts;                  // valid points with a finite value
  std::vector<float> first, second, third;  // coordinates of the valid templates, sorted on the first
  std::vector<int> counts;                  // matches of each of them, for m = 1, 2, 3
};

// ApEn(1, r) and ApEn(2, r) of y[0..n-1] over the points whose mask is not 0.
// A template matches another when every coordinate differs by at most r, the
// difference taken in single precision; the self-match counts. phi(m) is the
// mean of ln(M / T) over the valid templates with a match, T being the number
// of valid templates of length m; a length without such a template gives a
// not-a-number, and so do the values formed from it. between_rows (may be
// empty) is called after every kApEnRowsBetweenLooks templates counted, so
// that a long series can be stopped within its count (it throws to stop).
inline constexpr int kApEnRowsBetweenLooks = 1024;
std::array<float, 2> APPROXIMATE_ENTROPY(int n, const float* y, const int* mask, float r, apen_workspace& work,
                                         const std::function<void()>& between_rows = {});
std::array<float, 2> APPROXIMATE_ENTROPY(int n, const float* y, const int* mask, float r);

// The series the ApEn calculation works on: values, uncertainties and the
// validity marks (a point is valid when its mark is not 0).
struct apen_series {
  std::vector<float> Y;
  std::vector<float> DY;
  std::vector<int> REPS;
};

// First difference in place: point i becomes point i + 1 minus point i, the
// uncertainties add in quadrature and a difference is valid only when both
// points are. The series is one point shorter afterwards (empty stays empty).
void apen_first_difference(apen_series& series);

// The SD (divisor n - 1) of the valid values.
double apen_valid_sd(const apen_series& series);
// Z-scores in place over the valid points (mean and SD with divisor n - 1);
// every point's value is scaled, its uncertainty is not: the noise later
// added to the Z-scores is DY g in the units of the data.
void apen_z_scores(apen_series& series);

// The noise-added surrogate: value(i) = g DY(i) + Y(i) with g the sum of
// twelve uniform draws minus 6; mask(i) = REPS(i).
void apen_noise_surrogate(const apen_series& series, const uniform_source& uniform, std::vector<float>& value,
                          std::vector<int>& mask);

// One pass of the shuffle: for i = 1 .. n - 1 the element at i is exchanged
// with one drawn from i + 1 .. n. The arrays keep the order they are left in.
void apen_shuffle(std::vector<float>& value, std::vector<int>& mask, const uniform_source& uniform);

// Mean and SD (divisor count - 1) of values, in double precision.
struct sample_moments {
  double mean = 0;
  double sd = 0;
};
sample_moments apen_moments(const std::vector<float>& values);

// The results of one template length, in the order they are stored: the
// data's value, the moments of both surrogate families, the ratio of the
// data's value to the shuffled mean with its propagated uncertainty, the Z of
// the data among the shuffled values and the share of them at or below it.
struct apen_results_of_length {
  float data = 0;
  float noise_mean = 0;
  float noise_sd = 0;
  float shuffled_mean = 0;
  float shuffled_sd = 0;
  float ratio = 0;
  float ratio_sd = 0;
  float z = 0;
  float p = 0;
};

// Ratio, Z and P of result.data against the stored moments; shuffled_values
// (at least one) are sorted ascending on the way.
void apen_judge(apen_results_of_length& result, std::vector<float>& shuffled_values);

// The whole Monte-Carlo calculation on a preprocessed series: the data, then
// mc noise-added cycles (12 n draws each), then mc shuffled cycles (n - 1
// draws each, the order carried from cycle to cycle). mc must be at least 2.
// progress(phase, cycle) is told the start of every cycle (phase 1 noise,
// 2 shuffled); it may be empty. between_rows goes to every count, as
// APPROXIMATE_ENTROPY takes it.
std::array<apen_results_of_length, 2> apen_monte_carlo(const apen_series& series, float r, int mc,
                                                       const uniform_source& uniform,
                                                       const std::function<void(int, int)>& progress = {},
                                                       const std::function<void()>& between_rows = {});

// Cross-approximate entropy of a against b (both n values, already Z-scored):
// templates of a are matched with templates of b at distance at most r (double
// precision), the share M / T taken with T = n - m + 1 and a template without
// a match counting as half a match. When hits is given it receives the
// matching pairs by lag: hits[m - 1][lag + n] for lag = j - i, lag -n .. n.
// between_rows (may be empty) is called after every kApEnRowsBetweenLooks
// templates of a, so that a long series can be stopped within its count (it
// throws to stop).
struct xapen_workspace {
  std::vector<int> order;     // the start points of b with a finite value, sorted on it
  std::vector<double> first;  // those values, in that order
  std::vector<int> counts;    // matches of each template of a, for m = 1, 2, 3
};
using xapen_hits = std::array<std::vector<int>, 3>;
std::array<double, 2> CROSS_APEN_MATCH(int n, const double* a, const double* b, double r, xapen_workspace& work,
                                       xapen_hits* hits = nullptr, const std::function<void()>& between_rows = {});

// Z-scores of x in place (mean over all values, SD with divisor n - 1).
void xapen_z_scores(std::vector<double>& x);

// The cross-approximate entropy calculation of two series (values and
// uncertainties): data, then `cycles` pairs of noise and random surrogates.
// between_cycles, when given, is called before each pair and within each
// match as CROSS_APEN_MATCH calls between_rows (a long run lets the windows
// paint there; it may throw to stop the run).
struct xapen_results {
  std::array<double, 2> data{};
  std::array<double, 2> noise_mean{};
  std::array<double, 2> noise_sd{};
  std::array<double, 2> random_mean{};
  std::array<double, 2> random_sd{};
  std::array<double, 2> ratio{};
  std::array<double, 2> ratio_sd{};
  bool surrogates = false;  // false when fewer than 2 cycles ran: the statistics are unset
  xapen_hits hits;          // of the data pair
};
xapen_results cross_apen_monte_carlo(const std::vector<double>& u, const std::vector<double>& uu,
                                     const std::vector<double>& v, const std::vector<double>& vv, double r,
                                     int cycles, const uniform_source& uniform,
                                     const std::function<void()>& between_cycles = {});

}  // namespace tervalix
