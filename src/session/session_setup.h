// The file-system half of a session's start: folders, busy marker, default
// user registry and the session file set. The session start-up runs these
// steps in their order; tests use start_session_in to get a whole session in a
// scratch root folder without the GUI kit or any outside program.
#pragma once

#include <string>

namespace tervalix {

// Creates the data and temp folders, the busy marker, then the help and system
// folders, each only when missing.
void create_session_folders();

// Creates registry.ini with its two default lines. Returns false when it
// exists already or cannot be written.
bool create_default_user_registry();

// Starts a session whose program file is root + "tervalix": folders, busy
// marker, default registry, session files; the working folder is the data
// folder. The current folder is not changed.
void start_session_in(const std::string& root);

}  // namespace tervalix
