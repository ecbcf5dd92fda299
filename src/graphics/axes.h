// The AXIS command: the data range of the X or Y axis of the current plot
// window, drawn as axis line, ticks, numbers and power-of-ten label; and the
// mapping of data values to page units through those axes.
#pragma once

#include <string>

#include "graphics/grf_lines.h"

namespace tervalix {

// The axis state of one direction (AXIS X or AXIS Y).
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

// Both axes, and whether each is still to be drawn in this drawing; the axes
// outlive a drawing.
struct axes_state {
  axis_state x_axis;
  axis_state y_axis;
  bool no_x_axis = true;
  bool no_y_axis = true;
};

axes_state& graph_axes();

// Neither axis is drawn yet: how every drawing starts.
void mark_axes_not_drawn();

// A data value of the X axis (axis 'X') or the Y axis (any other letter) in
// page units, through the last AXIS line of that direction and the current
// plot window.
float USER_TO_PAGE(char axis, float value);

// Reads the range line of the AXIS line from the work file, draws the axis,
// clears no_x_axis or no_y_axis and records the axis in the window table.
// False when the range line can't be read (the drawing then ends).
bool DRAW_AXIS(const std::string& line, line_source& in);

void DRAW_LINEAR_X_AXIS();
void DRAW_LINEAR_Y_AXIS();
void DRAW_LOG_X_AXIS();
void DRAW_LOG_Y_AXIS();

// The power of ten the numbers of a linear axis over (a, b) are divided by:
// exponent 0 (factor 1) when the larger end lies from 0.10 to 990 or is 0.
void AXIS_POWER_OF_TEN(float a, float b, float& factor, int& exponent);

// Decimals a linear axis number needs: 0 to 3, from the value's "(F9.3)" text.
int axis_number_decimals(float value);
// The text of a linear axis number with that many decimals (cut, not rounded
// again).
std::string linear_axis_number(float value, int decimals);
// The text of a logarithmic axis number in plain form, and the exponent text
// of its power form.
std::string log_axis_plain_number(float value);
std::string log_axis_exponent(float value);

}  // namespace tervalix
