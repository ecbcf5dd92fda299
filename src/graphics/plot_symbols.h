// Plot symbols: the fourteen marker shapes of the graphics language and their
// white blanks, drawn centred on a point given in page units.
#pragma once

namespace tervalix {

// Draws symbol k (1..14; -k the blank of shape k; 0 and |k| > 14 nothing)
// of the given size (page units) centred at (x, y) in page units.
void DRAW_SYMBOL(int k, float x, float y, float size);

}  // namespace tervalix
