// The single cosine analysis's computation on its working copy: reference
// fit, starting estimates, period scan, user fit and subtraction.
#include "rhythm/core/cosine_fit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "rhythm/core/lsfit2.h"
#include "rhythm/core/lsfit2_kernels.h"

namespace tervalix {

namespace {

constexpr double kTwoPi = 6.283185307;
constexpr double kLimitProbability = 0.682;
constexpr std::size_t kAnchorEvery = 32;

// How a fit takes its partial derivatives.
enum class derivative_kind { numeric, analytic };

// Multiplies the parameters in the unit of Y (Amplitude, Mean and Slope).
void scale_y_parameters(cosine_vector& p, double factor) {
  for (int k : {kAmplitude, kMean, kSlope}) p[static_cast<std::size_t>(k - 1)] *= factor;
}

// The largest magnitude of Y up to which LSFIT2 fits a series as it comes.
// Its steps in absolute terms (0.001 for a derivative by a parameter at 0)
// must still move the model: a step of 0.001 in a Slope at 0 vanishes
// beside concentrations near 1E13 times the sample times, and the fit then
// goes its own way. Small magnitudes need no unit: the steps shrink to them.
constexpr double kLargestPlainY = 1.0e10;

// 1 when no magnitude of Y is above the plain limit, else the power of two
// nearest the largest.
double series_unit(std::span<const double> y) {
  double largest = 0.0;
  for (double v : y) {
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  }
  return largest <= kLargestPlainY ? 1.0 : std::exp2(std::round(std::log2(largest)));
}

// Calls LSFIT2 on the state's series with the fit vector and fit flags, in
// the fit's unit of Y: the vector and its limits go there and back exactly.
void fit_model(cosine_fit_state& s, const lsfit_model& model, const lsfit_derivatives& derivatives,
               derivative_kind kind, int mode) {
  const int ideriv = kind == derivative_kind::analytic ? 1 : 0;
  for (cosine_vector* v : {&s.fit, &s.lower, &s.upper}) scale_y_parameters(*v, 1.0 / s.unit);
  LSFIT2(model, derivatives, ideriv, cosine_labels(), s.fit_flags, s.fit, s.lower, s.upper, s.fit_y, s.fit_dy, s.fxs,
         nullptr, s.fit_variance, s.error_code, mode, kLimitProbability, 0);
  for (cosine_vector* v : {&s.fit, &s.lower, &s.upper}) scale_y_parameters(*v, s.unit);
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
    const std::size_t every = spacing > 0.0 ? kAnchorEvery : 1;
    for (std::size_t i = 0; i < x.size(); i += every) ::sincos(w_ * x[i], &sin_wx_[i], &cos_wx_[i]);
    if (spacing > 0.0) {
      double cos_step = 1.0, sin_step = 0.0;
      ::sincos(w_ * spacing, &sin_step, &cos_step);
      // The runs from one anchor to the next are taken side by side, a step
      // of each at a time, so that no rotation waits for the one before it.
      for (std::size_t step = 1; step < every; ++step) {
        for (std::size_t i = step; i < x.size(); i += every) {
          cos_wx_[i] = cos_wx_[i - 1] * cos_step - sin_wx_[i - 1] * sin_step;
          sin_wx_[i] = sin_wx_[i - 1] * cos_step + cos_wx_[i - 1] * sin_step;
        }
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

// A scan trial's samples gathered by their place in the trial period, for
// the sums over the samples that its linear start and its fit take. Where
// the samples are equally spaced, a trial period of m samples gives sample i
// the cosine and sine of sample i mod m, so each of those sums is one over
// the m classes of the samples' summed weights and weighted values; where
// they are not, every sample is a class of its own (m = N).
class trial_classes {
 public:
  // weights: 1 / DY^2 of every sample; weighted_y: weights times Y.
  trial_classes(std::span<const double> weights, std::span<const double> weighted_y)
      : weights_(weights), weighted_y_(weighted_y) {}

  // Gathers the samples into m classes, 0 < m <= N.
  void gather(std::size_t m) {
    count_ = m;
    class_weight_ = weights_.data();
    class_weighted_y_ = weighted_y_.data();
    if (m == weights_.size()) return;
    weight_.assign(weights_.begin(), weights_.begin() + static_cast<std::ptrdiff_t>(m));
    weighted_y_sum_.assign(weighted_y_.begin(), weighted_y_.begin() + static_cast<std::ptrdiff_t>(m));
    for (std::size_t start = m; start < weights_.size(); start += m) {
      const std::size_t length = std::min(m, weights_.size() - start);
      for (std::size_t k = 0; k < length; ++k) {
        weight_[k] += weights_[start + k];
        weighted_y_sum_[k] += weighted_y_[start + k];
      }
    }
    class_weight_ = weight_.data();
    class_weighted_y_ = weighted_y_sum_.data();
  }
  std::size_t count() const { return count_; }
  double weight(std::size_t k) const { return class_weight_[k]; }
  double weighted_y(std::size_t k) const { return class_weighted_y_[k]; }

  // The sum over the samples of weight (Y - model of the sample's class)^2,
  // the model given for each class.
  double weighted_ssr(std::span<const double> y, std::span<const double> model) const {
    // Four sums side by side, so that the additions do not wait on each other.
    std::array<double, 4> sums{};
    for (std::size_t start = 0; start < y.size(); start += count_) {
      const std::size_t length = std::min(count_, y.size() - start);
      const double* yy = y.data() + start;
      const double* w = weights_.data() + start;
      std::size_t k = 0;
      for (; k + 4 <= length; k += 4) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
          const double r = yy[k + lane] - model[k + lane];
          sums[lane] += w[k + lane] * r * r;
        }
      }
      for (; k < length; ++k) {
        const double r = yy[k] - model[k];
        sums[0] += w[k] * r * r;
      }
    }
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
  }

 private:
  std::span<const double> weights_, weighted_y_;
  std::size_t count_ = 0;
  std::vector<double> weight_, weighted_y_sum_;
  const double* class_weight_ = nullptr;
  const double* class_weighted_y_ = nullptr;
};

// One class's row (a, b, 1) of a 3 x 3 least-squares problem, its weight
// and its right-hand side.
struct class_row {
  double a, b, weight, right;
};

// Sums the normal equations of the rows row_of(k) of every class and solves
// them (Cholesky, by the pivot rule); false when that fails. The sums are
// each in a variable of their own: kept in an array, they would pass through
// memory at every step.
template <class RowOf>
bool solve_class_normal_equations(std::size_t count, RowOf row_of, negative_pivot rule,
                                  std::array<double, 3>& solution) {
  double aa = 0.0, ab = 0.0, a1 = 0.0, bb = 0.0, b1 = 0.0, w1 = 0.0, ra = 0.0, rb = 0.0, r1 = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const class_row row = row_of(k);
    ra += row.right * row.a;
    rb += row.right * row.b;
    r1 += row.right;
    aa += row.weight * row.a * row.a;
    ab += row.weight * row.a * row.b;
    a1 += row.weight * row.a;
    bb += row.weight * row.b * row.b;
    b1 += row.weight * row.b;
    w1 += row.weight;
  }
  const std::array<double, 9> normal{aa, 0.0, 0.0, ab, bb, 0.0, a1, b1, w1};  // the upper triangle, by columns
  const std::array<double, 3> right{ra, rb, r1};
  std::array<double, 3> work{};
  std::array<double, 9> factor{};
  int ok = 1;
  CHOLESKY_FACTOR(normal, solution, right, 3, ok, factor, work, rule);
  return ok != 0;
}

// The trial fit's starting values at its held period: Amplitude, Phase and
// Mean of the weighted least-squares cosine. With the period held the model
// a cos(wX) + b sin(wX) + Mean is linear, so its 3 x 3 normal equations give
// the fit's optimum at once, and the fit that starts there ends at its first
// check. False (p unchanged) when the normal equations are singular.
bool linear_cosine_start(const trial_classes& classes, const held_period& held, cosine_vector& p) {
  std::array<double, 3> solution{};
  const auto row_of = [&](std::size_t k) {
    return class_row{held.cos_wx(k), held.sin_wx(k), classes.weight(k), classes.weighted_y(k)};
  };
  if (!solve_class_normal_equations(classes.count(), row_of, negative_pivot::fail, solution) ||
      !std::isfinite(solution[0]) || !std::isfinite(solution[1]) || !std::isfinite(solution[2])) {
    return false;
  }
  // a cos(wX) + b sin(wX) = A cos(w (X - Phase)) with a = A cos(w Phase), b = A sin(w Phase).
  p[kAmplitude - 1] = std::hypot(solution[0], solution[1]);
  p[kPhase - 1] = std::atan2(solution[1], solution[0]) / held.w();
  p[kMean - 1] = solution[2];
  return true;
}

// The model of every class for Amplitude, Phase and Mean at the held period.
void class_model(const trial_classes& classes, const held_period& held, const std::array<double, 3>& p,
                 std::vector<double>& model) {
  const double cos_wp = std::cos(held.w() * p[1]), sin_wp = std::sin(held.w() * p[1]);
  model.resize(classes.count());
  for (std::size_t k = 0; k < classes.count(); ++k)
    model[k] = p[0] * (held.cos_wx(k) * cos_wp + held.sin_wx(k) * sin_wp) + p[2];
}

// A scan trial fitted from its linear start p as LSFIT2 fits it: the sum of
// squares there, one Gauss-Newton step (the normal equations of Amplitude,
// Phase and Mean summed over the classes), the sum of squares after it and
// LSFIT2's convergence test; the fit's variance is the smaller sum over
// N - 3. Nothing where the step is not plain (singular normal equations, a
// value that is not finite, or no convergence at that first test): LSFIT2
// then fits the trial itself.
std::optional<double> quick_trial_variance(const trial_classes& classes, const held_period& held,
                                           std::span<const double> y, const cosine_vector& p,
                                           std::vector<double>& model) {
  const std::array<double, 3> start{p[kAmplitude - 1], p[kPhase - 1], p[kMean - 1]};
  class_model(classes, held, start, model);
  const double ssr_start = classes.weighted_ssr(y, model);
  // The partials by Amplitude and Phase as the held period gives them (by
  // Mean, 1), and the weighted residuals of the classes.
  const double w = held.w();
  const double cos_wp = std::cos(w * start[1]), sin_wp = std::sin(w * start[1]);
  const auto row_of = [&](std::size_t k) {
    const double c = held.cos_wx(k), s = held.sin_wx(k), weight = classes.weight(k);
    return class_row{c * cos_wp + s * sin_wp, start[0] * (s * cos_wp - c * sin_wp) * w, weight,
                     classes.weighted_y(k) - model[k] * weight};
  };
  std::array<double, 3> step{};
  if (!solve_class_normal_equations(classes.count(), row_of, negative_pivot::take_magnitude, step)) return std::nullopt;
  std::array<double, 3> end{};
  bool converged = true;
  for (int j = 0; j < 3; ++j) {
    end[j] = start[j] + step[j];
    if (start[j] != 0.0 && std::fabs(end[j] / start[j] - 1.0) > kLsfitConvergence) converged = false;
  }
  class_model(classes, held, end, model);
  const double ssr_end = classes.weighted_ssr(y, model);
  if (!std::isfinite(ssr_start) || !std::isfinite(ssr_end) || std::fabs(ssr_end / ssr_start - 1.0) > kLsfitConvergence ||
      !converged) {
    return std::nullopt;
  }
  return std::min(ssr_start, ssr_end) / static_cast<double>(y.size() - 3);
}

// The sum of squares of the series with parameter k held at value and the
// other fitted parameters fitted from the fit's values: the one-parameter
// profile at value. Nothing where that fit fails.
std::optional<double> profile_ssr(const cosine_fit_state& s, int k, double value) {
  cosine_fit_state held = s;
  held.fit[static_cast<std::size_t>(k - 1)] = value;
  held.fit_flags[static_cast<std::size_t>(k - 1)] = 0;
  int others = 0;
  for (int flag : held.fit_flags) others += flag != 0 ? 1 : 0;
  if (others == 0) {
    int iflag = 0;
    const lsfit_model model = [&s](std::span<const double> p, int i, int& f) { return COSINE_MODEL(p, s.x, i, f); };
    const double ssr = WEIGHTED_SSR(held.fit, s.y, s.dy, model, iflag);
    if (iflag != 0) return std::nullopt;
    return ssr;
  }
  fit_cosine(held, kFitOnly);
  if (held.error_code != 0) return std::nullopt;
  return held.fit_variance * static_cast<double>(static_cast<int>(s.x.size()) - others);
}

// Whether the profile of parameter k stays within the critical sum of
// squares at 1.5, 2 and 3 times the distance of side from the fitted value.
bool region_reaches_past(const cosine_fit_state& s, int k, double side, double critical) {
  const double value = s.fit[static_cast<std::size_t>(k - 1)];
  const double distance = side - value;
  if (!(distance != 0.0) || !std::isfinite(distance)) return false;
  for (double times : {1.5, 2.0, 3.0}) {
    const std::optional<double> ssr = profile_ssr(s, k, value + times * distance);
    if (!ssr || !(*ssr <= critical)) return false;
  }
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

void cosine_initial_analysis(cosine_fit_state& s, std::span<const data_point> points,
                             const std::function<void()>& between_trials) {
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
  s.unit = series_unit(s.y);
  s.fit_y.resize(n);
  s.fit_dy.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.fit_y[i] = s.y[i] / s.unit;
    s.fit_dy[i] = s.dy[i] / s.unit;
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
  std::vector<double> weights(n), weighted_y(n);
  bool weights_plain = true;  // every DY above 0, as LSFIT2 asks
  for (std::size_t i = 0; i < n; ++i) {
    weights[i] = 1.0 / (s.dy[i] * s.dy[i]);
    weighted_y[i] = weights[i] * s.y[i];
    weights_plain = weights_plain && s.dy[i] > 0.0 && std::isfinite(weights[i]) && std::isfinite(weighted_y[i]);
  }
  trial_classes classes(weights, weighted_y);
  std::vector<double> model;
  const auto add_row = [&s](double period, double variance) {
    const double ratio = 100.0 * variance / s.reference_variance;
    const double percent = std::isnan(ratio) ? 100.0 : std::min(ratio, 100.0);
    s.scan.push_back({static_cast<float>(period), static_cast<float>(percent)});
  };
  for (std::size_t j = 3; j < n; ++j) {
    if (between_trials) between_trials();
    s.fit = {s.x[j] - s.x[0], s.grid_values[kAmplitude - 1], s.grid_values[kPhase - 1], s.grid_values[kMean - 1], 0.0};
    // Where the linear solution does not exist the fit starts from the grid
    // values and fails or finds its own way, as it always did; so does a
    // series that does not vary about its mean: the grid's amplitude 0
    // leaves the phase nothing to fit.
    const bool linear = s.fit[kPeriod - 1] > 0.0 && s.grid_values[kAmplitude - 1] > 0.0;
    // A trial that ends at its first test is fitted on its classes; the last
    // one through LSFIT2, which leaves the fit state as the scan always did.
    if (linear && weights_plain && j + 1 < n) {
      const std::size_t m = spacing > 0.0 ? j : n;
      held.hold(s.fit[kPeriod - 1], std::span<const double>(s.x).first(m), spacing);
      classes.gather(m);
      cosine_vector p = s.fit;
      if (linear_cosine_start(classes, held, p)) {
        if (const std::optional<double> variance = quick_trial_variance(classes, held, s.y, p, model)) {
          add_row(s.fit[kPeriod - 1], *variance);
          continue;
        }
      }
    }
    const bool at_optimum = linear && (held.hold(s.fit[kPeriod - 1], s.x, spacing), classes.gather(n),
                                       linear_cosine_start(classes, held, s.fit));
    if (at_optimum) {
      fit_held_period(s, held, derivative_kind::analytic, kFitOnly);
    } else {
      fit_cosine(s, kFitOnly);
    }
    normalise_cosine(s.fit);
    if (s.error_code == 0) add_row(s.fit[kPeriod - 1], s.fit_variance);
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
  s.results_available = cosine_fit_succeeded(s);
  s.fit_curve_shown = cosine_fit_succeeded(s);
  s.lower_open.fill(0);
  s.upper_open.fill(0);
  if (cosine_fit_succeeded(s)) {
    s.grid_values = s.fit;
    cosine_open_limits(s);
  }
  return s.error_code;
}

bool cosine_fit_succeeded(const cosine_fit_state& s) { return s.error_code == 0; }

void cosine_open_limits(cosine_fit_state& s) {
  int fitted = 0;
  for (int flag : s.fit_flags) fitted += flag != 0 ? 1 : 0;
  const int df = static_cast<int>(s.x.size()) - fitted;
  const double ratio = lsfit2_critical_ratio(fitted, df, kLimitProbability);
  if (!(ratio > 0.0)) return;
  const double critical = s.fit_variance * df * ratio;
  for (int k = 1; k <= kCosineParameters; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    if (s.fit_flags[i] == 0) continue;
    s.lower_open[i] = region_reaches_past(s, k, s.lower[i], critical) ? 1 : 0;
    s.upper_open[i] = region_reaches_past(s, k, s.upper[i], critical) ? 1 : 0;
  }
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
