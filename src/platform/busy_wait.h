// A wait or a computation that holds the program while the windows keep
// painting: the busy cursor shows, every control but the Cancel button is
// greyed, and the kit's events are processed at each look. The one event
// queue stays the program's: what the user does meanwhile waits its turn.
#pragma once

#include <vector>

#include "platform/events.h"
#include "platform/main_window.h"
#include "platform/process.h"

namespace tervalix {

// What a computation's look at the events throws when the user asked to stop.
struct work_cancelled {};

// How the events that arrive during the wait are treated.
enum class BusyWaitKind {
  // Escape (in a dialog or the main window) or the dialog's Cancel ends the
  // wait; every other event is queued again afterwards.
  kCancellable,
  // Nothing ends the wait but the work itself; the events that arrive during
  // it are taken only to be dropped (a program the user works in, such as a
  // terminal), those queued before it are kept, and so is a close request:
  // the user's close of the program is answered once the wait ends.
  kUntilDone,
};

class busy_wait {
 public:
  explicit busy_wait(BusyWaitKind kind = BusyWaitKind::kCancellable);
  ~busy_wait();
  busy_wait(const busy_wait&) = delete;
  busy_wait& operator=(const busy_wait&) = delete;

  // Lets the windows paint (at most once in 10 ms, so a computation may ask
  // at every step) and reports whether the user asked to stop.
  bool cancel_requested();
  // The same for a computation: throws work_cancelled when asked to stop.
  void stop_if_cancelled();
  bool cancelled() const { return cancelled_; }

 private:
  const BusyWaitKind kind_;
  const busy_cursor busy_;
  std::vector<Event> held_;
  bool cancelled_ = false;
};

// Runs the program and waits for its end while the windows keep painting;
// in a cancellable wait the user's stop ends the program.
ProcessResult run_program_painting(ProcessRequest request, BusyWaitKind kind);

}  // namespace tervalix
