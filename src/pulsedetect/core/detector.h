// The method our pulse programs share, in plain steps:
//  1. the series is smoothed with a Gaussian kernel of the filter SD (the
//     low-pass side of a band-pass filter; its high-pass side is the drift
//     of step 4);
//  2. its slope at every sample is the least-squares slope of the smoothed
//     series over a window of samples, and the secretion estimate is that
//     slope plus the elimination rate constant times the smoothed value;
//     all three are banded linear operators on the data, so their SDs follow
//     exactly from the samples' DY and their cost grows with the samples;
//  3. a rise is a run of samples whose slope Z-score exceeds the threshold and
//     a valley a run below minus the threshold; the candidate pulses are the
//     largest secretion estimate of every rise and every local maximum of the
//     estimate that stands out from its median;
//  4. the system's pulse model is fitted for the given half-lives by weighted
//     linear least squares in the basal secretion, the concentration at time
//     0 and the pulse heights, none of them negative, with a slow drift of
//     the baseline beside the basal secretion while pulses are sought (of the
//     degree, up to 5, that the series calls for; the model returned is
//     fitted again without it); each pulse moves to the best time within one
//     sampling interval, pulses the residual calls for are added one at a
//     time (the second of a close pair, say), pulses closer than the fit can
//     tell apart merge, and the pulse whose height is least significant is
//     dropped while its Z-score lies below the threshold (judged by the
//     samples' DY while pulses are sought, then again by the scale the bulk
//     of the residuals of the fit with all of them shows, where that is
//     larger: their median, which the misfit of a few samples does not
//     swell; where that scale's variance is above 2, the DY are smaller
//     than the noise and every step runs again with the DY scaled to it);
//     the secretion SD of
//     a grid with the lowest Bayesian information criterion (a pulse's time
//     and height both counted as parameters) wins. A long
//     series is fitted in overlapping segments, so that the cost stays
//     near-linear in the samples;
//  5. with a half-life range, Half-Life-1 is the best fit's at the
//     secretion SD found, the pulses found sought again from their times at
//     every half-life tried (at P 0.95 at least, so that pulses taken at a
//     looser threshold do not stand in for a decay), searched without a
//     drift and with one (its scale following the half-life tried), the
//     drift taken only where its best fit beats the best without it by a
//     margin, each at its own half-life; and the half-lives whose fits
//     the criterion cannot tell from it (of both searches, of every round,
//     and with the pulses sought afresh at 2.5 times and a 2.5th of it)
//     kept as a range; then the pulses are
//     sought again at the half-life found until it settles; a best fit at
//     the edge of the search, widened up to half the span, is no estimate.
//     No pulse moves outside the samples fitted.
// Everything is deterministic: the same files give the same results.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "data/core/data_set.h"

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
  // The one rate constant of the secretion estimate: the components' rate
  // constants weighted by their fractions.
  double rate() const;
};

// One row of a banded linear operator: weights of the samples first,
// first + 1, ...
struct operator_row {
  std::size_t first = 0;
  std::vector<double> w;
};
using linear_operator = std::vector<operator_row>;

// Gaussian smoothing exp(-u^2/2), u the time distance over sd, normalised
// in every row; weights below exp(-40) are left out. sd 0 or less: identity.
linear_operator gaussian_smoothing(const std::vector<sample>& samples, double sd);
// The least-squares slope over window samples (at least 2) around each
// sample, the window moved inward at the ends.
linear_operator windowed_slopes(const std::vector<sample>& samples, int window);
// A B, and A + c B.
linear_operator compose(const linear_operator& A, const linear_operator& B);
linear_operator add_scaled(const linear_operator& A, double c, const linear_operator& B);

// A linear estimate at every sample and its SD.
struct estimate {
  std::vector<double> value, sd;
};
// The operator applied to Y, with the SD from the samples' DY.
estimate apply(const linear_operator& W, const std::vector<sample>& samples, const std::vector<double>& dy);

// A DY that can weight every sample: its own when positive and finite, else
// the median of those (1 when there are none).
std::vector<double> usable_dy(const std::vector<sample>& samples);

struct series_estimates {
  estimate smoothed, slope, secretion;
};

// Steps 1 and 2; window is the number of samples of the slope (at least 2).
series_estimates estimate_series(const std::vector<sample>& samples, double filter_sd, int window,
                                 const elimination& elim);

struct events {
  std::vector<int> pulses;   // sample indexes of the rises' tops, in time order
  int valleys = 0;
};

// Rises and valleys by the slope Z-score threshold; a rise's top whose
// secretion estimate does not exceed the median estimate by secretion_z times
// its SD is passed over (secretion_z 0 keeps every rise).
events find_events(const series_estimates& s, double slope_z, double secretion_z);

// Local maxima of the secretion estimate whose Z-score above the median
// exceeds min_z, largest first.
std::vector<int> secretion_maxima(const series_estimates& s, double min_z = -1.0E30);

