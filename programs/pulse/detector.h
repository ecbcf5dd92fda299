// The method our pulse programs share, in plain steps:
//  1. the series is smoothed with a Gaussian kernel of the filter SD (the
//     low-pass side of a band-pass filter; no slow trend is removed);
//  2. its slope at every sample is the least-squares slope of the smoothed
//     series over a window of samples, and the secretion estimate is that
//     slope plus the elimination rate constant times the smoothed value;
//     both are linear in the data, so their SDs follow exactly from the
//     samples' DY;
//  3. a rise is a run of samples whose slope Z-score exceeds the threshold; a
//     pulse stands at the largest secretion estimate of a rise, and a valley
//     is a run whose Z-score is below minus the threshold;
//  4. the system's pulse model is fitted for the given half-lives by weighted
//     linear least squares in the basal secretion, the concentration at time
//     0 and the pulse heights, for each secretion SD of a small grid; pulses
//     left with no positive height are dropped one at a time and the fit
//     repeated; then each pulse in turn moves to the best time within one
//     sampling interval (in tenths of it), twice over, and the SD with the
//     smallest weighted residual variance wins.
// Everything is deterministic: the same files give the same results.
#pragma once

#include <string>
#include <vector>

#include "data/data_set.h"

namespace tervalix::detector {

struct sample {
  double y = 0, dy = 0, x = 0;
  int reps = 0;
};

// The pulse data file: " @$ ", then Y, DY, X and REPS a line. False, with
// the reason, when it cannot be read or holds fewer than four samples.
bool read_pulse_data(const std::string& path, std::vector<sample>& samples, std::string& error);

struct elimination {
  double half_life1 = 50;
  double fraction2 = 0;   // fraction of the second component
  double half_life2 = 0;
  bool two_components = false;
  // The one rate constant of the secretion estimate: the fractions' mean.
  double rate() const;
};

// A linear estimate at every sample and its SD.
struct estimate {
  std::vector<double> value, sd;
};

struct series_estimates {
  estimate smoothed, slope, secretion;
};

// Steps 1 and 2; window is the number of samples of the slope (at least 2).
series_estimates estimate_series(const std::vector<sample>& samples, double filter_sd, int window,
                                 const elimination& e);

struct events {
  std::vector<int> pulses;   // sample indexes of the pulses, in time order
  int valleys = 0;
};

// Step 3 with the slope Z-score threshold; a pulse whose secretion estimate
// does not exceed the median estimate by secretion_z times its SD is passed
// over (secretion_z 0 keeps every rise).
events find_events(const series_estimates& s, double slope_z, double secretion_z);

// Local maxima of the secretion estimate, largest Z-score above the median
// first, as further candidates.
std::vector<int> secretion_maxima(const series_estimates& s);

struct model_fit {
  bool ok = false;
  double basal = 0, c0 = 0, sd = 0;
  std::vector<double> positions, heights, height_z;  // height_z: height over its SE
  double variance = 0;                               // weighted residual variance
  std::vector<double> curve;                         // model concentration at each sample
};

// Step 4 for the given positions. A fixed basal secretion (fixed_basal >= 0)
// is held instead of fitted.
model_fit fit_pulse_model(const std::vector<sample>& samples, const std::vector<double>& positions,
                          const std::vector<double>& sd_grid, const elimination& e, double fixed_basal = -1);

// The model's record: nHL, kHL, nPk, kPk and ANSWER in the system's order.
data_set_record model_record(const model_fit& fit, const elimination& e);
// The steady concentration of a basal secretion.
double basal_concentration(double basal, const elimination& e);

// The upper normal quantile: z with P(Z <= z) = p.
double normal_quantile(double p);

// SD candidates: the given SD times 1, 1.5, 2, 3 and 4.
std::vector<double> sd_grid_from(double sd);

// The median distance of successive samples.
double median_interval(const std::vector<sample>& samples);

// The answer file of a model: one parameter a line, the value first, then
// its label; with a variance (not negative) one more line holding it.
std::vector<std::string> answer_lines(const data_set_record& record, double variance = -1);

// Writes lines to a file; false when it cannot.
bool write_lines(const std::string& path, const std::vector<std::string>& lines);
// The lines of a text file, a trailing carriage return dropped.
bool read_lines(const std::string& path, std::vector<std::string>& lines);

}  // namespace tervalix::detector
