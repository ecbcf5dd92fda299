// Drawing in page units: lines, rectangle outlines and texts placed on the
// page and handed to the drawing's canvas, as every command group draws.
#pragma once

#include <string_view>

namespace tervalix {

// A line between two page points; a line with an end that is not finite is
// not drawn.
void draw_page_line(float x1, float y1, float x2, float y2);
// The outline of a rectangle as four lines, each after the pen widths:
// (x1, y1) to (x2, y1), to (x2, y2), to (x1, y2), back to (x1, y1).
void draw_page_rectangle(float x1, float y1, float x2, float y2);
// Draws a text at a page point in the drawing's font and CHAR_SIZE; justify
// 'L', 'C' or 'R'; rotation in degrees.
void draw_page_text(float x, float y, std::string_view text, char justify, float rotation = 0.0f);
// The width of a text in the drawing's font and size and the height of its
// capitals, in page units, as the canvas will draw it.
struct page_extent {
  float width = 0.0f;
  float cap_height = 0.0f;
};
page_extent page_text_extent(std::string_view text);

}  // namespace tervalix
