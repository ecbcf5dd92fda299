// The pulse model as the deconvolution driver keeps it in its working record:
// the default model, the order of the pulses, the goodness of fit it shows,
// and the scaling of the six track bars that show the first six parameters.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// One half-life of 50, no pulses, no basal secretion or C0, and a secretion
// SD of half the first sampling interval. The fit flags stay.
void set_default_pulse_model(data_set_record& record, std::span<const data_point> points);

// The number of parameters, kPk + 2 nPk - 1.
int pulse_model_parameter_count(const data_set_record& record);

// SORT_PEAKS_BY_POSITION: orders the pulses by position, each taking its log
// height and the fit flags of both parameters along; equal positions change
// places at every sort.
void SORT_PEAKS_BY_POSITION(data_set_record& record);

// The fit statistics over the points with REPS > 0: the RMS weighted
// residual sqrt(|SS / n|) and the residual variance 100 SS / ST in percent.
// With no such point, or a constant series (ST = 0), the values are not
// defined and usable is false.
struct fit_statistics {
  int n = 0;
  double rms = 0.0;
  double residual_variance = 0.0;
  bool usable = false;
};
fit_statistics weighted_fit_statistics(std::span<const data_point> points);

// The weighted total sum of squares ST of the points with REPS > 0 about
// their weighted mean, and their count n. ST is 0 when n is 0 and when all
// their concentrations are equal.
double weighted_total_sum_of_squares(std::span<const data_point> points, int& n);

// The full scales of the six track bars (basal, C0, SD, HL-1, Fr-2, HL-2) and
// the bar positions 0..100 (0 at the top) of the first six parameters.
struct track_bars {
  std::array<float, 6> scale{};
  bool first_refresh = true;
};
void start_track_bars(track_bars& bars, std::span<const data_point> points);
// Adjusts the scales to the parameters and returns the six positions; the
// last two only when the model has a second half-life.
std::array<int, 6> track_bar_positions(track_bars& bars, const data_set_record& record);
// The parameter value a bar position stands for.
double track_bar_value(const track_bars& bars, int bar, int position);

// The 13-character labels of rows 1..200 for the record's half-lives; the
// pulse labels go on to row 200 whatever the number of pulses.
std::vector<std::string> parameter_row_labels(const data_set_record& record);

// "Y" for each of parameters 1..np whose fit flag is 1, "N" for the others.
std::string fit_flag_letters(const data_set_record& record, int np);

}  // namespace tervalix
