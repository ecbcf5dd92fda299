// Terminating signals. The handler notes the signal and writes a byte into a
// pipe that the kit watches, so that a program waiting for events wakes up;
// the session's ending then runs as ordinary code.
#include "platform/terminating_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "platform/files.h"

namespace tervalix {

namespace {

// The process's, not a session's: the signal handler reads the ending and
// notes the signal, and writes into the wake pipe.
void (*volatile session_ending)(int) = nullptr;
volatile sig_atomic_t noted_signal = 0;
int wake_pipe[2] = {-1, -1};
// The process ends once, whichever session it runs.
bool ending = false;

// Whenever the kit processes its events after a signal, the session ends.
void watch_wake_pipe() {
  if (wake_pipe[0] >= 0 || QCoreApplication::instance() == nullptr) return;
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Never destroyed at exit, like every Qt object the platform holds.
  auto* notifier = new QSocketNotifier(wake_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char drained[16];
    while (::read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
    act_on_terminating_signal();
  });
}

}  // namespace

void take_terminating_signal(int signal_number) {
  if (session_ending == nullptr || noted_signal != 0) {
    remove_held_temporaries_at_signal();
    end_by_signal(signal_number);
  }
  noted_signal = signal_number;
  const int error = errno;
  if (wake_pipe[1] >= 0) (void)!::write(wake_pipe[1], "s", 1);
  errno = error;
}

void end_by_signal(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  ::raise(signal_number);
  _exit(128 + signal_number);  // a signal whose default is to be ignored
}

void end_session_on_terminating_signals(void (*end_session)(int signal_number)) {
  watch_wake_pipe();
  session_ending = end_session;
  struct sigaction action {};
  action.sa_handler = take_terminating_signal;
  // Calls the signal interrupts go on, as a stream read, which would take
  // the interruption for an error, expects.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kTerminatingSignals) sigaction(signal_number, &action, nullptr);
}

void act_on_terminating_signal() {
  const int signal_number = noted_signal;
  if (signal_number == 0 || session_ending == nullptr || ending) return;
  // The ending's own questions and waits do not start it again.
  ending = true;
  session_ending(signal_number);
}

}  // namespace tervalix
