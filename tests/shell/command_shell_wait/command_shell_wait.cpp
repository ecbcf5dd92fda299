// Opens the program's main window on a real display as the shell starts it
// and chooses Tools > Command Shell, whose terminal is the program given:
// the terminal runs while the program waits for it. Usage:
// shell_command_shell_wait <root> <terminal program>, <root> being a scratch
// root folder. Exits 0 once the terminal has ended.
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
#include "session/user_registry.h"
#include "shell/algorithm_table.h"
#include "shell/common_commands.h"
#include "shell/main_program.h"
#include "support/display_settle.h"

int main(int argc, char** argv) {
  using namespace tervalix;
  if (argc != 3) {
    std::fprintf(stderr, "usage: shell_command_shell_wait <root> <terminal program>\n");
    return 1;
  }
  prepare_floating_point();
  start_kit(argc, argv);
  if (!kit_is_interactive()) {
    std::fprintf(stderr, "shell_command_shell_wait: no display\n");
    return 1;
  }
  set_question_mode(QuestionMode::kUnattended);
  start_session_in(std::string(argv[1]) + "/");
  reset_main_program();
  INIT_DATA_SET_STORE();
  load_main_menu(kMainMenu);
  load_toolbar(kMainToolbar);
  show_main_window();
  BUILD_ALGORITHM_MENU();
  testing_support::settle_display();

  USER_REGISTRY_SET("Terminal", argv[2]);
  // The menu choice as the dispatcher hands it to its handler.
  int type = kEventMenuSelect;
  Event shell;
  shell.kind = kEventMenuSelect;
  shell.value1 = kCommandShellItem;
  std::string text;
  HANDLE_COMMAND_PROMPT(type, shell, text);
  reset_main_window();
  return 0;
}
