// The single cosine analysis's computation on its working copy: reference
// fit, starting estimates, period scan, user fit and subtraction.
#include "rhythm/cosine_fit.h"

#include <algorithm>
#include <cmath>

#include "rhythm/lsfit2.h"
#include "rhythm/lsfit2_kernels.h"

namespace tervalix {

namespace {

constexpr double kTwoPi = 6.283185307;
constexpr double kLimitProbability = 0.682;
constexpr std::size_t kAnchorEvery = 32;

// How a fit takes its partial derivatives.
enum class derivative_kind { numeric, analytic };

// Calls LSFIT2 on the state's series with the fit vector and fit flags.
void fit_model(cosine_fit_state& s, const lsfit_model& model, const lsfit_derivatives& derivatives,
               derivative_kind kind, int mode) {
  const int ideriv = kind == derivative_kind::analytic ? 1 : 0;
  LSFIT2(model, derivatives, ideriv, cosine_labels(), s.fit_flags, s.fit, s.lower, s.upper, s.y, s.dy, s.fxs, nullptr,
         s.fit_variance, s.error_code, mode, kLimitProbability, 0);
}

// Fits the model at any period, with numerical partials.
void fit_cosine(cosine_fit_state& s, int mode) {
  const lsfit_model model = [&s](std::span<const double> p, int i, int& iflag) {
    return COSINE_MODEL(p, s.x, i, iflag);
  };
  fit_model(s, model, {}, derivative_kind::numeric, mode);
}

// The cosine and sine of w X(i), w = 2 pi / Period, for a held period (a
// scan trial's, or the user's when the fit holds it): with the period held,
// cos(w (X - Phase)) = cos(wX) cos(w Phase) + sin(wX) sin(w Phase), so the
// trial's linear start, the model and its partials take the trigonometric
// functions of the samples once, not at every evaluation.
//
// Where the samples are equally spaced (spacing above 0), each sample turns
// the angle by the same step: a rotation by that step takes a sample's cosine
// and sine from the last one's with four products, and every kAnchorEvery-th
// sample takes them afresh, so that the rounding the rotations gather stays
// near 1e-14.
class held_period {
 public:
  void hold(double period, std::span<const double> x, double spacing) {
    period_ = period;
    w_ = kTwoPi / period;
    cos_wx_.resize(x.size());
    sin_wx_.resize(x.size());
    double cos_step = 1.0, sin_step = 0.0;
    if (spacing > 0.0) ::sincos(w_ * spacing, &sin_step, &cos_step);
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (spacing > 0.0 && i % kAnchorEvery != 0) {
        cos_wx_[i] = cos_wx_[i - 1] * cos_step - sin_wx_[i - 1] * sin_step;
        sin_wx_[i] = sin_wx_[i - 1] * cos_step + cos_wx_[i - 1] * sin_step;
      } else {
        ::sincos(w_ * x[i], &sin_wx_[i], &cos_wx_[i]);
      }
    }
    phase_ = std::nan("");
  }
  double w() const { return w_; }
  double cos_wx(std::size_t i) const { return cos_wx_[i]; }
  double sin_wx(std::size_t i) const { return sin_wx_[i]; }

  // The model at X(I) (I from 1) for the parameters P, whose period is the
  // held one.
  double model(std::span<const double> P, std::span<const double> x, int I) const {
    const auto i = static_cast<std::size_t>(I - 1);
    return P[1] * cos_of_angle(P[2], i) + P[3] + P[4] * x[i];
  }

  // The partials of the model at X(I), as cosine_partials gives them.
  void partials(std::span<const double> P, std::span<const double> x, int I, std::span<double> d) const {
    const auto i = static_cast<std::size_t>(I - 1);
    const double t = x[i];
    const double angle = w_ * (t - P[2]);
    const double rise = P[1] * sin_of_angle(P[2], i);
    d[kPeriod - 1] = rise * angle / period_;
    d[kAmplitude - 1] = cos_of_angle(P[2], i);
    d[kPhase - 1] = rise * w_;
    d[kMean - 1] = 1.0;
    d[kSlope - 1] = t;
  }

 private:
  // cos and sin of w (X(i) - phase); those of w phase are kept for the last
  // phase asked for, since a fit asks for one phase at every point.
  double cos_of_angle(double phase, std::size_t i) const {
    take_phase(phase);
    return cos_wx_[i] * cos_wp_ + sin_wx_[i] * sin_wp_;
  }
  double sin_of_angle(double phase, std::size_t i) const {
    take_phase(phase);
    return sin_wx_[i] * cos_wp_ - cos_wx_[i] * sin_wp_;
  }
  void take_phase(double phase) const {
    if (phase == phase_) return;
    phase_ = phase;
    cos_wp_ = std::cos(w_ * phase);
    sin_wp_ = std::sin(w_ * phase);
  }

