// Axes: DRAW_AXIS reads an AXIS line and its range line and hands the drawing
// to one of four drawers (linear or logarithmic, X or Y). The twins of a
// kind share their code through the direction they draw in. Every range is
// made drawable first and every loop is bounded, so that any range line ends.
// The WINDOW command sets the plot window the axes are drawn against, and
// user values reach the page through the axes drawn last.
#include "graphics/axes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/axis_scales.h"
#include "graphics/drawing_state.h"
#include "graphics/grf_commands.h"
#include "graphics/grf_trace.h"
#include "graphics/page.h"
#include "graphics/page_drawing.h"
#include "session/core/session.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// Caps that keep a range line from asking for an endless number of ticks.
constexpr int kMaxIntervals = 200;
constexpr int kMaxSubdivisions = 50;

// One direction of the axis code: the X twin or the Y twin.
struct direction {
  bool is_x;
  axis_state& axis;
  char letter() const { return is_x ? 'X' : 'Y'; }
  float low_edge() const { return is_x ? graph_page().window_x1 : graph_page().window_y1; }
  float high_edge() const { return is_x ? graph_page().window_x2 : graph_page().window_y2; }
  float page(float value) const { return USER_TO_PAGE(letter(), value); }
};

direction x_direction() { return {true, graph_axes().x_axis}; }
direction y_direction() { return {false, graph_axes().y_axis}; }

float text_scale() { return graph_drawing().axis_text_scale; }

// Sets the scale of the range; false when the axis is not to be drawn.
bool set_scale_and_draw_line(const direction& d) {
  d.axis.scale = (d.high_edge() - d.low_edge()) / (d.axis.max - d.axis.min);
  if (!d.axis.lines) return false;
  const page_state& page = graph_page();
  apply_pen_widths();
  if (d.is_x)
    draw_page_line(page.window_x1, page.window_y1, page.window_x2, page.window_y1);
  else
    draw_page_line(page.window_x1, page.window_y1, page.window_x1, page.window_y2);
  return true;
}

// A tick across the axis line at page position at (x for X, y for Y).
void draw_tick(const direction& d, float at, float length, bool inward) {
  const page_state& page = graph_page();
  const drawing_state& drawing = graph_drawing();
  const float in = inward && drawing.tick_in ? length : 0.0f;
  const float out = drawing.tick_out ? length : 0.0f;
  apply_line_widths(drawing.tick_width);
  if (d.is_x)
    draw_page_line(at, page.window_y1 - out, at, page.window_y1 + in);
  else
    draw_page_line(page.window_x1 - out, at, page.window_x1 + in, at);
}

std::string integer_text(int value) { return trim(format_values("(I3)", value)); }

// Columns first .. first + count - 1 (from 1) of a formatted text.
std::string columns(const std::string& text, std::size_t first, std::size_t count) {
  return first - 1 < text.size() ? text.substr(first - 1, count) : std::string();
}

// ---- linear axes ----

void linear_ticks(const direction& d) {
  const axis_state& a = d.axis;
  const float length = graph_drawing().tick_length;
  if (a.subdivisions != 0) {
    const int m = a.intervals * a.subdivisions;
    const float t = (a.max - a.min) / static_cast<float>(m);
    for (int i = 0; i <= m; ++i)
      if (i % a.subdivisions != 0)
        draw_tick(d, d.page(a.min + static_cast<float>(i) * t), 0.6f * length, true);
  }
  const float step = (a.max - a.min) / static_cast<float>(a.intervals);
  for (int i = 0; i <= a.intervals; ++i)
    draw_tick(d, d.page(a.min + static_cast<float>(i) * step), length, i != 0);
}

// The room between a text and its neighbour, in parts of a capital's height.
constexpr float kTextGap = 0.5f;

