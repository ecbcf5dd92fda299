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

// A pen wider than any page is drawn as the widest line the backends take.
constexpr float kWidestLine = 10000.0f;

int width_of(float size, float factor) {
  const float width = factor * size * graph_page().pixel_inch + 0.5f;
  if (!(width >= 1.0f)) return 1;  // also a size that is not a number
  return static_cast<int>(std::min(width, kWidestLine));
}

float user_to_page(const axis_state& axis, float origin, float value) {
  if (!axis.log) return (value - axis.min) * axis.scale + origin;
  if (value > 0.0f) return (axis_log10(value) - axis.min) * axis.scale + origin;
  return origin - 0.5f;
}

void record_window(float x1, float x2, float y1, float y2, const std::string& line) {
  page_state& page = graph_page();
  if (page.window_count >= kMaxWindows) return;
  window_entry entry;
  entry.x1 = x1;
  entry.x2 = x2;
  entry.y1 = y1;
  entry.y2 = y2;
  entry.x_marker = line_has_word(line, " x_marker") ? 1 : 0;
  entry.y_marker = line_has_word(line, " y_marker") ? 1 : 0;
  page.window_table[page.window_count] = entry;
  ++page.window_count;
}

}  // namespace

page_state& graph_page() {
  static page_state state;
  return state;
}

bool compute_page_mapping() {
  page_state& page = graph_page();
  if (page.drawable_width <= 0 || page.drawable_height <= 0 || !(page.page_width > 0.0f) || !(page.page_height > 0.0f))
    return false;
  const float width = static_cast<float>(page.drawable_width);
  const float height = static_cast<float>(page.drawable_height);
  page.x_sf = width / page.page_width;
  page.y_sf = height / page.page_height;
  page.pixel_inch = std::min(page.x_sf, page.y_sf);
  trace("x_sf,y_sf,pixel_inch", page.x_sf, page.y_sf, page.pixel_inch);
  if (page.x_sf >= page.y_sf) {
    page.y_offset = 0.0f;
    page.y_gain = 1.0f / page.page_height;
    page.x_offset = (width - page.pixel_inch * page.page_width) / width;
    page.x_gain = (1.0f - page.x_offset) / page.page_width;
  } else {
    page.x_offset = 0.0f;
    page.x_gain = 1.0f / page.page_width;
    page.y_offset = (height - page.pixel_inch * page.page_height) / height;
    page.y_gain = (1.0f - page.y_offset) / page.page_height;
  }
  trace("x_offset,x_gain", page.x_offset, page.x_gain);
  trace("y_offset,y_gain", page.y_offset, page.y_gain);
  page.window_x1 = 0.25f * page.page_width;
  page.window_x2 = 0.95f * page.page_width;
  page.window_y1 = 0.25f * page.page_height;
  page.window_y2 = 0.95f * page.page_height;
  return true;
}

float page_to_kit_x(float x) { return graph_page().x_offset + x * graph_page().x_gain; }
float page_to_kit_y(float y) { return graph_page().y_offset + y * graph_page().y_gain; }

bool kit_point_finite(float x, float y) {
  return std::isfinite(page_to_kit_x(x)) && std::isfinite(page_to_kit_y(y));
}

float USER_TO_PAGE(char axis, float value) {
  const page_state& page = graph_page();
  const axes_state& axes = graph_axes();
  if (axis == 'X') return user_to_page(axes.x_axis, page.window_x1, value);
  return user_to_page(axes.y_axis, page.window_y1, value);
}

int screen_line_width(float size) { return width_of(size, 1.0f); }
int hardcopy_line_width(float size) { return width_of(size, 10.0f); }

void apply_line_widths(float size) {
  const int w1 = screen_line_width(size);
  const int w2 = hardcopy_line_width(size);
  trace("*PEN_SIZE ", w1, w2, size);
  // Paper keeps a width in tenths of its unit and rounds it once.
  const int paper_width = std::max(1, static_cast<int>(std::lround(w2 / 10.0)));
  Canvas& canvas = *graph_drawing().canvas;
  canvas.set_line_width(canvas.device().tenth_unit_widths ? paper_width : w1);
}

void apply_pen_widths() { apply_line_widths(graph_drawing().pen_size); }

void draw_page_line(float x1, float y1, float x2, float y2) {
  if (!kit_point_finite(x1, y1) || !kit_point_finite(x2, y2)) return;
  Canvas& canvas = *graph_drawing().canvas;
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
  graph_drawing().canvas->text(page_to_kit_x(x), page_to_kit_y(y), std::string(text),
                      current_text_style(justify, rotation));
}

command_result run_allocate(const std::string& line, line_source&) {
  page_state& page = graph_page();
  drawing_state& drawing = graph_drawing();
  if (!drawing.allocate_pending) return command_result::kNotMine;
  drawing.allocate_pending = false;
  if (line_has_word(line, " FRAME ")) draw_page_rectangle(0.0f, 0.0f, page.page_width, page.page_height);
  trace("*ALLOCATE", page.page_width, page.page_height);
  apply_pen_widths();
  return command_result::kDone;
}

command_result run_window(const std::string& line, line_source& in) {
  page_state& page = graph_page();
  axes_state& axes = graph_axes();
  std::vector<double> v;
  if (!read_free_format(in, "rrrr", v)) return command_result::kFinish;
  float x1 = static_cast<float>(v[0]), x2 = static_cast<float>(v[1]);
  float y1 = static_cast<float>(v[2]), y2 = static_cast<float>(v[3]);
  // User bounds are carried into page units through the window in force
  // before this line, the origin the last AXIS lines were drawn against.
  if (line_has_word(line, "USER-X ") && !axes.no_x_axis) {
    x1 = USER_TO_PAGE('X', x1);
    x2 = USER_TO_PAGE('X', x2);
  }
  if (line_has_word(line, "USER-Y ") && !axes.no_y_axis) {
    y1 = USER_TO_PAGE('Y', y1);
    y2 = USER_TO_PAGE('Y', y2);
  }
  record_window(x1, x2, y1, y2, line);
  page.window_x1 = std::max(x1, 0.05f * page.page_width);
  page.window_x2 = std::min(x2, 0.98f * page.page_width);
  page.window_y1 = std::max(y1, 0.05f * page.page_height);
  page.window_y2 = std::min(y2, 0.98f * page.page_height);
  if (line_has_word(line, " BOX ")) draw_page_rectangle(page.window_x1, page.window_y1, page.window_x2, page.window_y2);
  trace("*WINDOW", page.window_x1, page.window_x2, page.window_y1, page.window_y2);
  return command_result::kDone;
}

}  // namespace tervalix
