// The common event dispatcher. Each pass refreshes the main window from the
// program's state, takes the next event (a command-file line before any GUI
// event) and offers it to the common handlers in a fixed order. A handled
// event is consumed, except those after which the caller must look at the
// data and the selection again; every other event goes back to the caller.
#include "shell/common_dispatcher.h"

#include <optional>

#include "data/data_store.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/terminating_signals.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/termination.h"
#include "shell/algorithm_table.h"
#include "shell/batch_queue.h"
#include "shell/command_files.h"
#include "shell/common_commands.h"
#include "shell/help_files.h"
#include "shell/file_system_commands.h"
#include "shell/introduction_dialog.h"
#include "shell/menu_states.h"
#include "shell/tips.h"
#include "shell/viewer_link.h"

namespace tervalix {

namespace {

// What the dispatcher does once an entry has handled the event.
enum class after_handling { kNextEvent, kReturnToCaller };

struct chain_entry {
  common_handler handler;
  after_handling after;
  bool only_without_command_file;  // menu items ignored while a command file runs
};

// BOOKS is the analyses' command: without a data set no analysis runs to
// take it, and its argument lines are taken along so that none runs as a
// command.
int refuse_books_without_data(int& /*event_type*/, Event& /*event_message*/, std::string& command_text) {
  if (DATA_SET_COUNT() != 0 || !recognises_command(command_text, "BOOKS")) return 0;
  constexpr int kBooksArgumentLines = 5;  // four names and the partial-rows switch
  for (int k = 0; k < kBooksArgumentLines; ++k) NEXT_COMMAND_LINE();
  WRITE_LOG_LINE("BOOKS IGNORED: NO DATA SET IS LOADED");
  fail_step("BOOKS: no data set is loaded, no book was written");
  return 1;
}

// The test chain in its order.
const chain_entry kChain[] = {
    {HANDLE_EXIT, after_handling::kNextEvent, false},
    {HANDLE_EDIT_GRAPHICS_FILE, after_handling::kNextEvent, false},
    {HANDLE_EDIT_TEXT_FILE, after_handling::kNextEvent, true},
    {HANDLE_VIEW_SESSION_FILE, after_handling::kNextEvent, true},
    {HANDLE_PRINT_SESSION_FILE, after_handling::kNextEvent, false},
    {HANDLE_PRINT_GRAPH, after_handling::kNextEvent, false},
    {HANDLE_PRINT_TEXT_FILE, after_handling::kNextEvent, false},
    {HANDLE_SAVE_SESSION_FILE_AS, after_handling::kNextEvent, false},
    {HANDLE_SAVE_GRAPH_ASCII, after_handling::kNextEvent, false},
    {HANDLE_EXPORT_GRAPH, after_handling::kNextEvent, false},
    {HANDLE_COPY_GRAPH_TO_CLIPBOARD, after_handling::kNextEvent, false},
    {READ_DATA_FILE, after_handling::kReturnToCaller, false},
    {HANDLE_LOAD_GRAPHICS_FILE, after_handling::kReturnToCaller, false},
    {WRITE_DATA_FILE, after_handling::kNextEvent, false},
    {HANDLE_SELECT_DATA_SET, after_handling::kReturnToCaller, false},
    {HANDLE_ALGORITHM_CHOICE, after_handling::kReturnToCaller, false},
    {HANDLE_STEP_GRAPH, after_handling::kNextEvent, false},
    {HANDLE_RESET, after_handling::kReturnToCaller, false},
    {HANDLE_CHANGE_FOLDER, after_handling::kNextEvent, false},
    {HANDLE_RUN_COMMAND_FILE, after_handling::kNextEvent, false},
    {COPY_DELETE_COMMAND, after_handling::kNextEvent, false},
    {refuse_books_without_data, after_handling::kNextEvent, false},
    {HANDLE_COMMAND_PROMPT, after_handling::kNextEvent, true},
    {HANDLE_EDIT_GRAPHICS_INITIALISATION, after_handling::kNextEvent, true},
    {HANDLE_CALCULATOR, after_handling::kNextEvent, true},
    {HELP_FILES_DIALOG, after_handling::kNextEvent, true},
    {OPEN_HOME_PAGE, after_handling::kNextEvent, true},
    {OPEN_BEGIN_HERE, after_handling::kNextEvent, true},
    {HANDLE_IDLE_TIMER, after_handling::kNextEvent, false},
    {HANDLE_TIP_TIMER, after_handling::kNextEvent, false},
    {QUEUE_BATCH_JOBS, after_handling::kNextEvent, false},
};

// Sets the title, every item state, the introduction and the graph from the
// program's state.
void refresh_main_window() {
  set_main_window_title(std::string(ALGORITHM_ROW(SELECTED_ALGORITHM()).key) + "    " + WORKING_FOLDER());
  shell_facts facts;
  facts.data_sets = DATA_SET_COUNT();
  facts.graph_loaded = shell_graph_loaded();
  facts.next_graph = shell_next_graph_available();
  facts.previous_graph = shell_previous_graph_available();
  facts.spreadsheet_open = spreadsheet_open();
  apply_shell_item_states(facts);
  // Without data the start picture and the notice show until a graph is
  // loaded; with data the main loop looks after the notice.
  if (facts.data_sets == 0 && !facts.graph_loaded) draw_start_picture();
  if (facts.data_sets == 0) set_introduction_visible(!facts.graph_loaded, true);
  shell_refresh_graph(facts.graph_loaded);
}

// The next GUI event. When nobody can answer (no display), only events the
// program queued itself are taken; with none left and no command file open
// the session ends as the exit command ends it.
std::optional<Event> next_user_event() {
  enable_mouse_move_events(shell_graph_loaded());
  if (!tip_open()) start_timer(kIdleTimer, kIdleMilliseconds);
  if (kit_is_interactive()) return wait_event();
  std::optional<Event> queued = poll_event();
  if (queued || command_file_depth() > 0) return queued;
  WRITE_LOG_LINE("No command file is left and no user can answer: the session ends.");
  end_session_by_exit();
}

bool runs_chain_entry(const chain_entry& entry, int& event_type, Event& event_message,
                      std::string& command_text) {
  if (entry.only_without_command_file && command_file_depth() > 0) return false;
  return entry.handler(event_type, event_message, command_text) == 1;
}

}  // namespace

int HANDLE_COMMON_EVENT(int& event_type, Event& event_message, std::string& command_text) {
  event_type = 0;
  event_message = Event{};
  command_text.clear();
  bool refresh = true;
  for (;;) {
    if (refresh) refresh_main_window();
    refresh = true;
    judge_step_outcome();
    log_unclaimed_command_line();
    act_on_terminating_signal();  // a command file takes no kit pass between its lines
    const std::string line = command_file_depth() > 0 ? NEXT_COMMAND_LINE() : std::string();
    if (!line.empty()) {
      await_command_handler(line);
      enable_mouse_move_events(false);
      event_message = Event{};
      event_message.kind = kEventCommandLine;
      event_message.value1 = -1;
      command_text = line;
    } else {
      command_text.clear();
      std::optional<Event> user_event = next_user_event();
      if (!user_event) continue;
      event_message = *user_event;
    }
    event_type = event_message.kind;
    if (event_type == kEventResize || event_type == kEventExpose) continue;
    CLOSE_TIP();
    if (event_type == kEventMouseMove) {
      shell_track_crosshair(event_message.x, event_message.y);
      refresh = false;
      continue;
    }
    if (shell_apply_graph_option(event_message.value1)) continue;
    bool consumed = false;
    for (const chain_entry& entry : kChain) {
      if (!runs_chain_entry(entry, event_type, event_message, command_text)) continue;
      claim_command_line();
      if (entry.after == after_handling::kReturnToCaller) return 0;
      consumed = true;
      break;
    }
    if (!consumed) return 0;
  }
}

void end_session_by_exit() {
  judge_step_outcome();
  WRITE_COMMAND_FILE_LINE("EXIT");
  shell_give_up_graph();
  TERMINATE_PROGRAM();
}

}  // namespace tervalix
