// Opens the program's main window on a real display as the shell starts it,
// reads two data sets through the dispatcher from a command file, and saves
// what a user would see: the window, the Data_Select popup with one and with
// two sets, and the menu model (texts, enabled and checked states) as the
// display's menu widgets hold it. Usage: shell_main_window_grab <root>, where
// <root> is a scratch root folder holding data/subject01.dat,
// data/subject02.dat and system/tervalix.bmp; writes into <root>:
//   window.png, data_select_one.png, data_select_two.png and model.txt with
//   "title <text>", one "bar <text>" per menu bar popup, and
//   "<id> <enabled 0/1> <checked 0/1> <text>" per entry named on the command
//   line after the root.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
#include "support/display_session.h"

namespace {

using namespace tervalix;

int fail(const char* step) {
  std::fprintf(stderr, "shell_main_window_grab: %s\n", step);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: shell_main_window_grab <root> <id>...");
  const std::string root = std::string(argv[1]) + "/";
  if (!testing_support::start_display_session(argc, argv, "shell_main_window_grab", root)) return 1;

  std::ofstream(root + "two.bat") << "READ_NATIVE " << WORKING_FOLDER() << "subject01.dat\nONE_READ\n"
                                  << "READ_NATIVE " << WORKING_FOLDER() << "subject02.dat\nTWO_READ\n";
  if (!OPEN_COMMAND_FILE(root + "two.bat")) return fail("command file not opened");
  testing_support::run_until("ONE_READ");
  if (!save_menu_popup_picture(kDataSelectPopup, root + "data_select_one.png")) return fail("popup picture");
  testing_support::run_until("TWO_READ");  // the pass before it refreshed the window with two sets
  testing_support::settle_display();
  if (!save_main_window_picture(root + "window.png")) return fail("window picture");
  if (!save_menu_popup_picture(kDataSelectPopup, root + "data_select_two.png")) return fail("popup picture");

  std::ofstream model(root + "model.txt");
  model << "title " << main_window_title() << '\n';
  for (const std::string& title : menu_bar_titles()) model << "bar " << title << '\n';
  for (int i = 2; i < argc; ++i) {
    const int id = std::atoi(argv[i]);
    model << id << ' ' << menu_enabled(id) << ' ' << menu_checked(id) << ' ' << menu_text(id) << '\n';
  }
  return model ? 0 : fail("model not written");
}
