// For the programs that walk the shell's main window on a real display: the
// unattended session they start, with the main window shown as the shell
// shows it, and the dispatcher passes that run a command file's lines.
#pragma once

#include <cstdio>
#include <string>

#include "data/data_store.h"
#include "platform/events.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/floating_point.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "shell/algorithm_table.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"
#include "support/display_settle.h"

namespace tervalix::testing_support {

// Starts the kit and an unattended session in root (a folder text ending in
// "/") with the main window, its menus and toolbar shown and settled. False,
// with the program's name and the reason on standard error, when there is no
// display or the menu or toolbar did not load.
inline bool start_display_session(int argc, char** argv, const char* program, const std::string& root) {
  prepare_floating_point();
  start_kit(argc, argv);
  if (!kit_is_interactive()) {
    std::fprintf(stderr, "%s: no display\n", program);
    return false;
  }
  set_question_mode(QuestionMode::kUnattended);
  start_session_in(root);
  reset_main_program();
  INIT_DATA_SET_STORE();
  if (!load_main_menu(kMainMenu) || !load_toolbar(kMainToolbar)) {
    std::fprintf(stderr, "%s: menu or toolbar not loaded\n", program);
    return false;
  }
  show_main_window();
  BUILD_ALGORITHM_MENU();
  settle_display();
  return true;
}

// Dispatcher passes until the command file's given line comes back unhandled.
inline void run_until(const std::string& line) {
  int type = 0;
  Event message;
  std::string text;
  do HANDLE_COMMON_EVENT(type, message, text);
  while (text != line);
}

}  // namespace tervalix::testing_support
