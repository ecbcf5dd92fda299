// What the pulse programs (pulse, pulse2, pulse4) share around their method:
// the command file's lines and numbers, the error exit, the elimination from
// the half-lives given, and the listing's common lines.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "detector.h"

namespace tervalix::detector {

// A baseline's drift is sought on the scale of this many half-lives given
// (see fit_settings::drift_scale): slower than the pulses' decay.
inline constexpr double kDriftScale = 4.0;
// Pulse and Pulse2 try secretion SDs down to the filter SD over 1.5 to this
// power: the filter SD given by default, half the sampling interval, is no
// floor of the pulses' own SD. Pulse4's Min Secretion Event SD is one.
inline constexpr int kSdsBelowFilter = 3;

// The lines of the command file, a trailing carriage return dropped; false,
// with the reason, when it cannot be read or holds fewer than count lines.
bool read_command_lines(const std::string& path, std::size_t count, std::vector<std::string>& lines,
                        std::string& error);
// The number that begins line index (from 0) of the command file.
bool number_on_line(const std::vector<std::string>& lines, std::size_t index, double& value);
bool whole_number_on_line(const std::vector<std::string>& lines, std::size_t index, int& value);
// One number a line into values, from line first (from 0) on; false, with
// the line that holds none, otherwise.
bool read_numbers(const std::vector<std::string>& lines, std::size_t first, std::span<double> values,
                  std::string& error);

// The half-lives' check: Half-Life-1 positive, Fraction Half-Life-2 from 0 to
// below 1 and, when it is 0.001 or more, Half-Life-2 positive.
bool valid_half_lives(double half_life1, double fraction2, double half_life2, std::string& error);
// A probability strictly between 0 and 1; the error names it otherwise.
bool valid_probability(double p, const std::string& name, std::string& error);
// The elimination of the half-lives: two components when Fraction
// Half-Life-2 is 0.001 or more.
elimination elimination_of(double half_life1, double fraction2, double half_life2);

// The reason on standard error as "<program>: <error>"; the exit status 1.
int fail(const std::string& program, const std::string& error);
// Why a fit failed, with the values the fit stands on that may lie beyond
// what the model can hold: the half-lives, the secretion SD, the sampling and
// the largest concentration.
std::string fit_failure(const std::vector<sample>& samples, const elimination& elim, double secretion_sd);

// A fit whose pulses and baseline's drift, as sought, leave a weighted
// residual variance above this does not fit the data: its residuals are more
// than three times the samples' SEM (DY).
inline constexpr double kLargestFitVariance = 9.0;
// False, with the reason, when the variance the pulses sought leave says that
// the model does not fit the data (a fit that is no answer). A drift of the
// baseline that the pulses were sought beside is not held against the fit:
// the model's one basal secretion leaves it, and the pulses found stand.
bool fits_the_data(const model_fit& fit, const elimination& elim, std::string& error);

// The times of the samples at the indexes.
std::vector<double> times_at(const std::vector<sample>& samples, const std::vector<int>& indexes);

// The listing's first lines: its title, the pulse data file and a blank line.
std::vector<std::string> listing_header(const std::string& title, const std::string& data_file);
// The listing's line on Half-Life-1: as given when it was not searched, as
// fitted, or, when the search found no estimate, why and that the model keeps
// the one given.
std::string half_life_line(const detection& d, bool searched);

// The listing's last lines: each pulse of the fit with its height and
// Z-score, then the weighted residual variance.
void add_fitted_pulses(std::vector<std::string>& listing, const model_fit& fit);

}  // namespace tervalix::detector
