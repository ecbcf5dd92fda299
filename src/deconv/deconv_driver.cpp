// The Deconv and Quillotan driver: dialog 118 on working copies of the
// current data set, the deconvolution listing it keeps while it runs, and
// its event loop with the four points a handler returns to (reload,
// refresh, loop head, dialog redisplay). Every event passes the common
// chain first, then the parameter edits, then the driver's buttons and
// keywords in a fixed order.
#include "deconv/deconv_driver.h"

#include <memory>

#include "deconv/automatic_command.h"
#include "deconv/core/deconv_report.h"
#include "deconv/core/quillotan_cycle.h"
#include "deconv/deconv_calculate.h"
#include "deconv/deconv_state.h"
#include "deconv/parameter_set.h"
#include "graphics/grf_viewer.h"
#include "model/core/pulse_model.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

using namespace deconv_field;

// The fields only the automatic analysis uses.
constexpr std::array<int, 5> kQuillotanFields{kAutoTriage, kTriageP, kTriagePCaption, kQuillotan, kPrelumen};
constexpr std::array<int, 4> kSecondComponentBars{kFraction2Bar, kHalfLife2Bar, kFraction2Caption,
                                                  kHalfLife2Caption};
// Each button takes the model of the analysis whose key it names.
struct slot_button {
  int button;
  const char* analysis;
};
constexpr std::array<slot_button, 5> kSlotButtons{{{kUseGantrelo, "Gantrelo"},
                                                   {kUsePulse, "Pulse"},
                                                   {kUsePulse2, "Pulse2"},
                                                   {kUsePulse4, "Pulse4"},
                                                   {kUseDecon, "Deconv"}}};

// The event switches as the driver found them, set back when it leaves.
struct saved_switches {
  bool mouse_up = false;
  bool field_change = false;
};

FieldState shown_if(bool shown) { return shown ? FieldState::kEnabled : FieldState::kHidden; }

saved_switches enter(deconv_state& state, analysis_context& context, int row, int mode) {
  state = deconv_state{};
  state.context = &context;
  state.row = row;
  state.mode = mode;
  const saved_switches at_entry{enable_mouse_up_events(true), enable_field_change_events(true)};
  state.listing = NEW_SCRATCH_FILE("LIST_", ".lst");
  state.answer_file = session_files().answer_file;
  write_file_noting_failure(state.listing, deconv_listing_heading(mode), kListingDurability);
  return at_entry;
}

void reload(deconv_state& state) {
  state.results_listed = 0;
  state.failed_model.clear();
  hide_dialog();
  state.dialog = load_dialog(kDialog);
  state.dialog.set_title(state.mode == 0 ? "Quillotan Analysis" : "Deconv Analysis");
  for (int field : kQuillotanFields) state.dialog.set_field_state(field, shown_if(state.mode == 0));
  state.dialog.set_field_reports_changes(kHalfLives, true);
  state.copy.load();
  state.auto_triage = state.mode == 0 ? 1 : 0;
  state.dialog.put_check_box(kAutoTriage, state.auto_triage == 1);
  state.triage_p = 0.05f;
  state.dialog.put_field_real(kTriageP, state.triage_p, "(F10.3)");
  state.dialog.set_spinner_step(kTriageP, 0.01, 0.05);
}

void loop_head(const deconv_state& state) {
  const data_set_record& record = state.copy.record;
  state.dialog.put_field_text(kAutomaticStatus, " ");
  for (int field : {kPrintButton, kViewButton}) {
    state.dialog.set_field_state(field, shown_if(state.results_listed == 1));
  }
  const FieldState second = const_pulse_model_view(record).nHL() == 1 ? FieldState::kDisabled : FieldState::kEnabled;
  for (int field : kSecondComponentBars) state.dialog.set_field_state(field, second);
  for (const slot_button& button : kSlotButtons) {
    const int slot = result_slot_of(button.analysis);  // 0: that analysis is not installed
    state.dialog.set_field_state(button.button, shown_if(slot != 0 && slot_holds_model(record, slot)));
  }
  std::string graph = session_files().graphics_file;
  int failed = 0;
  SHOW_GRF_FILE(graph, failed);
}

void redisplay(const deconv_state& state) {
  state.dialog.put_check_box(kPlotAsYouFit, state.plot_as_you_fit == 1);
  state.dialog.put_check_box(kAutoTriage, state.auto_triage == 1);
  const FieldState p_field = shown_if(state.auto_triage == 1 && state.mode == 0);
  state.dialog.set_field_state(kTriageP, p_field);
  state.dialog.set_field_state(kTriagePCaption, p_field);
  state.dialog.show(DialogShowKind::kModeless, 0, 0);
}

