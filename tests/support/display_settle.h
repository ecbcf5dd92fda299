// For the programs that show windows on a real display (Xvfb) and grab them:
// letting the display catch up before a picture is taken.
#pragma once

#include <chrono>
#include <thread>

#include "platform/events.h"

namespace tervalix::testing_support {

// Lets the window system map, size and paint what is shown; the events this
// produces (exposes, resizes) stay queued for the dispatcher or driver.
inline void settle_display() {
  for (int i = 0; i < 40; ++i) {
    poll_event();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace tervalix::testing_support
