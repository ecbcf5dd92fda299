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
// Method (see pulsedetect/core/detector.h): the series is smoothed with a
// Gaussian kernel of the Min Secretion Event SD. The presumed peaks are the
// tops of the rises whose slope Z-score exceeds the Runs Z and the maxima of
// the secretion estimate whose Z-score reaches the normal quantile of P for
// Peak Addition, those of them whose smoothed concentration stands above the
// baseline by more than Runs Z of its SDs: at first above the Initial Basal
// Concentration, then above the baseline of the fit at each sample (the
// basal concentration, the decay of the concentration at time 0 and the slow
// drift fitted beside them), until the presumed peaks no longer change; the
// listing gives each round's count and the fit's basal concentration. The
// strongest stand first: beyond the Max # Presumed Peaks the weaker are left
// out, and while there are fewer than the Min # Presumed Peaks the strongest
// further maxima of the secretion estimate are presumed too. The pulse model
// is fitted by weighted linear least squares for secretion SDs from the
// minimum to about 7.6 times it (a slow drift of the baseline fitted beside
// the basal secretion while pulses are sought), and Half-Life-1 is searched
// from a quarter to four times the one given, wider while the best fit lies
// at an end (up to half the span); a half-life still at the edge is not taken as an estimate: the
// model keeps the one given, and the presumed peaks start again from the
// Initial Basal Concentration. A pulse the residual calls for is added
// while its height's Z-score reaches the quantile of P for Peak Addition,
// and a pulse stays while its Z-score reaches the quantile of P for Peak
// Removal, both shared out over the samples. Beyond the Max # Presumed Peaks
// the weakest pulses are removed.
//
// Output, in the working folder: pulse4.out (the listing, with each round of
// presumed peaks), Pulse4_L.lst (the pulses removed beyond the maximum) and
// questions.out (the four question values used, one a line); and the answer
// file (one model parameter a line, value first, FRACTION(2) naming a
// two-component model, every pulse kept even beyond the 98 a model holds,
// then the variance of the fit).
// A fit whose pulses and drift leave a weighted residual variance above 9 is
// still the answer, and the listing warns of it (see fit_warning). Exit
// status 0 on success; otherwise 1 with the reason on standard error.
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
  if (!(c.real[2] > 0)) {
    error = format_values("('the SD ',1P,G12.5,' must be positive')", c.real[2]);
    return false;
  }
  if (c.min_peaks < 0 || c.max_peaks < c.min_peaks) {
    error = "the Min # Presumed Peaks " + std::to_string(c.min_peaks) + " must be from 0 to the Max # Presumed Peaks " +
            std::to_string(c.max_peaks);
    return false;
  }
  return valid_probability(c.real[4], "P for Peak Addition", error) &&
         valid_probability(c.real[5], "P for Peak Removal", error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("pulse4", "usage: pulse4 <command file>");
  command c;
  std::string error;
  std::vector<sample> samples;
  if (!read_command(argv[1], c, error) || !read_pulse_data(c.data_file, samples, error)) return fail("pulse4", error);

  elimination elim;
  elim.half_life1 = c.half_life1;
  elim.two_components = c.components == 2;
  elim.fraction2 = c.fraction2;
  elim.half_life2 = c.half_life2;
  fit_settings settings;
  settings.elim = elim;
  settings.sd_grid = sd_grid_from(c.real[2]);
  settings.keep_z = normal_quantile(c.real[5]);
  settings.add_z = normal_quantile(c.real[4]);
  settings.half_life_low = c.half_life1 / 4;
  settings.half_life_high = c.half_life1 * 4;
  settings.drift_scale = kDriftScale * c.half_life1;
  const presumed_peaks presumed{c.real[1], c.real[3], c.min_peaks, c.max_peaks};
  const detection d = detect_pulses_judged_by_the_noise(samples, c.real[2], 3, c.real[3], normal_quantile(c.real[4]),
                                                        settings, &presumed);
  model_fit fit = d.fit;
  if (!fit.ok) return fail("pulse4", fit_failure(samples, elim, c.real[2]));
  std::vector<std::string> steps{" PULSE4 STEPS"};
  // The pulses beyond the Max # Presumed Peaks go one at a time, weakest
  // first; none is added back. Each removal fits again the segments of a
  // long series that its pulse lies in.
  settings.elim = d.elim;
  settings.add = false;
  pulse_model_refits refits(samples, settings);
  while (static_cast<int>(fit.positions.size()) > c.max_peaks) {
    std::vector<double> kept = fit.positions;
    const std::size_t p =
        static_cast<std::size_t>(std::min_element(fit.height_z.begin(), fit.height_z.end()) - fit.height_z.begin());
    const double removed = kept[p];
    steps.push_back(format_values("(' Removed the peak at ',1P,G15.5)", removed));
    kept.erase(kept.begin() + static_cast<long>(p));
    fit = refits.without(kept, removed);
    if (!fit.ok) return fail("pulse4", fit_failure(samples, elim, c.real[2]));
  }

  std::vector<std::string> listing = listing_header(" PULSE4 DETECTION", c.data_file);
  listing.insert(listing.end(),
                 {format_values("(' Initial Basal Concentration ',1P,G15.5)", c.real[1]),
                  format_values("(' Min Secretion Event SD      ',1P,G15.5)", c.real[2]),
                  format_values("(' Presumed Peaks              ',I5,' to ',I5)", c.min_peaks, c.max_peaks),
                  format_values("(' Runs Z for Presumed Peaks   ',1P,G15.5)", c.real[3]),
                  format_values("(' P for Peak Addition         ',1P,G15.5)", c.real[4]),
                  format_values("(' P for Peak Removal          ',1P,G15.5)", c.real[5]),
                  format_values("(' Elimination components      ',I5)", c.components)});
  const std::vector<std::string> half_life = half_life_lines(d, true);
  listing.insert(listing.end(), half_life.begin(), half_life.end());
  listing.push_back("");
  for (const presumed_round& round : d.presumed) {
    listing.push_back(format_values("(' Presumed peaks ',I5,' above the basal concentration ',1P,G15.5)",
                                    static_cast<int>(round.count), round.basal_concentration));
  }
  listing.push_back(format_values("(' Located ',I5,' Pulses')", static_cast<int>(fit.positions.size())));
  add_fitted_pulses(listing, fit, d.elim);
  const std::vector<std::string> questions{format_values("(1X,I10)", c.components),
                                           format_values("(1P,G15.5)", c.half_life1),
                                           format_values("(1P,G15.5)", c.fraction2),
                                           format_values("(1P,G15.5)", c.half_life2)};
  if (!write_lines(c.answer_file, answer_lines(fit, d.elim, fit.variance)) || !write_lines("pulse4.out", listing) ||
      !write_lines("Pulse4_L.lst", steps) || !write_lines("questions.out", questions)) {
    return fail("pulse4", "the results cannot be written");
  }
  return 0;
}
