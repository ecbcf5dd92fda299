// The free-hand drawing commands of the graphics language: TEXT (a note line
// at the top left of the screen), BOX, ERASE, DOT, STRING, SYMBOL, TIC and
// VECTOR. They draw in page units, or in data values carried through the last
// AXIS lines where USER-X / USER-Y stand on the command line, and nothing of
// them is clipped to the plot window.
#include <cmath>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/grf_commands.h"
#include "graphics/grf_trace.h"
#include "graphics/page.h"
#include "graphics/plot_state.h"
#include "graphics/plot_symbols.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// TEXT lines: a character cell of 0.8, one line every 1/35 of the drawable's
// height from the top, 0.01 of its width from the left.
constexpr float kNoteCharacterSize = 0.8f;
constexpr double kNoteLinesPerDrawable = 35.0;
constexpr double kNoteLeft = 0.01;

float to_float(double value) { return static_cast<float>(value); }

// An x value of the command in page units: converted from a data value when
// USER-X stands on the line and an AXIS X has been drawn.
float user_x(const std::string& line, double value) {
  const float x = to_float(value);
  return line_has_word(line, "USER-X ") && !graph_axes().no_x_axis ? USER_TO_PAGE('X', x) : x;
}

float user_y(const std::string& line, double value) {
  const float y = to_float(value);
  return line_has_word(line, "USER-Y ") && !graph_axes().no_y_axis ? USER_TO_PAGE('Y', y) : y;
}

void set_tick_style(bool inward, bool outward) {
  graph_drawing().tick_in = inward;
  graph_drawing().tick_out = outward;
}

// The corners x1 x2 y1 y2 of BOX and ERASE; false when they can't be read.
bool read_rectangle(const std::string& line, line_source& in, float& x1, float& x2, float& y1, float& y2) {
  std::vector<double> v;
  if (!read_free_format(in, "rrrr", v)) return false;
  x1 = user_x(line, v[0]);
  x2 = user_x(line, v[1]);
  y1 = user_y(line, v[2]);
  y2 = user_y(line, v[3]);
  return true;
}

// The justification STRING asks for: centred unless LEFT or RIGHT (RIGHT
// wins when both stand on the line).
char string_justification(const std::string& line) {
  if (line_has_word(line, " RIGHT ")) return 'R';
  if (line_has_word(line, " LEFT ")) return 'L';
  return 'C';
}

// The first n characters of the text line, taken from the line buffer's
// blank-padded field; 0 takes the line without its trailing blanks and a
// negative count nothing.
std::string string_text(const std::string& text_line, int n) {
  if (n == 0) return trim_right(text_line);
  if (n < 0) return "";
  std::string field = text_line;
  const std::size_t count = std::min(static_cast<std::size_t>(n), kBufferLineLength);
  field.resize(std::max(field.size(), count), ' ');
  return field.substr(0, count);
}

}  // namespace

command_result run_text(const std::string& line, line_source&) {
  drawing_state& drawing = graph_drawing();
  if (!drawing.canvas->device().shows_notes) return command_result::kNotMine;
  trace("*" + trim_right(line));
  ++drawing.text_line_count;
  const std::string text = text_after_keyword(line, "TEXT");
  if (text.empty()) return command_result::kDone;
  text_style style = current_text_style('L', 0.0f);
  style.width = style.height = kNoteCharacterSize * kBaseCharacterHeight;
  drawing.canvas->text(kNoteLeft, 1.0 - drawing.text_line_count / kNoteLinesPerDrawable, text, style);
  return command_result::kDone;
}

command_result run_box(const std::string& line, line_source& in) {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  if (!read_rectangle(line, in, x1, x2, y1, y2)) return command_result::kFinish;
  draw_page_rectangle(x1, y1, x2, y2);
  trace("*BOX", x1, x2, y1, y2);
  return command_result::kDone;
}

