// The Calculate of the deconvolution analyses on any display and outputs:
// the working model fitted with the pulse triage and the significance test,
// the pulses sorted, the answer file rewritten, the secretion summary added
// to the listing and the listing copied into the session log. The user's
// Calculate (deconv_calculate.h) and the automatic Quillotan analysis both
// run it.
#include "deconv/core/deconv_calculation.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "deconv/core/deconv_model.h"
#include "deconv/core/deconv_report.h"
#include "deconv/core/peak_significance.h"
#include "deconv/core/peak_triage.h"
#include "model/core/answer_file.h"
#include "model/core/pulse_model.h"
#include "model/core/secretion_summary.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

constexpr int kEvaluationLimit = 10000;
constexpr float kStartingBasalSecretion = 1.0E-4f;

// The display of a changed model: the model and its statistics, then the grid.
void show_model_and_grid(calculation& c) {
  show_fit_quality(c.work, c.display);
  for (model_shown what : {model_shown::kGraph, model_shown::kRows, model_shown::kFlags, model_shown::kValues})
    notify(c.display, c.work, what);
}

// The answer file of the finished Calculate: every parameter with the
// letter of its own fit flag (the flags moved with their pulses in the sort)
// and the label of its row, then the variance of the model.
void rewrite_answer_file(calculation& c) {
  const std::string text = answer_file_text(c.work.record, parameter_row_labels(c.work.record),
                                           fit_flag_letters(c.work.record, c.work.grid_rows),
                                           c.work.rms_weighted * c.work.rms_weighted);
  if (!c.files.rewrite_answers(text)) {
    add_failure(c.notices, {.kind = calculation_failure_kind::kAnswerFileNotWritten, .file = c.files.answers_name});
  }
}

// The pulses Deconv fits outside the data's time range (the range of the
// Quillotan triage's range test, X(1) - dx to X(n)), whose fit the data do
// not determine. Deconv has no range test that removes them: the listing and
// a failure say so.
void tell_pulses_outside_data(calculation& c) {
  const data_set_record& r = c.work.record;
  const std::span<data_point> points = c.work.points;
  if (c.tests.mode != 1 || points.empty()) return;
  const float dx = points.size() >= 2 ? points[1].X - points[0].X : 0.0f;
  const float lo = points.front().X - dx;
  const float hi = points.back().X;
  std::string lines;
  std::vector<int> outside;
  const const_pulse_model_view model(r);
  for (int p = 1; p <= model.nPk(); ++p) {
    const int k = model.position_index(p);
    if (r.FIT_FLAG(k) != 1 && r.FIT_FLAG(k + 1) != 1) continue;
    if (r.ANSWER(k) >= lo && r.ANSWER(k) <= hi) continue;
    lines += (lines.empty() ? "" : "\n") + pulse_outside_data_line(p, r.ANSWER(k), lo, hi);
    outside.push_back(p);
  }
  if (outside.empty()) return;
  c.files.add_to_listing(listing_line(lines));
  add_failure(c.notices,
              {.kind = calculation_failure_kind::kPulsesOutsideData, .pulses = std::move(outside), .from = lo, .to = hi});
}

// One triage call, resumed with the answer when it asked, its log lines
// into the notices: its question returned, or its result (1 when the model
// changed) given.
std::optional<int> triage(calculation& c, int pass_flag, std::optional<pulse_answer> answer,
                          std::optional<pulse_question>& asked) {
  const triage_step step = TRIAGE_PEAKS(c.work, c.display, c.files, pass_flag, c.tests, c.triage, answer);
  for (const std::string& line : step.log) add_log_line(c.notices, line);
  if (step.question) {
    asked = step.question;
    return std::nullopt;
  }
  c.triage = {};
  return step.result;
}

}  // namespace

std::string unfittable_points_text(std::span<const data_point> points) {
  int n = 0;
  const double ST = weighted_total_sum_of_squares(points, n);
  if (n > 0 && std::isfinite(ST) && ST > 0.0) return "";
  return n == 0 ? "No point of this data set is in use: there is nothing to fit."
                : "Every point in use has the same concentration: there is nothing to fit.";
}

void show_fit_quality(deconv_work& work, const fit_observer& display) {
  show_fit_status(display, {.quality = evaluate_working_model(work)});
}

void log_listing(std::vector<calculation_notice>& notices, const fit_outputs& files) {
  for (const std::string& line : files.listing_lines()) add_log_line(notices, line);
}

std::optional<pulse_question> triage_before_fit(calculation& c, std::optional<pulse_answer> answer) {
  std::optional<pulse_question> asked;
  for (;;) {
    const std::optional<int> changed = triage(c, 1, answer, asked);
    answer.reset();
    if (!changed || *changed != 1) return asked;
    SORT_PEAKS_BY_POSITION(c.work.record);
    show_model_and_grid(c);
  }
}