  double period_ = 0.0;
  double w_ = 0.0;
  std::vector<double> cos_wx_, sin_wx_;
  mutable double phase_ = 0.0, cos_wp_ = 1.0, sin_wp_ = 0.0;
};

// The spacing of times that lie exactly on the grid X(1) + (i - 1) h, h > 0;
// 0 for any other times.
double equal_spacing(std::span<const double> x) {
  if (x.size() < 2 || !(x[1] > x[0])) return 0.0;
  const double h = x[1] - x[0];
  for (std::size_t i = 2; i < x.size(); ++i) {
    if (x[i] != x[0] + static_cast<double>(i) * h) return 0.0;
  }
  return h;
}

// Fits the model at the held period, the fit vector's, which is not fitted.
void fit_held_period(cosine_fit_state& s, const held_period& held, derivative_kind kind, int mode) {
  const lsfit_model model = [&s, &held](std::span<const double> p, int i, int&) { return held.model(p, s.x, i); };
  const lsfit_derivatives derivatives = [&s, &held](std::span<const double> p, std::span<const int>, int i,
                                                    std::span<double> d, int&) { held.partials(p, s.x, i, d); };
  fit_model(s, model, derivatives, kind, mode);
}

// The trial fit's starting values at its held period: Amplitude, Phase and
// Mean of the weighted least-squares cosine. With the period held the model
// a cos(wX) + b sin(wX) + Mean is linear, so its 3 x 3 normal equations give
// the fit's optimum at once, and the fit that starts there ends at its first
// check. False (p unchanged) when the normal equations are singular.
// weights: 1 / DY^2 of every sample.
bool linear_cosine_start(const cosine_fit_state& s, std::span<const double> weights, const held_period& held,
                         cosine_vector& p) {
  std::array<double, 9> normal{};
  std::array<double, 3> right{}, solution{}, work{};
  std::array<double, 9> factor{};
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    const double weight = weights[i];
    const std::array<double, 3> row{held.cos_wx(i), held.sin_wx(i), 1.0};
    for (int j = 0; j < 3; ++j) {
      right[j] += weight * row[j] * s.y[i];
      for (int k = j; k < 3; ++k) normal[j + 3 * k] += weight * row[j] * row[k];
    }
  }
  int ok = 1;
  CHOLESKY_FACTOR(normal, solution, right, 3, ok, factor, work, negative_pivot::fail);
  if (ok == 0 || !std::isfinite(solution[0]) || !std::isfinite(solution[1]) || !std::isfinite(solution[2])) return false;
  // a cos(wX) + b sin(wX) = A cos(w (X - Phase)) with a = A cos(w Phase), b = A sin(w Phase).
  p[kAmplitude - 1] = std::hypot(solution[0], solution[1]);
  p[kPhase - 1] = std::atan2(solution[1], solution[0]) / held.w();
  p[kMean - 1] = solution[2];
  return true;
}

}  // namespace

const std::array<std::string, kCosineParameters>& cosine_labels() {
  static const std::array<std::string, kCosineParameters> labels{"Period    ", "Amplitude ", "Phase     ",
                                                                  "Mean      ", "Slope     "};
  return labels;
}

void cosine_partials(std::span<const double> P, std::span<const double> x, int I, std::span<double> partials,
                     int& IERR) {
  if (!(P[0] > 0.0)) {
    IERR = 1;
    return;
  }
  const double t = x[static_cast<std::size_t>(I - 1)];
  const double angle = kTwoPi * (t - P[2]) / P[0];
  const double rise = P[1] * std::sin(angle);  // minus the derivative of Amplitude cos by the angle
  partials[kPeriod - 1] = rise * angle / P[0];
  partials[kAmplitude - 1] = std::cos(angle);
  partials[kPhase - 1] = rise * kTwoPi / P[0];
  partials[kMean - 1] = 1.0;
  partials[kSlope - 1] = t;
}

double COSINE_MODEL(std::span<const double> P, std::span<const double> x, int I, int& IERR) {
  if (!(P[0] > 0.0)) {
    IERR = 1;
    return 0.0;
  }
  const double t = x[static_cast<std::size_t>(I - 1)];
  return P[1] * std::cos(kTwoPi * (t - P[2]) / P[0]) + P[3] + P[4] * t;
}

void normalise_cosine(cosine_vector& p) {
  double& period = p[kPeriod - 1];
  double& amplitude = p[kAmplitude - 1];
  double& phase = p[kPhase - 1];
  if (!(amplitude >= 0.0)) {
    amplitude = -amplitude;
    phase += 0.5 * period;
  }
  phase = std::fmod(phase, period);
  phase = std::fmod(phase + period, period);
}

void normalise_cosine_limits(const cosine_vector& raw, const cosine_vector& normalised, cosine_vector& lower,
                             cosine_vector& upper) {
  const int amplitude = kAmplitude - 1, phase = kPhase - 1;
  if (normalised[amplitude] != raw[amplitude]) {
    const double lowest = -upper[amplitude];
    upper[amplitude] = -lower[amplitude];
    lower[amplitude] = lowest;
  }
  const double shift = normalised[phase] - raw[phase];
  lower[phase] += shift;
  upper[phase] += shift;
}

