// The DECON_automatic command: the argument lines of a replayed command read
// into a copy of the model and checked before anything changes, the log line
// "Quillotan Command Executed", the recorded block "DECON_Automatic" with the
// settings the analysis runs with, and the automatic analysis run in the
// dialog, which takes its results and says why it stopped early.
#include "deconv/automatic_command.h"

#include "deconv/core/deconv_model.h"
#include "deconv/core/quillotan_cycle.h"
#include "deconv/deconv_calculate.h"
#include "deconv/deconv_fit_files.h"
#include "deconv/parameter_set.h"
#include "deconv/pulse_test_questions.h"
#include "model/core/pulse_model.h"
#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/random.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"

namespace tervalix {

namespace {

constexpr float kLowestTriageP = 0.0009f;  // the range of the P field
constexpr float kHighestTriageP = 0.45f;
constexpr int kFirstHalfLife = kFirstHalfLifeParameter;

// A model of one half-life and no pulse.
data_set_record one_half_life_model() {
  data_set_record r;
  pulse_model_view(r).set_layout({1, kFirstHalfLife, 0, first_pulse_parameter(1)});
  return r;
}

// The settings and the model the analysis runs with (by default, as the
// declaration lays out the rows, a model of one half-life).
struct automatic_arguments {
  float triage_p = 0.0f;
  int fit_basal = 0, fit_sd = 0, half_lives = 1, fit_half_life = 0;
  data_set_record model = one_half_life_model();
  int grid_rows = kFirstHalfLife;
};

// The settings as held, with the model's own number of half-lives, which
// line 6 "<default>" keeps.
automatic_arguments held_arguments(const deconv_state& s) {
  const int half_lives = const_pulse_model_view(s.copy.record).nHL();
  return {s.triage_p, s.auto_fit_basal, s.auto_fit_sd, half_lives, s.auto_fit_half_life, s.copy.record, s.grid_rows};
}

// A number of half-lives other than the model's changes the model between
// one and two half-lives.
std::string change_half_lives(automatic_arguments& a) {
  if (a.half_lives == pulse_model_view(a.model).nHL()) return "";
  return change_half_life_count(a.model, a.grid_rows, a.half_lives);
}

template <int K>
command_argument<automatic_arguments> model_value(const field_range& range) {
  return {command_detail::declared(range, argument_kind::kDouble),
          [](automatic_arguments& a) -> argument_value { return &a.model.ANSWER(K); }};
}

// DECON_automatic: the triage P, the basal fit choice and value, the SD fit
// choice and value, the number of half-lives, the elimination fit choice,
// then the half-lives and fractions of the model as line 6 leaves it, each
// on its line ("<default>" keeps a value).
const command_table<automatic_arguments>& automatic_table() {
  using P = automatic_arguments;
  static const command_table<P> table = [] {
    constexpr std::string_view real = "(1PG20.6)";
    constexpr std::string_view integer = "(I5)";
    command_table<P> t{
        {kAutomaticKeyword, true, ""},
        {argument<&P::triage_p>({"triage P", kLowestTriageP, kHighestTriageP}).recorded_as(real),
         argument<&P::fit_basal>({"fit BASAL SEC.", 0, 1}).recorded_as(integer),
         model_value<kBasalParameter>({"BASAL SEC.", -kLargestConcentration, kLargestConcentration}).recorded_as(real),
         argument<&P::fit_sd>({"fit SEC.SD.", 0, 1}).recorded_as(integer),
         model_value<kSDParameter>({"SEC.SD.", 0.0, kLongestTime, true}).recorded_as(real),
         argument<&P::half_lives>({"number of half-lives", 1, 2}).recorded_as(integer),
         argument<&P::fit_half_life>({"fit the half-lives", 0, 1}).recorded_as(integer)}};
    t.repeated.rows = [](const P& a) { return 2 * const_pulse_model_view(a.model).nHL() - 1; };
    t.repeated.most_rows = 2 * kMaxEliminationComponents - 1;
    t.repeated.form_rows = change_half_lives;
    t.repeated.arguments = {
        {row_argument({"half-life"}, argument_kind::kDouble, real),
         [](P& a, int row) -> argument_value { return &a.model.ANSWER(kFirstHalfLife + row - 1); },
         [](const P&, int row) {
           return row % 2 == 0 ? field_range{"fraction of the second half-life", 0.0, 1.0}
                               : field_range{"half-life", 0.0, kLongestTime, true};
         },
         nullptr, nullptr}};
    return t;
  }();
  return table;
}

void refuse(analysis_context& context, const std::string& text) {
  context.log(text);
  context.fail(text, "Quillotan");
}

// Takes the settings and model the command runs with: replayed from its
// argument lines, or as the dialog's checks left them. False, with nothing
// changed, when a value is refused.
bool take_arguments(deconv_state& s, bool replayed) {
  automatic_arguments a = held_arguments(s);
  if (replayed) {
    std::string refusal;
    if (!replay_arguments(automatic_table(), a, &refusal)) {
      s.context->box(kButtonsOk, kIconExclamation, refusal, "Quillotan");
      return false;
    }
  } else if (!arguments_accepted(automatic_table(), a)) {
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

// Records the command with the settings the analysis runs with.
void record_automatic(const deconv_state& s) {
  automatic_arguments a = held_arguments(s);
  record_command(std::string(kAutomaticRecordedKeyword),
                 argument_lines(automatic_table().heading, automatic_table().bind(a)));
}

}  // namespace

command_declaration automatic_command_declaration() { return automatic_table().declaration(); }

namespace {

using namespace deconv_field;

// The dialog as the analysis shows it: Plot As You Fit off, the automatic
// triage on with its P, every row labelled.
void show_analysis_settings(deconv_state& s) {
  s.plot_as_you_fit = 0;
  s.dialog.put_check_box(kPlotAsYouFit, false);
  s.auto_triage = 1;
  s.dialog.put_check_box(kAutoTriage, true);
  s.dialog.set_field_state(kTriageP, FieldState::kEnabled);
  s.dialog.set_field_state(kTriagePCaption, FieldState::kEnabled);
  s.dialog.put_field_real(kTriageP, s.triage_p, "(F10.3)");
  show_row_labels(s);
}

// What the analysis leaves the dialog: the status code's flags, the listing
// and results to store, and a box where it stopped early.
void take_result(deconv_state& s, const quillotan_result& result, bool replayed) {
  s.auto_repeated = result.repeated;
  s.auto_ends_excluded = result.ends_excluded;
  s.copy.has_results = result.results;
  if (result.calculated) {
    s.results_listed = 1;
    s.unconverged_model = result.unconverged_model;
    s.bars.first_refresh = true;
  }
  if (result.end == quillotan_end::kModelError) {
    s.results_listed = 0;
    s.context->fail("Quillotan: the model could not be evaluated at the start of the analysis");
  }
  if (result.end == quillotan_end::kVeryBadInitialValues) {
    s.context->box(kButtonsOk, kIconInformation, "You should start with the Prelumen Option!",
                   "Very Bad Initial Values");
  }
  if (result.end == quillotan_end::kFailed) {
    s.context->fail("The automatic analysis ended without a result to store: the log and the listing say why.",
                    "Quillotan");
  }
  if (result.end == quillotan_end::kParameterLimit && !replayed) {
    s.context->box(kButtonsOk, kIconExclamation,
                   "The number of parameters exceeds the number of\rvalid data points. The analysis was aborted!",
                   "Warning!");
  }
}

// The analysis on the working copy, every control but Cancel locked while
// it runs. The P it triages with is the one the field shows.
void run_in_dialog(deconv_state& s, bool replayed) {
  show_analysis_settings(s);
  s.triage_p = s.dialog.get_field_real(kTriageP);
  const quillotan_settings settings{s.triage_p, s.auto_fit_basal, s.auto_fit_sd, s.auto_fit_half_life, replayed};
  calculation_observer display = fit_display(s);
  display.notices_ready = [&context = *s.context](std::vector<calculation_notice>& notices) {
    write_notices(context, notices);
  };
  const fit_outputs files = file_outputs(s.listing, s.answer_file);
  deconv_work work = working_state(s);
  s.dialog.lock_controls_except(kCancel);
  quillotan_result result = run_quillotan(work, settings, display, files, s.context->random());
  write_notices(*s.context, result.notices);
  take_working_state(s, work);
  unlock_controls();
  set_cursor_shape(CursorShape::kArrow);
  take_result(s, result, replayed);
}

}  // namespace

resume automatic_command(deconv_state& s, const driver_event& event) {
  if (s.mode != 0) {
    refuse(*s.context,
           std::string(kAutomaticKeyword) + ": the automatic analysis runs in the Quillotan analysis only.");
    return resume::kRefresh;
  }
  s.copy.has_results = false;
  const bool replayed = event.is_command(kAutomaticKeyword);
  if (take_arguments(s, replayed) && series_can_be_fitted(s)) {
    data_set_record& r = s.copy.record;
    s.context->log("Quillotan Command Executed");
    r.COLUMN_TITLE[kFx1Title] = "CalcCon";
    r.COLUMN_TITLE[kFx2Title] = "CalcSec";
    record_automatic(s);
    run_in_dialog(s, replayed);
  }
  note_calculation_end(s);
  return resume::kRefresh;
}

}  // namespace tervalix
