// The periodic analysis's computation on its working series. Sums are
// accumulated in double precision, per-point residuals formed and squared in
// single precision, results kept in single precision.
#include "rhythm/core/periodic_scan.h"

#include <algorithm>
#include <cmath>

#include "rhythm/core/svd_decompose.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

float weight(const periodic_state& s, std::size_t i) { return 1.0f / (s.a_sd[i] * s.a_sd[i]); }

// The fractions, ratios, weighted means and spreads do not depend on the
// data's unit. They are computed on a copy of the series divided by the
// power of two at or above its largest magnitude (exact: every ratio stays
// as it was), so that single-precision squares and weights neither overflow
// nor vanish however large or small the data's unit is. The unit is the
// divisor.
struct own_unit_series {
  periodic_state series;
  float unit = 1.0f;
};

own_unit_series in_own_unit(const periodic_state& s) {
  own_unit_series scaled{s, 1.0f};
  float largest = 0.0f;
  for (std::size_t i = 0; i < s.a.size(); ++i) largest = std::max({largest, std::fabs(s.a[i]), std::fabs(s.a_sd[i])});
  if (!(largest > 0.0f) || !std::isfinite(largest)) return scaled;
  int exponent = 0;
  std::frexp(largest, &exponent);
  scaled.unit = std::ldexp(1.0f, exponent);
  for (float& value : scaled.series.a) value /= scaled.unit;
  for (float& value : scaled.series.a_sd) value /= scaled.unit;
  return scaled;
}

// The weighted mean of a over the points j, j + m, ... (j from 1) that pass.
template <class Pass>
double phase_mean(const periodic_state& s, int m, int j, Pass pass) {
  double sum_w = 0.0;
  double sum_wa = 0.0;
  for (std::size_t i = static_cast<std::size_t>(j - 1); i < s.a.size(); i += static_cast<std::size_t>(m)) {
    if (!pass(i)) continue;
    sum_w += weight(s, i);
    sum_wa += static_cast<double>(weight(s, i)) * s.a[i];
  }
  return sum_wa / sum_w;
}

// The share of the weighted variance v0 left about the m phase averages.
float residual_fraction(const periodic_state& s, int m, double sum_w, float v0) {
  std::vector<float> p(static_cast<std::size_t>(m));
  for (int j = 1; j <= m; ++j) p[static_cast<std::size_t>(j - 1)] = static_cast<float>(phase_mean(s, m, j, [](std::size_t) { return true; }));
  double r = 0.0;
  for (std::size_t i = 0; i < s.a.size(); ++i) {
    const float d = s.a[i] - p[i % static_cast<std::size_t>(m)];
    r += static_cast<double>(weight(s, i)) * (d * d);
  }
  return static_cast<float>(r / sum_w) / v0;
}

// The second largest over the largest singular value of the matrix of the
// whole cycles of m samples (one column per cycle).
float singular_value_ratio(const periodic_state& s, int m) {
  const int ncyc = static_cast<int>(s.a.size()) / m;
  std::vector<float> W(std::max<std::size_t>(s.a.size(), 2), 0.0f);
  std::vector<float> u(s.a.size()), rv1(s.a.size());
  std::vector<float> unused;
  int error = 0;
  SVD_DECOMPOSE(m, m, ncyc, std::span<const float>(s.a.data(), static_cast<std::size_t>(m * ncyc)), W, false, u, false,
                unused, error, rv1);
  // The two largest of all the values: with fewer rows than columns a
  // non-zero value may come back beyond position m.
  std::partial_sort(W.begin(), W.begin() + 2, W.begin() + std::max(ncyc, 2), std::greater<>());
  return W[1] / W[0];
}

}  // namespace

void rebuild_periodic_series(periodic_state& s, std::span<const data_point> points) {
  const std::size_t n = points.size();
  s.a.resize(n);
  s.a_sd.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.a[i] = points[i].Y;
    s.a_sd[i] = points[i].DY;
  }
  s.dt = n >= 2 ? points[1].X - points[0].X : 0.0f;
  const int mmax = static_cast<int>(static_cast<float>(n) * 0.4f);
  s.trial_count = std::max(mmax - 2, 0);
}