// The weighted linear least-squares solution of columns b ~ y with weights
// 1/DY^2 over the samples in use; the inverse normal matrix's diagonal and
// the weighted residual sum of squares beside it. Not ok when no more samples
// are in use than columns, or the normal matrix is singular.
struct least_squares {
  bool ok = false;
  std::vector<double> b, inverse_diagonal;
  double rss = 0;
  std::size_t m = 0;  // samples in use
};
least_squares weighted_least_squares(const std::vector<std::vector<double>>& columns, const std::vector<double>& y,
                                     const std::vector<double>& dy, const std::vector<bool>& in_use);

struct model_fit {
  bool ok = false;
  double basal = 0, c0 = 0, sd = 0;
  std::vector<double> positions, heights, height_z;  // height_z: height over its SE
  double variance = 0;                               // weighted residual variance
  // The weighted residual variance of the fit by which pulses were sought
  // (with the baseline's drift): what the pulses and the drift leave.
  double search_variance = 0;
  // The same as the bulk of its samples shows it (from their median
  // absolute weighted residual), which the misfit of a few samples does not
  // swell.
  double bulk_variance = 0;
  double rss = 0;                                    // weighted residual sum of squares
  // The Bayesian information criterion of the fit by which pulses were
  // sought (with the baseline's drift), from the weighted residual sum of
  // squares, each pulse counted by its height and, in a fit of the pulse
  // model, its time; the lower, the better.
  double criterion = 0;
  // The baseline at every sample of the fit by which pulses were sought: the
  // basal secretion's, the decay of the concentration at time 0 and the
  // baseline's drift.
  std::vector<double> baseline;
};

struct fit_settings {
  elimination elim;
  std::vector<double> sd_grid;
  // The secretion SDs the threshold counts as places a false pulse could
  // stand (0: those of sd_grid): a fit at some of the grid's SDs keeps the
  // threshold of the whole grid.
  std::size_t sds_counted = 0;
  // The Z-score of the test that the pulses kept are all real: a pulse is
  // dropped while its height's Z-score lies below the normal quantile of
  // that test's level shared out over the samples of the stretch fitted
  // times the secretion SDs tried (every sample, at every SD, a place where
  // a false pulse could stand).
  double keep_z = 0;
  // The same for a pulse that the residual calls for to be added (0 or less:
  // keep_z).
  double add_z = 0;
  // Set for each stretch: the least threshold of the pulses of the fits
  // that choose the degree of a baseline's drift.
  double drift_z = 0;
  // Only the SDs of the grid no wider than the half-life are tried (the
  // grid's narrowest always): wider ones at a loose threshold let pulses side
  // by side stand in for the baseline.
  bool sd_within_half_life = false;
  // A basal concentration held instead of a fitted basal secretion, when not
  // negative.
  double fixed_basal_concentration = -1;
  bool refine = true;         // move the pulses within one sampling interval
  bool add = true;            // add the pulses the residual calls for
  // Half-Life-1 is searched between these (on a log scale) when low < high;
  // with widen_half_life the search may go beyond them while its best lies
  // at an end.
  double half_life_low = 0, half_life_high = 0;
  bool widen_half_life = true;
  // While pulses are sought a fitted basal secretion is joined by a slow
  // drift of the baseline, one polynomial degree for every drift_scale of the
  // span (0: none).
  double drift_scale = 0;
};

// Step 4 for the candidate positions.
model_fit fit_pulse_model(const std::vector<sample>& samples, const std::vector<double>& positions,
                          const fit_settings& settings);

// Step 4 again and again on one series at one set of settings, a pulse
// left out each time (the weakest, say). The first fit is fit_pulse_model's;
// after it, each segment of a long series keeps its fit unless its samples
// reach the pulse left out (or the first segment chose another SD), so that
// a removal costs the segments around it, not the whole series, and pulses
// far from it are not moved again.
class pulse_model_refits {
 public:
  // A segment's last fit and the SD grid it was fitted at.
  struct kept_segment {
    std::vector<double> sd_grid;
    model_fit fit;
  };

  pulse_model_refits(const std::vector<sample>& samples, const fit_settings& settings)
      : samples_(samples), settings_(settings) {}
  // The fit at the positions of the last fit (or the first positions) less
  // the one at `removed`.
  model_fit without(const std::vector<double>& positions, double removed);

 private:
  const std::vector<sample>& samples_;
  const fit_settings settings_;
  std::vector<kept_segment> segments_;
};

// The Z-score a pulse's height must reach when count places could hold a
// false pulse and the chance that none does is the one of keep_z:
// the normal quantile of P(Z <= keep_z)^(1/count).
double candidate_keep_z(double keep_z, std::size_t count);

