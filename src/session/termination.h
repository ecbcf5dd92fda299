// The program's one exit. TERMINATE_PROGRAM clears away what the session left
// in the temp folder and ends the process; it never returns.
#pragma once

#include <functional>
#include <string>

namespace tervalix {

// Deletes the session files that were not kept, every file the kill list
// names inside the temp folder and the kill list, gives the update list its
// last look, releases the busy marker, and empties the temp folder when no
// other instance is alive. Then the process ends, with status 1 when the
// session failed (a serious error, a run that went wrong, a history or log the
// disk cut). The temp folder is cleaned only while it is the private
// folder the session began in.
[[noreturn]] void TERMINATE_PROGRAM();

// The same for a session that a terminating signal ends: it asks nothing and
// passes the update list by, removes the temporary files of the writers the
// signal came upon, and the process ends by the signal.
[[noreturn]] void end_session_by_signal(int signal_number);

// Shows text in an OK box with a stop icon titled "<base name> Serious Error",
// then ends the program as failed.
[[noreturn]] void end_with_serious_error(const std::string& text);

// Marks the session as failed: when it ends, the process exits with status 1
// instead of 0, so that whoever ran a command file learns that its run went
// wrong. A step's failure reaches it only through the run's record of the
// step (fail_step).
void note_failed_run();
bool run_failed();

// Replaces the final process exit (tests). The hook must not return: it throws
// to leave the terminated session. When it does return, the process ends.
void set_process_exit_hook(std::function<void()> hook);

}  // namespace tervalix
