// The one interpreter of the graphics command language.
#pragma once

#include "graphics/canvas.h"

namespace tervalix {

// Draws the current graph (graph work file 2) onto the canvas, one page.
// mode 0 is the screen; any other value a hard-copy page (the number of the
// hard-copy driver in use), on which TEXT lines are not drawn.
void DO_PLOT(int mode, Canvas& canvas);

}  // namespace tervalix
