// The Calculate command of the deconvolution driver: the working model
// fitted to the working points (from the button, or from a replayed
// decon_CALCULATE with its own model), the pulses sorted, the session answer
// file rewritten, the secretion summary appended to the listing and the
// listing copied into the session log. Each Calculate outside the automatic
// cycle is recorded as decon_CALCULATE with the model its fit starts from.
#include "deconv/deconv_calculate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deconv/deconv_fit.h"
#include "deconv/deconv_model.h"
#include "deconv/deconv_report.h"
#include "deconv/parameter_set.h"
#include "deconv/peak_significance.h"
#include "deconv/peak_triage.h"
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

void clear_fit_status() {
  for (int field : {kFitStatus, kFitCounts}) put_field_text(field, std::string(26, ' '));
}

// The log lines before the first fit of a Calculate.
void write_heading() {
  deconv_state& s = deconv();
  if (s.quillotan_stage == 0) WRITE_LOG_LINE(" ");
  if (s.auto_triage != 1) {
    WRITE_LOG_LINE("Quillotan Analysis with Manual Triage");
  } else {
    s.triage_p = get_field_real(kTriageP);
    if (s.quillotan_stage == 0) {
      WRITE_LOG_LINE("Quillotan Analysis with Automatic Triage P = " + trim(REAL_TO_TEXT(s.triage_p)));
    }
  }
  s.results_listed = 1;
}

// One fit of the working model; false when the user cancelled it. ended
// receives how it ended.
bool fit_once(fit_outcome_kind& ended) {
  deconv_state& s = deconv();
  data_set_record& record = s.copy.record;
  if (record.ANSWER(1) <= 0.0 && record.FIT_FLAG(1) == 1) record.ANSWER(1) = kStartingBasalSecretion;
  s.fit_abort = 0;
  s.fit_evals = 0;
  ended = fit_working_model().kind;
  if (s.fit_evals >= kEvaluationLimit) put_field_text(kFitCounts, "Error too many iterations");
  if (s.fit_abort != 0) {
    show_fit_aborted();
    s.quillotan_stage = 0;
    return false;
  }
  SORT_PEAKS_BY_POSITION(record);
  return true;
}

// The answer file of the finished Calculate: every parameter with the
// letter of its own fit flag (the flags moved with their pulses in the sort)
// and the label of its row, then the variance of the model.
void rewrite_answer_file() {
  const deconv_state& s = deconv();
  const std::string text = answer_file_text(s.copy.record, s.labels, fit_flag_letters(s.copy.record, s.grid_rows),
                                           s.rms_weighted * s.rms_weighted);
  if (!write_file_atomically(s.answer_file, text, answer_file_durability())) {
    message_box(kButtonsOk, kIconExclamation, "The answer file could not be written:\r" + s.answer_file, "Calculate");
  }
}

// The pulses Deconv fits outside the data's time range (the range of the
// Quillotan triage's range test, X(1) - dx to X(n)), whose fit the data do
// not determine. Deconv has no range test that removes them: the listing and
// a box say so.
void tell_pulses_outside_data() {
  const deconv_state& s = deconv();
  const data_set_record& r = s.copy.record;
  const std::vector<data_point>& points = s.copy.points;
  if (s.mode != 1 || points.empty()) return;
  const float dx = points.size() >= 2 ? points[1].X - points[0].X : 0.0f;
  const float lo = points.front().X - dx;
  const float hi = points.back().X;
  std::string lines, numbers;
  for (int p = 1; p <= r.INTEGER(3); ++p) {
    const int k = r.INTEGER(4) + 2 * (p - 1);
    if (r.FIT_FLAG(k) != 1 && r.FIT_FLAG(k + 1) != 1) continue;
    if (r.ANSWER(k) >= lo && r.ANSWER(k) <= hi) continue;
    lines += (lines.empty() ? "" : "\n") + pulse_outside_data_line(p, r.ANSWER(k), lo, hi);
    numbers += (numbers.empty() ? "" : ", ") + INTEGER_TO_TEXT(p);
  }
  if (lines.empty()) return;
  APPEND_LINE_TO_FILE(s.listing, lines);
  const bool one = numbers.find(',') == std::string::npos;
  message_box(kButtonsOk, kIconExclamation,
              (one ? "Peak " + numbers + " was" : "Peaks " + numbers + " were") +
                  " fitted outside the time range of the data (" + time_text(lo) + " to " + time_text(hi) +
                  "):\rthe data do not determine " + (one ? "it" : "them") + ". Remove " + (one ? "it" : "them") +
                  " or clear " + (one ? "its" : "their") + " fit flags.",
              "Calculate");
}

