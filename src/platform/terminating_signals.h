// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT).
// A session ends by them through its own way out, so that it leaves nothing
// behind: the handler only notes the signal and wakes the kit, and the
// session's ending runs at the next point where the program may end (see
// act_on_terminating_signal), never within the handler.
#pragma once

#include <csignal>

namespace tervalix {

inline constexpr int kTerminatingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Installs the handlers: end_session runs with the signal's number at the
// next such point, and does not return. A second signal before then ends the
// process at once, as it would have ended without a handler, after removing
// the temporary files of the writers alive. Called once at the start of a
// session, after the kit's start.
void end_session_on_terminating_signals(void (*end_session)(int signal_number));

// Runs the session's ending when a signal has come. Called where the program
// may end: whenever the kit processes its events (so while the program waits
// for the user or a program, or a computation polls for Cancel), before a
// question, and before a command file's next line.
void act_on_terminating_signal();

// For another handler of these signals: notes the signal for the session's
// ending, or, when there is none or one was noted already, ends the process
// at once as above. Async-signal-safe.
void take_terminating_signal(int signal_number);

// Ends the process by the signal, as if no handler had caught it.
// Async-signal-safe.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace tervalix