// Where the power-of-ten label stands: "x10" ends at x, its exponent begins
// there, raised; y is the middle of "x10".
struct power_label {
  float x = 0.0f, y = 0.0f;
  page_extent base, exponent;
  float top() const { return y + graph_drawing().axis_text_scale / 12.0f + 0.5f * exponent.cap_height; }
  float bottom() const { return y - 0.5f * base.cap_height; }
};

// The numbers of a linear axis with the room they need: below an X axis a
// number's width, beside a Y axis the height of its capitals, and a gap.
struct axis_numbers {
  std::vector<int> drawn;  // the intervals' ends that carry a number
  std::vector<std::string> texts;
  float room = 0.0f;
  float cap_height = 0.0f;
};

// The label of a Y axis takes the place of its top number, which it leaves
// out, just below the window's top edge, its exponent included: above the
// edge it would run into the lowest number of a panel stacked on this one. It ends, exponent and
// all, where the numbers end, clear of the axis line; the label of an X
// axis stands below the numbers, however low they are.
power_label linear_power_label(const direction& d, int exponent) {
  const page_state& page = graph_page();
  const drawing_state& drawing = graph_drawing();
  const float s = text_scale();
  const std::string power = integer_text(exponent);
  power_label label;
  label.base = page_text_extent("x10");
  label.exponent = page_text_extent(power);
  const float out = drawing.tick_out ? drawing.tick_length : 0.0f;
  if (d.is_x) {
    label.x = page.window_x2 - 0.15f * s;
    const float below_numbers = page.window_y1 - 0.2f * s - out - (1.0f + 0.5f * kTextGap) * label.base.cap_height -
                                s / 12.0f;
    label.y = std::min(page.window_y1 - 0.5f * s, below_numbers);
  } else {
    label.x = std::min(page.window_x1 - 0.3f * s, page.window_x1 - 0.15f - out - label.exponent.width);
    // Its raised exponent too stays below the top edge, a gap clear of it:
    // on the edge it would sit on the border of a panel stacked above.
    const float exponent_top = s / 12.0f + 0.5f * label.exponent.cap_height;
    label.y = std::min(page.window_y2 - 0.15f * s, page.window_y2 - exponent_top - kTextGap * label.base.cap_height);
    d.axis.high_number = 0;
  }
  draw_page_text(label.x, label.y, "x10", 'R');
  draw_page_text(label.x, label.y + s / 12.0f, power, 'L');
  return label;
}

bool number_drawn(const axis_state& a, int i) {
  return !(i == 0 && !a.low_number) && !(i == a.intervals && !a.high_number);
}

// Every k-th number, k the fewest that leaves each number its room: numbers
// of a narrow window or a long range would otherwise run together.
int number_stride(const direction& d, const axis_numbers& numbers) {
  const axis_state& a = d.axis;
  const float spacing = std::abs((a.max - a.min) / static_cast<float>(a.intervals) * a.scale);
  if (!(spacing > 0.0f)) return 1;
  const float needed = std::ceil(numbers.room / spacing);
  return needed > 1.0f ? static_cast<int>(std::min(needed, static_cast<float>(a.intervals))) : 1;
}

axis_numbers linear_number_texts(const direction& d, bool chosen_range, float factor) {
  const axis_state& a = d.axis;
  const float step = (a.max - a.min) / static_cast<float>(a.intervals);
  int decimals = 0;
  if (chosen_range) {
    decimals = axis_number_decimals(step / factor);
  } else {
    for (int i = 0; i <= a.intervals; ++i)
      if (number_drawn(a, i))
        decimals = std::max(decimals, axis_number_decimals((a.min + static_cast<float>(i) * step) / factor));
  }
  axis_numbers numbers;
  for (int i = 0; i <= a.intervals; ++i) {
    if (!number_drawn(a, i)) continue;
    numbers.drawn.push_back(i);
    numbers.texts.push_back(linear_axis_number((a.min + static_cast<float>(i) * step) / factor, decimals));
    const page_extent extent = page_text_extent(numbers.texts.back());
    numbers.cap_height = std::max(numbers.cap_height, extent.cap_height);
    if (d.is_x) numbers.room = std::max(numbers.room, extent.width);
  }
  if (!d.is_x) numbers.room = numbers.cap_height;
  numbers.room += kTextGap * numbers.cap_height;
  return numbers;
}

