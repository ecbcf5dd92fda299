// Starting other programs. Programs always start from an argument vector;
// no shell ever sees a file name.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tervalix {

struct ProcessRequest {
  std::vector<std::string> arguments;   // program first
  std::string working_folder;           // "" starts it in the session's folder
  bool visible = false;                 // show a window (a terminal) for it
  bool wait = true;                     // block until it ends
  int time_limit_seconds = -1;          // -1: no limit (only when waiting)
  std::vector<std::string> environment; // extra NAME=value entries
  std::string error_output;             // a file made anew for its standard error ("", or one
                                        // that cannot be made, keeps ours)
  // Asked between looks at a waited program: true ends the program (with
  // everything it started) and the wait. It may process the window's events.
  std::function<bool()> cancel_requested;
};

struct ProcessResult {
  bool started = false;     // false: the program could not be started
  bool timed_out = false;   // it ran past the limit and was ended
  bool cancelled = false;   // cancel_requested ended it
  int exit_code = -1;       // valid when started, waited, not timed out nor cancelled
  std::string error;        // why it did not start
};

ProcessResult run_program(const ProcessRequest& request);

// Splits a command configured by the user (editor, print command) into words;
// double quotes group a word with blanks.
std::vector<std::string> split_command_words(const std::string& command);

}  // namespace tervalix
