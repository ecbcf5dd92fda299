// Starting other programs. Programs always start from an argument vector;
// no shell ever sees a file name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalix {

// The one gate through which every argument vector of a program the session
// starts is built. The program and its own fixed options are written by the
// code as they stand. A value from outside (a file or folder name, a host or
// user name, a number typed in a dialog, a setting) goes in as a value, so
// that no tool takes it for one of its options: a name is made so that it
// cannot start with '-' ("./" before a relative name that does); any other
// value shaped as an option ('-' followed by a letter or by '-') is refused,
// and so is an argument holding a NUL, which the program would get cut short.
class program_arguments {
 public:
  explicit program_arguments(std::string program);

  // A fixed option or word of the code's own.
  program_arguments& option(std::string text);
  // The words of a command the user configured (an editor, a terminal): the
  // command itself, taken as it stands.
  program_arguments& options(const std::vector<std::string>& words);
  // A file or folder name from outside; what names it for a refusal ("the
  // job list").
  program_arguments& name(std::string_view name, std::string_view what);
  // Any other value from outside ("the update server").
  program_arguments& value(std::string_view text, std::string_view what);

  const std::vector<std::string>& words() const { return words_; }
  // The first refusal, "" when every value went in: "the update server
  // \"-oX\" is shaped as an option (...), which ftp_transfer would take as one".
  const std::string& refusal() const { return refusal_; }

 private:
  bool refuse_nul(std::string_view text, std::string_view what);

  std::vector<std::string> words_;
  std::string refusal_;
};

struct ProcessRequest {
  std::vector<std::string> arguments;   // program first
  std::string refusal;                  // the gate's refusal: the program is not started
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

  // The arguments as the gate built them, with its refusal.
  void set_arguments(const program_arguments& gated);
};

struct ProcessResult {
  bool started = false;     // false: the program could not be started
  bool timed_out = false;   // it ran past the limit and was ended
  bool cancelled = false;   // cancel_requested ended it
  int exit_code = -1;       // valid when started, waited, not timed out nor cancelled
  std::string error;        // why it did not start
};

// Starts the program, unless the gate refused its arguments or an
// environment entry holds a line end or NUL (a reader of the environment
// would see another entry, or the value cut short): error then says why.
ProcessResult run_program(const ProcessRequest& request);

// Splits a command configured by the user (editor, print command) into words;
// double quotes group a word with blanks.
std::vector<std::string> split_command_words(const std::string& command);

}  // namespace tervalix