// The end of a Calculate whose last fit ended as given. A refused fit
// leaves no results to store, the model being the one the Calculate started
// from, but in the automatic cycle, whose earlier steps fitted it.
void finish(fit_outcome_kind ended) {
  deconv_state& s = deconv();
  s.copy.has_results = ended != fit_outcome_kind::kRefused || s.quillotan_stage != 0;
  rewrite_answer_file();
  tell_pulses_outside_data();
  SECRETION_SUMMARY(s.listing, s.copy.record, s.copy.points);
  note_fit_convergence(ended != fit_outcome_kind::kNotConverged);
  if (s.quillotan_stage == 0) APPEND_FILE_TO_LOG(s.listing);
  s.bars.first_refresh = true;
}

// The model's counts and parameters, by which Store knows the model of a
// Calculate while it is unchanged.
std::vector<double> model_key(const data_set_record& r) {
  std::vector<double> key;
  for (int i = 1; i <= 4; ++i) key.push_back(r.INTEGER(i));
  const int np = std::clamp(pulse_model_parameter_count(r), 0, kAnswerRows);
  for (int k = 1; k <= np; ++k) key.push_back(r.ANSWER(k));
  return key;
}

// The model the fit starts from, recorded so that a replay fits it again
// (the automatic cycle is recorded once, by its own command).
void record_calculate() {
  const deconv_state& s = deconv();
  if (s.quillotan_stage == 0) record_command("decon_CALCULATE", calculate_argument_lines(s.copy.record, s.grid_rows));
}

pulse_test_settings test_settings() {
  const deconv_state& s = deconv();
  return {s.mode, s.auto_triage == 1, s.triage_p, s.quillotan_stage};
}

// The display of a changed model: the model and its statistics, then the grid.
void refresh_display() {
  UPDATE_FIT_DISPLAY();
  REFRESH_PARAMETER_GRID();
}

// Triage before the fit and after each fit (a change leads to a new fit),
// then the pulse significance test. In Deconv mode the triage and the test
// only sort the pulses and show the model.
resume calculate_interactively() {
  deconv_state& s = deconv();
  if (!series_can_be_fitted()) return resume::kRefresh;
  deconv_work work = working_state();
  const deconv_display display = fit_display();
  auto triage = [&](int pass_flag) { return TRIAGE_PEAKS(work, display, s.listing, pass_flag, test_settings()); };
  while (triage(1) == 1) {
    SORT_PEAKS_BY_POSITION(s.copy.record);
    refresh_display();
  }
  record_calculate();
  write_heading();
  fit_outcome_kind ended = fit_outcome_kind::kFitted;
  for (;;) {
    if (!fit_once(ended)) return resume::kRefresh;
    refresh_display();
    if (triage(0) != 1) break;
    SORT_PEAKS_BY_POSITION(s.copy.record);
    refresh_display();
  }
  TEST_PEAK_NUMBER_SIGNIFICANCE(work, display, s.listing, s.answer_file, s.fit_abort, test_settings());
  if (s.fit_abort != 0) {
    show_fit_aborted();
    return resume::kRefresh;
  }
  SORT_PEAKS_BY_POSITION(s.copy.record);
  refresh_display();
  finish(ended);
  return resume::kRefresh;
}

