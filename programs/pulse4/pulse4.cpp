// pulse4: finds the secretion pulses of a series for the Pulse4 analysis.
//
//   pulse4 <command file>
//
// The command file holds 11 or 15 lines: the pulse data file, the listing,
// Initial Basal Concentration, Min Secretion Event SD, Min and Max # Presumed
// Peaks, Runs Z for Presumed Peaks, P for Peak Addition, P for Peak Removal,
// the o1 file and the answer file; then, when given, the four question
// values: the number of elimination components (1 or 2), Half-Life-1, the
// fraction of the second component and Half-Life-2. Without them it takes
// 2, 50, 0 and 90.
//
// Method (see programs/pulse/detector.h): the series is smoothed with a
// Gaussian kernel of the Min Secretion Event SD; presumed peaks stand where a
// rise's slope Z-score exceeds the Runs Z, the largest first, no more than
// the maximum, filled up to the minimum from the largest secretion maxima.
// The pulse model is fitted for the given half-lives by weighted linear least
// squares, for secretion SDs of 1 to 4 times the minimum; then, while a
// pulse's height Z-score lies below the normal quantile of P for Peak
// Removal, the weakest is removed and the model fitted again, and each
// further secretion maximum is added when its height Z-score reaches the
// quantile of P for Peak Addition (up to the maximum count). The Initial
// Basal Concentration is only listed: the linear fit needs no start.
//
// Output, in the working folder: pulse4.out (the listing), Pulse4_L.lst (the
// steps taken) and questions.out (the four question values used, one a
// line); and the answer file (one model parameter a line, value first,
// FRACTION(2) naming a two-component model, then the variance of the fit).
// Exit status 0 on success; otherwise 1 with the reason on standard error.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "detector.h"
#include "pulse_program.h"
#include "session/edit_format.h"

using namespace tervalix;
using namespace tervalix::detector;

