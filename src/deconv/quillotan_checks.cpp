// The questions before the automatic analysis starts from the dialog: the
// Prelumen offered (or its estimates taken quietly), the choices of the
// analysis read from the dialog, SEC.SD. and the half-lives compared with
// the Prelumen's estimates, and each main parameter held fixed questioned.
// Any Cancel, and a Prelumen that was cancelled or failed, ends the start;
// what earlier answers changed stays.
#include <algorithm>
#include <array>

#include "deconv/deconv_calculate.h"
#include "deconv/deconv_state.h"
#include "deconv/parameter_set.h"
#include "platform/dialogs.h"
#include "platform/questions.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

using namespace deconv_field;

constexpr int kBasalRow = kBasalParameter;
constexpr int kFractionRow = kHalfLifeRow + 1;  // the fraction of the second half-life

// A Yes/No/Cancel question with Yes as the default.
int ask(deconv_state& s, const std::string& text, const std::string& title) {
  return s.context->box(kButtonsYesNoCancel, kIconQuestion, text, title, 1);
}

bool prelumen_succeeded(deconv_state& s, int mode, bool quiet) {
  return run_prelumen(s, mode, quiet) == prelumen_status::kDone && s.fit_abort == 0;
}

// The Prelumen's full run, or its estimates alone. False when the start ends.
bool prelumen_offered(deconv_state& s) {
  const const_pulse_model_view model(s.copy.record);
  if (model.nHL() == 1 && model.nPk() > 0) return prelumen_succeeded(s, 1, true);
  switch (ask(s,
              "You appear to be using Quillotan without first using Prelumen!\r"
              "Do you wish to use Prelumen first [Yes]?",
              "You have not used Prelumen")) {
    case kAnswerYes:
      s.auto_fit_basal = s.auto_fit_sd = s.auto_fit_half_life = 0;
      if (!prelumen_succeeded(s, 0, false)) return false;
      UPDATE_FIT_DISPLAY(s);
      REFRESH_PARAMETER_GRID(s);
      return true;
    case kAnswerNo:
      return prelumen_succeeded(s, 1, false);
    default:
      return false;
  }
}

bool row_ticked(const deconv_state& s, int row) { return s.dialog.get_grid_cell_check_box(kGrid, 2, row); }

// The choices of the analysis as the dialog shows them.
void read_choices(deconv_state& s) {
  s.triage_p = s.dialog.get_field_real(kTriageP);
  s.auto_nhl = const_pulse_model_view(s.copy.record).nHL();
  s.auto_fit_basal = row_ticked(s, kBasalRow) ? 1 : 0;
  s.auto_fit_sd = row_ticked(s, kSdRow) ? 1 : 0;
  if (s.auto_nhl == 1) s.auto_fit_half_life = row_ticked(s, kHalfLifeRow) ? 1 : 0;
  if (s.auto_nhl == 2) s.auto_fit_half_life = row_ticked(s, kFractionRow) ? 1 : 0;
}

// The row's parameter fitted from now on, in the record and the grid.
void fit_row(deconv_state& s, int row, int& choice) {
  s.copy.record.FIT_FLAG(row) = 1;
  choice = 1;
  s.dialog.put_grid_cell_check_box(kGrid, 2, row, true);
}

// The parameter takes the estimate and is fitted.
void take_estimate(deconv_state& s, int row, double estimate, int& choice) {
  s.copy.record.ANSWER(row) = estimate;
  s.dialog.put_grid_cell_double(kGrid, 1, row, estimate, kGridFormat);
  fit_row(s, row, choice);
}

std::string unusual_value_text(const std::string& present, const std::string& should_be, double estimate) {
  return "The present " + present + " likely to yield strange results!\r" + should_be +
         " should be approximately = " + trim(format_values("(F10.1)", estimate)) +
         ", \rso do you wish to use the software estimated value [Yes]?";
}

// An answer that goes on (Yes or No); Yes is kept in yes.
bool answered(int answer, bool& yes) {
  yes = answer == kAnswerYes;
  return answer != kAnswerCancel;
}

bool sd_checked(deconv_state& s) {
  const double e = s.sd_estimate;
  const double sd = s.copy.record.ANSWER(kSdRow);
  if (!(sd > 3.0 * e || sd < e / 3.0)) return true;
  bool yes = false;
  if (!answered(ask(s, unusual_value_text("SEC.SD. is", "The SEC.SD.", e), "Unusual SEC.SD. Value!"), yes)) {
    return false;
  }
  if (yes) take_estimate(s, kSdRow, e, s.auto_fit_sd);
  return true;
}

