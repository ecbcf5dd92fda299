// Plot symbols: the fourteen marker shapes of the graphics language and their
// white blanks, drawn centred on a point given in page units.
#pragma once

#include <array>

namespace tervalix {

// The lines a graph puts before its data-point symbols ("Show Data Points"):
// the size the spreadsheet's graph draws them at, which shows on screen
// where the default size of 0.05 page units is a speck of two pixels; and the
// lines after them that give back the default, so that the markers a graph
// draws later keep their size.
inline constexpr std::array<const char*, 2> kDataSymbolSizeLines{"SYMB_SIZE", " 0.15"};
inline constexpr std::array<const char*, 2> kDefaultSymbolSizeLines{"SYMB_SIZE", " 0.05"};

// Draws symbol k (1..14; -k the blank of shape k; 0 and |k| > 14 nothing)
// of the given size (page units) centred at (x, y) in page units.
void DRAW_SYMBOL(int k, float x, float y, float size);

}  // namespace tervalix
