// Events as the platform reports a user's key or button press, for tests
// that queue what a user would do while a driver runs.
#pragma once

#include "platform/events.h"

namespace tervalix::testing_support {

// A press of the push button id (Cancel, id 2, is also what Escape and the
// close button of a dialog report).
inline Event push_button_event(int id, int window = 0) {
  Event event;
  event.kind = kEventPushButton;
  event.window = window;
  event.value1 = event.value2 = id;
  return event;
}

// A key pressed in the main window: its character code.
inline Event key_event(int key) {
  Event event;
  event.kind = kEventKey;
  event.value1 = key;
  return event;
}

}  // namespace tervalix::testing_support