namespace {

bool weights_valid(const periodic_state& s) {
  return std::all_of(s.a_sd.begin(), s.a_sd.end(), [](float sd) { return sd > 0.0f && std::isfinite(1.0f / (sd * sd)); });
}

// The scan of a series in its own unit.
void scan_series(periodic_state& s, const std::function<void()>& between_trials) {
  s.shown_m = 0;
  s.period.clear();
  s.fraction.clear();
  s.SVR.clear();
  if (!weights_valid(s)) return;
  double sum_w = 0.0;
  double sum_wa = 0.0;
  for (std::size_t i = 0; i < s.a.size(); ++i) {
    sum_w += weight(s, i);
    sum_wa += static_cast<double>(weight(s, i)) * s.a[i];
  }
  const auto M0 = static_cast<float>(sum_wa / sum_w);
  double v = 0.0;
  for (std::size_t i = 0; i < s.a.size(); ++i) {
    const float d = s.a[i] - M0;
    v += static_cast<double>(weight(s, i)) * (d * d);
  }
  const auto V0 = static_cast<float>(v / sum_w);
  for (int k = 1; k <= s.trial_count; ++k) {
    if (between_trials) between_trials();
    const int m = s.trial_m(k);
    s.period.push_back(static_cast<float>(m) * s.dt);
    s.fraction.push_back(residual_fraction(s, m, sum_w, V0));
    s.SVR.push_back(singular_value_ratio(s, m));
  }
}

}  // namespace

bool periodic_weights_valid(const periodic_state& s) { return weights_valid(in_own_unit(s).series); }

void scan_periodic_series(periodic_state& s, const std::function<void()>& between_trials) {
  own_unit_series scaled = in_own_unit(s);
  scan_series(scaled.series, between_trials);
  s.shown_m = 0;
  s.period = std::move(scaled.series.period);
  s.fraction = std::move(scaled.series.fraction);
  s.SVR = std::move(scaled.series.SVR);
}

std::vector<std::string> periodic_candidate_lines(const periodic_state& s, const std::string& handle) {
  std::vector<std::string> lines;
  for (std::size_t k = 1; k + 1 < s.fraction.size(); ++k) {
    const float f = s.fraction[k];
    if (f <= s.fraction[k - 1] && f <= s.fraction[k + 1] && f <= 0.95f) {
      lines.push_back(trim_right(handle) + ": " +
                      trim_right(format_values("(' Period = ',F6.1,'  --- ',F5.1,'% of variance')", s.period[k],
                                               (1.0f - f) * 100.0f)));
    }
  }
  return lines;
}

namespace {

// The average cycle of a series in its own unit.
void pick_cycle(periodic_state& s, double x, std::span<const data_point> points) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < s.period.size(); ++k) {
    if (std::fabs(x - s.period[k]) < std::fabs(x - s.period[best])) best = k;
  }
  const int m = s.trial_m(static_cast<int>(best) + 1);
  s.shown_m = m;
  s.av_x.assign(static_cast<std::size_t>(m), 0.0f);
  s.av_y.assign(static_cast<std::size_t>(m), 0.0f);
  s.av_sd.assign(static_cast<std::size_t>(m), 0.0f);
  const auto counted = [&](std::size_t i) { return points[i].REPS > 0; };
  for (int j = 1; j <= m; ++j) {
    const auto q = static_cast<std::size_t>(j - 1);
    s.av_x[q] = static_cast<float>(j) * s.dt;
    s.av_y[q] = static_cast<float>(phase_mean(s, m, j, counted));
    int count = 0;
    double sum_w = 0.0;
    double spread = 0.0;
    for (std::size_t i = q; i < s.a.size(); i += static_cast<std::size_t>(m)) {
      if (!counted(i)) continue;
      ++count;
      sum_w += weight(s, i);
      const float d = s.a[i] - s.av_y[q];
      spread += static_cast<double>(weight(s, i)) * (d * d);
    }
    s.av_sd[q] = count <= 1 ? 0.0f : static_cast<float>(std::sqrt(spread / (count - 1) / sum_w));
  }
}

}  // namespace

bool pick_periodic_cycle(periodic_state& s, double x, std::span<const data_point> points) {
  if (s.period.empty()) return false;
  own_unit_series scaled = in_own_unit(s);
  pick_cycle(scaled.series, x, points);
  s.shown_m = scaled.series.shown_m;
  s.av_x = std::move(scaled.series.av_x);
  s.av_y = std::move(scaled.series.av_y);
  s.av_sd = std::move(scaled.series.av_sd);
  for (float& value : s.av_y) value *= scaled.unit;
  for (float& value : s.av_sd) value *= scaled.unit;
  return true;
}

std::string subtract_periodic_cycle(periodic_state& s) {
  const auto m = static_cast<std::size_t>(s.shown_m);
  for (std::size_t i = 0; i < s.a.size(); ++i) {
    s.a[i] -= s.av_y[i % m];
    const double a = s.a_sd[i], b = s.av_sd[i % m];
    s.a_sd[i] = static_cast<float>(std::sqrt(a * a + b * b));
  }
  return trim_right(list_values(std::string(" Period of "), static_cast<float>(s.shown_m) * s.dt, std::string(" subtracted")));
}

}  // namespace tervalix
