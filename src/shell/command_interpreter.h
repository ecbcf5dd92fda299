// Work handed to the operating system's command interpreter (/bin/sh) and to
// further instances of this program. Every caller waits for the end of what
// it started, without a time limit.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/process.h"
#include "shell/core/queue_job_script.h"

namespace tervalix {

// Runs a script file of the command interpreter from working_folder ("" keeps
// the current folder) and waits for its end; between_looks, when given, runs
// at every look at the script (true ends it), so that a program with windows
// keeps them painted.
ProcessResult run_command_script(const std::string& script, const std::string& working_folder, bool visible,
                                 std::function<bool()> between_looks = {});

// Runs a further instance of this program on a command file ("-@ <file>")
// from working_folder and waits for its end. The instance is told where its
// program file lies, so that it keeps this program's folders, draws its own
// random seed and runs unattended. between_looks serves as for a script.
ProcessResult run_program_instance(const std::string& program, const std::string& command_file,
                                   const std::string& working_folder, std::function<bool()> between_looks = {});

// How value is written into line at position at, a place of a line the
// command interpreter reads, as the text of one word. Only what the filler
// lets into a DOS line is written (dos_value_fault_of): plain names and
// numbers (letters, digits, ._-+,:/=@% and blanks) that are not shaped as
// options; a value that holds any other character (one a shell gives a
// meaning to, such as $ ` ( ) ; & | < > \ " ' { } * ? [ ] ~ ! # or a line
// end) is never written, since a command of the line may read its text once
// more, and one shaped as an option ("--upload-pack=...") is not either,
// since the command would take it as one wherever it stands. A value with
// blanks is quoted as the line's own quoting there asks (none, quotes, a
// backslash just before); nothing for it inside $( ), ${ } or backquotes,
// whose quoting is not followed here.
std::optional<std::string> shell_text_at(const std::string& line, std::size_t at, const std::string& value);

}  // namespace tervalix