bool half_life_checked(deconv_state& s) {
  const double h = s.half_life_estimate;
  const double half_life = s.copy.record.ANSWER(kHalfLifeRow);
  if (!(half_life > 2.5 * h || half_life < 0.4 * h)) return true;
  bool yes = false;
  if (!answered(ask(s, unusual_value_text("Half-Life is", "The Half-Life", h), "Unusual Half-Life Value!"), yes)) {
    return false;
  }
  if (yes) take_estimate(s, kHalfLifeRow, h, s.auto_fit_half_life);
  return true;
}

// With several half-lives the estimate is compared with the range they span;
// Yes keeps one half-life, the estimate.
bool half_lives_checked(deconv_state& s) {
  data_set_record& record = s.copy.record;
  const double h = s.half_life_estimate;
  double shortest = record.ANSWER(kHalfLifeRow), longest = shortest;
  for (int c = 2; c <= pulse_model_view(record).nHL(); ++c) {
    shortest = std::min(shortest, record.ANSWER(kHalfLifeRow + 2 * (c - 1)));
    longest = std::max(longest, record.ANSWER(kHalfLifeRow + 2 * (c - 1)));
  }
  if (!(h < 0.75 * shortest || h > 1.5 * longest)) return true;
  bool yes = false;
  if (!answered(ask(s, unusual_value_text("Half-Lives are", "The Half-Life", h), "Unusual Half-Lives!"), yes)) {
    return false;
  }
  if (!yes) return true;
  reduce_to_one_half_life(record, s.grid_rows, h);
  s.auto_nhl = 1;
  s.dialog.put_field_integer(kHalfLives, 1);
  take_estimate(s, kHalfLifeRow, h, s.auto_fit_half_life);
  UPDATE_FIT_DISPLAY(s);
  REFRESH_PARAMETER_GRID(s);
  show_row_labels(s);
  return true;
}

struct fixed_parameter_question {
  int row;
  int half_lives;  // 0: asked whatever the number of half-lives
  const char* what;
  const char* default_text;
};
constexpr std::array<fixed_parameter_question, 4> kFixedParameterQuestions{{
    {kBasalRow, 0, "performed with a fixed basal concentration.", "The default is to use a variable basal, OK [YES]?"},
    {kSdRow, 0, "performed with a fixed secretion width.", "The default is to use a variable secretion width, OK [YES]?"},
    {kHalfLifeRow, 1, "performed with a fixed half-life.", "The default is to use a variable half-life, OK [YES]?"},
    {kFractionRow, 2, "performed with a fixed fraction of second half-life.",
     "The default is to use a variable fraction, OK [YES]?"},
}};

int& fit_choice(deconv_state& s, int row) {
  if (row == kBasalRow) return s.auto_fit_basal;
  if (row == kSdRow) return s.auto_fit_sd;
  return s.auto_fit_half_life;
}

bool fixed_parameters_questioned(deconv_state& s) {
  for (const fixed_parameter_question& q : kFixedParameterQuestions) {
    if (q.half_lives != 0 && q.half_lives != s.auto_nhl) continue;
    if (s.copy.record.FIT_FLAG(q.row) != 0) continue;
    bool yes = false;
    const std::string text = std::string("You have currently specified that the analysis should be\r") + q.what + "\r" +
                             q.default_text;
    if (!answered(ask(s, text, "Are you sure about this?"), yes)) return false;
    if (yes) fit_row(s, q.row, fit_choice(s, q.row));
  }
  return true;
}

}  // namespace

// The count of half-lives is the model's own: the edits of the half-lives
// field apply every change to the model, so the two agree, and a model with
// three half-lives (beyond the field's range) keeps its count.
std::optional<resume> check_before_automatic_analysis(deconv_state& s) {
  if (!series_can_be_fitted(s) || !prelumen_offered(s)) return resume::kRefresh;
  read_choices(s);
  if (!sd_checked(s)) return resume::kRefresh;
  const int half_lives = s.auto_nhl;
  if (half_lives == 1 && !half_life_checked(s)) return resume::kRefresh;
  if (half_lives > 1 && !half_lives_checked(s)) return resume::kRefresh;
  if (!fixed_parameters_questioned(s)) return resume::kRefresh;
  return std::nullopt;
}

}  // namespace tervalix
