// Pointer events at page or data points of the graph on show, for tests that
// click or drag in a plot window as a user would.
#pragma once

#include <cmath>
#include <cstddef>

#include "graphics/plot_state.h"
#include "platform/events.h"

namespace tervalix::testing_support {

// A mouse event of the kind at a page point (page units, y up) of the graph
// last drawn on the screen.
inline Event pointer_at_page(int kind, float page_x, float page_y) {
  const page_state& page = graph_page();
  Event event;
  event.kind = kind;
  event.x = static_cast<int>(std::lround((page_x * page.x_gain + page.x_offset) * page.pointer_scale_x));
  event.y = static_cast<int>(std::lround((1.0f - (page_y * page.y_gain + page.y_offset)) * page.pointer_scale_y));
  return event;
}

// A mouse event of the kind at data point (x, y) of plot window `window`
// (from 1, in drawing order) of the graph last drawn on the screen.
inline Event pointer_at_data(int kind, int window, float x, float y) {
  const window_entry& w = graph_page().window_table[static_cast<std::size_t>(window - 1)];
  return pointer_at_page(kind, (x - w.x_min) * w.x_scale + w.x1, (y - w.y_min) * w.y_scale + w.y1);
}

// A mouse event of the kind at time t, halfway up the first plot window of
// the graph last drawn on the screen.
inline Event pointer_at_time(int kind, float t) {
  const window_entry& w = graph_page().window_table[0];
  return pointer_at_page(kind, (t - w.x_min) * w.x_scale + w.x1, (w.y1 + w.y2) / 2.0f);
}

}  // namespace tervalix::testing_support
