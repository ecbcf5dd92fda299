// The automatic Quillotan analysis: a cycle of Calculate steps that adds one
// pulse at a time where the weighted residuals look like a secretion event,
// first with the secretion SD and the elimination held fixed, then with them
// free, repeated once when no event was found and once without outlying end
// points. It sees the GUI only through the display hooks of the fit, so the
// dialog, the command, the tests and the benchmark run it alike. A pulse's
// mark on the fit fades within a few half-lives, so a step's fit searches only
// around the pulses that changed since the last fit (the rest polished), and
// its significance test refits only the pulses the change reaches: only the
// polish of every parameter spans the whole record.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "deconv/core/deconv_fit.h"
#include "deconv/core/fit_outputs.h"
#include "deconv/core/peak_triage.h"
#include "numeric_text/random.h"

namespace tervalix {

// How an automatic analysis is run.
struct quillotan_settings {
  float triage_p = 0.05f;    // the P of the automatic triage
  int fit_basal = 0;         // fit the basal secretion (1) or hold it
  int fit_sd = 0;            // release the secretion SD in stages 2 and 3
  int fit_half_life = 0;     // release the elimination in stages 2 and 3
  bool replayed = false;     // run from a command-file line: the first point may take the first pulse
};

// How an automatic analysis ended.
enum class quillotan_end {
  kDone,                  // its rules ended it
  kCancelled,             // the user cancelled a fit
  kModelError,            // the model could not be evaluated at the start of a run
  kNotFittable,           // no point in use, or all at one concentration (told and logged)
  kVeryBadInitialValues,  // the first pulse would be at the first point: start with Prelumen
  kParameterLimit,        // a pulse more would fit as many parameters as there are points
  kNoPpi,                 // the first point's PPI value was negative
  kFailed,                // a Calculate step failed (calculation_end::kFailed, told) or
                          // ended on a model its held fits could not bring within its limits
};

struct quillotan_result {
  quillotan_end end = quillotan_end::kDone;
  // The repeat flags as the analysis left them: repeated for want of events,
  // repeated without outlying end points (both 0 after an end by its rules).
  int repeated = 0;
  int ends_excluded = 0;
  bool calculated = false;  // a Calculate step reached its fits
  bool results = false;     // the last Calculate step finished
  // The model key (calculated_model_key) of the last Calculate step when
  // its last fit did not converge; empty when it converged.
  std::vector<double> unconverged_model;
  // The log lines and failures the analysis came to, in their order, for
  // the caller to write and tell.
  std::vector<calculation_notice> notices;
};

// The automatic analysis of the working model in series (the model it
// starts from, normally Prelumen's, and the points; excluded end points get
// their replicate counts back however it ends). The caller has checked that
// the series can be fitted. Its listing and answer file go to files as the
// fits form them; the starts of the fits draw from random, whose state
// decides them.
quillotan_result run_quillotan(deconv_work& series, const quillotan_settings& settings,
                               const calculation_observer& hooks, const fit_outputs& files, random_generator& random);

// The status code: the two repeat flags, 0 and the stage ("0001" in stage 1
// of a first run).
std::string quillotan_status_code(int repeated, int ends_excluded, int stage);

// Whether the model of nPk pulses has too many parameters for the valid
// points: twice its 4 + nPk parameters beyond their count. It ends stage 1
// and stage 3 of a cycle.
bool quillotan_parameters_reach_points(int nPk, int valid_points);

// Whether the answer table holds the two rows of one more pulse.
bool quillotan_room_for_a_pulse(const data_set_record& r);

// The end points that an outlier test (one flag per point) finds above the
// fitted curve FX1 as a run from the last point, and a first point that is
// an outlier below it, get REPS 0. True when any point was excluded.
bool exclude_outlying_end_points(std::span<data_point> points, const std::vector<bool>& outlier);

// Holds the model's basal secretion, fractions, half-lives and secretion SD
// within their physical limits, each one beyond them set back to its value
// in before (the model the fit started from) when that was within them, else
// to the nearest limit, with its fit flag cleared: a basal secretion of at least 0,
// fractions from 0 to 1 that leave the first component a share of at least
// 0, half-lives no longer than the data's time span (first point to last)
// and no shorter than a thousandth of it, and an SD no longer than the mean
// half-life and no shorter than a thousandth of the shortest half-life.
// True when any was held. The fit bounds none of them. Each hold adds a
// listing line to held, when given: the parameter, its fitted value and the
// limit it passed. Without hold_long_half_lives a half-life may run beyond
// the span.
bool hold_within_physical_limits(data_set_record& r, std::span<const data_point> points,
                                 const data_set_record& before, std::vector<std::string>* held = nullptr,
                                 bool hold_long_half_lives = true);

}  // namespace tervalix
