// The deconvolution driver's commands that replace or move the working
// model, or take results out of the dialog: the track bars, Read Answer
// File, Clear, Prelumen, the results transfers, Store, Recall, Print and
// View Results.
#include <array>

#include "model/core/answer_file.h"
#include "deconv/core/deconv_report.h"
#include "deconv/deconv_calculate.h"
#include "deconv/deconv_state.h"
#include "deconv/parameter_set.h"
#include "deconv/prelumen.h"
#include "model/core/pulse_model.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/events.h"
#include "platform/questions.h"
#include "numeric_text/bounded_lines.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/analysis_entry.h"
#include "shell/command_files.h"
#include "shell/file_name_gate.h"

namespace tervalix {

namespace {

using namespace deconv_field;

struct track_bar_parameter {
  int bar;
  int parameter;
};
// In the order the driver tests them.
constexpr std::array<track_bar_parameter, 6> kTrackBars{{{kBasalBar, 1},
                                                         {kC0Bar, 2},
                                                         {kSdBar, 3},
                                                         {kHalfLife1Bar, 4},
                                                         {kFraction2Bar, 5},
                                                         {kHalfLife2Bar, 6}}};

// Each takes the model of the analysis whose key it names.
struct results_transfer {
  int button;
  const char* keyword;
  const char* analysis;
  const char* log_line;
};
constexpr std::array<results_transfer, 5> kTransfers{{
    {kUseGantrelo, "BST_CLUSTER", "Gantrelo", "Results From Cluster Used"},
    {kUsePulse, "BST_PULSE0", "Pulse", "Results From Pulse Used"},
    {kUsePulse2, "BST_PULSE2", "Pulse2", "Results From Pulse2 Used"},
    {kUsePulse4, "BST_PULSE4", "Pulse4", "Results From Pulse4 Used"},
    {kUseDecon, "BST_decon", "Deconv", "Results From Decon Used"},
}};

constexpr const char* kReadAnswerLog = "Results From File Used";
// An answer file's lines are read as the session files are: cut at 1024 characters.
constexpr std::size_t kAnswerLineLength = 1024;

// The name of the answer file to read: the next command-file line for a
// replayed command, else the user's choice ("" when cancelled).
std::string answer_file_to_read(const deconv_state& s, const driver_event& event) {
  if (event.is_command(kReadAnswerFileKeyword)) return trim(NEXT_COMMAND_LINE());
  return choose_file_in_working_folder({.kind = FileDialogRequest::kOpen,
                                        .title = "Select the answer file",
                                        .filters = "Answer Files (*.bst)|*.bst|All Files (*.*)|*.*|",
                                        .default_name = s.context->folder() + "*.bst"});
}

}  // namespace

bool pressed(const driver_event& event, int button) {
  return !event.from_command_file() && event.message.value2 == button;
}

bool button_or_keyword(const driver_event& event, int button, std::string_view keyword) {
  return pressed(event, button) || event.is_command(keyword);
}

std::optional<resume> move_track_bar(deconv_state& s, const driver_event& event) {
  if (event.type != kEventFieldChanged || event.message.value1 != event.message.value2) return std::nullopt;
  for (const track_bar_parameter& bar : kTrackBars) {
    if (event.message.value2 != bar.bar) continue;
    const int position = s.dialog.get_track_bar(bar.bar);
    s.copy.record.ANSWER(bar.parameter) = static_cast<float>(track_bar_value(s.bars, bar.parameter, position));
    return resume::kRefresh;
  }
  return std::nullopt;
}

std::string answer_file_error_text(const answer_file_error& error) {
  switch (error.fault) {
    case answer_file_fault::kNone:
      return "";
    case answer_file_fault::kLineWithoutNumber:
      return "The answer file holds a line that does not begin with a number:\n" + error.line;
    case answer_file_fault::kTooManyValues:
      return "The answer file holds more than 200 values.";
    case answer_file_fault::kNoHalfLife:
      return "The answer file holds no half-life.";
    case answer_file_fault::kTooManyHalfLives:
      return "The answer file holds more than three half-lives.";
    case answer_file_fault::kFirstHalfLifeMisplaced:
      return "The first half-life of the answer file is not its fourth value.";
    case answer_file_fault::kPulsesMisplaced:
      return "The pulses of the answer file do not follow its half-lives.";
    case answer_file_fault::kTooManyParameters:
      return "The answer file holds more than 200 parameters.";
    case answer_file_fault::kEndsBeforeLastPulse:
      return "The answer file ends before its last pulse.";
  }
  return "";
}

// The model read from a file replaces the working one only when the whole
// file makes a model; otherwise the user is told and the model stays.
resume read_answer_file_command(deconv_state& s, const driver_event& event) {
  s.context->log(kReadAnswerLog);
  s.results_listed = 0;
  const std::string name = answer_file_to_read(s, event);
  if (name.empty() && !event.from_command_file()) return resume::kRedisplay;
  if (name_refused(kReadAnswerFileKeyword, name)) {
    s.copy.has_results = false;  // as after an answer file that cannot be read
    return resume::kRefresh;
  }
  s.context->log(kReadAnswerLog);
  record_command(std::string(kReadAnswerFileKeyword), {name});
  std::vector<std::string> lines;
  answer_file_model model;
  std::string error;
  // An answer file someone handed in is read up to a bound: one past it is
  // refused, naming it and the bound, before its lines are kept.
  const bounded_read outcome =
      name.empty() ? bounded_read::kCannotOpen
                   : read_bounded_lines(path_in_session_folder(name), kAnswerFileBound, kAnswerLineLength, lines);
  if (outcome == bounded_read::kTooLarge) {
    error = bounded_read_refusal(outcome, name, kAnswerFileBound) + ".";
  } else if (outcome != bounded_read::kRead) {
    error = "The answer file \"" + name + "\" cannot be read.";
  } else if (answer_file_error fault; !read_answer_file(lines, model, fault)) {
    error = answer_file_error_text(fault);
  }
  if (!error.empty()) {
    s.copy.has_results = false;
    s.context->log(error);
    s.context->fail(error, "Read Answer File");
    return resume::kRefresh;
  }
  apply_answer_file_model(model, s.copy.record);
  s.copy.record.FIT_ALL_POSITIONS = 0;
  s.copy.record.FIT_ALL_HEIGHTS = 0;
  s.copy.has_results = true;  // a model the user chose, to store as it is
  return resume::kRefresh;
}

resume clear_command(deconv_state& s) {
  s.context->log("Clear Peaks");
  record_command(std::string(kDeconClearKeyword));
  s.auto_fit_basal = s.auto_fit_sd = s.auto_fit_half_life = 0;
  clear_pulse_model(s.copy.record);
  s.copy.has_results = true;  // an empty model the user asked for
  return resume::kRefresh;
}

prelumen_status run_prelumen(deconv_state& s, int mode, bool quiet) {
  prelumen_display display;
  display.fit = fit_display(s);
  display.show_half_life_count = [dialog = s.dialog](int count) { dialog.put_field_integer(kHalfLives, count); };
  prelumen_request request;
  request.mode = mode;
  request.quiet = quiet;
  request.answer_file = s.answer_file;
  request.listing = s.listing;
  deconv_work work = working_state(s);
  const prelumen_result result =
      PRELUMEN_INIT(*s.context, work, display, request, s.fit_abort, s.fit_evals, s.auto_triage);
  take_working_state(s, work);
  s.sd_estimate = result.sd_estimate;
  s.half_life_estimate = result.half_life_estimate;
  return result.status;
}

// The button's run ends with two boxes that say what the user has got.
resume prelumen_command(deconv_state& s, const driver_event& event) {
  s.copy.has_results = false;
  if (!analysable_series(s.copy.record, s.copy.points, "Prelumen")) return resume::kRefresh;
  s.auto_fit_basal = s.auto_fit_sd = s.auto_fit_half_life = 0;
  s.fit_abort = 0;
  const bool button = pressed(event, kPrelumen);
  s.copy.has_results = run_prelumen(s, 0, !button) == prelumen_status::kDone && s.fit_abort == 0;
  UPDATE_FIT_DISPLAY(s);
  REFRESH_PARAMETER_GRID(s);
  if (button) {
    if (const_pulse_model_view(s.copy.record).nPk() == 0) {
      s.context->box(kButtonsOk, kIconInformation,
                     "Prelumen did not find any secretion events!\rPerhaps this data set is not pulsatile!",
                     "Prelumen did not find any secretion events!");
    }
    s.context->box(kButtonsOk, kIconInformation,
                   "These are not your final answers!  Prelumen does not\rdo any statistical tests of validity "
                   "of these answers!\rYou should now proceed with the Quillotan step!",
                   "You are only half way there, Quillotan is next.");
  }
  return resume::kRefresh;
}

std::optional<resume> transfer_command(deconv_state& s, const driver_event& event) {
  for (const results_transfer& transfer : kTransfers) {
    const int slot = result_slot_of(transfer.analysis);  // 0: that analysis is not installed
    if (slot == 0 || !button_or_keyword(event, transfer.button, transfer.keyword)) continue;
    s.context->log(transfer.log_line);
    take_slot_model(s.copy.record, slot);
    s.copy.has_results = true;  // stored results taken up again
    s.results_listed = 0;
    return resume::kRefresh;
  }
  return std::nullopt;
}

// Store Results keeps the current model however it came about: calculated,
// taken in, edited by hand, or as loaded or recalled, with or without a
// pulse. It refuses only what a refused, aborted or cancelled calculation
// left. A model from a fit that did not converge is stored all the same, and
// the log (and, from the button, a box) says so.
resume store_command(deconv_state& s, const driver_event& event) {
  const bool nothing_made = const_pulse_model_view(s.copy.record).nPk() <= 0 || model_from_failed_calculation(s);
  if (nothing_made && !results_to_store(s.copy)) return resume::kRedisplay;
  const bool unconverged = model_from_unconverged_fit(s);
  keep_model_for_store(s.copy.record, method_name(s));
  s.grid_rows = pulse_model_parameter_count(s.copy.record);
  if (!store_copy(s.copy) || !unconverged) return resume::kRedisplay;
  s.context->log(stored_unconverged_log_line());
  if (pressed(event, kStoreButton)) {
    s.context->box(kButtonsOk, kIconExclamation,
                   "The results were stored, but the parameter estimation failed to converge:\r"
                   "they are the best parameters found, not an optimum.",
                   "Store Results");
  }
  return resume::kRedisplay;
}

resume recall_command() {
  note_results_recalled(false);
  return resume::kReload;
}

resume print_command(const deconv_state& s) {
  print_listing(std::string(kDeconPrintKeyword), s.copy.record.FILESUBTYPE, s.copy.record.FILENAME, s.listing);
  return resume::kRedisplay;
}

resume view_command(const deconv_state& s) {
  view_listing("", s.listing);
  return resume::kRedisplay;
}

}  // namespace tervalix
