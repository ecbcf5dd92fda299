// The one interpreter of the graphics command language.
#pragma once

#include "graphics/canvas.h"

namespace tervalix {

struct line_source;

// Draws the graph the source reads (opened by the caller; one that failed to
// open draws an empty page) onto the canvas, one page, for the device the
// canvas answers for.
void DO_PLOT(Canvas& canvas, line_source& graph);

}  // namespace tervalix
