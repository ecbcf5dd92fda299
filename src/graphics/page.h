// The page of a graph and its mapping onto the drawable: page units to kit
// fractions, and line widths from sizes in page units.
#pragma once

#include <array>

namespace tervalix {

inline constexpr int kMaxWindows = 25;
inline constexpr float kNoAxisValue = -1.0E30f;

// One plot window of a drawing, as the crosshair reads it back.
struct window_entry {
  float x1 = 0.0f, x2 = 0.0f;
  float x_min = kNoAxisValue, x_scale = kNoAxisValue;
  int x_log = 0;
  float y1 = 0.0f, y2 = 0.0f;
  float y_min = kNoAxisValue, y_scale = kNoAxisValue;
  int y_log = 0;
  int x_marker = 0;
  int y_marker = 0;
};

// The page of the graph, its mapping onto the drawable, the plot window and
// the table of the drawing's windows. Fields keep the names the graphics
// language's documentation uses for them.
struct page_state {
  float page_width = 12.3f;
  float page_height = 11.0f;
  bool landscape = false;
  int drawable_width = 0;
  int drawable_height = 0;
  float x_sf = 0.0f, y_sf = 0.0f;
  float pixel_inch = 0.0f;
  float x_offset = 0.0f, x_gain = 1.0f;
  float y_offset = 0.0f, y_gain = 1.0f;
  float pointer_scale_x = 10000.0f, pointer_scale_y = 10000.0f;

  float window_x1 = 0.0f, window_x2 = 1.0f, window_y1 = 0.0f, window_y2 = 1.0f;
  int window_count = 0;
  std::array<window_entry, kMaxWindows> window_table{};

  // Crosshair memory: kit fractions of the marker lines on screen (negative:
  // none).
  float last_marker_x = -1.0f, last_marker_y = -1.0f;
};

// The one page state of the interpreter; it outlives a drawing.
page_state& graph_page();

// Computes x_sf, y_sf, pixel_inch, the offsets and gains and the default plot
// window from the page size and the drawable size. False when the drawable
// has no area (nothing can be drawn).
bool compute_page_mapping();

float page_to_kit_x(float x);
float page_to_kit_y(float y);
// True when the page point has finite kit coordinates: only such points are
// handed to the canvas.
bool kit_point_finite(float x, float y);

// Line widths from a size in page units: w1 for the screen, w2 for hard copy.
int screen_line_width(float size);
int hardcopy_line_width(float size);

}  // namespace tervalix
