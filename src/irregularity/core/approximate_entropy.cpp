// Approximate entropy kernels and their Monte-Carlo surrogates.
//
// Both kernels count every match exactly as a comparison of all template
// pairs would, but visit only the pairs whose first coordinates lie within r:
// the templates are sorted on their first value, and since a rounded
// difference grows with its minuend, the scan from one template stops at the
// first sorted neighbour beyond r. The other coordinates are compared only
// for those pairs, and one pass counts all three template lengths.
#include "irregularity/core/approximate_entropy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "numeric_text/numeric_utils.h"

namespace tervalix {

namespace {

constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Whether two coordinates match; a value that is not finite matches nothing,
// not even itself.
bool within(float a, float b, float r) { return std::fabs(a - b) <= r; }
bool within(double a, double b, double r) { return std::fabs(a - b) <= r; }

// The count, mean and sum of squared deviations from the mean, all in double
// precision, of the values whose mask entry is not 0.
struct deviations {
  double count = 0;
  double mean = 0;
  double squares = 0;
  // The SD with divisor count - 1, as the root of the quotient's magnitude.
  double sd() const { return std::sqrt(std::fabs(squares / (count - 1))); }
};

template <class Value>
deviations deviations_of(const std::vector<Value>& values, const std::vector<int>& mask) {
  deviations d;
  double sum = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (mask[i] == 0) continue;
    sum += values[i];
    ++d.count;
  }
  d.mean = sum / d.count;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (mask[i] != 0) d.squares += (values[i] - d.mean) * (values[i] - d.mean);
  }
  return d;
}

template <class Value>
deviations deviations_of(const std::vector<Value>& values) {
  return deviations_of(values, std::vector<int>(values.size(), 1));
}

// XApen's SD is the root of the quotient itself: with one value its 0 / 0
// stays as it is.
double xapen_sd(const deviations& d) { return std::sqrt(d.squares / (d.count - 1)); }

// The number of valid templates of length m: runs of m points with mask != 0.
int valid_templates(int n, const int* mask, int m) {
  int count = 0;
  int run = 0;
  for (int i = 0; i < n; ++i) {
    run = mask[i] != 0 ? run + 1 : 0;
    if (run >= m) ++count;
  }
  return count;
}

// The mean of ln(M / T) over the templates with at least one match.
double apen_phi(const int* counts, int templates, int count_of_templates) {
  double sum = 0;
  int used = 0;
  for (int k = 0; k < count_of_templates; ++k) {
    const int matches = counts[k];
    if (matches == 0) continue;
    sum += static_cast<double>(std::log(static_cast<float>(matches) / static_cast<float>(templates)));
    ++used;
  }
  return used == 0 ? kNaN : sum / used;
}

// Sum of twelve uniform numbers minus 6 with the sum started at -6, as the
// single-series surrogates form it.
float apen_gaussian(const uniform_source& uniform) {
  double g = -6.0;
  for (int k = 0; k < 12; ++k) g += uniform();
  return static_cast<float>(g);
}

// The same with the sum formed first, as the cross surrogates form it.
double xapen_gaussian(const uniform_source& uniform) {
  double sum = 0;
  for (int k = 0; k < 12; ++k) sum += uniform();
  return sum - 6.0;
}

}  // namespace

