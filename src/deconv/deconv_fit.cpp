// The deconvolution fit and its objective. The fit checks which parameters
// it may move, writes the listing's start section and the answer file, lets
// the simplex minimise the RMS weighted residual of the quick model, puts
// the best set the objective kept back into the record and reports it. The
// module keeps the fit-flag letters of the last fit and the objective's last
// value from one fit to the next.
#include "deconv/deconv_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "deconv/answer_file.h"
#include "deconv/deconv_model.h"
#include "model/pulse_model.h"
#include "model/simplex.h"
#include "platform/files.h"
#include "session/edit_format.h"
#include "session/number_text.h"
#include "session/text_utils.h"

namespace tervalix {

namespace {

constexpr int kLabelLength = 13;
constexpr int kDisplayEvery = 200;
constexpr int kNotConvergedCount = 10000;
constexpr double kNoBestYet = 1.0E100;
constexpr double kFailedEvaluation = 1.0E50;
constexpr double kZeroConcentration = 1.0E-5;
constexpr double kSwitchedOffLogHeight = -14.9;

struct fit_module_state {
  std::string flag_chars = std::string(kAnswerRows, 'N');
  double objective_last = 0.0;  // survives from fit to fit
};

fit_module_state& state() {
  static fit_module_state s;
  return s;
}

std::string padded_label(const std::vector<std::string>& labels, int k) {
  std::string label = k >= 1 && k <= static_cast<int>(labels.size()) ? labels[k - 1] : "";
  label.resize(kLabelLength, ' ');
  return label;
}

// The parameters the fit lists and writes: np, as far as labels exist.
int parameter_rows(const deconv_work& work) {
  return std::clamp(work.grid_rows, 0, std::min(kAnswerRows, static_cast<int>(work.labels.size())));
}

void show(const deconv_display& display, int field, const std::string& text) {
  if (display.show_text) display.show_text(field, text);
}

void call(const std::function<void()>& hook) {
  if (hook) hook();
}

// One fit in progress: the selection and the best set, and the objective
// the simplex minimises.
struct fit_run {
  deconv_work& work;
  const deconv_display& display;
  pulse_model_layout layout;  // the counts the quick model reads
  std::vector<int> index;     // parameter number of each fitted value
  std::vector<double> values; // start values of the fitted parameters
  std::array<double, kAnswerRows> best{};
  int calls = 0;

