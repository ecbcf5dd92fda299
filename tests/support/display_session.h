// For the programs that walk the shell's main window on a real display: the
// unattended session they start, with the main window shown as the shell
// shows it, and the dispatcher passes that run a command file's lines.
#pragma once

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include "analyses/analysis_table.h"
#include "data/data_store.h"
#include "platform/events.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/floating_point.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"
#include "support/display_settle.h"

namespace tervalix::testing_support {

// Starts the kit and an unattended session in root (a folder text ending in
// "/") with the main window, its menus (every analysis's row on its
// placeholder) and toolbar shown and settled. False,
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
  install_analysis_rows();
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

// The opening of a walk program's main: its one argument is the scratch root
// (its folder text, ending in "/", is put in root), where the display
// session starts. False, with the usage or the reason on standard error,
// when the program cannot walk.
inline bool start_walk(int argc, char** argv, const char* program, std::string& root) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <root>\n", program);
    return false;
  }
  root = std::string(argv[1]) + "/";
  return start_display_session(argc, argv, program, root);
}

// Dispatcher passes until the command file's given line comes back unhandled.
inline void run_until(const std::string& line) {
  int type = 0;
  Event message;
  std::string text;
  do HANDLE_COMMON_EVENT(type, message, text);
  while (text != line);
}

// Reads the series of the data folder named, through a command file in root,
// as a user's READ_NATIVE lines do; false when the command file does not open.
inline bool read_series(const std::string& root, std::initializer_list<const char*> names) {
  std::ofstream file(root + "read.bat");
  for (const char* name : names) file << "READ_NATIVE " << WORKING_FOLDER() << name << "\n";
  file << "SERIES_READ\n";
  file.close();
  if (!OPEN_COMMAND_FILE(root + "read.bat")) return false;
  run_until("SERIES_READ");
  return true;
}

}  // namespace tervalix::testing_support
