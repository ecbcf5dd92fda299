// The gate through which the names that commands give become files. Every
// command that takes a name passes it here first; every command that writes
// the file it is named (a data file, a graph, a summary book, a copy, a
// session file saved under a new name) passes it as an output name. What the
// gate refuses is told (a box, on standard error when unattended), logged
// and a failed step, and nothing is written or read under the name.
#pragma once

#include <string>
#include <string_view>

#include "shell/command_files.h"

namespace tervalix {

// True, after the refusal, when the name holds a line break or another
// control character: a NUL would cut the name short, a line end would add
// lines of its own to the history that records it. A command whose lines
// after it would act on other data when it fails (a read) ends the run.
bool name_refused(std::string_view command, const std::string& name, step_end end = step_end::kRunGoesOn);

// True, after the refusal, when the command may not write the named file:
// its name holds a control character, or it is a file the session holds
// open or will append to (see session_file_named); the file keeps every
// byte it had.
bool output_name_refused(std::string_view command, const std::string& name);

// Which of the files the session holds open or will append to the path
// leads to ("the session log", "the command file being read", ...), "" when
// none: the command files being read, the command history, the session log,
// the answer file, the session graphics file and the kill list. Files are
// told by their identity, so that no other spelling of a name, no link and
// no other current folder hides one.
std::string session_file_named(const std::string& path);

// Which of the session's files removing the entry named would remove, ""
// when none: the files of session_file_named but the command files being
// read, whose reading goes on from the file opened. A link is judged as
// itself, since removing it leaves the file it leads to.
std::string session_file_removed_by(const std::string& path);

}  // namespace tervalix
