// The Calculate command of the deconvolution driver: the working model
// fitted to the working points (from the button, or from a replayed
// decon_CALCULATE with its own model), the pulses sorted, the session answer
// file rewritten, the secretion summary appended to the listing and the
// listing copied into the session log. Each Calculate outside the automatic
// cycle is recorded as decon_CALCULATE with the model its fit starts from.
// The fits and tests themselves show and ask only through the display, so
// that the automatic analysis runs them without the dialog.
#include "deconv/deconv_calculate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deconv/deconv_fit_files.h"
#include "deconv/deconv_model.h"
#include "deconv/deconv_report.h"
#include "deconv/parameter_set.h"
#include "deconv/peak_significance.h"
#include "deconv/peak_triage.h"
#include "model/pulse_model.h"
#include "model/secretion_summary.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "session/number_text.h"
#include "session/session_files.h"
#include "session/text_utils.h"
#include "shell/analysis_frame.h"

namespace tervalix {

namespace {

using namespace deconv_field;

constexpr int kEvaluationLimit = 10000;
constexpr float kStartingBasalSecretion = 1.0E-4f;

void show_text(const deconv_display& display, int field, const std::string& text) {
  if (display.show_text) display.show_text(field, text);
}

void tell(const deconv_display& display, const std::string& title, const std::string& text) {
  if (display.tell) display.tell(title, text);
}

// The display of a changed model: the model and its statistics, then the grid.
void show_model_and_grid(calculation& c) {
  show_text(c.display, kFitQualityField, fit_quality_text(c.work));
  call_hook(c.display.show_graph);
  if (c.display.set_rows) c.display.set_rows(c.work.grid_rows);
  call_hook(c.display.show_flags);
  call_hook(c.display.show_values);
}

// The answer file of the finished Calculate: every parameter with the
// letter of its own fit flag (the flags moved with their pulses in the sort)
// and the label of its row, then the variance of the model.
void rewrite_answer_file(const calculation& c) {
  const std::string text = answer_file_text(c.work.record, c.work.labels,
                                           fit_flag_letters(c.work.record, c.work.grid_rows),
                                           c.work.rms_weighted * c.work.rms_weighted);
  if (!write_file_atomically(c.answer_file, text, answer_file_durability())) {
    tell(c.display, "Calculate", "The answer file could not be written:\r" + c.answer_file);
  }
}

// The pulses Deconv fits outside the data's time range (the range of the
// Quillotan triage's range test, X(1) - dx to X(n)), whose fit the data do
// not determine. Deconv has no range test that removes them: the listing and
// a box say so.
void tell_pulses_outside_data(const calculation& c) {
  const data_set_record& r = c.work.record;
  const std::span<data_point> points = c.work.points;
  if (c.tests.mode != 1 || points.empty()) return;
  const float dx = points.size() >= 2 ? points[1].X - points[0].X : 0.0f;
  const float lo = points.front().X - dx;
  const float hi = points.back().X;
  std::string lines, numbers;
  const const_pulse_model_view model(r);
  for (int p = 1; p <= model.nPk(); ++p) {
    const int k = model.position_index(p);
    if (r.FIT_FLAG(k) != 1 && r.FIT_FLAG(k + 1) != 1) continue;
    if (r.ANSWER(k) >= lo && r.ANSWER(k) <= hi) continue;
    lines += (lines.empty() ? "" : "\n") + pulse_outside_data_line(p, r.ANSWER(k), lo, hi);
    numbers += (numbers.empty() ? "" : ", ") + INTEGER_TO_TEXT(p);
  }
  if (lines.empty()) return;
  APPEND_LINE_TO_FILE(c.listing, lines);
  const bool one = numbers.find(',') == std::string::npos;
  tell(c.display, "Calculate",
       (one ? "Peak " + numbers + " was" : "Peaks " + numbers + " were") +
           " fitted outside the time range of the data (" + time_text(lo) + " to " + time_text(hi) +
           "):\rthe data do not determine " + (one ? "it" : "them") + ". Remove " + (one ? "it" : "them") +
           " or clear " + (one ? "its" : "their") + " fit flags.");
}

int triage(calculation& c, int pass_flag) {
  return TRIAGE_PEAKS(c.work, c.display, c.listing, pass_flag, c.tests);
}

}  // namespace

std::string unfittable_points_text(std::span<const data_point> points) {
  int n = 0;
  const double ST = weighted_total_sum_of_squares(points, n);
  if (n > 0 && std::isfinite(ST) && ST > 0.0) return "";
  return n == 0 ? "No point of this data set is in use: there is nothing to fit."
                : "Every point in use has the same concentration: there is nothing to fit.";
}

std::string fit_quality_text(deconv_work& work) {
  const std::string quality = evaluate_working_model(work);
  return quality.empty() ? "RMS Weighted Residual and Res. Var. undefined" : quality;
}

void log_file_lines(const deconv_display& display, const std::string& path) {
  std::vector<std::string> lines;
  if (!display.log || !read_file_lines(trim_right(path), lines)) return;
  for (const std::string& line : lines) display.log(line);
}

void triage_before_fit(calculation& c) {
  while (triage(c, 1) == 1) {
    SORT_PEAKS_BY_POSITION(c.work.record);
    show_model_and_grid(c);
  }
}

void log_calculate_heading(const calculation& c) {
  const auto log = [&](const std::string& line) { log_line(c.display, line); };
  if (c.tests.stage == 0) log(" ");
  if (!c.tests.auto_triage) {
    log("Quillotan Analysis with Manual Triage");
  } else if (c.tests.stage == 0) {
    log("Quillotan Analysis with Automatic Triage P = " + trim(REAL_TO_TEXT(c.tests.triage_p)));
  }
}

deconv_fit_outcome fit_model(calculation& c) {
  // The automatic cycle may have excluded points since the last refresh.
  c.work.quick = make_quick_arrays(c.work.points);
  const std::vector<char> scope =
      c.fitted_before ? changed_pulses_scope(*c.fitted_before, c.work.record) : std::vector<char>{};
  const deconv_fit_outcome outcome =
      FIT_DECONVOLUTION(c.work, c.display, c.answer_file, c.listing, c.abort, c.evaluations, c.depth, scope);
  if (!outcome.files_written) {
    tell(c.display, "Calculate", "The listing or the answer file of the fit could not be written.");
  }
  // A refusal with a reason says it in a box too, outside the automatic
  // cycle (whose rules go on from a refused fit).
  if (outcome.kind == fit_outcome_kind::kRefused && !outcome.refusal_reason.empty() && c.tests.stage == 0) {
    tell(c.display, "Calculate", outcome.refusal + ":\r" + outcome.refusal_reason);
  }
  return outcome;
}

bool fit_once(calculation& c, fit_outcome_kind& ended) {
  data_set_record& record = c.work.record;
  const pulse_model_view model(record);
  if (model.basal() <= 0.0 && model.fit_flag(kBasalParameter) == 1) model.basal() = kStartingBasalSecretion;
  c.abort = 0;
  c.evaluations = 0;
  ended = fit_model(c).kind;
  if (c.evaluations >= kEvaluationLimit) show_text(c.display, kFitProgressField, "Error too many iterations");
  if (c.abort != 0) {
    show_fit_aborted(c.display);
    return false;
  }
  SORT_PEAKS_BY_POSITION(record);
  return true;
}

calculation_end fit_and_test(calculation& c, fit_outcome_kind& ended) {
  for (;;) {
    if (!fit_once(c, ended)) return calculation_end::kFitCancelled;
    if (c.fitted_before) c.fitted_before = c.work.record;
    show_model_and_grid(c);
    if (triage(c, 0) != 1) break;
    SORT_PEAKS_BY_POSITION(c.work.record);
    show_model_and_grid(c);
  }
  TEST_PEAK_NUMBER_SIGNIFICANCE(c.work, c.display, c.listing, c.answer_file, c.abort, c.tests);
  if (c.abort != 0) {
    show_fit_aborted(c.display);
    return calculation_end::kTestCancelled;
  }
  SORT_PEAKS_BY_POSITION(c.work.record);
  show_model_and_grid(c);
  finish_calculation(c, ended);
  return calculation_end::kFinished;
}

void finish_calculation(calculation& c, fit_outcome_kind ended) {
  rewrite_answer_file(c);
  tell_pulses_outside_data(c);
  SECRETION_SUMMARY(c.listing, c.work.record, c.work.points);
  if (ended == fit_outcome_kind::kNotConverged) APPEND_LINE_TO_FILE(c.listing, fit_not_converged_summary_line());
  if (c.tests.stage == 0) log_file_lines(c.display, c.listing);
}

std::vector<double> calculated_model_key(const data_set_record& r) {
  std::vector<double> key;
  for (int i = 1; i <= 4; ++i) key.push_back(r.INTEGER(i));
  const int np = std::clamp(pulse_model_parameter_count(r), 0, kAnswerRows);
  for (int k = 1; k <= np; ++k) key.push_back(r.ANSWER(k));
  return key;
}

void show_fit_aborted(const deconv_display& display) {
  show_text(display, kFitProgressField, "Aborted by the user");
}

namespace {

void clear_fit_status() {
  for (int field : {kFitStatus, kFitCounts}) put_field_text(field, std::string(26, ' '));
}

// The driver's Calculate on its working model, with the dialog as display.
struct dialog_calculation {
  deconv_display display = fit_display();
  calculation c{working_state(), display, deconv().listing, deconv().answer_file,
                {deconv().mode, deconv().auto_triage == 1, deconv().triage_p, 0, nullptr},
                deconv().fit_abort, deconv().fit_evals, fit_depth::kCalculate};
};

// The log lines before the first fit of a Calculate, with the P the field
// shows.
void write_heading(calculation& c) {
  deconv_state& s = deconv();
  if (s.auto_triage == 1) c.tests.triage_p = s.triage_p = get_field_real(kTriageP);
  log_calculate_heading(c);
  s.results_listed = 1;
}

// The model the fit starts from, recorded so that a replay fits it again
// (the automatic analysis is recorded once, by its own command).
void record_calculate() {
  const deconv_state& s = deconv();
  record_calculate_arguments(s.copy.record, s.grid_rows);
}

// A Calculate that ended its fits: a refused fit leaves no results to
// store, the model being the one the Calculate started from.
void take_results(fit_outcome_kind ended) {
  deconv_state& s = deconv();
  s.copy.has_results = ended != fit_outcome_kind::kRefused;
  note_fit_convergence(ended != fit_outcome_kind::kNotConverged);
  s.bars.first_refresh = true;
}

// Triage before the fit and after each fit, then the pulse significance
// test. In Deconv mode the triage and the test only sort the pulses and
// show the model.
resume calculate_interactively() {
  if (!series_can_be_fitted()) return resume::kRefresh;
  // The model as edited is held to the ranges its replay is held to.
  calculate_arguments model = model_arguments(deconv().copy.record, deconv().grid_rows);
  if (!calculate_arguments_accepted(model)) return resume::kRefresh;
  dialog_calculation d;
  triage_before_fit(d.c);
  record_calculate();
  write_heading(d.c);
  fit_outcome_kind ended = fit_outcome_kind::kFitted;
  lock_controls_except(kCancel);
  const calculation_end end = fit_and_test(d.c, ended);
  unlock_controls();
  if (end == calculation_end::kFinished) take_results(ended);
  return resume::kRefresh;
}

// The replay reads its own model: counts checked, labels rebuilt for it.
resume calculate_replayed() {
  deconv_state& s = deconv();
  calculate_arguments arguments;
  std::string error;
  if (!read_calculate_arguments([] { return next_argument_line(); }, arguments, error)) {
    message_box(kButtonsOk, kIconExclamation, error, "Calculate");
    return resume::kRefresh;
  }
  if (!series_can_be_fitted()) return resume::kRefresh;
  apply_calculate_arguments(arguments, s.copy.record);
  s.grid_rows = arguments.np;
  show_row_labels();
  record_calculate();
  dialog_calculation d;
  write_heading(d.c);
  fit_outcome_kind ended = fit_outcome_kind::kFitted;
  lock_controls_except(kCancel);
  const bool fitted = fit_once(d.c, ended);
  unlock_controls();
  if (!fitted) return resume::kRefresh;
  finish_calculation(d.c, ended);
  take_results(ended);
  return resume::kRefresh;
}

resume calculate(bool interactively) {
  deconv().copy.has_results = false;
  clear_fit_status();
  const resume next = interactively ? calculate_interactively() : calculate_replayed();
  note_calculation_end();
  return next;
}

}  // namespace

bool series_can_be_fitted() {
  deconv_state& s = deconv();
  const std::string analysis = s.mode == 0 ? "Quillotan" : "Deconv";
  const bool present = analysable_series(s.copy.record, s.copy.points, analysis) &&
                       within_single_precision(s.copy.record, s.copy.points, analysis);
  if (!present) return false;
  const std::string text = unfittable_points_text(s.copy.points);
  if (text.empty()) return true;
  WRITE_LOG_LINE(text);
  message_box(kButtonsOk, kIconExclamation, text, "Calculate");
  return false;
}

void note_fit_convergence(bool converged) {
  deconv_state& s = deconv();
  s.unconverged_model.clear();
  if (!converged) s.unconverged_model = calculated_model_key(s.copy.record);
}

bool model_from_unconverged_fit() {
  const deconv_state& s = deconv();
  return !s.unconverged_model.empty() && s.unconverged_model == calculated_model_key(s.copy.record);
}

void note_calculation_end() {
  deconv_state& s = deconv();
  s.failed_model.clear();
  if (!s.copy.has_results) s.failed_model = calculated_model_key(s.copy.record);
}

bool model_from_failed_calculation() {
  const deconv_state& s = deconv();
  return !s.failed_model.empty() && s.failed_model == calculated_model_key(s.copy.record);
}

bool calculate_requested(const driver_event& event) {
  const Event& m = event.message;
  return (event.type == kEventFieldChanged && m.value2 == kCalculateButton) ||
         (event.type == kEventPushButton && m.value1 == kCalculateButton && m.value2 == kCalculateButton) ||
         event.is_command(kAutomaticKeyword) || event.is_command(kDeconCalculateKeyword);
}

resume calculate_command(const driver_event& event) { return calculate(event.message.value2 == kCalculateButton); }

}  // namespace tervalix
