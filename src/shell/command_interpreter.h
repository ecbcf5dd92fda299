// Work handed to the operating system's command interpreter (/bin/sh) and to
// further instances of this program. Every caller waits for the end of what
// it started, without a time limit.
#pragma once

#include <string>

#include "platform/process.h"

namespace tervalix {

// Runs a script file of the command interpreter from working_folder ("" keeps
// the current folder) and waits for its end.
ProcessResult run_command_script(const std::string& script, const std::string& working_folder, bool visible);

// Runs a further instance of this program on a command file ("-@ <file>")
// from working_folder and waits for its end. The instance is told where its
// program file lies, so that it keeps this program's folders, draws its own
// random seed and runs unattended.
ProcessResult run_program_instance(const std::string& program, const std::string& command_file,
                                   const std::string& working_folder);

// The text as one word of a command-interpreter line: in single quotes, any
// single quote inside it written so that it survives.
std::string shell_quoted(const std::string& text);

}  // namespace tervalix
