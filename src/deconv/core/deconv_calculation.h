// The Calculate that the deconvolution driver and the automatic Quillotan
// analysis run at every step: the working model fitted with the pulse
// triage and the significance test on any display, its listing and answer
// file handed to any outputs.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "deconv/core/deconv_fit.h"
#include "deconv/core/fit_outputs.h"
#include "deconv/core/peak_significance.h"
#include "deconv/core/peak_triage.h"
#include "numeric_text/random.h"

namespace tervalix {

// One Calculate: the working model and what it shows through, the outputs
// its listing and answer file go to, the settings of the pulse tests, the
// cancel flag and evaluation count of its fits, the generator their starts
// draw from, and how far its fits go (the user's Calculate takes them
// further than the automatic cycle).
struct calculation {
  deconv_work& work;
  const calculation_observer& display;
  const fit_outputs& files;
  pulse_test_settings tests;
  int& abort;
  int& evaluations;
  random_generator& random;
  fit_depth depth = fit_depth::kCycle;
  // In the automatic cycle, the model its last fit ended with: a fit then
  // searches only around the pulses that differ from it (changed_pulses_scope)
  // and polishes the rest. Each fit of the Calculate takes its place.
  std::optional<data_set_record> fitted_before = std::nullopt;
  // A fit's listing or answer file could not be written: the Calculate has
  // no whole result.
  bool outputs_failed = false;
  // Where the triage or the significance test that asked the last question
  // stands.
  pulse_triage triage{};
  std::shared_ptr<significance_test_state> significance{};
  // The log lines and failures the Calculate has come to, in their order,
  // for its caller to write and tell (before it asks a question returned).
  std::vector<calculation_notice> notices{};
};

// How the fits and tests of a Calculate ended. kFailed: a fit's listing or
// answer file could not be written, or the significance test stopped on a
// failure (the user was told); the Calculate has no whole result.
enum class calculation_end { kFinished, kFitCancelled, kTestCancelled, kFailed };

// Why the fit cannot weigh or explain the points: no point in use, or all
// of them at one concentration; "" when it can.
std::string unfittable_points_text(std::span<const data_point> points);

// The working model evaluated (evaluate_working_model) and its fit quality
// shown, also when the statistics are undefined.
void show_fit_quality(deconv_work& work, const fit_observer& display);

// The listing's lines for the session log, as they stand.
void log_listing(std::vector<calculation_notice>& notices, const fit_outputs& files);

// The triage before the fit; the model is shown after every change. It
// ends or returns the question it needs answered: called again with the
// answer, it goes on from there.
std::optional<pulse_question> triage_before_fit(calculation& c, std::optional<pulse_answer> answer = std::nullopt);

// The log lines before the first fit: a blank line and the triage setting
// outside the automatic cycle, only "Manual Triage" inside it.
void log_calculate_heading(calculation& c);

// One FIT_DECONVOLUTION of the working model on quick arrays taken afresh
// from the points. A failure in the notices tells when its listing or answer
// file could not be written, and, outside the automatic cycle, why the fit
// was refused where the refusal has a reason.
deconv_fit_outcome fit_calculation_model(calculation& c);

// A fit (a fitted basal secretion starts above 0) and the pulses sorted;
// false when the user cancelled it. ended receives how it ended.
bool fit_once(calculation& c, fit_outcome_kind& ended);

// The fits, each followed by triage (a change leads to a new fit), then the
// significance test and the end of the Calculate (finish_calculation, not
// after a failure). ended receives how the last fit ended. Where a triage
// or the significance test needs an answer, the question is returned (the
// end then means nothing): called again with the answer and the same ended,
// the Calculate goes on from there.
struct calculation_step {
  calculation_end end = calculation_end::kFinished;
  std::optional<pulse_question> question;
};
calculation_step fit_and_test(calculation& c, fit_outcome_kind& ended,
                              std::optional<pulse_answer> answer = std::nullopt);

// The end of a Calculate whose last fit ended as given: the answer file
// rewritten, pulses Deconv fitted outside the data told, the secretion
// summary and a fit that did not converge noted in the listing, and the
// listing copied into the session log outside the automatic cycle.
void finish_calculation(calculation& c, fit_outcome_kind ended);

// The model's counts and parameters, by which Store knows the model of a
// Calculate while it is unchanged.
std::vector<double> calculated_model_key(const data_set_record& r);

// The fit's progress says that the user cancelled the fit, so that the
// model left on the screen is not taken for a finished one.
void show_fit_aborted(const calculation_observer& display);

}  // namespace tervalix
