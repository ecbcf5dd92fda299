// Pointer events at a data time in the graph on show, for tests that click
// or drag in a plot window as a user would.
#pragma once

#include <cmath>

#include "graphics/plot_state.h"
#include "platform/events.h"

namespace tervalix::testing_support {

// A mouse event of the kind at time t, halfway up the first plot window of
// the graph last drawn on the screen.
inline Event pointer_at_time(int kind, float t) {
  const page_state& page = graph_page();
  const window_entry& w = page.window_table[0];
  const float page_x = (t - w.x_min) * w.x_scale + w.x1;
  const float page_y = (w.y1 + w.y2) / 2.0f;
  Event event;
  event.kind = kind;
  event.x = static_cast<int>(std::lround((page_x * page.x_gain + page.x_offset) * page.pointer_scale_x));
  event.y = static_cast<int>(std::lround((1.0f - (page_y * page.y_gain + page.y_offset)) * page.pointer_scale_y));
  return event;
}

}  // namespace tervalix::testing_support
