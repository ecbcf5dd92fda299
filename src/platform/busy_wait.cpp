// The busy wait: controls greyed under the busy cursor, the windows painted
// between the steps of the work, Escape or Cancel taken as the user's stop.
#include "platform/busy_wait.h"

#include "platform/dialogs.h"

namespace tervalix {

namespace {

constexpr int kStopButton = 2;  // what a dialog's Escape and close button report
constexpr int kStopKey = 27;    // the key in the main window

bool asks_to_stop(const Event& event) {
  return (event.kind == kEventPushButton && event.value1 == kStopButton) ||
         (event.kind == kEventKey && event.value1 == kStopKey);
}

}  // namespace

busy_wait::busy_wait(BusyWaitKind kind) : kind_(kind) {
  // What was queued before the wait is the program's own work to come (a
  // command file's next steps): only what arrives during the wait is dropped.
  if (kind == BusyWaitKind::kUntilDone) {
    while (const std::optional<Event> event = poll_event()) held_.push_back(*event);
  }
  lock_controls_except(kind == BusyWaitKind::kCancellable ? kStopButton : 0);
}

busy_wait::~busy_wait() {
  unlock_controls();
  if (kind_ == BusyWaitKind::kCancellable) {
    while (const std::optional<Event> event = poll_event()) held_.push_back(*event);
  }
  for (const Event& event : held_) post_event(event);
}

bool busy_wait::cancel_requested() {
  while (const std::optional<Event> event = poll_event_during_work()) {
    if (kind_ == BusyWaitKind::kUntilDone) {
      if (event->kind == kEventCloseRequest) held_.push_back(*event);
      continue;
    }
    if (asks_to_stop(*event)) return cancelled_ = true;
    held_.push_back(*event);
  }
  return false;
}

void busy_wait::stop_if_cancelled() {
  if (cancel_requested()) throw work_cancelled{};
}

ProcessResult run_program_painting(ProcessRequest request, BusyWaitKind kind) {
  busy_wait wait(kind);
  request.wait = true;
  request.cancel_requested = [&wait] { return wait.cancel_requested(); };
  return run_program(request);
}

}  // namespace tervalix
