// HANDLE_COMMON_EVENT: the one place where events enter the program. The
// main loop, every analysis driver and the data spreadsheet ask it for their
// next event; it handles the commands and menu items common to all of them.
#pragma once

#include <string>

#include "platform/events.h"
#include "shell/spreadsheet_presence.h"

namespace tervalix {

// A handler of the common chain: takes the current event and answers 1 when
// it handled it.
using common_handler = int (*)(int& event_type, Event& event_message, std::string& command_text);

// Takes events until one is not a common one, or one after which the caller
// must look at the data and the selection again (a data file read, a data
// set selected, an algorithm chosen, the program reset); leaves it in the
// three arguments and returns 0. Never returns after the exit command.
int HANDLE_COMMON_EVENT(int& event_type, Event& event_message, std::string& command_text);

// Ends the session as the exit command does: records "EXIT", forgets the
// graph and terminates the program.
[[noreturn]] void end_session_by_exit();


}  // namespace tervalix
