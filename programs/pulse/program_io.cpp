// The command-file reading, error exit and listing lines of the pulse
// programs.
#include "program_io.h"

#include <cstdio>

#include "pulsedetect/core/detector_checks.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace tervalix::detector {

// Extra lines are accepted, and pulse4 relies on this: it asks for 11 lines, then tests the size
// itself for the optional 15.
bool read_command_lines(const std::string& path, std::size_t count, std::vector<std::string>& lines,
                        std::string& error) {
  if (read_lines(path, lines) && lines.size() >= count) return true;
  error = "the command file " + path + " cannot be read or holds fewer than " + std::to_string(count) + " lines";
  return false;
}

// The index is not checked here, so callers first get enough lines through read_command_lines;
// pulse, for instance, asks for 15 and reads up to index 14.
bool number_on_line(const std::vector<std::string>& lines, std::size_t index, double& value) {
  // Parsing works on a copy, so the caller's lines stay as they were read.
  std::string text = lines[index];
  return next_double(text, value);
}

bool whole_number_on_line(const std::vector<std::string>& lines, std::size_t index, int& value) {
  std::string text = lines[index];
  return next_integer(text, value);
}

bool read_numbers(const std::vector<std::string>& lines, std::size_t first, std::span<double> values,
                  std::string& error) {
  // Stops at the first bad line; the values before it have already been overwritten.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (number_on_line(lines, first + i, values[i])) continue;
    error = "line " + std::to_string(first + i + 1) + " of the command file holds no number";
    return false;
  }
  return true;
}

// Returning the status lets a main print the reason and leave in one statement, return fail(...).
int fail(const std::string& program, const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
  return 1;
}

std::vector<std::string> listing_header(const std::string& title, const std::string& data_file) {
  return {title, " Pulse data file: " + data_file, ""};
}

std::vector<std::string> half_life_lines(const detection& d, bool searched) {
  if (!searched) return {format_values("(' Half-Life-1           ',1P,G15.5)", d.elim.half_life1)};
  const half_life_search& search = d.half_life;
  if (!search.at_edge) {
    std::vector<std::string> lines{format_values("(' Half-Life-1 fitted    ',1P,G15.5)", d.elim.half_life1)};
    // Multiplying instead of dividing needs no guard against a low of 0. With low 40 the range is
    // listed only when high exceeds 60.
    if (search.high > kWideHalfLifeRange * search.low) {
      const auto value = [](double x) { return trim(format_values("(1P,G12.5)", x)); };
      lines.push_back(" Half-Life-1 range     " + value(search.low) + " to " + value(search.high) +
                      ": fits the criterion cannot tell apart");
    }
    return lines;
  }
  // At the edge, a half-life of 0 or less marks a search that found no pulse, so there is no edge
  // value to print.
  if (search.half_life <= 0) {
    return {format_values("(' Half-Life-1 not estimated (no pulse found); the model keeps the given ',1P,G12.5)",
                          d.elim.half_life1)};
  }
  // The 1P scale factor stays in force for the second G12.5, as in Fortran formats.
  return {format_values(
      "(' Half-Life-1 not estimated: the best fit lies at the edge of the search, at ',1P,G12.5,"
      "'; the model keeps the given ',G12.5)",
      search.half_life, d.elim.half_life1)};
}

// heights and height_z are indexed by position, so both must be at least as long as positions.
void add_fitted_pulses(std::vector<std::string>& listing, const model_fit& fit, const elimination& elim) {
  for (std::size_t p = 0; p < fit.positions.size(); ++p) {
    listing.push_back(format_values("(' Pulse',I4,'  at ',1P,G15.5,'  height ',G15.5,'  Z ',G12.4)",
                                    static_cast<int>(p) + 1, fit.positions[p], fit.heights[p], fit.height_z[p]));
  }
  listing.push_back(format_values("(' Weighted residual variance ',1P,G15.5)", fit.variance));
  // An empty warning means there is nothing to report, and no line is added.
  if (std::string warning = fit_warning(fit, elim); !warning.empty()) listing.push_back(std::move(warning));
}

}  // namespace tervalix::detector