void linear_numbers(const direction& d, bool chosen_range, float factor, const power_label* label) {
  const axis_state& a = d.axis;
  const page_state& page = graph_page();
  const drawing_state& drawing = graph_drawing();
  const float step = (a.max - a.min) / static_cast<float>(a.intervals);
  const axis_numbers numbers = linear_number_texts(d, chosen_range, factor);
  const int stride = number_stride(d, numbers);
  // A thinned axis keeps the number 0 where it has one.
  const float zero_at = -a.min / step;
  const int anchor = std::abs(zero_at - std::round(zero_at)) < 1.0E-3f && zero_at >= 0.0f &&
                             zero_at <= static_cast<float>(a.intervals)
                         ? static_cast<int>(std::lround(zero_at))
                         : 0;
  const float out = drawing.tick_out ? drawing.tick_length : 0.0f;
  const float gap = kTextGap * numbers.cap_height;
  for (std::size_t n = 0; n < numbers.drawn.size(); ++n) {
    const int i = numbers.drawn[n];
    if ((i - anchor) % stride != 0) continue;
    const float v = a.min + static_cast<float>(i) * step;
    const float at = d.page(v);
    if (d.is_x) {
      draw_page_text(at, page.window_y1 - 0.2f * text_scale() - out, numbers.texts[n], 'C');
      continue;
    }
    // A number beside the Y axis's label would be written over by it.
    const float half = 0.5f * numbers.cap_height;
    if (label != nullptr && at + half + gap > label->bottom() && at - half - gap < label->top()) continue;
    draw_page_text(page.window_x1 - 0.15f - out, at, numbers.texts[n], 'R');
  }
}

void draw_linear_axis(const direction& d) {
  axis_state& a = d.axis;
  const bool chosen_range = a.intervals == 0;
  if (chosen_range) NICE_AXIS_RANGE(a.min, a.max, a.min, a.max, a.intervals);
  a.intervals = std::clamp(a.intervals, -kMaxIntervals, kMaxIntervals);
  a.subdivisions = std::clamp(a.subdivisions, -kMaxSubdivisions, kMaxSubdivisions);
  if (!set_scale_and_draw_line(d)) return;
  if (a.intervals > 0) linear_ticks(d);
  if (!a.numbers) return;
  float factor = 1.0f;
  int exponent = 0;
  AXIS_POWER_OF_TEN(a.min, a.max, factor, exponent);
  power_label label;
  if (exponent != 0) label = linear_power_label(d, exponent);
  if (a.intervals > 0) linear_numbers(d, chosen_range, factor, exponent != 0 ? &label : nullptr);
}

// ---- logarithmic axes ----

void log_ticks(const direction& d, float low_decade, float high_decade) {
  const drawing_state& drawing = graph_drawing();
  const float a = d.low_edge() + drawing.tick_width / 2.0f;
  const float b = d.high_edge() - drawing.tick_width / 2.0f;
  const int first = static_cast<int>(low_decade), last = static_cast<int>(high_decade);
  const int mark_step = high_decade - low_decade <= 3.1f ? 1 : 2;
  bool ended = false;
  for (int decade = first; decade <= last - 1 && !ended; ++decade) {
    for (int j = 2; j <= 9; j += mark_step) {
      const float at = d.page(static_cast<float>(j) * power_of_ten(decade));
      if (at <= a) continue;
      if (at >= b) {
        ended = true;
        break;
      }
      draw_tick(d, at, 0.6f * drawing.tick_length, true);
    }
  }
  for (int decade = first + 1; decade <= last - 1; ++decade) {
    const float at = d.page(power_of_ten(decade));
    if (at >= b) break;
    draw_tick(d, at, drawing.tick_length, true);
  }
}

