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
#include "numeric_text/floating_point.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "session/user_registry.h"
#include "shell/algorithm_table.h"
#include "shell/common_commands.h"
#include "shell/main_program.h"
#include "support/display_session.h"

int main(int argc, char** argv) {
  using namespace tervalix;
  if (argc != 3) {
    std::fprintf(stderr, "usage: shell_command_shell_wait <root> <terminal program>\n");
    return 1;
  }
  if (!testing_support::start_display_session(argc, argv, "shell_command_shell_wait", std::string(argv[1]) + "/"))
    return 1;

  USER_REGISTRY_SET("Terminal", argv[2]);
  // The menu choice as the dispatcher hands it to its handler.
  int type = kEventMenuSelect;
  Event shell;
  shell.kind = kEventMenuSelect;
  shell.value1 = kCommandShellItem;
  std::string text;
  HANDLE_COMMAND_PROMPT(type, shell, text);
  return 0;
}
