// The Prelumen's estimates of the secretion SD and the elimination
// half-life: for each trial SD, the search for the half-life at which the
// Gold deconvolution of the data fits with a mean squared weighted residual
// of exactly 1 (halving or doubling the half-life until the misfit crosses
// 1, then bisection), and the move to a narrower SD when even very short
// half-lives misfit above 1. The deconvolution is passed in, so that the
// search's phases and failures can be driven by any misfit.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "deconv/core/gold_kernels.h"

namespace tervalix {

// The misfit of a deconvolution with the half-life factor·HL0: false when
// the deconvolution failed (its error flag, or a misfit that is not a number).
using prelumen_misfit = std::function<bool(double factor, double& misfit)>;

enum class prelumen_search_end {
  kEstimate,  // the factor of the half-life estimate is found
  kNextSd,    // halving ran out of steps: try the next, narrower SD
  kFailure,   // failure S:1 .. S:7
};

struct prelumen_search_result {
  prelumen_search_end end = prelumen_search_end::kFailure;
  int failure = 0;       // 1..7 for a failure
  double factor = 1.0;   // the estimate's factor of HL0
  double last = 1.0;     // the factor of the last deconvolution (its kernel is the one left built)
};

// One SD trial's search, starting at factor 1. last_sd: no narrower SD is
// left to move to, so that running out of halving steps is failure S:4.
prelumen_search_result PRELUMEN_HALF_LIFE_SEARCH(const prelumen_misfit& deconvolve, bool last_sd);

// The SD factors of the trials, times the sampling interval.
inline constexpr double kPrelumenSdFactors[5] = {0.5, 0.33333333333, 0.25, 0.125, 0.0625};
// HL0, the first trial half-life, in sampling intervals.
inline constexpr double kPrelumenFirstHalfLife = 3.5;

// The Gold deconvolution the search runs: the series (concentration minus
// the trial baseline), the kernels and the work series, kept so that the
// trial stage deconvolves again with the kernel the search left.
struct prelumen_deconvolution {
  double dt = 0.0;
  std::vector<double> y, dy;
  std::vector<int> reps;
  std::vector<double> conv, est;
  gold_kernel gauss, elimination, combined;
  double sd = 0.0;
  // When set, gives the misfit in place of GOLD_ITERATION once the kernels
  // are built (the arguments: the trial SD and half-life), so that a whole
  // Prelumen run can be driven by chosen misfits.
  std::function<bool(double sd, double half_life, double& mean_square)> misfit_source;

  // Takes the series; builds nothing yet.
  prelumen_deconvolution(std::span<const double> values, std::span<const double> uncertainties,
                         std::span<const int> replicates, double interval);
  // Builds the Gaussian of the trial SD.
  void set_sd(double sd);
  // Builds the elimination of the half-life and the combined kernel, and
  // deconvolves: false when GOLD_ITERATION fails or its misfit is not a number.
  bool misfit(double half_life, double& mean_square);
};

// The widths a search found: failure 0 with the SD and half-life, or the
// failure code. sd_trial is the SD trial (1..5) that ended the search.
struct prelumen_widths {
  int failure = 0;
  int sd_trial = 0;
  double sd = 0.0;
  double half_life = 0.0;
};

// Runs the SD trials in turn, each with HL0 = 3.5·dt and the search above,
// until one gives an estimate or fails.
prelumen_widths PRELUMEN_ESTIMATE_WIDTHS(prelumen_deconvolution& gold);

// The session log line of a failure S:1 .. S:7.
std::string prelumen_failure_log_line(int code);

}  // namespace tervalix
