// The computation of the periodic rhythm analysis: the series folded at every
// trial cycle length of m samples, the share of its weighted variance left
// about the m phase averages, the candidate periods, the singular-value ratio
// of the cycles matrix, the average cycle of a picked length and its
// subtraction from the working series.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

struct periodic_state {
  std::vector<float> a, a_sd;  // the working series, first Y and DY
  float dt = 0.0f;             // X(2) - X(1); every period is m dt
  int trial_count = 0;         // trials m = 3 .. trial_count + 2
  std::vector<float> period, fraction, SVR;  // per trial k, from index 0
  int shown_m = 0;             // the picked cycle length, 0 when none
  std::vector<float> av_x, av_y, av_sd;      // the average cycle of shown_m

  int trial_m(int k) const { return k + 2; }  // k from 1
};

// The working series from the points: a = Y, a_sd = DY, dt and trial_count
// (mmax, the integer part of N x 0.4 in single precision, less 2; no trial
// below 0).
void rebuild_periodic_series(periodic_state& state, std::span<const data_point> points);

// True when every uncertainty of the working series is above 0, so that
// every weight 1 / a_sd^2 is finite (in the series' own unit: the scan
// computes on the series divided by a power of two near its largest value).
bool periodic_weights_valid(const periodic_state& state);

// Scans every trial: fraction and singular-value ratio; clears the shown
// cycle length. With invalid weights there is no trial. between_trials, when
// given, is called before each trial (a long scan lets the windows paint
// there; it may throw to stop the scan).
void scan_periodic_series(periodic_state& state, const std::function<void()>& between_trials = {});

// "HANDLE:  Period = ...  --- ...% of variance" for every interior trial at a
// local minimum of the fraction that is at most 0.95.
std::vector<std::string> periodic_candidate_lines(const periodic_state& state, const std::string& handle);

// Picks the trial whose period lies nearest to x (a tie keeps the shorter)
// and computes its average cycle over the points with REPS > 0. False when
// there is no trial.
bool pick_periodic_cycle(periodic_state& state, double x, std::span<const data_point> points);

// Subtracts the shown average cycle from the working series and widens its
// uncertainties by the cycle's; returns the log line " Period of ...
// subtracted". The caller rescans.
std::string subtract_periodic_cycle(periodic_state& state);

}  // namespace tervalix
