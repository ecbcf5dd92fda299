// The interpreter's drawing state: one module-level instance, read by the
// command groups, the viewer, printing and the crosshair. Fields keep the
// names the graphics language's documentation uses for them.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/canvas.h"

namespace tervalix {

inline constexpr int kMaxWindows = 25;
inline constexpr int kMaxOptions = 40;
inline constexpr int kMaxIfDepth = 40;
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

// The axis state of one direction (AXIS X or AXIS Y); it outlives a drawing.
struct axis_state {
  float min = 0.0f, max = 1.0f;
  int intervals = 0;
  int subdivisions = 0;
  float scale = 1.0f;
  int log = 0;
  int decade = 0;
  int powers = 0;
  int lines = 1;
  int numbers = 1;
  int low_number = 1;
  int high_number = 1;
};

struct plot_state {
  // Page and device mapping.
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

  // Plot window, axes and the window table.
  float window_x1 = 0.0f, window_x2 = 1.0f, window_y1 = 0.0f, window_y2 = 1.0f;
  axis_state x_axis;
  axis_state y_axis;
  bool no_x_axis = true;
  bool no_y_axis = true;
  int window_count = 0;
  std::array<window_entry, kMaxWindows> window_table{};

  // Drawing state set again at the start of every drawing.
  float pen_size = 0.03f;
  float char_width = 1.0f, char_height = 1.0f;
  float axis_text_scale = 1.0f;
  float symbol_size = 0.05f;
  int colour_model = 8;
  int colour = 223;
  bool tick_in = true, tick_out = false;
  float tick_length = 0.125f, tick_width = 0.02f;
  bool allocate_pending = true;
  int text_line_count = 0;

  // Character set: hardware fonts 1..8 with fixed or proportional spacing, or
  // a stroke-font file; a slant of 30 degrees is italic.
  std::string char_set = "H";
  int hardware_font = 3;
  bool fixed_spacing = false;
  float char_slant = 0.0f;

  // Conditional blocks.
  int if_depth = 0;
  std::array<bool, kMaxIfDepth> if_stack{};

  // Crosshair memory: kit fractions of the marker lines on screen (negative:
  // none).
  float last_marker_x = -1.0f, last_marker_y = -1.0f;

  // The canvas of the drawing in progress.
  Canvas* canvas = nullptr;
};

plot_state& plot();
// Everything back to the state after start-up (tests).
void reset_plot_state();

}  // namespace tervalix