namespace {

struct command {
  std::string data_file, listing, o1_file, answer_file;
  double real[6] = {};  // real[1] .. real[5]
  int min_peaks = 1, max_peaks = 2;
  int components = 2;
  double half_life1 = 50, fraction2 = 0, half_life2 = 90;
};

bool read_command(const std::string& path, command& c, std::string& error) {
  std::vector<std::string> lines;
  if (!read_command_lines(path, 11, lines, error)) return false;
  c.data_file = lines[0];
  c.listing = lines[1];
  c.o1_file = lines[9];
  c.answer_file = lines[10];
  bool ok = number_on_line(lines, 2, c.real[1]) && number_on_line(lines, 3, c.real[2]) &&
            whole_number_on_line(lines, 4, c.min_peaks) && whole_number_on_line(lines, 5, c.max_peaks) &&
            number_on_line(lines, 6, c.real[3]) && number_on_line(lines, 7, c.real[4]) &&
            number_on_line(lines, 8, c.real[5]);
  if (ok && lines.size() >= 15) {
    ok = whole_number_on_line(lines, 11, c.components) && number_on_line(lines, 12, c.half_life1) &&
         number_on_line(lines, 13, c.fraction2) && number_on_line(lines, 14, c.half_life2);
  }
  if (!ok) {
    error = "the command file holds a line without its number";
    return false;
  }
  if ((c.components != 1 && c.components != 2) || !(c.half_life1 > 0) ||
      (c.components == 2 && (!(c.half_life2 > 0) || c.fraction2 < 0 || c.fraction2 >= 1))) {
    error = "the components must be 1 or 2, the half-lives positive and the fraction from 0 to below 1";
    return false;
  }
  if (!(c.real[2] > 0) || c.min_peaks < 0 || c.max_peaks < c.min_peaks || !(c.real[4] > 0 && c.real[4] < 1) ||
      !(c.real[5] > 0 && c.real[5] < 1)) {
    error = "the SD must be positive, the peak counts ordered and the probabilities between 0 and 1";
    return false;
  }
  return true;
}

bool near_any(double x, const std::vector<double>& positions, double distance) {
  return std::any_of(positions.begin(), positions.end(), [&](double p) { return std::fabs(p - x) < distance; });
}

// The presumed peaks: the rises, strongest first, within the counts.
std::vector<double> presumed_peaks(const std::vector<sample>& samples, const series_estimates& s, const command& c,
                                   const std::vector<int>& maxima, double interval) {
  std::vector<int> rises = find_events(s, c.real[3], 0).pulses;
  std::stable_sort(rises.begin(), rises.end(), [&](int a, int b) {
    return s.secretion.value[static_cast<std::size_t>(a)] > s.secretion.value[static_cast<std::size_t>(b)];
  });
  std::vector<double> positions;
  for (int i : rises) {
    if (static_cast<int>(positions.size()) < c.max_peaks) positions.push_back(samples[static_cast<std::size_t>(i)].x);
  }
  for (int i : maxima) {
    const double x = samples[static_cast<std::size_t>(i)].x;
    if (static_cast<int>(positions.size()) >= c.min_peaks) break;
    if (!near_any(x, positions, interval)) positions.push_back(x);
  }
  std::sort(positions.begin(), positions.end());
  return positions;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("pulse4", "usage: pulse4 <command file>");
  command c;
  std::string error;
  std::vector<sample> samples;
  if (!read_command(argv[1], c, error) || !read_pulse_data(c.data_file, samples, error)) return fail("pulse4", error);

  elimination e;
  e.half_life1 = c.half_life1;
  e.two_components = c.components == 2;
  e.fraction2 = c.fraction2;
  e.half_life2 = c.half_life2;
  const double interval = median_interval(samples);
  const series_estimates s = estimate_series(samples, c.real[2], 3, e);
  const std::vector<int> maxima = secretion_maxima(s);
  const std::vector<double> grid = sd_grid_from(c.real[2]);
  std::vector<std::string> steps{" PULSE4 STEPS"};
  std::vector<double> positions = presumed_peaks(samples, s, c, maxima, interval);
  steps.push_back(format_values("(' Presumed peaks ',I5)", static_cast<int>(positions.size())));
  model_fit fit = fit_pulse_model(samples, positions, grid, e);
  if (!fit.ok) return fail("pulse4", "the pulse model cannot be fitted to the data");
  const double z_remove = normal_quantile(c.real[5]);
  for (;;) {
    const auto weakest = std::min_element(fit.height_z.begin(), fit.height_z.end());
    if (weakest == fit.height_z.end() || *weakest >= z_remove) break;
    std::vector<double> kept = fit.positions;
    const std::size_t p = static_cast<std::size_t>(weakest - fit.height_z.begin());
    steps.push_back(format_values("(' Removed the peak at ',1P,G15.5)", kept[p]));
    kept.erase(kept.begin() + static_cast<long>(p));
    fit = fit_pulse_model(samples, kept, grid, e);
    if (!fit.ok) return fail("pulse4", "the pulse model cannot be fitted to the data");
  }
  const double z_add = normal_quantile(c.real[4]);
  for (int i : maxima) {
    const double x = samples[static_cast<std::size_t>(i)].x;
    if (static_cast<int>(fit.positions.size()) >= c.max_peaks) break;
    if (near_any(x, fit.positions, interval)) continue;
    std::vector<double> trial = fit.positions;
    trial.push_back(x);
    std::sort(trial.begin(), trial.end());
    const model_fit added = fit_pulse_model(samples, trial, grid, e);
    if (!added.ok || added.positions.size() != trial.size()) continue;
    const std::size_t at = static_cast<std::size_t>(
        std::min_element(added.positions.begin(), added.positions.end(),
                         [&](double a, double b) { return std::fabs(a - x) < std::fabs(b - x); }) -
        added.positions.begin());
    if (added.height_z[at] < z_add) continue;
    steps.push_back(format_values("(' Added a peak at ',1P,G15.5)", added.positions[at]));
    fit = added;
  }
  const data_set_record record = model_record(fit, e);

  std::vector<std::string> listing = listing_header(" PULSE4 DETECTION", c.data_file);
  listing.insert(listing.end(),
                 {format_values("(' Initial Basal Concentration ',1P,G15.5)", c.real[1]),
                  format_values("(' Min Secretion Event SD      ',1P,G15.5)", c.real[2]),
                  format_values("(' Presumed Peaks              ',I5,' to ',I5)", c.min_peaks, c.max_peaks),
                  format_values("(' Runs Z for Presumed Peaks   ',1P,G15.5)", c.real[3]),
                  format_values("(' P for Peak Addition         ',1P,G15.5)", c.real[4]),
                  format_values("(' P for Peak Removal          ',1P,G15.5)", c.real[5]),
                  format_values("(' Elimination components      ',I5)", c.components), ""});
  listing.push_back(format_values("(' Located ',I5,' Pulses')", record.INTEGER(3)));
  add_fitted_pulses(listing, fit, record.INTEGER(3));
  const std::vector<std::string> questions{format_values("(1X,I10)", c.components),
                                           format_values("(1P,G15.5)", c.half_life1),
                                           format_values("(1P,G15.5)", c.fraction2),
                                           format_values("(1P,G15.5)", c.half_life2)};
  if (!write_lines(c.answer_file, answer_lines(record, fit.variance)) || !write_lines("pulse4.out", listing) ||
      !write_lines("Pulse4_L.lst", steps) || !write_lines("questions.out", questions)) {
    return fail("pulse4", "the results cannot be written");
  }
  return 0;
}
