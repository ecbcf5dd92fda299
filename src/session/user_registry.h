// The user registry: system/registry.ini, one "Key = value" setting a line.
// Nothing is held in memory: every read scans the file, every store rewrites
// it through a scratch copy renamed over the old file.
#pragma once

#include <functional>
#include <string>

#include "session/folders.h"

namespace tervalix {

// No update server is configured by default: a blank Server_Url means no
// update check.
inline constexpr const char* kDefaultServerUrl = "";

inline std::string USER_REGISTRY_PATH() { return ROOT_FOLDER() + "system/registry.ini"; }

// The value of the first line of key (any case), or "" when none. Ends the
// program when the registry cannot be opened.
std::string USER_REGISTRY_GET(const std::string& key);
// Stores key = value as the first line, dropping every other line of key; a
// value that is blank or begins with a blank removes the key. Ends the program
// when the registry cannot be rewritten.
void USER_REGISTRY_SET(const std::string& key, const std::string& value);
// What a registry that cannot be opened or rewritten does with its message:
// a session's start installs end_with_serious_error, which ends the program.
// Without a hook such a failure aborts.
void set_registry_failure_hook(std::function<void(const std::string&)> hook);
// A registry line as it is read: every TAB and the first '=' become blanks.
std::string as_setting_line(std::string line);

// Changes the working folder to folder; mode "Y" stores it as Default_Folder,
// "?" asks first, anything else never stores it. False when the folder is
// not changed (a missing folder, a refused name): it is logged and recorded
// as "!CD to <folder> FAILED!" (a refused name is told as such).
bool MAKE_DEFAULT_FOLDER(const std::string& folder, const std::string& mode);

}  // namespace tervalix
