// The one interpreter of the graphics command language.
#pragma once

#include "graphics/canvas.h"

namespace tervalix {

// Draws the current graph (graph work file 2) onto the canvas, one page, for
// the device the canvas answers for.
void DO_PLOT(Canvas& canvas);

}  // namespace tervalix