// Half-Life-1 as searched; at_edge when the best fit lies at an end of the
// search, or no pulse was found to search it by (half_life 0): then it is no
// estimate.
// low and high bound the half-lives whose fits the criterion cannot tell
// from the best (see kIndistinctCriterion); they are the search's ends where
// it reached them.
struct half_life_search {
  double half_life = 0;
  bool at_edge = false;
  double low = 0, high = 0;
  double criterion = 0;  // the best fit's
  // How far above the best fit's criterion a fit is not told from it.
  double spread = 0;
  // Every fit the search tried, and those of the searches it was judged
  // against: log half-life and criterion, the least where several were tried.
  std::map<double, double> seen;
};

// Fits whose criteria lie within the spread of a half-life search of the
// best are not told apart: the confidence limit at kIndistinctLevel of the
// half-life's profile, the criterion being minus twice the log-likelihood
// (its variance estimated from the fit's residuals) plus the parameters'
// price. With many samples the spread is kIndistinctCriterion, the 0.95
// quantile of chi-square with one degree of freedom; with few it is wider
// (Student's t for the degrees of freedom the best fit leaves), and it is
// widened by (1 + rho) / (1 - rho) where the best fit's weighted residuals
// have a serial correlation rho above 0.
inline constexpr double kIndistinctLevel = 0.95;
inline constexpr double kIndistinctCriterion = 3.841458820694124;

// One round of presumed peaks: the basal concentration they stand above and
// how many there were.
struct presumed_round {
  double basal_concentration = 0;
  std::size_t count = 0;
};

struct detection {
  series_estimates s;
  events found;
  model_fit fit;
  elimination elim;  // as fitted
  half_life_search half_life;
  std::vector<presumed_round> presumed;  // every round, in order
};

// Presumed peaks in place of every candidate: those standing above a
// baseline by runs_z SDs of the smoothed series, from least to most of them;
// first above the basal concentration given, then above the baseline of the
// fit at each sample.
struct presumed_peaks {
  double basal_concentration = 0;
  double runs_z = 0;
  int least = 0, most = 0;
  bool settled = false;  // the basal concentration is a fitted one: one round
};

// Steps 1 to 4: the candidates of the estimates, fitted. With a half-life
// range, the half-life whose fit at the pulses found has the smallest
// criterion replaces Half-Life-1 and the steps run again, until it settles;
// a search that ends at an edge keeps the half-life given.
detection detect_pulses(const std::vector<sample>& samples, double filter_sd, int window, double slope_z,
                        double candidate_z, const fit_settings& settings, const presumed_peaks* presumed = nullptr);

// detect_pulses, judged again by the noise where a comb of pulses may hide
// it: where the search fit's variance with each pulse's time counted as a
// parameter shows the DY smaller than the noise (on fits the bulk of whose
// residuals has not scaled the DY, that hold at least one pulse for every
// five samples or whose bulk lies above the DY), the pulses are sought again
// with every DY scaled to it; the variances reported stay those of the DY
// given. A comb of pulses a sample or two wide (at a half-life the search
// shortens for them) follows the noise of a coarsely sampled series and fits
// most samples exactly, so that the bulk of the residuals, by which
// detect_pulses judges the DY, lies below them however small they are;
// counted as parameters, the pulses' times show the noise the comb took up.
detection detect_pulses_judged_by_the_noise(const std::vector<sample>& samples, double filter_sd, int window,
                                            double slope_z, double candidate_z, const fit_settings& settings,
                                            const presumed_peaks* presumed = nullptr);

// The model's record: nHL, kHL, nPk, kPk and ANSWER in the system's order.
data_set_record model_record(const model_fit& fit, const elimination& elim);
// The steady concentration of a basal secretion.
double basal_concentration(double basal, const elimination& elim);

// The upper normal quantile: z with P(Z <= z) = p.
double normal_quantile(double p);
// P(|T| <= t) for Student's T with these degrees of freedom (at least 1), and
// the t with P(|T| <= t) = p, the degrees of freedom rounded to a whole number.
double student_t_probability(double t, int freedom);
double student_t_quantile(double p, double freedom);

// SD candidates: the given SD times 1.5^-below to 1.5^5 (1 to about 7.6
// with none below).
std::vector<double> sd_grid_from(double sd, int below = 0);

// The median distance of successive samples.
double median_interval(const std::vector<sample>& samples);

// The answer file of a fitted model: one parameter a line, the value first,
// then its label, every pulse written even where the record's table has no
// room for it; with a variance (not negative) one more line holding it.
std::vector<std::string> answer_lines(const model_fit& fit, const elimination& elim, double variance = -1);

// Writes lines to a file; false when it cannot.
bool write_lines(const std::string& path, const std::vector<std::string>& lines);
// The lines of a text file, a trailing carriage return dropped.
bool read_lines(const std::string& path, std::vector<std::string>& lines);

}  // namespace tervalix::detector
