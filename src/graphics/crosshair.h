// The crosshair readout: the data coordinates under the pointer in the first
// two parts of the status bar, marker lines through the pointer in plot
// windows that ask for them, and the cross cursor where both are drawn.
#pragma once

namespace tervalix {

// Reads the pointer position (on the scale pointer_scale_x / _y of the last
// screen drawing, y downwards) against the plot windows that drawing
// declared. window = the last declared window under the pointer (from 1), 0
// for none; x_value, y_value = its data coordinates there (0.0 for no window,
// unchanged when the pointer lies on the window's border in that direction).
void TRACK_CROSSHAIR(int pointer_x, int pointer_y, float& x_value, float& y_value, int& window);

// Blanks the readout: it speaks of the graph it was read from.
void clear_crosshair_readout();

}  // namespace tervalix
