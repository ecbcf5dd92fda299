// The file-system commands of command files: DEL, COPY, COPY_LOG, COPY_BST,
// COPY_CMD, COPY_GRF and DOS.
#pragma once

#include <functional>
#include <string>

#include "platform/events.h"

namespace tervalix {

// Tries of a copy or delete that fails for a reason that may pass (a lock, a
// network share during a long batch run); the waits between them grow from 3
// to about 78 seconds.
inline constexpr int kFileCommandTries = 50;

// Handles the command line when it begins with one of the keywords; answers 1
// then, else 0. A copy or delete that cannot succeed (a missing source, a
// missing folder, no permission) fails at once with a message; one whose
// failure may pass is tried again after growing random waits and reported
// after its last try. The program goes on in both cases.
int COPY_DELETE_COMMAND(int& event_type, Event& event_message, std::string& command_text);

// Waits t hundredths of a second stretched by a random factor between 1 and
// 1.5.
void RANDOM_WAIT(int t);

// Waits the given hundredths of a second.
void pause_hundredths(int hundredths);

// Logs the failure of a file operation: "  error =" with the error code 13,
// then the system's error number among the five error items.
void log_file_error(int system_error);

// Tests: the copier used in place of the file copy, and the pause in place
// of the real wait (it receives the hundredths asked for).
void set_file_copier(std::function<bool(const std::string& from, const std::string& to)> copier);
void set_pause_hook(std::function<void(int hundredths)> hook);

}  // namespace tervalix