void log_calculate_heading(calculation& c) {
  const auto log = [&](const std::string& line) { add_log_line(c.notices, line); };
  if (c.tests.stage == 0) log(" ");
  if (!c.tests.auto_triage) {
    log("Quillotan Analysis with Manual Triage");
  } else if (c.tests.stage == 0) {
    log("Quillotan Analysis with Automatic Triage P = " + trim(REAL_TO_TEXT(c.tests.triage_p)));
  }
}

deconv_fit_outcome fit_calculation_model(calculation& c) {
  // The automatic cycle may have excluded points since the last refresh.
  c.work.quick = make_quick_arrays(c.work.points);
  const std::vector<char> scope =
      c.fitted_before ? changed_pulses_scope(*c.fitted_before, c.work.record) : std::vector<char>{};
  const deconv_fit_outcome outcome =
      fit_deconvolution(c.work, c.display, c.files, c.abort, c.evaluations, c.depth, scope, c.random);
  if (!outcome.files_written) {
    c.outputs_failed = true;
    add_failure(c.notices, {.kind = calculation_failure_kind::kFitOutputsNotWritten});
  }
  // A refusal with a reason is told as a failure too, outside the automatic
  // cycle (whose rules go on from a refused fit).
  if (outcome.kind == fit_outcome_kind::kRefused && !outcome.refusal_reason.empty() && c.tests.stage == 0) {
    add_failure(c.notices, {.kind = calculation_failure_kind::kFitRefused,
                            .refusal = outcome.refusal,
                            .reason = outcome.refusal_reason});
  }
  return outcome;
}

bool fit_once(calculation& c, fit_outcome_kind& ended) {
  data_set_record& record = c.work.record;
  const pulse_model_view model(record);
  if (model.basal() <= 0.0 && model.fit_flag(kBasalParameter) == 1) model.basal() = kStartingBasalSecretion;
  c.abort = 0;
  c.evaluations = 0;
  ended = fit_calculation_model(c).kind;
  if (c.evaluations >= kEvaluationLimit) show_fit_status(c.display, {.is = fit_status::what::kTooManyIterations});
  if (c.abort != 0) {
    show_fit_aborted(c.display);
    return false;
  }
  SORT_PEAKS_BY_POSITION(record);
  return true;
}

calculation_step fit_and_test(calculation& c, fit_outcome_kind& ended, std::optional<pulse_answer> answer) {
  calculation_step step;
  // A Calculate resumed in its significance test goes on there.
  while (!c.significance) {
    // A resumed Calculate goes on with the triage that asked.
    if (!answer) {
      if (!fit_once(c, ended)) return {calculation_end::kFitCancelled, {}};
      if (c.fitted_before) c.fitted_before = c.work.record;
      show_model_and_grid(c);
    }
    const std::optional<int> changed = triage(c, 0, answer, step.question);
    answer.reset();
    if (!changed) return step;
    if (*changed != 1) break;
    SORT_PEAKS_BY_POSITION(c.work.record);
    show_model_and_grid(c);
  }
  const significance_step tested = TEST_PEAK_NUMBER_SIGNIFICANCE(c.work, c.display, c.files, c.abort, c.tests,
                                                                 c.random, c.significance, answer);
  c.notices.insert(c.notices.end(), tested.notices.begin(), tested.notices.end());
  if (tested.question) {
    step.question = tested.question;
    return step;
  }
  if (c.abort != 0) {
    show_fit_aborted(c.display);
    return {calculation_end::kTestCancelled, {}};
  }
  SORT_PEAKS_BY_POSITION(c.work.record);
  show_model_and_grid(c);
  if (tested.outcome == significance_outcome::kFailed || c.outputs_failed) return {calculation_end::kFailed, {}};
  finish_calculation(c, ended);
  return {calculation_end::kFinished, {}};
}

void finish_calculation(calculation& c, fit_outcome_kind ended) {
  rewrite_answer_file(c);
  tell_pulses_outside_data(c);
  std::ostringstream summary;
  if (SECRETION_SUMMARY(summary, c.work.record, c.work.points) == 0) c.files.add_to_listing(summary.str());
  if (ended == fit_outcome_kind::kNotConverged) c.files.add_to_listing(listing_line(fit_not_converged_summary_line()));
  if (c.tests.stage == 0) log_listing(c.notices, c.files);
}

std::vector<double> calculated_model_key(const data_set_record& r) {
  std::vector<double> key;
  for (int i = 1; i <= 4; ++i) key.push_back(r.INTEGER(i));
  const int np = std::clamp(pulse_model_parameter_count(r), 0, kAnswerRows);
  for (int k = 1; k <= np; ++k) key.push_back(r.ANSWER(k));
  return key;
}

void show_fit_aborted(const calculation_observer& display) {
  show_fit_status(display, {.is = fit_status::what::kAborted});
}

}  // namespace tervalix
