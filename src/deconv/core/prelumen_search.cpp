// The Prelumen's half-life search and SD trials: brackets of the half-life
// factor around a misfit of 1, found by halving or doubling and narrowed by
// bisection to 1 % of their mean, then the factor at which the misfit,
// interpolated between the brackets, is 1. Every phase has its own failure
// code, S:1 to S:7, and at most 100 steps in all.
#include "deconv/core/prelumen_search.h"

#include <cmath>

namespace tervalix {

namespace {

constexpr int kMostSteps = 100;
// Brackets closer than this, relative to their sum, end the bisection
// (held in single precision).
constexpr double kNarrowEnough = static_cast<double>(0.005f);

struct bracket {
  double factor = 0.0;
  double misfit = 0.0;
  bool set = false;
};

enum class search_phase { kHalving, kDoubling, kBisection };

struct search {
  explicit search(const prelumen_misfit& misfit_of) : deconvolve(misfit_of) {}

  const prelumen_misfit& deconvolve;
  double factor = 1.0;
  double misfit = 0.0;
  bracket low, high;
  prelumen_search_result result;

  // A deconvolution at the factor; a misfit that is not a number fails too.
  bool run(double f) {
    factor = f;
    return deconvolve(factor, misfit) && !std::isnan(misfit);
  }
  void keep(bracket& b) const { b = {factor, misfit, true}; }
  prelumen_search_result end(prelumen_search_end how, int failure = 0) {
    result.end = how;
    result.failure = failure;
    result.last = factor;
    return result;
  }
  // The misfit interpolated to 1 between the brackets; without both of them
  // the factor reached.
  prelumen_search_result estimate() {
    result.factor = low.set && high.set
                        ? low.factor + (1.0 - low.misfit) * (high.factor - low.factor) / (high.misfit - low.misfit)
                        : factor;
    return end(prelumen_search_end::kEstimate);
  }
};

}  // namespace

prelumen_search_result PRELUMEN_HALF_LIFE_SEARCH(const prelumen_misfit& deconvolve, bool last_sd) {
  search s(deconvolve);
  if (!s.run(1.0)) return s.end(prelumen_search_end::kFailure, 1);
  if (s.misfit == 1.0) return s.estimate();
  // Above 1 the elimination is too slow for the data; below 1 the fit is
  // closer than the uncertainties warrant.
  search_phase phase = s.misfit > 1.0 ? search_phase::kHalving : search_phase::kDoubling;
  for (int steps = 1;; ++steps) {
    switch (phase) {
      case search_phase::kHalving:
        if (steps > kMostSteps) {
          return last_sd ? s.end(prelumen_search_end::kFailure, 4) : s.end(prelumen_search_end::kNextSd);
        }
        s.keep(s.high);
        if (!s.run(s.factor * 0.5)) return s.end(prelumen_search_end::kFailure, 5);
        if (s.misfit < 1.0) {
          s.keep(s.low);
          phase = search_phase::kBisection;
        }
        break;
      case search_phase::kDoubling:
        if (steps > kMostSteps) return s.end(prelumen_search_end::kFailure, 2);
        s.keep(s.low);
        if (!s.run(s.factor * 2.0)) return s.end(prelumen_search_end::kFailure, 3);
        if (s.misfit > 1.0) {
          s.keep(s.high);
          phase = search_phase::kBisection;
        }
        break;
      case search_phase::kBisection:
        if (steps > kMostSteps) return s.end(prelumen_search_end::kFailure, 6);
        if (std::fabs((s.high.factor - s.low.factor) / (s.high.factor + s.low.factor)) < kNarrowEnough) {
          return s.estimate();
        }
        if (!s.run((s.high.factor + s.low.factor) * 0.5)) return s.end(prelumen_search_end::kFailure, 7);
        s.keep(s.misfit > 1.0 ? s.high : s.low);
        break;
    }
    if (s.misfit == 1.0) return s.estimate();
  }
}

prelumen_deconvolution::prelumen_deconvolution(std::span<const double> values, std::span<const double> uncertainties,
                                               std::span<const int> replicates, double interval)
    : dt(interval),
      y(values.begin(), values.end()),
      dy(uncertainties.begin(), uncertainties.end()),
      reps(replicates.begin(), replicates.end()),
      conv(values.size(), 0.0),
      est(values.size(), 0.0),
      gauss(static_cast<int>(values.size())),
      elimination(static_cast<int>(values.size())),
      combined(static_cast<int>(values.size())) {}

void prelumen_deconvolution::set_sd(double trial_sd) {
  sd = trial_sd;
  SECRETION_KERNEL(sd, dt, gauss);
}

bool prelumen_deconvolution::misfit(double half_life, double& mean_square) {
  ELIMINATION_KERNEL(half_life, dt, elimination);
  CONVOLVE_KERNELS(gauss, elimination, combined);
  if (misfit_source) return misfit_source(sd, half_life, mean_square) && !std::isnan(mean_square);
  return GOLD_ITERATION(mean_square, dt, y, dy, reps, conv, est, combined) == 0 && !std::isnan(mean_square);
}

prelumen_widths PRELUMEN_ESTIMATE_WIDTHS(prelumen_deconvolution& gold) {
  prelumen_widths widths;
  const double hl0 = kPrelumenFirstHalfLife * gold.dt;
  for (int j = 1; j <= 5; ++j) {
    widths.sd_trial = j;
    widths.sd = kPrelumenSdFactors[j - 1] * gold.dt;
    widths.half_life = hl0;
    gold.set_sd(widths.sd);
    const prelumen_search_result r = PRELUMEN_HALF_LIFE_SEARCH(
        [&](double factor, double& misfit) { return gold.misfit(factor * hl0, misfit); }, j == 5);
    if (r.end == prelumen_search_end::kNextSd) continue;
    if (r.end == prelumen_search_end::kFailure) {
      widths.failure = r.failure;
    } else {
      widths.half_life = r.factor * hl0;
    }
    return widths;
  }
  return widths;  // not reached: the fifth SD ends in an estimate or a failure
}

std::string prelumen_failure_log_line(int code) { return "Gold Method Decoonvolution Error S:" + std::to_string(code); }

}  // namespace tervalix
