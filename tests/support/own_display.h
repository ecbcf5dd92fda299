// For the tests that run a program on a real X display: every such run goes
// through on_own_display.sh, which gives it an Xvfb display of its own (a
// number no other server holds, locked for the run, admitting this run's
// clients only) and, for the tests that act there as its user through
// xdotool, an Openbox window manager of its own; a start that fails is tried
// again before the test is judged. Also what the scripts of display_wait.sh
// gave up waiting for.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/test_files.h"

namespace tervalix::testing_support {

// True when Xvfb and the tools on_own_display.sh uses are installed.
inline bool own_display_installed() {
  ProcessRequest probe;
  probe.arguments = {"sh", "-c", "command -v Xvfb xauth mcookie xprop >/dev/null"};
  return run_program(probe).exit_code == 0;
}

// True when, besides, Openbox and xdotool are installed.
inline bool window_manager_tools_installed() {
  ProcessRequest probe;
  probe.arguments = {"sh", "-c", "command -v openbox xdotool >/dev/null"};
  return own_display_installed() && run_program(probe).exit_code == 0;
}

// The folder of on_own_display.sh, display_wait.sh and terminal/.
inline std::string display_scripts() { return std::string(TERVALIX_SOURCE_DIR) + "/tests/support/"; }

// The line that gives a stand-in user's script the waits of display_wait.sh.
inline std::string display_waits_line() { return ". '" + display_scripts() + "display_wait.sh'\n"; }

// The arguments that run the program on a display of its own of the size
// ("1024x768"), without a window manager.
inline std::vector<std::string> on_own_display(const std::string& screen, std::vector<std::string> program) {
  std::vector<std::string> arguments = {display_scripts() + "on_own_display.sh", screen};
  arguments.insert(arguments.end(), program.begin(), program.end());
  return arguments;
}

// The program, run on a display of its own of the size ("1400x1000") under
// Openbox with the extra environment entries; the desktop's terminal, which
// runs what a DOS line starts, is the stand-in of terminal/, found before
// the programs of PATH (the environment's entry, else ours). A wait of
// display_wait.sh that gives up, in on_own_display.sh or in a script the
// program runs, leaves its line in waits_file. The time limit only bounds a
// hang: each wait has a deadline of its own.
inline ProcessResult run_under_window_manager(const std::vector<std::string>& program,
                                              std::vector<std::string> environment, const std::string& screen,
                                              const std::string& waits_file) {
  ProcessRequest request;
  request.arguments = {display_scripts() + "on_own_display.sh", screen, "--window-manager"};
  request.arguments.insert(request.arguments.end(), program.begin(), program.end());
  const char* ours = std::getenv("PATH");
  std::string path = ours != nullptr ? ours : "/usr/bin:/bin";
  for (const std::string& entry : environment)
    if (entry.starts_with("PATH=")) path = entry.substr(5);
  std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("PATH="); });
  request.environment = std::move(environment);
  request.environment.push_back("QT_QPA_PLATFORM=xcb");
  request.environment.push_back("DISPLAY_WAITS_FILE=" + waits_file);
  request.environment.push_back("PATH=" + display_scripts() + "terminal:" + path);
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
