// The Gold's-method deconvolution computation: the state of one data set's
// deconvolution (its series, kernels, secretion, model and uncertainties)
// and the steps that fill it. Both iterations are multiplicative: each value
// is multiplied by observed over modelled until the mean square of the
// misfit stops improving. All sums and products are in double precision.
#include "deconv/core/gold_method.h"

#include <cmath>

namespace tervalix {

namespace {

constexpr int kLeastIterations = 100;  // the stopping test is looked at after this one
constexpr int kStalledIterationsToStop = 5;
constexpr int kMostMainIterations = 2000;
constexpr int kMostErrorIterations = 1000;
// The improvement factors, held in single precision.
constexpr double kMainImprovement = static_cast<double>(0.9999f);
constexpr double kErrorImprovement = static_cast<double>(0.999999f);
// Once R has fallen to this, the main iteration counts every iteration as a stall.
constexpr double kMainFloor = 1.0e-10;

// What one iteration of the two series shares: the model of the estimate,
// then the misfit of that model and the ratio update of every point.
struct ratio_iteration {
  std::vector<double>& estimate;
  const std::vector<double>& observed;
  double base;
  std::vector<double>& model;
  const std::vector<double>* weights;  // the uncertainties that weight the misfit, or none
  int most_iterations;
  double improvement;
  double floor;
};

// One iteration's mean square: the model's misfit before the update.
double update_once(const gold_state& s, ratio_iteration& it) {
  GOLD_CONVOLVE(s, it.estimate, it.base, it.model);
  double sum = 0.0;
  for (std::size_t i = 0; i < it.estimate.size(); ++i) {
    double r = it.model[i] - it.observed[i];
    if (it.weights != nullptr) r /= (*it.weights)[i];
    sum += r * r;
    it.estimate[i] = ratio_update(it.estimate[i], it.observed[i], it.model[i]);
  }
  return sum / static_cast<double>(s.n_obs);
}

// R takes a mean square that improves on it by more than the factor while
// R is above the floor; anything else is a stall.
void judge(gold_state& s, double ms, const ratio_iteration& it) {
  if (ms < it.improvement * s.reference && s.reference > it.floor) {
    s.reference = ms;
    s.stall_count = 0;
  } else {
    ++s.stall_count;
  }
}

// True when the iteration met its stopping test: five stalls in a row,
// counted at an iteration after the 100th.
bool run_ratio_iteration(gold_state& s, ratio_iteration it, const gold_progress& progress) {
  s.reference = 1.0e100;
  s.stall_count = 0;
  for (int iteration = 1; iteration <= it.most_iterations; ++iteration) {
    if (progress) progress(iteration, s.reference);
    judge(s, update_once(s, it), it);
    if (s.stall_count >= kStalledIterationsToStop && iteration > kLeastIterations) return true;
  }
  return false;
}

double sum_of(const std::vector<double>& values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum;
}

}  // namespace

void GOLD_LOAD_SERIES(gold_state& s, std::span<const data_point> points) {
  const int n = static_cast<int>(points.size());
  s.n_obs = n;
  s.delta_t = points[1].X - points[0].X;
  s.obs_conc.assign(points.size(), 0.0);
  s.obs_dy.assign(points.size(), 0.0);
  s.obs_reps.assign(points.size(), 0);
  s.disp_time.assign(points.size(), 0.0);
  s.obs_time.assign(points.size() + 1, 0.0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    s.obs_conc[i] = points[i].Y;
    s.obs_dy[i] = points[i].DY;
    s.obs_reps[i] = points[i].REPS;
    s.disp_time[i] = points[i].X;
    // Lag i + 1 is the time of point i + 1 after the first plus one interval.
    s.obs_time[i + 1] = static_cast<double>(points[i].X) - points[0].X + s.delta_t;
  }
  s.calc_conc.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) s.calc_conc[i] = 0.5 * s.obs_conc[i];
  s.calc_sec.assign(points.size(), 0.0);
  s.calc_dy.assign(points.size(), 0.0);
  s.temp.assign(points.size(), 0.0);
  s.calc_gauss = gold_kernel(n);
  s.calc_exp = gold_kernel(n);
  s.calc_s = gold_kernel(n);
  s.plot_stage = kGoldLoaded;
}

void BUILD_GOLD_KERNEL(gold_state& s) {
  const bool gaussian = s.shape_choice != kGoldExponential;
  const bool exponential = s.shape_choice != kGoldGaussian;
  if (gaussian) {
    fill_decaying_lags(
        s.calc_gauss,
        [&](int j) {
          const double r = s.obs_time[static_cast<std::size_t>(j)] / s.sec_sd;
          return -0.5 * (r * r);
        },
        true);
    normalise_to_unit_area(s.calc_gauss, s.delta_t);
  }
  if (exponential) {
    fill_decaying_lags(
        s.calc_exp,
        [&](int j) { return -s.obs_time[static_cast<std::size_t>(j)] * static_cast<double>(kLn2Single) / s.half_life; },
        false);
  }
  if (gaussian && exponential) {
    CONVOLVE_KERNELS(s.calc_gauss, s.calc_exp, s.calc_s);
  } else {
    s.calc_s = gaussian ? s.calc_gauss : s.calc_exp;
  }
  s.plot_stage = kGoldKernelBuilt;
}

void GOLD_CONVOLVE(const gold_state& s, std::span<const double> source, double base, std::span<double> target) {
  convolve_series(source, s.delta_t, s.calc_s, base, target);
}

void GOLD_DECONVOLVE(gold_state& s, const gold_progress& progress) {
  s.plot_stage = kGoldIterating;
  for (std::size_t i = 0; i < s.calc_sec.size(); ++i) s.calc_sec[i] = 0.001 * s.obs_conc[i];
  const ratio_iteration main{s.calc_sec, s.obs_conc, s.basal_conc,       s.calc_conc,
                             &s.obs_dy,  kMostMainIterations, kMainImprovement, kMainFloor};
  if (run_ratio_iteration(s, main, progress)) s.plot_stage = kGoldConverged;
}

void GOLD_DECONVOLVE_ERRORS(gold_state& s, const gold_progress& progress) {
  // The uncertainties start as DY scaled by total secretion over total
  // concentration (DY itself when the concentrations sum to 0).
  const double secretion = sum_of(s.calc_sec);
  const double concentration = sum_of(s.obs_conc);
  for (std::size_t i = 0; i < s.calc_dy.size(); ++i) s.calc_dy[i] = ratio_update(s.obs_dy[i], secretion, concentration);
  const ratio_iteration errors{s.calc_dy, s.obs_dy, 0.0, s.temp, nullptr, kMostErrorIterations, kErrorImprovement,
                               -HUGE_VAL};
  // The uncertainties after the last iteration stand also when the limit
  // ended it: the multiplicative iteration settles slowly, and its values
  // are already usable then.
  run_ratio_iteration(s, errors, progress);
  s.plot_stage = kGoldUncertainties;
}

int COUNT_SIGNIFICANT_EVENTS(gold_state& s) {
  const std::vector<double>& sec = s.calc_sec;
  const std::size_t n = sec.size();
  int count = 0;
  for (std::size_t j = 1; j < n; ++j) {
    const bool significant = sec[j] - 2.0 * std::fabs(s.calc_dy[j]) > 0.0;
    const bool above_left = sec[j - 1] < sec[j];
    const bool above_right = j + 1 == n || sec[j + 1] < sec[j];
    if (significant && above_left && above_right) ++count;
  }
  s.event_count = count;
  return count;
}

}  // namespace tervalix