// The replay reads its own model: counts checked, labels rebuilt for it.
resume calculate_replayed() {
  deconv_state& s = deconv();
  calculate_arguments arguments;
  std::string error;
  if (!read_calculate_arguments([] { return next_argument_line(); }, arguments, error)) {
    WRITE_LOG_LINE(error);
    message_box(kButtonsOk, kIconExclamation, error, "Calculate");
    return resume::kRefresh;
  }
  if (!series_can_be_fitted()) return resume::kRefresh;
  apply_calculate_arguments(arguments, s.copy.record);
  s.grid_rows = arguments.np;
  show_row_labels();
  record_calculate();
  write_heading();
  fit_outcome_kind ended = fit_outcome_kind::kFitted;
  if (!fit_once(ended)) return resume::kRefresh;
  finish(ended);
  return resume::kRefresh;
}

resume calculate(bool interactively) {
  deconv().copy.has_results = false;
  clear_fit_status();
  return interactively ? calculate_interactively() : calculate_replayed();
}

}  // namespace

bool series_can_be_fitted() {
  deconv_state& s = deconv();
  const std::string analysis = s.mode == 0 ? "Quillotan" : "Deconv";
  const bool present = analysable_series(s.copy.record, s.copy.points, analysis) &&
                       within_single_precision(s.copy.record, s.copy.points, analysis);
  int n = 0;
  const double ST = weighted_total_sum_of_squares(s.copy.points, n);
  if (present && n > 0 && std::isfinite(ST) && ST > 0.0) return true;
  s.quillotan_stage = 0;
  if (!present) return false;
  const std::string text = n == 0 ? "No point of this data set is in use: there is nothing to fit."
                                  : "Every point in use has the same concentration: there is nothing to fit.";
  WRITE_LOG_LINE(text);
  message_box(kButtonsOk, kIconExclamation, text, "Calculate");
  return false;
}

void show_fit_aborted() { put_field_text(kFitCounts, "Aborted by the user"); }

deconv_fit_outcome fit_working_model() {
  deconv_state& s = deconv();
  // The automatic cycle may have excluded points since the last refresh.
  s.quick = make_quick_arrays(s.copy.points);
  deconv_work work = working_state();
  lock_controls_except(kCancel);
  const deconv_fit_outcome outcome =
      FIT_DECONVOLUTION(work, fit_display(), s.answer_file, s.listing, s.fit_abort, s.fit_evals);
  unlock_controls();
  if (!outcome.files_written) {
    message_box(kButtonsOk, kIconExclamation, "The listing or the answer file of the fit could not be written.",
                "Calculate");
  }
  // A refusal with a reason says it in a box too, outside the automatic
  // cycle (whose rules go on from a refused fit).
  if (outcome.kind == fit_outcome_kind::kRefused && !outcome.refusal_reason.empty() && s.quillotan_stage == 0) {
    message_box(kButtonsOk, kIconExclamation, outcome.refusal + ":\r" + outcome.refusal_reason, "Calculate");
  }
  return outcome;
}

void note_fit_convergence(bool converged) {
  deconv_state& s = deconv();
  s.unconverged_model.clear();
  if (converged) return;
  APPEND_LINE_TO_FILE(s.listing, fit_not_converged_summary_line());
  s.unconverged_model = model_key(s.copy.record);
}

bool model_from_unconverged_fit() {
  const deconv_state& s = deconv();
  return !s.unconverged_model.empty() && s.unconverged_model == model_key(s.copy.record);
}

bool calculate_requested(const driver_event& event) {
  const Event& m = event.message;
  return (event.type == kEventFieldChanged && m.value2 == kCalculate) ||
         (event.type == kEventPushButton && m.value1 == kCalculate && m.value2 == kCalculate) ||
         event.is_command("decon_Automatic") || event.is_command("decon_CALCULATE");
}

resume calculate_command(const driver_event& event) { return calculate(event.message.value2 == kCalculate); }

resume calculate_working_model() { return calculate(true); }

}  // namespace tervalix