// The driver's own controls and keywords, in the order they are tested.
resume dispatch(deconv_state& state, const driver_event& event) {
  if (const std::optional<resume> next = edit_parameters(state, event)) return *next;
  if (event.type > 0) read_grid_values(state);
  if (const std::optional<resume> next = move_track_bar(state, event)) return *next;
  if (button_or_keyword(event, kReadAnswerFile, kReadAnswerFileKeyword)) return read_answer_file_command(state, event);
  if (button_or_keyword(event, kClear, kDeconClearKeyword)) return clear_command(state);
  if (button_or_keyword(event, kPrelumen, kPrelumenKeyword)) return prelumen_command(state, event);
  if (const std::optional<resume> next = transfer_command(state, event)) return *next;
  if (button_or_keyword(event, kStoreButton, kStoreResultsKeyword)) return store_command(state, event);
  if (button_or_keyword(event, kRecallButton, kRecallResultsKeyword)) return recall_command();
  if (button_or_keyword(event, kPrintButton, kDeconPrintKeyword)) return print_command(state);
  if (pressed(event, kViewButton)) return view_command(state);
  if (event.is_command(kAutomaticKeyword)) return automatic_command(state, event);
  if (pressed(event, kQuillotan)) {
    if (const std::optional<resume> stop = check_before_automatic_analysis(state)) return *stop;
    return automatic_command(state, event);
  }
  state.dialog.put_field_text(kAutomaticStatus,
                              quillotan_status_code(state.auto_repeated, state.auto_ends_excluded, 0));
  if (calculate_requested(event)) return calculate_command(state, event);
  if (event.type == kEventMouseUp) return release_on_graph(state, event);
  return resume::kRefresh;
}

// Where the driver goes on after what a pass of the shell loop found.
resume resume_after(deconv_state& state, const driver_event& event, driver_pass pass) {
  switch (pass) {
    case driver_pass::kLeave:
      return resume::kLeave;
    case driver_pass::kBooksHandled:
      return resume::kLoopHead;
    case driver_pass::kSpreadsheetDone:
      enable_mouse_up_events(true);
      enable_field_change_events(true);
      // The spreadsheet may have made another set current: the copies are then that set's.
      return state.copy.stale() ? resume::kReload : resume::kRefresh;
    case driver_pass::kMouseDown:
      return press_on_graph(state, event);
    case driver_pass::kDataSetChanged:
      return resume::kReload;
    case driver_pass::kOwnEvent:
      return dispatch(state, event);
  }
  return resume::kRefresh;
}

// The steps from the resume point on, up to the dialog shown for the next event.
void resume_at(deconv_state& state, resume at) {
  if (at == resume::kReload) reload(state);
  if (at == resume::kReload || at == resume::kRefresh) refresh_model(state);
  if (at != resume::kRedisplay) loop_head(state);
  redisplay(state);
}

void leave(deconv_state& state, const saved_switches& at_entry) {
  state.dialog.unload();
  state.copy.points.clear();
  delete_file(state.listing);
  enable_mouse_up_events(at_entry.mouse_up);
  enable_field_change_events(at_entry.field_change);
}

// One run of the driver on a state that outlives it.
struct deconv_run {
  deconv_state* state = nullptr;
  saved_switches at_entry;
};

// The driver of the mode on a state of its own, which its entry keeps.
analysis_driver driver_of_mode(int mode) {
  return [state = std::make_shared<deconv_state>(), mode](int row) { return deconv_driver(*state, row, mode); };
}

}  // namespace

driver_interface deconv_driver(deconv_state& state, int row, int mode) {
  auto run = std::make_shared<deconv_run>();
  run->state = &state;
  return {.load =
              [run, row, mode](analysis_context& context) {
                run->at_entry = enter(*run->state, context, row, mode);
                resume_at(*run->state, resume::kReload);
                return true;
              },
          .event =
              [run](analysis_context&, const driver_event& event, driver_pass pass) {
                const resume at = resume_after(*run->state, event, pass);
                if (at == resume::kLeave) return false;
                resume_at(*run->state, at);
                return true;
              },
          .leave = [run](analysis_context&) { leave(*run->state, run->at_entry); },
          .copy = std::shared_ptr<working_copy>(run, &state.copy)};
}

void DECONV_ANALYSIS(deconv_state& state, int row, int mode) {
  run_driver(row, [&state, mode](int row_run) { return deconv_driver(state, row_run, mode); });
}

analysis_entry deconv_analysis() {
  return {.key = "Deconv",
          .title = "Deconv Algorithm",
          .result_slot = kDeconvSlot,
          .guide_page = "09_deconv.md",
          .driver = driver_of_mode(kDeconvMode),
          .commands = {calculate_command_declaration()}};
}

analysis_entry quillotan_analysis() {
  return {.key = "Quillotan",
          .title = "Quillotan Algorithm",
          .guide_page = "04_quillotan.md",
          .driver = driver_of_mode(kQuillotanMode),
          .commands = {automatic_command_declaration()}};
}

void install_deconv_drivers() {
  install_analysis(deconv_analysis());
  install_analysis(quillotan_analysis());
}

}  // namespace tervalix
