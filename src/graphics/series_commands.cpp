// The data-series commands of the graphics language: CURVE, ERRORBARS,
// ELLIPSE, GAUSSIAN, LORENTZIAN and POINTS. Every value is a data value,
// carried to the page through the last AXIS lines into the plot window.
// ERRORBARS and POINTS handle one data line at a time, so a series of any
// length needs no memory; the computed curves (ellipses and peaks) have a
// fixed number of points and go straight to the curve drawing. Missing
// values never become points or bars, and a count or data line that can't be
// read ends the drawing, as an unreadable BOX line does.
#include <algorithm>
#include <cmath>
#include <vector>

#include "data/core/data_set.h"
#include "graphics/curve_drawing.h"
#include "graphics/grf_commands.h"
#include "graphics/page.h"
#include "graphics/plot_state.h"
#include "graphics/plot_symbols.h"

namespace tervalix {
namespace {

constexpr int kPeakPoints = 200;
constexpr float kInverseRootTwoPi = 0.39894229f;
constexpr float kInversePi = 0.31831015f;

float page_x(double value) { return USER_TO_PAGE('X', static_cast<float>(value)); }
float page_y(double value) { return USER_TO_PAGE('Y', static_cast<float>(value)); }

// The count line n k.
bool read_count_line(line_source& in, int& n, int& k) {
  std::vector<double> v;
  if (!read_free_format(in, "ii", v)) return false;
  n = static_cast<int>(v[0]);
  k = static_cast<int>(v[1]);
  return true;
}

// Tells the canvas that a block of n rows follows, each drawing one line, so
// that a recording makes room for them at once. A row takes at least two
// characters, so a count that the graph's text cannot hold asks for no more
// room than the text could fill.
void expect_block_lines(const line_source& in, int n) {
  Canvas* canvas = graph_drawing().canvas;
  if (n <= 0 || canvas == nullptr) return;
  canvas->expect_lines(std::min(static_cast<std::size_t>(n), in.remaining_length() / 2));
}

bool any_missing(const std::vector<double>& values) {
  for (double value : values)
    if (is_missing(value)) return true;
  return false;
}

// One bar from ylow to yhigh at x, clipped to the window; caps where an end
// lies clear of the window's top or bottom.
void draw_error_bar(double x, double ylow, double yhigh, bool caps) {
  const page_state& page = graph_page();
  const drawing_state& drawing = graph_drawing();
  const float px = page_x(x);
  if (!(px >= page.window_x1 && px <= page.window_x2)) return;
  float pl = page_y(ylow);
  float ph = page_y(yhigh);
  if (!std::isfinite(pl) || !std::isfinite(ph)) return;
  if (pl > page.window_y2 && ph > page.window_y2) return;
  if (pl < page.window_y1) {
    if (ph < page.window_y1) return;
    pl = page.window_y1;
  }
  if (ph > page.window_y2) ph = page.window_y2;
  apply_pen_widths();
  draw_page_line(px, pl, px, ph);
  if (!caps) return;
  // Caps half a symbol wide each side of the bar, drawn whole.
  const float h = 0.5f * drawing.symbol_size;
  if (pl > page.window_y1 + 0.01f) {
    apply_pen_widths();
    draw_page_line(px - h, pl, px + h, pl);
  }
  if (ph < page.window_y2 - 0.01f) {
    apply_pen_widths();
    draw_page_line(px - h, ph, px + h, ph);
  }
}

// The outline of the ellipse with centre (x0, y0) and half-axes a, b: from
// the left end along the upper half, back along the lower half, closed.
void ellipse_points(float x0, float a, float y0, float b, std::vector<float>& x, std::vector<float>& y) {
  x.assign(1, x0 - a);
  y.assign(1, y0);
  const float half_height = std::fabs(b);
  auto add_points = [&](int from, int to, int by, float sign) {
    for (int t = from; t != to + by; t += by) {
      const float u = static_cast<float>(t) / 75.0f;
      x.push_back(x0 + a * u);
      y.push_back(y0 + sign * half_height * std::sqrt(1.0f - u * u));
    }
  };
  add_points(-74, 74, 1, 1.0f);
  x.push_back(x0 + a);
  y.push_back(y0);
  add_points(74, -74, -1, -1.0f);
  x.push_back(x.front());
  y.push_back(y.front());
}

// The value of one peak at distance d from its centre.
using peak_shape = float (*)(float d, float w, float amount, bool height);

float gaussian_value(float d, float w, float amount, bool height) {
  const float z = d / w;
  const float value = amount * std::exp(-0.5f * z * z);
  return height ? value : value / w * kInverseRootTwoPi;
}

float lorentzian_value(float d, float w, float amount, bool height) {
  if (height) return amount * w * w / (w * w + d * d);
  return amount * w / (w * w + d * d) * kInversePi;
}

// The 200 abscissae across the X axis range, both ends included. On a
// logarithmic axis they are spread evenly over its decades.
std::vector<float> peak_abscissae() {
  const axis_state& axis = graph_axes().x_axis;
  std::vector<float> x(kPeakPoints);
  for (int i = 0; i < kPeakPoints; ++i) {
    const float at = axis.min + static_cast<float>(i) * (axis.max - axis.min) / static_cast<float>(kPeakPoints - 1);
    x[static_cast<std::size_t>(i)] = axis.log ? std::pow(10.0f, at) : at;
  }
  return x;
}

// GAUSSIAN and LORENTZIAN: each peak line "centre width amount k" is drawn in
// its style k (none when negative) and added into the sum, which is drawn
// last in style ksum. A peak whose width is not positive is neither drawn nor
// added.
command_result run_peaks(const std::string& line, line_source& in, peak_shape shape) {
  const bool height = line_has_word(line, " HEIGHT ");
  int m = 0, ksum = 0;
  if (!read_count_line(in, m, ksum)) return command_result::kFinish;
  if (m <= 0) return command_result::kDone;
  const std::vector<float> x = peak_abscissae();
  std::vector<float> sum(x.size(), 0.0f), peak(x.size());
  std::vector<double> v;
  for (int j = 0; j < m; ++j) {
    if (!read_free_format(in, "rrri", v)) return command_result::kFinish;
    const float centre = static_cast<float>(v[0]), w = static_cast<float>(v[1]);
    const float amount = static_cast<float>(v[2]);
    if (!(w > 0.0f) || !std::isfinite(w)) continue;
    for (std::size_t i = 0; i < x.size(); ++i) {
      peak[i] = shape(x[i] - centre, w, amount, height);
      sum[i] += peak[i];
    }
    const int k = static_cast<int>(v[3]);
    if (k >= 0) draw_curve_points(x, peak, "", k);
  }
  if (ksum >= 0) draw_curve_points(x, sum, "", ksum);
  return command_result::kDone;
}

}  // namespace

command_result run_curve(const std::string& line, line_source& in) {
  int n = 0, k = 0;
  if (!read_count_line(in, n, k)) return command_result::kFinish;
  expect_block_lines(in, n);
  DRAW_CURVE(in, line, n, k);
  return command_result::kDone;
}

command_result run_errorbars(const std::string&, line_source& in) {
  int n = 0, k = 0;
  if (!read_count_line(in, n, k)) return command_result::kFinish;
  if (k == 0) return command_result::kDone;
  expect_block_lines(in, n);
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    if (!read_free_format(in, "rrr", v)) return command_result::kFinish;
    if (!any_missing(v)) draw_error_bar(v[0], v[1], v[2], k != 1);
  }
  return command_result::kDone;
}