void log_number(const direction& d, float v, float at) {
  const page_state& page = graph_page();
  const float s = text_scale();
  const float plain_low = d.is_x ? 0.009f : 0.0009f;
  if (v >= plain_low && v <= 10001.0f && !d.axis.powers) {
    if (d.is_x)
      draw_page_text(at, page.window_y1 - 0.35f * s, log_axis_plain_number(v), 'C');
    else
      draw_page_text(page.window_x1 - 0.15f, at, log_axis_plain_number(v), 'R');
    return;
  }
  const std::string exponent = log_axis_exponent(v);
  if (d.is_x) {
    const float x = at + s / 24.0f, y = page.window_y1 - 0.35f * s;
    draw_page_text(x, y, "10", 'R');
    draw_page_text(x, y + s / 12.0f, exponent, 'L');
  } else {
    const float x = page.window_x1 - 0.15f - 0.2f * s;
    draw_page_text(x, at - s / 48.0f, "10", 'R');
    draw_page_text(x, at + 0.1f * s, exponent, 'L');
  }
}

void log_numbers(const direction& d, float low_decade, float high_decade) {
  const float h = graph_drawing().pen_size / 2.0f;
  const float low = d.low_edge(), high = d.high_edge();
  for (int decade = static_cast<int>(low_decade); decade <= static_cast<int>(high_decade); ++decade) {
    const float v = power_of_ten(decade);
    const float at = d.page(v);
    if (at < low - h) continue;
    if (at > high + h) break;
    if (at <= low + h && !d.axis.low_number) continue;
    if (at >= high - h && !d.axis.high_number) break;
    log_number(d, v, at);
  }
}

void draw_log_axis(const direction& d) {
  axis_state& a = d.axis;
  const float lo = a.min, hi = a.max;
  LOG_AXIS_RANGE(lo, hi, a.min, a.max, a.decade);
  float low_decade = 0.0f, high_decade = 0.0f;
  LOG_AXIS_RANGE(lo, hi, low_decade, high_decade, 1);
  // A range that is not increasing gets one decade, so that the scale exists.
  if (!(a.max > a.min)) a.max = a.min + 1.0f;
  if (!set_scale_and_draw_line(d)) return;
  log_ticks(d, low_decade, high_decade);
  if (a.numbers) log_numbers(d, low_decade, high_decade);
}

void record_axis_in_window_table(bool is_x) {
  page_state& page = graph_page();
  axes_state& axes = graph_axes();
  if (page.window_count < 1) return;
  window_entry& entry = page.window_table[page.window_count - 1];
  const axis_state& a = is_x ? axes.x_axis : axes.y_axis;
  (is_x ? entry.x_min : entry.y_min) = a.min;
  (is_x ? entry.x_scale : entry.y_scale) = a.scale;
  (is_x ? entry.x_log : entry.y_log) = a.log;
}