std::array<float, 2> APPROXIMATE_ENTROPY(int n, const float* y, const int* mask, float r, apen_workspace& work,
                                         const std::function<void()>& between_rows) {
  // Every valid point with a finite value starts a candidate template; a
  // longer template's further coordinates are NaN where it is not valid, so
  // that they match nothing.
  std::vector<int>& starts = work.starts;
  starts.clear();
  for (int i = 0; i < n; ++i) {
    if (mask[i] != 0 && std::isfinite(y[i])) starts.push_back(i);
  }
  std::sort(starts.begin(), starts.end(), [y](int i, int j) { return y[i] < y[j]; });
  const int count = static_cast<int>(starts.size());
  work.first.resize(count);
  work.second.resize(count);
  work.third.resize(count);
  work.counts.assign(3 * static_cast<std::size_t>(count), 0);
  for (int a = 0; a < count; ++a) {
    const int i = starts[a];
    const bool valid2 = i + 1 < n && mask[i + 1] != 0;
    const bool valid3 = valid2 && i + 2 < n && mask[i + 2] != 0;
    work.first[a] = y[i];
    work.second[a] = valid2 ? y[i + 1] : kFloatNaN;
    work.third[a] = valid3 ? y[i + 2] : kFloatNaN;
  }
  const float* first = work.first.data();
  const float* second = work.second.data();
  const float* third = work.third.data();
  // Matches of every template at lengths 1, 2 and 3.
  int* length1_matches = work.counts.data();
  int* length2_matches = length1_matches + count;
  int* length3_matches = length2_matches + count;
  // Self-matches: a valid template matches itself when r >= 0 and its values are finite.
  for (int a = 0; a < count; ++a) {
    if (!within(first[a], first[a], r)) continue;
    ++length1_matches[a];
    if (!within(second[a], second[a], r)) continue;
    ++length2_matches[a];
    if (within(third[a], third[a], r)) ++length3_matches[a];
  }
  for (int a = 0; a < count; ++a) {
    if (between_rows && a % kApEnRowsBetweenLooks == kApEnRowsBetweenLooks - 1) between_rows();
    for (int b = a + 1; b < count && first[b] - first[a] <= r; ++b) {
      ++length1_matches[a];
      ++length1_matches[b];
      if (!within(second[a], second[b], r)) continue;
      ++length2_matches[a];
      ++length2_matches[b];
      if (!within(third[a], third[b], r)) continue;
      ++length3_matches[a];
      ++length3_matches[b];
    }
  }
  const double phi1 = apen_phi(length1_matches, valid_templates(n, mask, 1), count);
  const double phi2 = apen_phi(length2_matches, valid_templates(n, mask, 2), count);
  const double phi3 = apen_phi(length3_matches, valid_templates(n, mask, 3), count);
  return {static_cast<float>(phi1 - phi2), static_cast<float>(phi2 - phi3)};
}

std::array<float, 2> APPROXIMATE_ENTROPY(int n, const float* y, const int* mask, float r) {
  apen_workspace work;
  return APPROXIMATE_ENTROPY(n, y, mask, r, work);
}

void apen_first_difference(apen_series& series) {
  const std::size_t n = series.Y.size();
  if (n == 0) return;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    series.Y[i] = series.Y[i + 1] - series.Y[i];
    // In double precision: the squares of uncertainties far from 1 would
    // overflow or vanish in single precision.
    const double a = series.DY[i], b = series.DY[i + 1];
    series.DY[i] = static_cast<float>(std::sqrt(a * a + b * b));
    // Only whether the product is 0 matters; it is kept within the integer range.
    const long long product = static_cast<long long>(series.REPS[i]) * series.REPS[i + 1];
    series.REPS[i] = static_cast<int>(std::clamp<long long>(product, INT_MIN, INT_MAX));
  }
  series.Y.pop_back();
  series.DY.pop_back();
  series.REPS.pop_back();
}

double apen_valid_sd(const apen_series& series) { return deviations_of(series.Y, series.REPS).sd(); }

void apen_z_scores(apen_series& series) {
  const deviations d = deviations_of(series.Y, series.REPS);
  const double factor = 1.0 / d.sd();
  for (float& value : series.Y) value = static_cast<float>((value - d.mean) * factor);
}

void apen_noise_surrogate(const apen_series& series, const uniform_source& uniform, std::vector<float>& value,
                          std::vector<int>& mask) {
  const std::size_t n = series.Y.size();
  value.resize(n);
  mask.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float g = apen_gaussian(uniform);
    value[i] = g * series.DY[i] + series.Y[i];
    mask[i] = series.REPS[i];
  }
}

void apen_shuffle(std::vector<float>& value, std::vector<int>& mask, const uniform_source& uniform) {
  const int n = static_cast<int>(value.size());
  // Positions as the formula numbers them, from 1.
  for (int i = 1; i <= n - 1; ++i) {
    const float u = static_cast<float>(uniform());
    int k = static_cast<int>(static_cast<float>(i + 1) + static_cast<float>(n - i) * u);
    if (k > n) k = n;
    std::swap(value[i - 1], value[k - 1]);
    std::swap(mask[i - 1], mask[k - 1]);
  }
}

sample_moments apen_moments(const std::vector<float>& values) {
  const deviations d = deviations_of(values);
  return {d.mean, d.sd()};
}

void apen_judge(apen_results_of_length& result, std::vector<float>& shuffled_values) {
  const double data = result.data;
  const double shuffled_mean = result.shuffled_mean;
  const double shuffled_sd = result.shuffled_sd;
  result.ratio = static_cast<float>(data / shuffled_mean);
  const double noise_term = result.noise_sd / shuffled_mean;
  const double shuffle_term = result.ratio * shuffled_sd / shuffled_mean;
  result.ratio_sd = static_cast<float>(std::sqrt(std::fabs(noise_term * noise_term + shuffle_term * shuffle_term)));
  result.z = static_cast<float>((data - shuffled_mean) / shuffled_sd);
  const int mc = static_cast<int>(shuffled_values.size());
  std::vector<float> work(shuffled_values.size());
  MERGE_SORT_REAL(shuffled_values.data(), mc, work.data());
  int at_or_below = 0;
  while (at_or_below < mc && shuffled_values[at_or_below] <= result.data) ++at_or_below;
  result.p = 1.0f - static_cast<float>(mc - at_or_below) / static_cast<float>(mc);
}

