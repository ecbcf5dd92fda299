// The crosshair readout. It reads only what the last drawing left: the window
// table, the page mapping and the pointer scale. Marker lines are drawn in
// exclusive-or over the graph's image, so each call removes the previous pair
// by drawing it again, and the graph is never redrawn on a pointer move.
#include "graphics/crosshair.h"

#include <cmath>
#include <string>

#include "graphics/plot_state.h"
#include "platform/graph_canvas.h"
#include "platform/main_window.h"
#include "numeric_text/edit_format.h"

namespace tervalix {
namespace {

const std::string kBlankReadout(7, ' ');

void erase_marker_lines() {
  page_state& page = graph_page();
  if (page.last_marker_y >= 0.0f) xor_graph_marker_line(false, page.last_marker_y);
  if (page.last_marker_x >= 0.0f) xor_graph_marker_line(true, page.last_marker_x);
  page.last_marker_x = page.last_marker_y = -1.0f;
}

// The last window in table order that holds the page point (borders
// included); -1 for none.
int window_at(float x, float y) {
  const page_state& page = graph_page();
  int found = -1;
  for (int i = 0; i < page.window_count && i < kMaxWindows; ++i) {
    const window_entry& w = page.window_table[static_cast<std::size_t>(i)];
    if (w.x1 <= x && x <= w.x2 && w.y1 <= y && y <= w.y2) found = i;
  }
  return found;
}

// Shows the data value at page position `at` of one direction of a window in
// its status-bar part, or blanks there when `at` lies on the window's border.
void read_out(int part, float at, float low, float high, float minimum, float scale, int log, float& value) {
  if (!(low < at && at < high)) {
    set_status_text(part, kBlankReadout);
    return;
  }
  value = (at - low) / scale + minimum;
  if (log) value = std::pow(10.0f, value);
  set_status_text(part, format_values("(1P,G15.5)", value));
}

}  // namespace

void clear_crosshair_readout() {
  set_status_text(1, kBlankReadout);
  set_status_text(2, kBlankReadout);
}

void TRACK_CROSSHAIR(int pointer_x, int pointer_y, float& x_value, float& y_value, int& window) {
  page_state& page = graph_page();
  erase_marker_lines();
  window = 0;
  const float across = static_cast<float>(pointer_x) / page.pointer_scale_x;
  const float up = 1.0f - static_cast<float>(pointer_y) / page.pointer_scale_y;
  const float x = (across - page.x_offset) / page.x_gain;
  const float y = (up - page.y_offset) / page.y_gain;
  const int found = page.window_count > 0 ? window_at(x, y) : -1;
  if (found < 0) {
    clear_crosshair_readout();
    x_value = y_value = 0.0f;
    set_cursor_shape(CursorShape::kArrow);
    return;
  }
  window = found + 1;
  const window_entry& w = page.window_table[static_cast<std::size_t>(found)];
  read_out(1, x, w.x1, w.x2, w.x_min, w.x_scale, w.x_log, x_value);
  read_out(2, y, w.y1, w.y2, w.y_min, w.y_scale, w.y_log, y_value);
  if (w.x_marker) {
    xor_graph_marker_line(true, across);
    page.last_marker_x = across;
  }
  if (w.y_marker) {
    xor_graph_marker_line(false, up);
    page.last_marker_y = up;
  }
  set_cursor_shape(w.x_marker && w.y_marker ? CursorShape::kCross : CursorShape::kArrow);
}

}  // namespace tervalix