// Ends closer than 1.0E-5 are moved apart: max x 1.01 + 0.01, and where that
// does not separate them (ends near -1) by 1 % of their size plus 0.01.
void widen_degenerate_range(axis_state& a) {
  if (std::fabs(a.max - a.min) >= 1.0e-5f) return;
  a.max = a.max * 1.01f + 0.01f;
  if (std::fabs(a.max - a.min) < 1.0e-5f) a.max = a.min + 0.01f * std::fabs(a.min) + 0.01f;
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

axes_state& graph_axes() { return session_part<axes_state>(); }

void mark_axes_not_drawn() { graph_axes().no_x_axis = graph_axes().no_y_axis = true; }

float USER_TO_PAGE(char axis, float value) {
  const page_state& page = graph_page();
  const axes_state& axes = graph_axes();
  if (axis == 'X') return user_to_page(axes.x_axis, page.window_x1, value);
  return user_to_page(axes.y_axis, page.window_y1, value);
}

bool DRAW_AXIS(const std::string& line, line_source& in) {
  axes_state& axes = graph_axes();
  const bool is_y = line_has_word(line, " Y ");
  axis_state& a = is_y ? axes.y_axis : axes.x_axis;
  (is_y ? axes.no_y_axis : axes.no_x_axis) = false;
  a.log = a.decade = a.powers = 0;
  a.lines = a.numbers = a.low_number = a.high_number = 1;
  if (line_has_word(line, " LOG ")) a.log = 1;
  std::vector<double> v;
  if (!read_free_format(in, a.log ? "rr" : "rrii", v)) return false;
  a.min = static_cast<float>(v[0]);
  a.max = static_cast<float>(v[1]);
  if (!a.log) {
    a.intervals = static_cast<int>(v[2]);
    a.subdivisions = static_cast<int>(v[3]);
  }
  widen_degenerate_range(a);
  if (line_has_word(line, " DECADE ")) a.decade = 1;
  if (line_has_word(line, " POWERS ")) a.powers = 1;
  if (line_has_word(line, " NO_LINES ")) a.lines = 0;
  if (line_has_word(line, " NO_NUMBERS ")) a.numbers = 0;
  if (line_has_word(line, " NO_LOW ")) a.low_number = 0;
  if (line_has_word(line, " NO_HIGH ")) a.high_number = 0;
  if (is_y)
    a.log ? DRAW_LOG_Y_AXIS() : DRAW_LINEAR_Y_AXIS();
  else
    a.log ? DRAW_LOG_X_AXIS() : DRAW_LINEAR_X_AXIS();
  record_axis_in_window_table(!is_y);
  return true;
}

void DRAW_LINEAR_X_AXIS() { draw_linear_axis(x_direction()); }
void DRAW_LINEAR_Y_AXIS() { draw_linear_axis(y_direction()); }
void DRAW_LOG_X_AXIS() { draw_log_axis(x_direction()); }
void DRAW_LOG_Y_AXIS() { draw_log_axis(y_direction()); }

void AXIS_POWER_OF_TEN(float a, float b, float& factor, int& exponent) {
  const float larger = std::fabs(a) < std::fabs(b) ? b : a;
  std::string exponent_text = columns(format_values("(1P,E8.1)", larger), 6, 3);
  if (!next_integer(exponent_text, exponent)) exponent = 0;
  if (exponent == -1 || exponent == 1 || exponent == 2) exponent = 0;
  factor = power_of_ten(exponent);
}

int axis_number_decimals(float value) {
  const std::string text = format_values("(F9.3)", value);
  if (text.size() < 3) return 3;
  const std::string decimals = text.substr(text.size() - 3);
  if (decimals == "000") return 0;
  if (decimals.substr(1) == "00") return 1;
  if (decimals[2] == '0') return 2;
  return 3;
}

std::string linear_axis_number(float value, int decimals) {
  std::string text = format_values("(F9.3)", value);
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.resize(point + (decimals > 0 ? 1 + decimals : 0));
  return trim(text);
}

std::string log_axis_plain_number(float value) {
  std::string text = format_values("(F9.3)", value);
  const std::size_t point = text.find('.');
  if (point != std::string::npos) {
    if (value > 0.5f) {
      text.resize(point);
    } else {
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "00") == 0) text.resize(text.size() - 2);
      if (!text.empty() && text.back() == '0') text.pop_back();
    }
  }
  return trim(text);
}

std::string log_axis_exponent(float value) {
  std::string text = columns(format_values("(1P,E9.1)", value), 7, 3);
  int exponent = 0;
  if (!next_integer(text, exponent)) return "";
  return std::to_string(exponent);
}

command_result run_axis(const std::string& line, line_source& in) {
  if (graph_drawing().allocate_pending) return command_result::kNotMine;
  return DRAW_AXIS(line, in) ? command_result::kDone : command_result::kFinish;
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
