// pulse2: finds the secretion pulses of a series for the Pulse2 analysis.
//
//   pulse2 <command file>
//
// The command file holds 11 lines: the pulse data file, the listing, the o1
// file and the answer file (full names), then Half-Life-1, Fraction
// Half-Life-2, Half-Life-2, Filter S.D., Probability Cut-Off, Basal
// Concentration and "Baseline is Variable" (1 variable, else fixed).
//
// Method (see pulsedetect/core/detector.h): the series is smoothed with a
// Gaussian kernel of the Filter S.D.; slopes over 3 samples give the slope
// Z-scores and, with the elimination rate, the secretion estimate. The
// Probability Cut-Off is the probability that no pulse reported is false:
// its normal quantile (0.8 gives 0.8416) is the slope and secretion Z-score of
// the candidates, and a pulse stays (or is added where the residual calls
// for one) while its height's Z-score reaches the quantile of
// cut-off^(1 / places), the places being the samples times the secretion SDs
// tried. The pulse model (two half-lives when Fraction Half-Life-2 is 0.001
// or more) is fitted by weighted linear least squares, for secretion SDs of
// 0.3 to about 7.6 times the filter SD but none wider than the half-life (at this
// cut-off, wider pulses side by side would stand in for the basal secretion
// of a series sampled coarsely), with Half-Life-1 searched from a quarter
// to four times the one given, wider while the best fit lies at an end (up
// to half the span; the
// pulses of that search held to a cut-off of 0.95 at least: pulses on the
// decays of too short a half-life pass a looser one); a half-life still at
// the edge is no estimate, and the model keeps the one given. Where the
// residuals show the DY smaller than the noise, with each pulse's time
// counted as a parameter (see detect_pulses_judged_by_the_noise), the pulses
// are sought again with the DY scaled to it.
// With a variable baseline the basal secretion is fitted (with a slow drift
// beside it while pulses are sought, where the series shows one) and the
// listing reports its steady concentration; with a fixed one the basal concentration
// is held at the Basal Concentration given, and the basal secretion is the
// one that keeps it at the half-lives fitted.
//
// Output: the answer file (one model parameter a line, value first, in the
// model's order, every pulse found even beyond the 98 a model holds), the
// listing (the line "BASE-CONC." with the basal concentration, then "Located
// <n> Pulses") and the o1 file (a header line, then the secretion estimate at
// every sample). A fit whose pulses and drift leave a weighted residual
// variance above 9 is still the answer, and the listing warns of it (see
// fit_warning). Exit status 0 on success; otherwise 1 with the reason on
// standard error.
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
  std::string data_file, listing, o1_file, answer_file;
  double P[7] = {};  // P[1] .. P[6]
  int variable_baseline = 1;
};

bool read_command(const std::string& path, command& c, std::string& error) {
  std::vector<std::string> lines;
  if (!read_command_lines(path, 11, lines, error)) return false;
  c.data_file = lines[0];
  c.listing = lines[1];
  c.o1_file = lines[2];
  c.answer_file = lines[3];
  if (!read_numbers(lines, 4, std::span(c.P + 1, 6), error)) return false;
  if (!whole_number_on_line(lines, 10, c.variable_baseline)) {
    error = "line 11 of the command file holds no whole number";
    return false;
  }
  if (!valid_half_lives(c.P[1], c.P[2], c.P[3], error)) return false;
  if (!valid_probability(c.P[5], "the Probability Cut-Off", error)) return false;
  if (c.P[6] < 0) {
    error = "the Basal Concentration must not be negative";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("pulse2", "usage: pulse2 <command file>");
  command c;
  std::string error;
  std::vector<sample> samples;
  if (!read_command(argv[1], c, error) || !read_pulse_data(c.data_file, samples, error)) return fail("pulse2", error);

  const elimination elim = elimination_of(c.P[1], c.P[2], c.P[3]);
  const double filter_sd = c.P[4] > 0 ? c.P[4] : 0.5 * median_interval(samples);
  const double z = normal_quantile(c.P[5]);
  const bool variable = c.variable_baseline == 1;
  fit_settings settings;
  settings.elim = elim;
  settings.sd_grid = sd_grid_from(filter_sd, kSdsBelowFilter);
  settings.sd_within_half_life = true;
  settings.keep_z = z;
  settings.fixed_basal_concentration = variable ? -1.0 : c.P[6];
  settings.half_life_low = c.P[1] / 4;
  settings.half_life_high = c.P[1] * 4;
  settings.drift_scale = kDriftScale * c.P[1];
  const detection d = detect_pulses_judged_by_the_noise(samples, filter_sd, 3, z, z, settings);
  const model_fit& fit = d.fit;
  if (!fit.ok) return fail("pulse2", fit_failure(samples, elim, filter_sd));

  std::vector<std::string> listing = listing_header(" PULSE2 DETECTION", c.data_file);
  const std::vector<std::string> half_life = half_life_lines(d, true);
  listing.insert(listing.end(), half_life.begin(), half_life.end());
  listing.insert(listing.end(),
                 {format_values("(' Fraction Half-Life-2  ',1P,G15.5)", c.P[2]),
                  format_values("(' Half-Life-2           ',1P,G15.5)", c.P[3]),
                  format_values("(' Filter S.D.           ',1P,G15.5)", filter_sd),
                  format_values("(' Probability Cut-Off   ',1P,G15.5,'  (Z ',0P,F7.4,')')", c.P[5], z),
                  std::string(" Baseline              ") + (variable ? "VARIABLE" : "FIXED"), ""});
  listing.push_back(format_values("('BASE-CONC.',1P,G15.5)", basal_concentration(fit.basal, d.elim)));
  listing.push_back(format_values("('Located ',I5,' Pulses')", static_cast<int>(fit.positions.size())));
  add_fitted_pulses(listing, fit, d.elim);
  std::vector<std::string> o1{" SECRETION ESTIMATE"};
  for (double value : d.s.secretion.value) o1.push_back(format_values("(1X,1P,G15.5)", value));
  if (!write_lines(c.answer_file, answer_lines(fit, d.elim)) || !write_lines(c.listing, listing) ||
      !write_lines(c.o1_file, o1)) {
    return fail("pulse2", "the results cannot be written");
  }
  return 0;
}
