// The interpreter's state is three records, each owned by its module: the
// page and its windows (page.h), the axes (axes.h) and the drawing state
// (drawing_state.h). This header brings them together, with the drawing in
// page units (page_drawing.h), for the command groups, the viewer, printing
// and the crosshair.
#pragma once

#include "graphics/axes.h"
#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "graphics/page_drawing.h"
