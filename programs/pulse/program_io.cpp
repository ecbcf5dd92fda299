// The command-file reading, error exit and listing lines of the pulse
// programs.
#include "program_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "session/edit_format.h"
#include "session/number_reader.h"
#include "session/text_utils.h"

namespace tervalix::detector {

bool read_command_lines(const std::string& path, std::size_t count, std::vector<std::string>& lines,
                        std::string& error) {
  if (read_lines(path, lines) && lines.size() >= count) return true;
  error = "the command file " + path + " cannot be read or holds fewer than " + std::to_string(count) + " lines";
  return false;
}

bool number_on_line(const std::vector<std::string>& lines, std::size_t index, double& value) {
  std::string text = lines[index];
  return next_double(text, value);
}

bool whole_number_on_line(const std::vector<std::string>& lines, std::size_t index, int& value) {
  std::string text = lines[index];
  return next_integer(text, value);
}

bool read_numbers(const std::vector<std::string>& lines, std::size_t first, std::span<double> values,
                  std::string& error) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (number_on_line(lines, first + i, values[i])) continue;
    error = "line " + std::to_string(first + i + 1) + " of the command file holds no number";
    return false;
  }
  return true;
}

bool valid_half_lives(double half_life1, double fraction2, double half_life2, std::string& error) {
  if (!(half_life1 > 0) || (fraction2 >= 0.001 && !(half_life2 > 0)) || fraction2 < 0 || fraction2 >= 1) {
    error = "the half-lives must be positive and Fraction Half-Life-2 from 0 to below 1";
    return false;
  }
  return true;
}

bool valid_probability(double p, const std::string& name, std::string& error) {
  if (p > 0 && p < 1) return true;
  error = name + " must lie between 0 and 1";
  return false;
}

elimination elimination_of(double half_life1, double fraction2, double half_life2) {
  elimination e;
  e.half_life1 = half_life1;
  e.two_components = fraction2 >= 0.001;
  e.fraction2 = fraction2;
  e.half_life2 = half_life2;
  return e;
}

int fail(const std::string& program, const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
  return 1;
}

namespace {

// A value for a reason: its number trimmed.
std::string value_text(double x) { return trim(format_values("(1P,G12.5)", x)); }

}  // namespace

std::string fit_failure(const std::vector<sample>& samples, const elimination& elim, double secretion_sd) {
  double shortest = HUGE_VAL, longest = 0, largest = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    largest = std::max(largest, std::fabs(samples[i].y));
    if (i == 0) continue;
    shortest = std::min(shortest, samples[i].x - samples[i - 1].x);
    longest = std::max(longest, samples[i].x - samples[i - 1].x);
  }
  std::string values = "Half-Life-1 " + value_text(elim.half_life1);
  if (elim.two_components)
    values += ", Fraction Half-Life-2 " + value_text(elim.fraction2) + ", Half-Life-2 " + value_text(elim.half_life2);
  return "the pulse model cannot be fitted to the data at " + values + ", secretion SD " +
         value_text(secretion_sd) + ", sampling intervals from " + value_text(shortest) + " to " +
         value_text(longest) + ", concentrations up to " + value_text(largest);
}

bool fits_the_data(const model_fit& fit, const elimination& elim, std::string& error) {
  if (!(fit.search_variance > kLargestFitVariance)) return true;
  const std::size_t pulses = fit.positions.size();
  error = "the pulse model does not fit the data: with " + std::to_string(pulses) +
          (pulses == 1 ? " pulse" : " pulses") + " at Half-Life-1 " + value_text(elim.half_life1) +
          " its weighted residual variance is " + value_text(fit.search_variance) + ", above " +
          value_text(kLargestFitVariance) + " (residuals more than three times the samples' SEM); no model is given";
  return false;
}

std::vector<double> times_at(const std::vector<sample>& samples, const std::vector<int>& indexes) {
  std::vector<double> times;
  for (int i : indexes) times.push_back(samples[static_cast<std::size_t>(i)].x);
  return times;
}

std::vector<std::string> listing_header(const std::string& title, const std::string& data_file) {
  return {title, " Pulse data file: " + data_file, ""};
}

std::string half_life_line(const detection& d, bool searched) {
  if (!searched) return format_values("(' Half-Life-1           ',1P,G15.5)", d.elim.half_life1);
  if (!d.half_life.at_edge) return format_values("(' Half-Life-1 fitted    ',1P,G15.5)", d.elim.half_life1);
  if (d.half_life.half_life <= 0) {
    return format_values("(' Half-Life-1 not estimated (no pulse found); the model keeps the given ',1P,G12.5)",
                         d.elim.half_life1);
  }
  return format_values(
      "(' Half-Life-1 not estimated: the best fit lies at the edge of the search, at ',1P,G12.5,"
      "'; the model keeps the given ',G12.5)",
      d.half_life.half_life, d.elim.half_life1);
}

void add_fitted_pulses(std::vector<std::string>& listing, const model_fit& fit) {
  for (std::size_t p = 0; p < fit.positions.size(); ++p) {
    listing.push_back(format_values("(' Pulse',I4,'  at ',1P,G15.5,'  height ',G15.5,'  Z ',G12.4)",
                                    static_cast<int>(p) + 1, fit.positions[p], fit.heights[p], fit.height_z[p]));
  }
  listing.push_back(format_values("(' Weighted residual variance ',1P,G15.5)", fit.variance));
}

}  // namespace tervalix::detector
