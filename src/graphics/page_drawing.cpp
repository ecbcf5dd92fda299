// Lines, rectangles and texts in page units on the drawing's canvas, and
// the ALLOCATE command that opens a drawing's page.
#include "graphics/page_drawing.h"

#include <string>

#include "graphics/drawing_state.h"
#include "graphics/grf_commands.h"
#include "graphics/grf_trace.h"
#include "graphics/page.h"

namespace tervalix {

// Both ends are checked before the canvas is touched, so a rejected line leaves the canvas's
// current point where it was.
void draw_page_line(float x1, float y1, float x2, float y2) {
  if (!kit_point_finite(x1, y1) || !kit_point_finite(x2, y2)) return;
  Canvas& canvas = *graph_drawing().canvas;
  canvas.move_to(page_to_kit_x(x1), page_to_kit_y(y1));
  canvas.line_to(page_to_kit_x(x2), page_to_kit_y(y2));
}

// No side sets a width itself, hence the call before each. The sides are tested one by one: an x1
// that is not finite still leaves the side at x2.
void draw_page_rectangle(float x1, float y1, float x2, float y2) {
  apply_pen_widths();
  draw_page_line(x1, y1, x2, y1);
  apply_pen_widths();
  draw_page_line(x2, y1, x2, y2);
  apply_pen_widths();
  draw_page_line(x2, y2, x1, y2);
  apply_pen_widths();
  draw_page_line(x1, y2, x1, y1);
}

void draw_page_text(float x, float y, std::string_view text, char justify, float rotation) {
  if (!kit_point_finite(x, y)) return;
  graph_drawing().canvas->text(page_to_kit_x(x), page_to_kit_y(y), std::string(text),
                      current_text_style(justify, rotation));
}

// The text is measured unrotated in drawable pixels and divided by pixel_inch: 120 pixels at 80 to
// the unit give 1.5. Before compute_page_mapping() has succeeded pixel_inch is 0, and the extent
// is zero instead of a division by zero.
page_extent page_text_extent(std::string_view text) {
  const page_state& page = graph_page();
  if (!(page.pixel_inch > 0.0f)) return {};
  const text_extent extent = measure_text(std::string(text), current_text_style('L', 0.0f), page.drawable_height);
  return {static_cast<float>(extent.advance) / page.pixel_inch, static_cast<float>(extent.cap_height) / page.pixel_inch};
}

command_result run_allocate(const std::string& line, line_source&) {
  page_state& page = graph_page();
  drawing_state& drawing = graph_drawing();
  if (!drawing.allocate_pending) return command_result::kNotMine;
  // Cleared before drawing, so a further call returns kNotMine until the flag is set again.
  drawing.allocate_pending = false;
  if (line_has_word(line, " FRAME ")) draw_page_rectangle(0.0f, 0.0f, page.page_width, page.page_height);
  trace("*ALLOCATE", page.page_width, page.page_height);
  // Applied with or without FRAME.
  apply_pen_widths();
  return command_result::kDone;
}

}  // namespace tervalix
