// The Calculate command of the deconvolution driver: the working model
// fitted to the working points (from the button, or from a replayed
// decon_CALCULATE with its own model) by the Calculate of
// deconv_calculation.h, with the dialog as its display and the driver's
// listing and session answer file as its outputs. Each Calculate outside the
// automatic cycle is recorded as decon_CALCULATE with the model its fit
// starts from.
#include "deconv/deconv_calculate.h"

#include <vector>

#include "deconv/core/deconv_model.h"
#include "deconv/deconv_fit_files.h"
#include "deconv/parameter_set.h"
#include "deconv/pulse_test_questions.h"
#include "platform/dialogs.h"
#include "platform/questions.h"
#include "numeric_text/random.h"
#include "session/session_files.h"
#include "shell/analysis_frame.h"

namespace tervalix {

namespace {

using namespace deconv_field;

void clear_fit_status(const deconv_state& s) {
  for (int field : {kFitStatus, kFitCounts}) s.dialog.put_field_text(field, std::string(26, ' '));
}

// The driver's Calculate on a copy of its working model, with the dialog as
// display and its files as outputs. The driver takes the model back after
// each step (take_model).
struct dialog_calculation {
  explicit dialog_calculation(deconv_state& s)
      : state(s),
        work(working_state(s)),
        display(fit_display(s)),
        files(file_outputs(s.listing, s.answer_file)),
        c{work, display, files, {s.mode, s.auto_triage == 1, s.triage_p, 0, nullptr},
          s.fit_abort, s.fit_evals, s.context->random(), fit_depth::kCalculate} {}
  void take_model() { take_working_state(state, work); }
  deconv_state& state;
  deconv_work work;
  calculation_observer display;
  fit_outputs files;
  calculation c;
};

// The log lines before the first fit of a Calculate, with the P the field
// shows.
void write_heading(deconv_state& s, calculation& c) {
  if (s.auto_triage == 1) c.tests.triage_p = s.triage_p = s.dialog.get_field_real(kTriageP);
  log_calculate_heading(c);
  write_notices(*s.context, c.notices);
  s.results_listed = 1;
}

// The model the fit starts from, recorded so that a replay fits it again
// (the automatic analysis is recorded once, by its own command).
void record_calculate(const deconv_state& s) {
  record_calculate_arguments(s.copy.record, s.grid_rows);
}

// A Calculate that ended its fits: a refused fit leaves no results to
// store, the model being the one the Calculate started from.
void take_results(deconv_state& s, fit_outcome_kind ended) {
  s.copy.has_results = ended != fit_outcome_kind::kRefused;
  note_fit_convergence(s, ended != fit_outcome_kind::kNotConverged);
  s.bars.first_refresh = true;
}

// Triage before the fit and after each fit, then the pulse significance
// test. In Deconv mode the triage and the test only sort the pulses and
// show the model.
resume calculate_interactively(deconv_state& s) {
  if (!series_can_be_fitted(s)) return resume::kRefresh;
  // The model as edited is held to the ranges its replay is held to.
  calculate_arguments model = model_arguments(s.copy.record, s.grid_rows);
  if (!calculate_arguments_accepted(model)) return resume::kRefresh;
  dialog_calculation d(s);
  triage_before_fit_asking(*s.context, d.c);
  d.take_model();
  record_calculate(s);
  write_heading(s, d.c);
  fit_outcome_kind ended = fit_outcome_kind::kFitted;
  s.dialog.lock_controls_except(kCancel);
  const calculation_end end = fit_and_test_asking(*s.context, d.c, ended);
  d.take_model();
  unlock_controls();
  if (end == calculation_end::kFinished) take_results(s, ended);
  return resume::kRefresh;
}

// The replay reads its own model: counts checked, labels rebuilt for it.
resume calculate_replayed(deconv_state& s) {
  calculate_arguments arguments;
  std::string error;
  if (!read_calculate_arguments([] { return next_argument_line(); }, arguments, error)) {
    s.context->box(kButtonsOk, kIconExclamation, error, "Calculate");
    return resume::kRefresh;
  }
  if (!series_can_be_fitted(s)) return resume::kRefresh;
  apply_calculate_arguments(arguments, s.copy.record);
  s.grid_rows = arguments.np;
  show_row_labels(s);
  // The replay shows nothing before its fit: the RMS the display left is
  // that of the model before, so the fit's initial variance is taken at the
  // start values the command gives.
  deconv_work start = working_state(s);
  evaluate_working_model(start);
  take_working_state(s, start);
  record_calculate(s);
  dialog_calculation d(s);
  write_heading(s, d.c);
  fit_outcome_kind ended = fit_outcome_kind::kFitted;
  s.dialog.lock_controls_except(kCancel);
  const bool fitted = fit_once(d.c, ended);
  d.take_model();
  write_notices(*s.context, d.c.notices);
  unlock_controls();
  if (!fitted || d.c.outputs_failed) return resume::kRefresh;
  finish_calculation(d.c, ended);
  d.take_model();
  write_notices(*s.context, d.c.notices);
  take_results(s, ended);
  return resume::kRefresh;
}

resume calculate(deconv_state& s, bool interactively) {
  s.copy.has_results = false;
  clear_fit_status(s);
  const resume next = interactively ? calculate_interactively(s) : calculate_replayed(s);
  note_calculation_end(s);
  return next;
}

}  // namespace

bool series_can_be_fitted(deconv_state& s) {
  const std::string analysis = s.mode == 0 ? "Quillotan" : "Deconv";
  const bool present = analysable_series(s.copy.record, s.copy.points, analysis) &&
                       within_single_precision(s.copy.record, s.copy.points, analysis);
  if (!present) return false;
  const std::string text = unfittable_points_text(s.copy.points);
  if (text.empty()) return true;
  s.context->log(text);
  tell_failure(*s.context, {.kind = calculation_failure_kind::kNothingToFit, .reason = text});
  return false;
}

void note_fit_convergence(deconv_state& s, bool converged) {
  s.unconverged_model.clear();
  if (!converged) s.unconverged_model = calculated_model_key(s.copy.record);
}

bool model_from_unconverged_fit(const deconv_state& s) {
  return !s.unconverged_model.empty() && s.unconverged_model == calculated_model_key(s.copy.record);
}

void note_calculation_end(deconv_state& s) {
  s.failed_model.clear();
  if (!s.copy.has_results) s.failed_model = calculated_model_key(s.copy.record);
}

bool model_from_failed_calculation(const deconv_state& s) {
  return !s.failed_model.empty() && s.failed_model == calculated_model_key(s.copy.record);
}

bool calculate_requested(const driver_event& event) {
  const Event& m = event.message;
  return (event.type == kEventFieldChanged && m.value2 == kCalculateButton) ||
         (event.type == kEventPushButton && m.value1 == kCalculateButton && m.value2 == kCalculateButton) ||
         event.is_command(kAutomaticKeyword) || event.is_command(kDeconCalculateKeyword);
}

resume calculate_command(deconv_state& s, const driver_event& event) {
  return calculate(s, event.message.value2 == kCalculateButton);
}

}  // namespace tervalix