std::array<apen_results_of_length, 2> apen_monte_carlo(const apen_series& series, float r, int mc,
                                                       const uniform_source& uniform,
                                                       const std::function<void(int, int)>& progress,
                                                       const std::function<void()>& between_rows) {
  const int n = static_cast<int>(series.Y.size());
  std::array<apen_results_of_length, 2> results;
  apen_workspace work;
  const std::array<float, 2> data = APPROXIMATE_ENTROPY(n, series.Y.data(), series.REPS.data(), r, work, between_rows);
  results[0].data = data[0];
  results[1].data = data[1];

  std::array<std::vector<float>, 2> values{std::vector<float>(mc), std::vector<float>(mc)};
  std::vector<float> value;
  std::vector<int> mask;
  auto run_cycles = [&](int phase, auto&& make_surrogate) {
    for (int c = 0; c < mc; ++c) {
      if (progress) progress(phase, c + 1);
      make_surrogate();
      const std::array<float, 2> apen = APPROXIMATE_ENTROPY(n, value.data(), mask.data(), r, work, between_rows);
      values[0][c] = apen[0];
      values[1][c] = apen[1];
    }
  };
  run_cycles(1, [&] { apen_noise_surrogate(series, uniform, value, mask); });
  for (int m = 0; m < 2; ++m) {
    const sample_moments noise = apen_moments(values[m]);
    results[m].noise_mean = static_cast<float>(noise.mean);
    results[m].noise_sd = static_cast<float>(noise.sd);
  }
  value = series.Y;
  mask = series.REPS;
  run_cycles(2, [&] { apen_shuffle(value, mask, uniform); });
  for (int m = 0; m < 2; ++m) {
    const sample_moments shuffled = apen_moments(values[m]);
    results[m].shuffled_mean = static_cast<float>(shuffled.mean);
    results[m].shuffled_sd = static_cast<float>(shuffled.sd);
  }
  for (int m = 0; m < 2; ++m) apen_judge(results[m], values[m]);
  return results;
}

std::array<double, 2> CROSS_APEN_MATCH(int n, const double* a, const double* b, double r, xapen_workspace& work,
                                       xapen_hits* hits,
                                       const std::function<void()>& between_rows) {
  work.order.clear();
  for (int j = 0; j < n; ++j) {
    if (std::isfinite(b[j])) work.order.push_back(j);
  }
  std::sort(work.order.begin(), work.order.end(), [b](int i, int j) { return b[i] < b[j]; });
  work.first.resize(work.order.size());
  for (std::size_t k = 0; k < work.order.size(); ++k) work.first[k] = b[work.order[k]];
  work.counts.assign(3 * static_cast<std::size_t>(std::max(n, 0)), 0);
  // Matches of every template of the first series at lengths 1, 2 and 3.
  int* length1_matches = work.counts.data();
  int* length2_matches = length1_matches + n;
  int* length3_matches = length2_matches + n;
  if (hits) {
    for (auto& column : *hits) column.assign(2 * static_cast<std::size_t>(n) + 1, 0);
  }
  const auto first_begin = work.first.begin();
  for (int i = 0; i < n; ++i) {
    if (between_rows && i % kApEnRowsBetweenLooks == kApEnRowsBetweenLooks - 1) between_rows();
    const double ai = a[i];
    // The first neighbour whose rounded difference reaches -r; the scan ends
    // at the first one beyond +r.
    auto from = std::partition_point(first_begin, work.first.end(), [ai, r](double bj) { return bj - ai < -r; });
    for (auto it = from; it != work.first.end() && *it - ai <= r; ++it) {
      const int j = work.order[it - first_begin];
      const int lag = j - i + n;
      ++length1_matches[i];
      if (hits) ++(*hits)[0][lag];
      if (i + 1 >= n || j + 1 >= n || !within(a[i + 1], b[j + 1], r)) continue;
      ++length2_matches[i];
      if (hits) ++(*hits)[1][lag];
      if (i + 2 >= n || j + 2 >= n || !within(a[i + 2], b[j + 2], r)) continue;
      ++length3_matches[i];
      if (hits) ++(*hits)[2][lag];
    }
  }
  std::array<double, 3> phi{};
  const int* counts[3] = {length1_matches, length2_matches, length3_matches};
  for (int m = 1; m <= 3; ++m) {
    const int templates = n - m + 1;
    if (templates <= 0) {
      phi[m - 1] = kNaN;
      continue;
    }
    double sum = 0;
    for (int i = 0; i < templates; ++i) {
      const int matches = counts[m - 1][i];
      sum += matches > 0 ? std::log(static_cast<double>(matches) / templates) : std::log(0.5 / templates);
    }
    phi[m - 1] = sum / templates;
  }
  return {phi[0] - phi[1], phi[1] - phi[2]};
}

