// MAIN_PROGRAM and START_UP_SHELL: the program's start and its main loop.
// Without data the loop takes events one at a time through
// HANDLE_COMMON_EVENT; with data it spends its time inside the driver of the
// selected algorithm.
#include "shell/main_program.h"

#include <utility>

#include "data/converter_list.h"
#include "data/data_store.h"
#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/floating_point.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_start.h"
#include "session/termination.h"
#include "session/text_file_services.h"
#include "session/user_registry.h"
#include "session/user_teller.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/help_files.h"
#include "shell/introduction_dialog.h"
#include "shell/program_options.h"
#include "shell/viewer_link.h"

namespace tervalix {

namespace {


// The one-shot options each do their job and end the program.
void run_one_shot_option(const program_options& options) {
  std::string argument = options.one_shot_argument;
  switch (options.one_shot) {
    case one_shot_option::kNone:
      return;
    case one_shot_option::kEdit:
      EDIT_TEXT_FILE(argument, 1);
      break;
    case one_shot_option::kHelp: {
      Event help;
      help.kind = kEventMenuSelect;
      help.value1 = kHelpFilesItem;
      int type = help.kind;
      HELP_FILES_DIALOG(type, help, argument);
      break;
    }
    case one_shot_option::kChangeFolder:
      if (argument.empty()) argument = select_folder("Select the New Default Folder", WORKING_FOLDER());
      if (!argument.empty()) MAKE_DEFAULT_FOLDER(argument, "Y");
      break;
    case one_shot_option::kPrint:
      PRINT_TEXT_FILE(argument, " ", argument);
      break;
    case one_shot_option::kShell:
      OPEN_COMMAND_PROMPT();
      break;
  }
  TERMINATE_PROGRAM();
}

// A session started with "-@" opens its window in the command-file style.
void open_main_window(bool command_file_style) {
  load_main_menu(kMainMenu);
  load_toolbar(kMainToolbar);
  set_main_window_title((PROGRAM_BASE_NAME() + "    " + WORKING_FOLDER()).substr(0, 80));
  show_main_window(command_file_style ? MainWindowStyle::kCommandFile : MainWindowStyle::kInteractive);
}

}  // namespace

void START_UP_SHELL(int argc, char** argv) {
  // What the lower layers tell or ask the user, the question module shows,
  // and a download's notice the shell's own.
  user_teller teller = question_module_teller();
  teller.download_started = show_download_notice;
  teller.download_ended = hide_download_notice;
  bind_user_teller(std::move(teller));
  START_UP_SESSION(argc, argv);
  set_display_formatter([](const std::string& format, double value) { return format_values(format, value); });
  const program_options options = parse_program_options(SAVED_COMMAND_LINE());
  run_one_shot_option(options);
  INIT_DATA_SET_STORE();
  shell_load_graph_option_states();
  if (options.command_file_option) OPEN_COMMAND_FILE(options.command_file);
  open_main_window(options.dash_at_option);
  LOAD_CONVERTER_LIST();
  shell_start_viewer(options.grf_view);
}

void MAIN_LOOP_PASS() {
  if (DATA_SET_COUNT() == 0) {
    menu_set_enabled(kSummaryBooksItem, false);
    set_introduction_visible(true, false);
  } else {
    // Once data are read the notice has done its job.
    set_introduction_visible(false, false);
    menu_set_enabled(kSummaryBooksItem, true);
  }
  for (int row = 1; row <= algorithm_count(); ++row) {
    if (DATA_SET_COUNT() < 1 || SELECTED_ALGORITHM() != row) continue;
    run_analysis_driver(row);
    if (!ALGORITHM_ROW(row).needs_two_sets || DATA_SET_COUNT() > 1) return;
  }
  int event_type = 0;
  Event event_message;
  std::string command_text;
  HANDLE_COMMON_EVENT(event_type, event_message, command_text);
}

void MAIN_PROGRAM(int argc, char** argv, void (*install_analyses)()) {
  // The program's session, current for the whole run. The program ends in
  // TERMINATE_PROGRAM, which does every part of the ending itself (session
  // files, log, temp folder, flushing the C streams) and leaves by _Exit:
  // no destructor runs, so the session, a static, is alive to the very end
  // and nothing waits for its parts to go.
  static session program_session;
  const session_scope running(program_session);
  install_analyses();
  prepare_floating_point();
  START_UP_SHELL(argc, argv);
  BUILD_ALGORITHM_MENU();
  for (;;) MAIN_LOOP_PASS();
}

}  // namespace tervalix
