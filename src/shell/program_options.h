// The program options, found in the program's arguments as one text (the
// saved command line). Pure: nothing here acts on an option.
#pragma once

#include <string>

namespace tervalix {

enum class one_shot_option { kNone, kEdit, kHelp, kChangeFolder, kPrint, kShell };

struct program_options {
  // The first one-shot option in the order -EDIT, -HELP, -CD, -PRINT, -SHELL;
  // it does its job and ends the program.
  one_shot_option one_shot = one_shot_option::kNone;
  // The file or folder of "-EDIT:", "-CD:" or "-PRINT:" (the whole rest of the
  // arguments, trimmed); "" asks the user.
  std::string one_shot_argument;
  // The word after the first "@" (or "-@") that begins an argument; "" when
  // there is none or nothing follows.
  bool command_file_option = false;
  std::string command_file;
  bool dash_at_option = false;  // "-@" (plain or quoted) stands in the arguments
  bool grf_view = false;        // "-grf_view": ask for a graphics file at once
};

// One-shot options and "@" count only where an argument begins with them (a
// path that merely contains "-help" or "@" is a plain word); "-SHELL" only at
// the very beginning of the arguments.
program_options parse_program_options(const std::string& saved_command_line);

// True when an argument of the saved command line is the option itself (any
// case), not a text that merely contains it.
bool has_option_argument(const std::string& saved_command_line, const std::string& option);

}  // namespace tervalix