command_result run_erase(const std::string& line, line_source& in) {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  if (!read_rectangle(line, in, x1, x2, y1, y2)) return command_result::kFinish;
  if (kit_point_finite(x1, y1) && kit_point_finite(x2, y2)) {
    apply_white();
    graph_drawing().canvas->fill_rectangle(page_to_kit_x(x1), page_to_kit_y(y1), page_to_kit_x(x2), page_to_kit_y(y2));
    apply_colour();
  }
  trace("*ERASE", x1, x2, y1, y2);
  return command_result::kDone;
}

command_result run_dot(const std::string& line, line_source& in) {
  std::vector<double> v;
  if (!read_free_format(in, "rr", v)) return command_result::kFinish;
  const float x = user_x(line, v[0]);
  const float y = user_y(line, v[1]);
  if (kit_point_finite(x, y)) {
    const page_state& page = graph_page();
    const drawing_state& drawing = graph_drawing();
    drawing.canvas->move_to(page_to_kit_x(x), page_to_kit_y(y));
    drawing.canvas->fill_circle(page_to_kit_x(x), page_to_kit_y(y), 0.5f * drawing.pen_size * page.x_gain);
  }
  trace("*DOT ", x, y);
  return command_result::kDone;
}

command_result run_string(const std::string& line, line_source& in) {
  trace("*" + trim_right(line));
  std::vector<double> v;
  if (!read_free_format(in, "rrri", v)) return command_result::kFinish;
  std::string text_line;
  if (!in.next(text_line)) return command_result::kFinish;
  const float x = user_x(line, v[0]);
  const float y = user_y(line, v[1]);
  // The vertical text direction turns the text a quarter turn beyond the
  // rotation the line gives.
  float rotation = std::fmod(to_float(v[2]), 360.0f);
  if (line_has_word(line, " VERTICAL ")) rotation = std::fmod(rotation + 90.0f, 360.0f);
  if (std::isfinite(rotation))
    draw_page_text(x, y, string_text(text_line, static_cast<int>(v[3])), string_justification(line), rotation);
  return command_result::kDone;
}

// A SYMBOL line whose numbers can't be read is passed over.
command_result run_symbol(const std::string& line, line_source& in) {
  std::vector<double> v;
  if (!read_free_format(in, "irr", v)) return command_result::kDone;
  DRAW_SYMBOL(static_cast<int>(v[0]), user_x(line, v[1]), user_y(line, v[2]), graph_drawing().symbol_size);
  return command_result::kDone;
}

command_result run_tic(const std::string& line, line_source& in) {
  drawing_state& drawing = graph_drawing();
  set_tick_style(true, false);
  drawing.tick_length = 0.125f;
  drawing.tick_width = 0.02f;
  if (line_has_word(line, " IN ")) set_tick_style(true, false);
  if (line_has_word(line, " OUT ")) set_tick_style(false, true);
  if (line_has_word(line, " CROSS ")) set_tick_style(true, true);
  std::vector<double> v;
  if (!read_free_format(in, "rr", v)) return command_result::kFinish;
  drawing.tick_length = to_float(v[0]);
  drawing.tick_width = to_float(v[1]);
  trace("*TIC", drawing.tick_in, drawing.tick_out, drawing.tick_length, drawing.tick_width);
  return command_result::kDone;
}

// A VECTOR line whose numbers can't be read ends the drawing, as BOX does.
command_result run_vector(const std::string& line, line_source& in) {
  std::vector<double> v;
  if (!read_free_format(in, "rrrr", v)) return command_result::kFinish;
  const float x1 = user_x(line, v[0]), y1 = user_y(line, v[1]);
  const float x2 = user_x(line, v[2]), y2 = user_y(line, v[3]);
  apply_pen_widths();
  draw_page_line(x1, y1, x2, y2);
  trace("*VECTOR", x1, y1, x2, y2);
  return command_result::kDone;
}

}  // namespace tervalix
