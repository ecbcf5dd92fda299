// The Gold's-method deconvolution of one data set: the series taken from its
// points, the kernel of the chosen shape (Gaussian secretion, exponential
// elimination or both), the main iteration that turns the concentrations
// into a secretion series, the uncertainty iteration that turns their
// uncertainties into uncertainties of the secretion, and the count of
// significant secretion events. The state is the analysis's own; its driver
// and its graph read it.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "data/core/data_set.h"
#include "deconv/core/gold_kernels.h"

namespace tervalix {

enum gold_shape : int { kGoldGaussian = 1, kGoldExponential = 2, kGoldGaussianExponential = 3 };

// How far a computation has come.
enum gold_stage : int {
  kGoldLoaded = 1,        // series loaded, nothing computed
  kGoldKernelBuilt = 2,   // kernel built
  kGoldIterating = 3,     // main iteration running, or ended at its limit without converging
  kGoldConverged = 4,     // main iteration met its stopping test
  kGoldUncertainties = 5, // uncertainty iteration ended
};

// Arrays indexed by point hold point i (counted from 1) at [i - 1]; the lag
// times obs_time hold lag j at [j], j = 0..n.
struct gold_state {
  int shape_choice = kGoldGaussianExponential;
  float sec_sd = 0.0f;      // secretion SD, in time units
  float half_life = 0.0f;   // elimination half-life, in time units
  float basal_conc = 0.0f;  // basal concentration added to the forward model
  float delta_t = 0.0f;     // X(2) - X(1)
  int n_obs = 0;
  int plot_stage = kGoldLoaded;
  double reference = 1.0e100;  // R: the mean square each iteration is compared with
  int stall_count = 0;
  int event_count = 0;

  std::vector<double> obs_conc, obs_dy, disp_time, obs_time;
  std::vector<int> obs_reps;
  gold_kernel calc_gauss, calc_exp;
  gold_kernel calc_s;  // the kernel in use: its window is k_lo..k_hi
  std::vector<double> calc_sec, calc_conc, calc_dy, temp;

  int k_lo() const { return calc_s.lo; }
  int k_hi() const { return calc_s.hi; }
};

// Called before each iteration with the iteration number and R.
using gold_progress = std::function<void(int iteration, double reference)>;

// GOLD_LOAD_SERIES: takes Y, DY, REPS and X of the points (at least two),
// delta_t = X(2) - X(1) and the lag times X(i) - X(1) + delta_t; the model
// starts at 0.5·Y, the secretion, its uncertainties and the kernels at 0;
// stage 1.
void GOLD_LOAD_SERIES(gold_state& s, std::span<const data_point> points);

// BUILD_GOLD_KERNEL: the kernel of the chosen shape from sec_sd and
// half_life over the lag times; stage 2.
void BUILD_GOLD_KERNEL(gold_state& s);

// GOLD_CONVOLVE: target = base + delta_t·(source convolved with the kernel).
void GOLD_CONVOLVE(const gold_state& s, std::span<const double> source, double base, std::span<double> target);

// GOLD_DECONVOLVE: the main iteration from 0.001·Y, at most 2000 iterations;
// stage 4 when it meets its stopping test, else it stays at 3.
void GOLD_DECONVOLVE(gold_state& s, const gold_progress& progress);

// GOLD_DECONVOLVE_ERRORS: the uncertainty iteration, at most 1000
// iterations, then stage 5. Only after the main iteration converged.
void GOLD_DECONVOLVE_ERRORS(gold_state& s, const gold_progress& progress);

// COUNT_SIGNIFICANT_EVENTS: the points after the first whose secretion
// exceeds twice its uncertainty and both neighbours (the last point only
// its left one); also kept in event_count.
int COUNT_SIGNIFICANT_EVENTS(gold_state& s);

}  // namespace tervalix
