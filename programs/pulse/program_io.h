// What the pulse programs (pulse, pulse2, pulse4) share around their method:
// the command file's lines and numbers, the error exit and the listing's
// common lines.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pulsedetect/core/detector.h"

namespace tervalix::detector {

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

// The reason on standard error as "<program>: <error>"; the exit status 1.
int fail(const std::string& program, const std::string& error);
// The listing's first lines: its title, the pulse data file and a blank line.
std::vector<std::string> listing_header(const std::string& title, const std::string& data_file);
// A fitted Half-Life-1 whose indistinct range spans more than this factor
// has its range listed beside it.
inline constexpr double kWideHalfLifeRange = 1.5;
// The listing's lines on Half-Life-1: as given when it was not searched, as
// fitted, or, when the search found no estimate, why and that the model keeps
// the one given; a fitted one whose fits the criterion cannot tell apart over
// more than kWideHalfLifeRange has a second line with that range.
std::vector<std::string> half_life_lines(const detection& d, bool searched);

// The listing's last lines: each pulse of the fit with its height and
// Z-score, the weighted residual variance and, where the residuals are more
// than the DY explain, the warning that says so (see fit_warning).
void add_fitted_pulses(std::vector<std::string>& listing, const model_fit& fit, const elimination& elim);

}  // namespace tervalix::detector
