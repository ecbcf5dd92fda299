// The page of a graph and its mapping onto the drawable: page units to kit
// fractions, user (data) values to page units, and the line and text drawing
// in page units that every command group uses.
#pragma once

#include <array>
#include <string_view>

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

// A data value of the X axis (axis 'X') or the Y axis (any other letter) in
// page units, through the last AXIS line of that direction and the current
// plot window.
float USER_TO_PAGE(char axis, float value);

// Line widths from a size in page units: w1 for the screen, w2 for hard copy.
int screen_line_width(float size);
int hardcopy_line_width(float size);
// Applies the width of a size in page units to the canvas, with its trace
// record of both widths: whole device units for the screen, tenths rounded
// to whole units for paper.
void apply_line_widths(float size);
void apply_pen_widths();

// A line between two page points; a line with an end that is not finite is
// not drawn.
void draw_page_line(float x1, float y1, float x2, float y2);
// The outline of a rectangle as four lines, each after the pen widths:
// (x1, y1) to (x2, y1), to (x2, y2), to (x1, y2), back to (x1, y1).
void draw_page_rectangle(float x1, float y1, float x2, float y2);
// Draws a text at a page point in the drawing's font and CHAR_SIZE; justify
// 'L', 'C' or 'R'; rotation in degrees.
void draw_page_text(float x, float y, std::string_view text, char justify, float rotation = 0.0f);

}  // namespace tervalix
