// pulse: finds the secretion pulses of a series for the Pulse analysis.
//
//   pulse <command file>
//
// The command file holds 15 lines: the pulse data file, the listing, the o1
// file, the answer file and the o8 file (full names), then Half-Life-1, its
// s.e., Fraction Half-Life-2, its s.e., Half-Life-2, its s.e., Bandpass
// Filter S.D., Derivative Window Size, Derivative Z-Score and Secretion
// Z-Score. The s.e. of Half-Life-1 bounds its search (below); the other two
// s.e. values are read and listed but not used.
//
// Method (see pulsedetect/core/detector.h): the series is smoothed with a Gaussian kernel of
// the Bandpass Filter S.D.; slopes over the Derivative Window Size samples
// give the slope Z-scores and, with the elimination rate, the secretion
// estimate. The candidate pulses are the tops of the rises whose slope
// Z-score exceeds the Derivative Z-Score and the maxima of the secretion
// estimate that exceed its median by as much; a fall below minus the
// Derivative Z-Score is a valley. The pulse model (two half-lives when
// Fraction Half-Life-2 is 0.001 or more) is fitted by weighted linear least
// squares, for secretion SDs of 0.3 to about 7.6 times the filter SD (the
// band-pass filter's high-pass side: a slow drift of the baseline fitted
// beside the basal secretion while pulses are sought), with Half-Life-1
// searched within two s.e. of the one given (from a quarter to four times it,
// and wider while the best fit lies at an end, up to half the span, when its
// s.e. is 0); a half-life whose best fit stays at the edge of the search is
// no estimate: the listing says so and the model keeps the one given. Pulses the residual
// calls for are added, and a pulse stays while its height's Z-score reaches
// the quantile of the Secretion Z-Score's level shared out over the samples
// and secretion SDs tried, so that the Secretion Z-Score bounds the chance
// of any false pulse at all.
//
// Output: the answer file (one model parameter a line, value first, in the
// model's order, every pulse found even beyond the 98 a model holds), the
// listing (with the line "Found <n> Valleys"), the o1 file (a header line,
// then the secretion estimate and its SD at every sample) and, last, the o8
// file that marks a finished run. A fit whose pulses and drift leave a
// weighted residual variance above 9 is still the answer, and the listing
// warns of it (see fit_warning). Exit status 0 on success; otherwise 1 with
// the reason on standard error.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "program_io.h"
#include "pulsedetect/core/detector.h"
#include "pulsedetect/core/detector_checks.h"
#include "numeric_text/edit_format.h"

using namespace tervalix;
using namespace tervalix::detector;

namespace {

struct command {
  std::string data_file, listing, o1_file, answer_file, o8_file;
  double P[11] = {};  // P[1] .. P[10]
};

bool read_command(const std::string& path, command& c, std::string& error) {
  std::vector<std::string> lines;
  if (!read_command_lines(path, 15, lines, error)) return false;
  c.data_file = lines[0];
  c.listing = lines[1];
  c.o1_file = lines[2];
  c.answer_file = lines[3];
  c.o8_file = lines[4];
  return read_numbers(lines, 5, std::span(c.P + 1, 10), error) && valid_half_lives(c.P[1], c.P[3], c.P[5], error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("pulse", "usage: pulse <command file>");
  command c;
  std::string error;
  std::vector<sample> samples;
  if (!read_command(argv[1], c, error) || !read_pulse_data(c.data_file, samples, error)) return fail("pulse", error);

  const elimination elim = elimination_of(c.P[1], c.P[3], c.P[5]);
  const double filter_sd = c.P[7] > 0 ? c.P[7] : 0.5 * median_interval(samples);
  const int window = std::max(2, static_cast<int>(std::lround(c.P[8])));
  fit_settings settings;
  settings.elim = elim;
  settings.sd_grid = sd_grid_from(filter_sd, kSdsBelowFilter);
  settings.keep_z = c.P[10];
  settings.half_life_low = c.P[2] > 0 ? std::max(c.P[1] - 2 * c.P[2], 0.1 * c.P[1]) : c.P[1] / 4;
  settings.half_life_high = c.P[2] > 0 ? c.P[1] + 2 * c.P[2] : c.P[1] * 4;
  settings.widen_half_life = !(c.P[2] > 0);
  settings.drift_scale = kDriftScale * c.P[1];
  const detection d = detect_pulses_judged_by_the_noise(samples, filter_sd, window, c.P[9], c.P[9], settings);
  const model_fit& fit = d.fit;
  if (!fit.ok) return fail("pulse", fit_failure(samples, elim, filter_sd));

  std::vector<std::string> listing = listing_header(" PULSE DETECTION", c.data_file);
  const std::vector<std::string> half_life = half_life_lines(d, true);
  listing.insert(listing.end(), half_life.begin(), half_life.end());
  listing.insert(listing.end(), {format_values("(' Fraction Half-Life-2  ',1P,G15.5)", c.P[3]),
                                 format_values("(' Half-Life-2           ',1P,G15.5)", c.P[5]),
                                 format_values("(' Bandpass Filter S.D.  ',1P,G15.5)", filter_sd),
                                 format_values("(' Derivative Window     ',I15)", window),
                                 format_values("(' Derivative Z-Score    ',1P,G15.5)", c.P[9]),
                                 format_values("(' Secretion Z-Score     ',1P,G15.5)", c.P[10]), ""});
  listing.push_back(format_values("('Found ',I5,' Valleys')", d.found.valleys));
  listing.push_back(format_values("('Located ',I5,' Pulses')", static_cast<int>(fit.positions.size())));
  add_fitted_pulses(listing, fit, d.elim);
  std::vector<std::string> o1{" SECRETION ESTIMATE AND SD"};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    o1.push_back(format_values("(1X,1P,2G15.5)", d.s.secretion.value[i], d.s.secretion.sd[i]));
  }
  if (!write_lines(c.answer_file, answer_lines(fit, d.elim)) || !write_lines(c.listing, listing) ||
      !write_lines(c.o1_file, o1) || !write_lines(c.o8_file, {" END OF PULSE RUN"})) {
    return fail("pulse", "the results cannot be written");
  }
  return 0;
}
