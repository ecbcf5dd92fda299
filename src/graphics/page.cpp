// Page, windows and coordinates: the page mapping of every drawing, the
// ALLOCATE and WINDOW commands, the window table and the user-to-page
// mapping.
#include "graphics/page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/axis_scales.h"
#include "graphics/drawing_state.h"
#include "graphics/grf_commands.h"
#include "graphics/grf_trace.h"
#include "graphics/plot_state.h"

namespace tervalix {
namespace {

int width_of(float size, float factor) {
  return std::max(1, static_cast<int>(factor * size * plot().pixel_inch + 0.5f));
}

float user_to_page(const axis_state& axis, float origin, float value) {
  if (!axis.log) return (value - axis.min) * axis.scale + origin;
  if (value > 0.0f) return (axis_log10(value) - axis.min) * axis.scale + origin;
  return origin - 0.5f;
}

void record_window(float x1, float x2, float y1, float y2, const std::string& line) {
  plot_state& p = plot();
  if (p.window_count >= kMaxWindows) return;
  window_entry entry;
  entry.x1 = x1;
  entry.x2 = x2;
  entry.y1 = y1;
  entry.y2 = y2;
  entry.x_marker = line_has_word(line, " x_marker") ? 1 : 0;
  entry.y_marker = line_has_word(line, " y_marker") ? 1 : 0;
  p.window_table[p.window_count] = entry;
  ++p.window_count;
}

}  // namespace

bool compute_page_mapping() {
  plot_state& p = plot();
  if (p.drawable_width <= 0 || p.drawable_height <= 0 || !(p.page_width > 0.0f) || !(p.page_height > 0.0f))
    return false;
  const float width = static_cast<float>(p.drawable_width);
  const float height = static_cast<float>(p.drawable_height);
  p.x_sf = width / p.page_width;
  p.y_sf = height / p.page_height;
  p.pixel_inch = std::min(p.x_sf, p.y_sf);
  trace("x_sf,y_sf,pixel_inch", p.x_sf, p.y_sf, p.pixel_inch);
  if (p.x_sf >= p.y_sf) {
    p.y_offset = 0.0f;
    p.y_gain = 1.0f / p.page_height;
    p.x_offset = (width - p.pixel_inch * p.page_width) / width;
    p.x_gain = (1.0f - p.x_offset) / p.page_width;
  } else {
    p.x_offset = 0.0f;
    p.x_gain = 1.0f / p.page_width;
    p.y_offset = (height - p.pixel_inch * p.page_height) / height;
    p.y_gain = (1.0f - p.y_offset) / p.page_height;
  }
  trace("x_offset,x_gain", p.x_offset, p.x_gain);
  trace("y_offset,y_gain", p.y_offset, p.y_gain);
  p.window_x1 = 0.25f * p.page_width;
  p.window_x2 = 0.95f * p.page_width;
  p.window_y1 = 0.25f * p.page_height;
  p.window_y2 = 0.95f * p.page_height;
  return true;
}

float page_to_kit_x(float x) { return plot().x_offset + x * plot().x_gain; }
float page_to_kit_y(float y) { return plot().y_offset + y * plot().y_gain; }

bool kit_point_finite(float x, float y) {
  return std::isfinite(page_to_kit_x(x)) && std::isfinite(page_to_kit_y(y));
}

float USER_TO_PAGE(char axis, float value) {
  const plot_state& p = plot();
  if (axis == 'X') return user_to_page(p.x_axis, p.window_x1, value);
  return user_to_page(p.y_axis, p.window_y1, value);
}

int screen_line_width(float size) { return width_of(size, 1.0f); }
int hardcopy_line_width(float size) { return width_of(size, 10.0f); }

void apply_line_widths(float size) {
  const int w1 = screen_line_width(size);
  const int w2 = hardcopy_line_width(size);
  trace("*PEN_SIZE ", w1, w2, size);
  // Paper keeps a width in tenths of its unit and rounds it once.
  const int paper_width = std::max(1, static_cast<int>(std::lround(w2 / 10.0)));
  Canvas& canvas = *plot().canvas;
  canvas.set_line_width(canvas.device().tenth_unit_widths ? paper_width : w1);
}

void apply_pen_widths() { apply_line_widths(plot().pen_size); }

void draw_page_line(float x1, float y1, float x2, float y2) {
  if (!kit_point_finite(x1, y1) || !kit_point_finite(x2, y2)) return;
  Canvas& canvas = *plot().canvas;
  canvas.move_to(page_to_kit_x(x1), page_to_kit_y(y1));
  canvas.line_to(page_to_kit_x(x2), page_to_kit_y(y2));
}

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
  plot().canvas->text(page_to_kit_x(x), page_to_kit_y(y), std::string(text),
                      current_text_style(justify, rotation));
}

command_result run_allocate(const std::string& line, line_source&) {
  plot_state& p = plot();
  if (!p.allocate_pending) return command_result::kNotMine;
  p.allocate_pending = false;
  if (line_has_word(line, " FRAME ")) draw_page_rectangle(0.0f, 0.0f, p.page_width, p.page_height);
  trace("*ALLOCATE", p.page_width, p.page_height);
  apply_pen_widths();
  return command_result::kDone;
}

command_result run_window(const std::string& line, line_source& in) {
  plot_state& p = plot();
  std::vector<double> v;
  if (!read_free_format(in, "rrrr", v)) return command_result::kFinish;
  float x1 = static_cast<float>(v[0]), x2 = static_cast<float>(v[1]);
  float y1 = static_cast<float>(v[2]), y2 = static_cast<float>(v[3]);
  // User bounds are carried into page units through the window in force
  // before this line, the origin the last AXIS lines were drawn against.
  if (line_has_word(line, "USER-X ") && !p.no_x_axis) {
    x1 = USER_TO_PAGE('X', x1);
    x2 = USER_TO_PAGE('X', x2);
  }
  if (line_has_word(line, "USER-Y ") && !p.no_y_axis) {
    y1 = USER_TO_PAGE('Y', y1);
    y2 = USER_TO_PAGE('Y', y2);
  }
  record_window(x1, x2, y1, y2, line);
  p.window_x1 = std::max(x1, 0.05f * p.page_width);
  p.window_x2 = std::min(x2, 0.98f * p.page_width);
  p.window_y1 = std::max(y1, 0.05f * p.page_height);
  p.window_y2 = std::min(y2, 0.98f * p.page_height);
  if (line_has_word(line, " BOX ")) draw_page_rectangle(p.window_x1, p.window_y1, p.window_x2, p.window_y2);
  trace("*WINDOW", p.window_x1, p.window_x2, p.window_y1, p.window_y2);
  return command_result::kDone;
}

}  // namespace tervalix
