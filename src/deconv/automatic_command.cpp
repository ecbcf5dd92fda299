// The DECON_automatic command: the argument lines of a replayed command read
// into a copy of the model and checked before anything changes, the log line
// "Quillotan Command Executed", the recorded block "DECON_Automatic" with the
// settings the analysis runs with, and the automatic analysis run in the
// dialog, which takes its results and says why it stopped early.
#include "deconv/automatic_command.h"

#include <limits>

#include "deconv/deconv_calculate.h"
#include "deconv/deconv_model.h"
#include "deconv/parameter_set.h"
#include "deconv/quillotan_cycle.h"
#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/edit_format.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

constexpr float kLowestTriageP = 0.0009f;  // the range of the P field
constexpr float kHighestTriageP = 0.45f;
constexpr std::size_t kFx1Title = 4;
constexpr std::size_t kFx2Title = 5;
// What line 6 holds when it reads "<default>": no change of the model.
constexpr int kHalfLivesKept = std::numeric_limits<int>::min();

// The settings and the model as the argument lines leave them.
struct automatic_arguments {
  float triage_p = 0.0f;
  int fit_basal = 0, fit_sd = 0, half_lives = 0, fit_half_life = 0;
  data_set_record model;
  int grid_rows = 0;
  int asked_half_lives = kHalfLivesKept;  // line 6 as read
};

// Line 6: a number of half-lives other than the model's changes the model
// between one and two half-lives; "<default>" leaves it as it is.
void take_half_lives(automatic_arguments& a, replayed_arguments& lines) {
  const int asked = lines.take(a.asked_half_lives, {"number of half-lives", 1, 2});
  if (asked == kHalfLivesKept || lines.refused()) return;
  a.half_lives = asked;
  const std::string refusal = change_half_life_count(a.model, a.grid_rows, asked);
  if (!refusal.empty()) lines.reject(refusal);
}

// Takes all argument lines (8, 10 or 12 by the number of half-lives after
// line 6); returns the refusal, logged, when one is refused, else "".
std::string take_lines(automatic_arguments& a) {
  replayed_arguments lines(kAutomaticKeyword);
  data_set_record& r = a.model;
  lines.take(a.triage_p, {"triage P", kLowestTriageP, kHighestTriageP});
  lines.take(a.fit_basal, {"fit BASAL SEC.", 0, 1});
  lines.take(r.ANSWER(1), {"BASAL SEC.", -kLargestConcentration, kLargestConcentration});
  lines.take(a.fit_sd, {"fit SEC.SD.", 0, 1});
  lines.take(r.ANSWER(3), {"SEC.SD.", 0.0, kLongestTime, true});
  take_half_lives(a, lines);
  lines.take(a.fit_half_life, {"fit the half-lives", 0, 1});
  for (int k = 4; k <= 2 * r.INTEGER(1) + 2; ++k) {
    const bool fraction = (k - 4) % 2 == 1;
    lines.take(r.ANSWER(k), fraction ? field_range{"fraction of the second half-life", 0.0, 1.0}
                                     : field_range{"half-life", 0.0, kLongestTime, true});
  }
  lines.accept();
  return lines.refusal();
}

void refuse(const std::string& text) {
  WRITE_LOG_LINE(text);
  message_box(kButtonsOk, kIconExclamation, text, "Quillotan");
}

std::string real_field(double value) { return format_values("(1PG20.6)", value); }
std::string real_field(float value) { return format_values("(1PG20.6)", value); }
std::string integer_field(int value) { return format_values("(I5)", value); }

// The argument lines of the recorded command, with the values the analysis
// runs with.
std::vector<std::string> recorded_arguments() {
  const deconv_state& s = deconv();
  const data_set_record& r = s.copy.record;
  std::vector<std::string> lines{real_field(s.triage_p),       integer_field(s.auto_fit_basal),
                                 real_field(r.ANSWER(1)),      integer_field(s.auto_fit_sd),
                                 real_field(r.ANSWER(3)),      integer_field(s.auto_nhl),
                                 integer_field(s.auto_fit_half_life)};
  for (int k = 4; k <= 2 * r.INTEGER(1) + 2; ++k) lines.push_back(real_field(r.ANSWER(k)));
  return lines;
}