void cosine_initial_analysis(cosine_fit_state& s, std::span<const data_point> points) {
  const std::size_t n = points.size();
  s.x.resize(n);
  s.y.resize(n);
  s.dy.resize(n);
  s.fxs.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    s.x[i] = points[i].X;
    s.y[i] = points[i].Y;
    s.dy[i] = points[i].DY;
  }
  // Periods are measured from the first sample time, so that a series that
  // starts at clock time 480 scans sensible periods.
  const double span = n > 0 ? s.x[n - 1] - s.x[0] : 0.0;
  s.fit_flags = {0, 0, 0, 1, 0};
  s.fit = {span, 0, 0, 0, 0};
  s.lower.fill(0.0);
  s.upper.fill(0.0);
  fit_cosine(s, kFitOnly);
  s.reference_variance = s.fit_variance;
  s.reference_error = s.error_code;
  const double mean = s.fit[kMean - 1];
  double ss = 0.0;
  for (double y : s.y) ss += (y - mean) * (y - mean);
  s.grid_flags = {0, 1, 1, 1, 0};
  s.grid_values = {span, std::sqrt(std::fabs(ss / static_cast<double>(n))), 0.0, mean, 0.0};
  s.scan.clear();
  // The fit vector now holds trials, not the user's fit: the graph drops it.
  s.fit_curve_shown = false;
  if (s.reference_error != 0) return;
  s.fit_flags = {0, 1, 1, 1, 0};
  held_period held;
  const double spacing = equal_spacing(s.x);
  std::vector<double> weights(n);
  for (std::size_t i = 0; i < n; ++i) weights[i] = 1.0 / (s.dy[i] * s.dy[i]);
  for (std::size_t j = 3; j < n; ++j) {
    s.fit = {s.x[j] - s.x[0], s.grid_values[kAmplitude - 1], s.grid_values[kPhase - 1], s.grid_values[kMean - 1], 0.0};
    // Where the linear solution does not exist the fit starts from the grid
    // values and fails or finds its own way, as it always did; so does a
    // series that does not vary about its mean: the grid's amplitude 0
    // leaves the phase nothing to fit.
    const bool at_optimum = s.fit[kPeriod - 1] > 0.0 && s.grid_values[kAmplitude - 1] > 0.0 &&
                            (held.hold(s.fit[kPeriod - 1], s.x, spacing), linear_cosine_start(s, weights, held, s.fit));
    if (at_optimum) {
      fit_held_period(s, held, derivative_kind::analytic, kFitOnly);
    } else {
      fit_cosine(s, kFitOnly);
    }
    normalise_cosine(s.fit);
    if (s.error_code != 0) continue;
    const double ratio = 100.0 * s.fit_variance / s.reference_variance;
    const double percent = std::isnan(ratio) ? 100.0 : std::min(ratio, 100.0);
    s.scan.push_back({static_cast<float>(s.fit[kPeriod - 1]), static_cast<float>(percent)});
  }
}

int cosine_user_fit(cosine_fit_state& s) {
  s.fit = s.grid_values;
  for (int k = 0; k < kCosineParameters; ++k) s.fit_flags[k] = s.grid_flags[k] != 0 ? 1 : 0;
  // The user's fit keeps its numerical partials: analytic ones take it along
  // another path to its convergence test, which then stops it elsewhere.
  if (s.fit_flags[kPeriod - 1] == 0 && s.fit[kPeriod - 1] > 0.0) {
    held_period held;
    held.hold(s.fit[kPeriod - 1], s.x, equal_spacing(s.x));
    fit_held_period(s, held, derivative_kind::numeric, kSearchedLimits);
  } else {
    fit_cosine(s, kSearchedLimits);
  }
  const cosine_vector raw = s.fit;
  normalise_cosine(s.fit);
  normalise_cosine_limits(raw, s.fit, s.lower, s.upper);
  s.results_available = s.error_code == 0;
  s.fit_curve_shown = s.error_code == 0;
  if (s.error_code == 0) s.grid_values = s.fit;
  return s.error_code;
}

double cosine_percent(const cosine_fit_state& s) { return 100.0 * s.fit_variance / s.reference_variance; }

bool best_scan_period(const cosine_fit_state& s, double& period) {
  if (s.scan.empty()) return false;
  const auto best = std::min_element(s.scan.begin(), s.scan.end(),
                                     [](const cosine_scan_row& a, const cosine_scan_row& b) { return a.percent < b.percent; });
  period = best->period;
  return true;
}

void cosine_subtract(cosine_fit_state& s, data_set_record& record, std::span<data_point> points) {
  s.fit = s.grid_values;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double value = COSINE_MODEL(s.fit, s.x, static_cast<int>(i) + 1, s.error_code);
    points[i].Y = static_cast<float>(points[i].Y - value);
  }
  s.fit_curve_shown = false;
  std::string handle = " modified " + record.HANDLE;
  while (!handle.empty() && handle.back() == ' ') handle.pop_back();
  record.HANDLE = handle.substr(0, 30);
}

}  // namespace tervalix
