// Curve drawing: one data series as a polyline in the current plot window,
// optionally smoothed by a cubic spline, clipped to the window and drawn solid,
// dashed or dotted.
#pragma once

#include <string>
#include <vector>

#include "graphics/grf_lines.h"

namespace tervalix {

// Reads n point lines "x y" from the graph and draws them in line style 1..5
// (1 solid, 2 to 4 dashes of decreasing length, 5 dots); " SMOOTH " and
// " REVERSE " are searched on the command line. A series of more than 2002
// points is drawn in independent pieces; a point with a missing value breaks
// the curve there. n < 2 or another style reads nothing;
// a point line that can't be read ends that piece undrawn.
void DRAW_CURVE(line_source& in, const std::string& line, int n, int style);

// Draws the points of one piece (data values) as DRAW_CURVE draws what it
// has read.
void draw_curve_points(std::vector<float> x, std::vector<float> y, const std::string& line, int style);

}  // namespace tervalix
