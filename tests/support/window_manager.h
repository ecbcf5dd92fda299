// For the tests that run a program on an Xvfb display under the Openbox
// window manager and act there as its user through xdotool: the run, and what
// the scripts of display_wait.sh gave up waiting for.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/test_files.h"

namespace tervalix::testing_support {

// True when xvfb-run, Openbox, xdotool and xprop are installed.
inline bool window_manager_tools_installed() {
  ProcessRequest probe;
  probe.arguments = {"sh", "-c", "command -v xvfb-run openbox xdotool xprop >/dev/null"};
  return run_program(probe).exit_code == 0;
}

// The folder of with_window_manager.sh, display_wait.sh and terminal/.
inline std::string display_scripts() { return std::string(TERVALIX_SOURCE_DIR) + "/tests/support/"; }

// The line that gives a stand-in user's script the waits of display_wait.sh.
inline std::string display_waits_line() { return ". '" + display_scripts() + "display_wait.sh'\n"; }

// The program, run on a new Xvfb screen of the size ("1400x1000") under
// Openbox with the extra environment entries; the desktop's terminal, which
// runs what a DOS line starts, is the stand-in of terminal/. A wait of
// display_wait.sh that gives up, in with_window_manager.sh or in a script the
// program runs, leaves its line in waits_file. The time limit only bounds a
// hang: each wait has a deadline of its own.
inline ProcessResult run_under_window_manager(const std::vector<std::string>& program,
                                              std::vector<std::string> environment, const std::string& screen,
                                              const std::string& waits_file) {
  ProcessRequest request;
  request.arguments = {"xvfb-run", "-a", "-s", "-screen 0 " + screen + "x24",
                       display_scripts() + "with_window_manager.sh"};
  request.arguments.insert(request.arguments.end(), program.begin(), program.end());
  request.environment = std::move(environment);
  request.environment.push_back("QT_QPA_PLATFORM=xcb");
  request.environment.push_back("DISPLAY_WAITS_FILE=" + waits_file);
  const char* path = std::getenv("PATH");
  request.environment.push_back("PATH=" + display_scripts() + "terminal:" + (path != nullptr ? path : "/usr/bin:/bin"));
  request.time_limit_seconds = 270;
  return run_program(request);
}

// What the scripts gave up waiting for, a line each; "" when nothing.
inline std::string waits_given_up(const std::string& waits_file) {
  std::string text;
  for (const std::string& line : read_lines(waits_file)) text += line + "\n";
  return text;
}

}  // namespace tervalix::testing_support
