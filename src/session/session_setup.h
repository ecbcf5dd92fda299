// The file-system half of a session's start: folders, busy marker, default
// user registry and the session file set. The session start-up runs these
// steps in their order; tests use start_session_in to get a whole session in a
// scratch root folder without the GUI kit or any outside program.
#pragma once

#include <string>

namespace tervalix {

// Creates the data and temp folders, the busy marker, then the help and system
// folders, each only when missing; the folders made are their user's alone.
// temp/ and help/ are made private when they exist; where either is a link,
// another user's folder or cannot be made, the steps stop and that folder is
// returned ("" when all is well): the session must not start.
std::string create_session_folders();

// The message that tells why a session does not start in the folder.
std::string refused_session_folder_text(const std::string& folder);

// Creates registry.ini with its two default lines. Returns false when it
// exists already or cannot be written.
bool create_default_user_registry();

// Starts a session whose program file is root + "tervalix": folders, busy
// marker, default registry, session files; the working folder is the data
// folder, which the session enters as the program's start-up enters its
// default folder (the process's folder is not changed). A refused session
// folder leaves the session unstarted.
void start_session_in(const std::string& root);

}  // namespace tervalix