  double DECONV_FIT_OBJECTIVE(std::span<const double> x, int& abort);
};

double fit_run::DECONV_FIT_OBJECTIVE(std::span<const double> x, int& abort) {
  double& last = state().objective_last;
  abort = 0;
  ++calls;
  const bool display_call = calls % kDisplayEvery == 1;
  if (display_call) show(display, kFitProgressField, INTEGER_TO_TEXT(calls));
  if (display.cancel_requested && display.cancel_requested()) {
    abort = 1;
    return last;
  }
  for (std::size_t m = 0; m < index.size(); ++m) work.record.ANSWER(index[m]) = x[m];
  PULSE_MODEL_QUICK(work.quick, layout, work.record, work.points, work.model_error_flag);
  if (work.model_error_flag != 0) {
    last = kFailedEvaluation;
    return last;
  }
  int n = 0;
  const double value = quick_weighted_rms(work.quick, work.points, n);
  last = value;
  if (value < work.rms_weighted) {
    work.rms_weighted = value;
    std::copy_n(work.record.ANSWER_TABLE.begin(), kAnswerRows, best.begin());
    if (display_call) {
      show(display, kFitQualityField, "RMS Weighted Residual = " + REAL_TO_TEXT(static_cast<float>(value)));
    }
  }
  const bool plot = display.plot_as_you_fit && display.plot_as_you_fit();
  if (plot && display_call) {
    call(display.show_values);
    SECRETION_RATE_AT_DATA(work.points, work.record);
    call(display.show_graph);
  }
  return value;
}

// The answer file: parameters 1..np with the given letters, then the variance.
bool write_answer_file(const deconv_work& work, const std::string& name, const std::string& letters) {
  const std::string flags = letters.substr(0, static_cast<std::size_t>(parameter_rows(work)));
  const double variance = work.rms_weighted * work.rms_weighted;
  std::string text;
  for (const std::string& line : answer_file_lines(work.record, work.labels, flags, variance)) text += line + '\n';
  return write_file_atomically(trim_right(name), text);
}

// The refusal of step 10, or "" when the selection and the data can be
// fitted. listing_line receives the listing's refusal line.
std::string refusal_of(const deconv_work& work, const fit_run& run, std::string& listing_line) {
  const data_set_record& r = work.record;
  auto fitted = [&](int k) { return r.FIT_FLAG(k) == 1; };
  if (run.index.empty()) {
    listing_line = "No Variable Parameters Specified, Fit Aborted";
    return "No Parameters Fit";
  }
  bool elimination_fitted = false;
  for (int k = std::max(run.layout.kHL, 1); k <= std::min(run.layout.kPk - 1, kAnswerRows); ++k) {
    elimination_fitted = elimination_fitted || fitted(k);
  }
  if ((fitted(3) && run.layout.nPk == 0) ||
      (r.ANSWER(2) > -kZeroConcentration && r.ANSWER(2) < kZeroConcentration && elimination_fitted)) {
    listing_line = "Invalid Parameter Selection, Fit Aborted";
    return "Invalid Parameter Selection";
  }
  // The residual is divided by the number of points in use, and the fit
  // quality by the spread of their concentrations.
  int n = 0;
  const double ST = weighted_total_sum_of_squares(work.points, n);
  if (n == 0) {
    listing_line = "No Data Points in Use, Fit Aborted";
    return "No Data Points in Use";
  }
  if (!(ST > 0.0) || !std::isfinite(ST)) {
    listing_line = "Constant Data, Fit Aborted";
    return "Constant Data";
  }
  return "";
}

// Step 18: how the fit ended, and the results table after a normal end.
void write_outcome(std::string& listing, const deconv_work& work, const fit_run& run, fit_outcome_kind kind) {
  if (kind == fit_outcome_kind::kCancelled) {
    listing += list_values(std::string("The calculation was aborted by the user")) + '\n';
    return;
  }
  if (kind == fit_outcome_kind::kNotConverged) {
    listing += list_values(std::string("The parameter estimation failed to converge!")) + '\n';
    return;
  }
  listing += format_values("(/,' Results of the Deconvolution Parameter Estimation, Variance = ',1P,G15.5)",
                           work.rms_weighted * work.rms_weighted) +
             '\n';
  const std::string& letters = state().flag_chars;
  auto parameter_line = [&](int k) {
    listing += format_values("(5X,A13,2X,1P,G15.5,2X,A1)", padded_label(work.labels, k), work.record.ANSWER(k),
                             std::string(1, letters[static_cast<std::size_t>(k - 1)])) +
               '\n';
  };
  for (int k = 1; k <= run.layout.kPk - 1; ++k) parameter_line(k);
  for (int p = 1; p <= run.layout.nPk; ++p) {
    if (work.record.ANSWER(run.layout.log_height_index(p)) < kSwitchedOffLogHeight) continue;
    parameter_line(run.layout.position_index(p));
    parameter_line(run.layout.log_height_index(p));
  }
}

}  // namespace

const std::string& FIT_FLAG_CHARS() { return state().flag_chars; }

std::string evaluate_working_model(deconv_work& work) {
  PULSE_MODEL_CURVE(work.points, work.record, work.model_error_flag);
  const fit_statistics s = weighted_fit_statistics(work.points);
  SECRETION_RATE_AT_DATA(work.points, work.record);
  if (!s.usable) return "";
  work.rms_weighted = s.rms;
  work.record.REAL(2) = static_cast<float>(s.rms * s.rms);
  return "RMS Weighted Residual = " + REAL_TO_TEXT(static_cast<float>(s.rms)) +
         ";     Res. Var. = " + REAL_TO_TEXT(static_cast<float>(s.residual_variance)) + " %";
}

deconv_fit_outcome FIT_DECONVOLUTION(deconv_work& work, const deconv_display& display,
                                     const std::string& answer_file_name, const std::string& listing_name,
                                     int& abort, int& evaluations) {
  deconv_fit_outcome outcome;
  data_set_record& r = work.record;
  if (display.busy) display.busy(true);
  fit_run run{work, display, {}, {}, {}, {}, 0};
  run.layout = {r.INTEGER(1), r.INTEGER(2), r.INTEGER(3), r.INTEGER(4)};
  const int np = parameter_rows(work);

  std::string listing = " " + trim(r.FILENAME) + "\n Initial Estimate of Deconvolution Parameters\n";
  std::string& letters = state().flag_chars;
  letters.assign(kAnswerRows, 'N');
  outcome.files_written = write_answer_file(work, answer_file_name, letters);
  listing += format_values("(1X,A,:,1P,G15.6)", std::string("The Initial Variance = "),
                           work.rms_weighted * work.rms_weighted) +
             '\n';
  std::copy_n(r.ANSWER_TABLE.begin(), kAnswerRows, run.best.begin());
  for (int k = 1; k <= np; ++k) {
    if (r.FIT_FLAG(k) != 1) continue;
    run.index.push_back(k);
    run.values.push_back(r.ANSWER(k));
    letters[static_cast<std::size_t>(k - 1)] = 'Y';
    listing += format_values("('  Parameter(',I3,') {',A13,'} Initial Value = ',1P,G15.5)", k,
                             padded_label(work.labels, k), r.ANSWER(k)) +
               '\n';
  }

  std::string refusal_line;
  outcome.refusal = refusal_of(work, run, refusal_line);
  if (!outcome.refusal.empty()) {
    listing += format_values("(1X,A,:,1P,G15.6)", refusal_line) + '\n';
    show(display, kFitProgressField, outcome.refusal);
  } else {
    const double rms_at_start = work.rms_weighted;
    work.rms_weighted = kNoBestYet;
    call(display.show_values);
    const float dt = work.points.size() >= 2 ? work.points[1].X - work.points[0].X : 0.0f;
    SIMPLEX_SETUP(
        static_cast<int>(run.index.size()), run.values, run.index, work.labels,
        [&run](std::span<const double> x, int& stop) { return run.DECONV_FIT_OBJECTIVE(x, stop); }, abort,
        evaluations, dt);
    call(display.show_values);
    std::copy(run.best.begin(), run.best.end(), r.ANSWER_TABLE.begin());
    // With no trial better than the start, the start set stays; its
    // statistics replace the search's marker value when they are defined.
    if (work.rms_weighted == kNoBestYet) work.rms_weighted = rms_at_start;
    const std::string quality = evaluate_working_model(work);
    if (!quality.empty()) show(display, kFitQualityField, quality);
    show(display, kFitProgressField, INTEGER_TO_TEXT(run.calls) + " -- " + INTEGER_TO_TEXT(evaluations));
    outcome.kind = abort != 0                           ? fit_outcome_kind::kCancelled
                   : evaluations >= kNotConvergedCount ? fit_outcome_kind::kNotConverged
                                                       : fit_outcome_kind::kFitted;
    write_outcome(listing, work, run, outcome.kind);
  }
  outcome.files_written = write_file_atomically(trim_right(listing_name), listing) && outcome.files_written;
  outcome.files_written = write_answer_file(work, answer_file_name, letters) && outcome.files_written;
  work.model_error_flag = 0;
  if (display.busy) display.busy(false);
  return outcome;
}

void reset_deconv_fit() { state() = fit_module_state{}; }

}  // namespace tervalix