command_result run_ellipse(const std::string&, line_source& in) {
  int n = 0, k = 0;
  if (!read_count_line(in, n, k)) return command_result::kFinish;
  std::vector<double> v;
  std::vector<float> x, y;
  for (int i = 0; i < n; ++i) {
    if (!read_free_format(in, "rrrr", v)) return command_result::kFinish;
    if (k < 0) continue;
    ellipse_points(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                   static_cast<float>(v[3]), x, y);
    draw_curve_points(x, y, "", k);
  }
  return command_result::kDone;
}

command_result run_gaussian(const std::string& line, line_source& in) {
  return run_peaks(line, in, gaussian_value);
}

command_result run_lorentzian(const std::string& line, line_source& in) {
  return run_peaks(line, in, lorentzian_value);
}

command_result run_points(const std::string&, line_source& in) {
  int n = 0, k = 0;
  if (!read_count_line(in, n, k)) return command_result::kFinish;
  const page_state& page = graph_page();
  const drawing_state& drawing = graph_drawing();
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    if (!read_free_format(in, "rr", v)) return command_result::kFinish;
    if (any_missing(v)) continue;
    const float px = page_x(v[0]), py = page_y(v[1]);
    if (px >= page.window_x1 && px <= page.window_x2 && py >= page.window_y1 && py <= page.window_y2)
      DRAW_SYMBOL(k, px, py, drawing.symbol_size);
  }
  return command_result::kDone;
}

}  // namespace tervalix