void xapen_z_scores(std::vector<double>& x) {
  const deviations d = deviations_of(x);
  const double factor = 1.0 / xapen_sd(d);
  for (double& v : x) v = (v - d.mean) * factor;
}

namespace {

// Draws, by rejection, an index 0 .. n-1 that this cycle has not drawn yet.
int draw_new_index(int n, std::vector<char>& drawn, const uniform_source& uniform) {
  for (;;) {
    const int p = static_cast<int>((n + 1) * uniform());
    if (p >= 1 && p <= n && !drawn[p - 1]) {
      drawn[p - 1] = 1;
      return p - 1;
    }
  }
}

// Mean and SD (divisor count - 1) of values.
sample_moments xapen_moments(const std::vector<double>& values) {
  const deviations d = deviations_of(values);
  return {d.mean, xapen_sd(d)};
}

}  // namespace

xapen_results cross_apen_monte_carlo(const std::vector<double>& u, const std::vector<double>& uu,
                                     const std::vector<double>& v, const std::vector<double>& vv, double r,
                                     int cycles, const uniform_source& uniform,
                                     const std::function<void()>& between_cycles) {
  const int n = static_cast<int>(u.size());
  xapen_results results;
  xapen_workspace work;
  std::vector<double> u2 = u;
  std::vector<double> v2 = v;
  xapen_z_scores(u2);
  xapen_z_scores(v2);
  results.data = CROSS_APEN_MATCH(n, u2.data(), v2.data(), r, work, &results.hits, between_cycles);
  if (cycles < 2) return results;

  std::array<std::vector<double>, 2> noise{std::vector<double>(cycles), std::vector<double>(cycles)};
  std::array<std::vector<double>, 2> random{std::vector<double>(cycles), std::vector<double>(cycles)};
  std::vector<char> drawn_a(n), drawn_b(n);
  for (int k = 0; k < cycles; ++k) {
    if (between_cycles) between_cycles();
    for (int i = 0; i < n; ++i) {
      u2[i] = u[i] + uu[i] * xapen_gaussian(uniform);
      v2[i] = v[i] + vv[i] * xapen_gaussian(uniform);
    }
    xapen_z_scores(u2);
    xapen_z_scores(v2);
    std::array<double, 2> pair = CROSS_APEN_MATCH(n, u2.data(), v2.data(), r, work, nullptr, between_cycles);
    noise[0][k] = pair[0];
    noise[1][k] = pair[1];

    std::fill(drawn_a.begin(), drawn_a.end(), 0);
    std::fill(drawn_b.begin(), drawn_b.end(), 0);
    for (int i = 0; i < n; ++i) {
      const int p = draw_new_index(n, drawn_a, uniform);
      u2[i] = u[p] + xapen_gaussian(uniform) * uu[p];
      const int q = draw_new_index(n, drawn_b, uniform);
      v2[i] = v[q] + xapen_gaussian(uniform) * vv[q];
    }
    xapen_z_scores(u2);
    xapen_z_scores(v2);
    pair = CROSS_APEN_MATCH(n, u2.data(), v2.data(), r, work, nullptr, between_cycles);
    random[0][k] = pair[0];
    random[1][k] = pair[1];
  }
  for (int m = 0; m < 2; ++m) {
    const sample_moments noise_moments = xapen_moments(noise[m]);
    const sample_moments random_moments = xapen_moments(random[m]);
    results.noise_mean[m] = noise_moments.mean;
    results.noise_sd[m] = noise_moments.sd;
    results.random_mean[m] = random_moments.mean;
    results.random_sd[m] = random_moments.sd;
    results.ratio[m] = results.data[m] / random_moments.mean;
    results.ratio_sd[m] = results.data[m] * random_moments.sd / (random_moments.mean * random_moments.mean);
  }
  results.surrogates = true;
  return results;
}

}  // namespace tervalix