// Takes the replayed settings and model; false, with nothing changed, when
// a line is refused.
bool take_arguments() {
  deconv_state& s = deconv();
  automatic_arguments a{s.triage_p, s.auto_fit_basal, s.auto_fit_sd, s.auto_nhl, s.auto_fit_half_life,
                        s.copy.record, s.grid_rows};
  const std::string refusal = take_lines(a);
  if (!refusal.empty()) {
    message_box(kButtonsOk, kIconExclamation, refusal, "Quillotan");
    return false;
  }
  s.triage_p = a.triage_p;
  s.auto_fit_basal = a.fit_basal;
  s.auto_fit_sd = a.fit_sd;
  s.auto_nhl = a.half_lives;
  s.auto_fit_half_life = a.fit_half_life;
  s.copy.record = a.model;
  s.grid_rows = a.grid_rows;
  return true;
}

using namespace deconv_field;

// The dialog as the analysis shows it: Plot As You Fit off, the automatic
// triage on with its P, every row labelled.
void show_analysis_settings() {
  deconv_state& s = deconv();
  s.plot_as_you_fit = 0;
  put_check_box(kPlotAsYouFit, false);
  s.auto_triage = 1;
  put_check_box(kAutoTriage, true);
  set_field_state(kTriageP, FieldState::kEnabled);
  set_field_state(kTriagePCaption, FieldState::kEnabled);
  put_field_real(kTriageP, s.triage_p, "(F10.3)");
  show_row_labels();
}

// What the analysis leaves the dialog: the status code's flags, the listing
// and results to store, and a box where it stopped early.
void take_result(const quillotan_result& result, bool replayed) {
  deconv_state& s = deconv();
  s.auto_repeated = result.repeated;
  s.auto_ends_excluded = result.ends_excluded;
  s.copy.has_results = result.results;
  if (result.calculated) {
    s.results_listed = 1;
    s.unconverged_model = result.unconverged_model;
    s.bars.first_refresh = true;
  }
  if (result.end == quillotan_end::kModelError) s.results_listed = 0;
  if (result.end == quillotan_end::kVeryBadInitialValues) {
    message_box(kButtonsOk, kIconInformation, "You should start with the Prelumen Option!", "Very Bad Initial Values");
  }
  if (result.end == quillotan_end::kParameterLimit && !replayed) {
    message_box(kButtonsOk, kIconExclamation,
                "The number of parameters exceeds the number of\rvalid data points. The analysis was aborted!",
                "Warning!");
  }
}

// The analysis on the working copy, every control but Cancel locked while
// it runs. The P it triages with is the one the field shows.
resume run_in_dialog(bool replayed) {
  deconv_state& s = deconv();
  show_analysis_settings();
  s.triage_p = get_field_real(kTriageP);
  const quillotan_settings settings{s.triage_p,  s.auto_fit_basal, s.auto_fit_sd, s.auto_fit_half_life,
                                    replayed,    s.listing,        s.answer_file};
  const deconv_display display = fit_display();
  deconv_work work = working_state();
  lock_controls_except(kCancel);
  const quillotan_result result = run_quillotan(work, settings, display);
  unlock_controls();
  set_cursor_shape(CursorShape::kArrow);
  take_result(result, replayed);
  return resume::kRefresh;
}

}  // namespace

resume automatic_command(const driver_event& event) {
  deconv_state& s = deconv();
  if (s.mode != 0) {
    refuse(std::string(kAutomaticKeyword) + ": the automatic analysis runs in the Quillotan analysis only.");
    return resume::kRefresh;
  }
  s.copy.has_results = false;
  const bool replayed = event.is_command(kAutomaticKeyword);
  if (replayed && !take_arguments()) return resume::kRefresh;
  if (!series_can_be_fitted()) return resume::kRefresh;
  data_set_record& r = s.copy.record;
  WRITE_LOG_LINE("Quillotan Command Executed");
  r.COLUMN_TITLE[kFx1Title] = "CalcCon";
  r.COLUMN_TITLE[kFx2Title] = "CalcSec";
  record_command("DECON_Automatic", recorded_arguments());
  return run_in_dialog(replayed);
}

}  // namespace tervalix
