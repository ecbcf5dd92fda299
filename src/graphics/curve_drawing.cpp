// Curve drawing. A piece of at most 2002 points is read, smoothed when asked,
// mapped from data values to page units and cut into segments, each holding
// its own copy of both ends so that clipping one never moves its neighbour.
// Clipping keeps the part of a segment from its first sample inside the plot
// window (samples every tenth of the pen width in x) to the first sample after
// it outside; the samples are found by arithmetic, not by walking, so a point
// mapped far outside the window costs no more than any other. Broken styles
// stretch their nominal dash or dot spacing so that a whole number fills the
// curve. A missing value breaks the curve into runs drawn on their own.
#include "graphics/curve_drawing.h"

#include <algorithm>
#include <cmath>

#include "data/core/data_set.h"
#include "graphics/page.h"
#include "graphics/plot_state.h"
#include "numeric_text/numeric_utils.h"

namespace tervalix {
namespace {

constexpr int kMaxPiecePoints = 2002;
constexpr int kSmoothPoints = 300;
constexpr float kNominalDash[] = {0.375f, 0.1875f, 0.09375f};  // styles 2, 3, 4
// The most dashes or dots a curve is cut into: a curve that runs far outside
// the window gets longer dashes rather than an endless walk.
constexpr double kMaxPatternCount = 2.5e4;

struct segment {
  double x1, y1, x2, y2;  // start and end, page units
  bool visible = true;
  double length() const { return std::hypot(x2 - x1, y2 - y1); }
};

struct window_box {
  double x1, x2, y1, y2;
  bool contains(double x, double y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

window_box plot_window() {
  const page_state& page = graph_page();
  return {page.window_x1, page.window_x2, page.window_y1, page.window_y2};
}

// The working pen width: its ninth makes a segment nearly vertical, its tenth
// is the clipping's sampling step.
double working_width() { return std::max(graph_drawing().pen_size, 0.01f); }

bool nearly_vertical(const segment& s, double w) { return std::fabs(s.x1 - s.x2) <= w / 9.0; }

// Clips a segment that is not nearly vertical by its samples every w/10 in x
// from its left end: the drawn part runs from the first sample inside the
// window to the first sample after it outside, or to the right end. The
// samples lie on the grid phase + m * step; positions along the line are
// taken from its nearer end, so that an end far outside costs no precision.
void clip_sampled(segment& s, const window_box& box, double w) {
  if (s.x1 > s.x2) {
    std::swap(s.x1, s.x2);
    std::swap(s.y1, s.y2);
  }
  const double px = s.x1, py = s.y1, qx = s.x2, qy = s.y2;
  const double slope = (qy - py) / (qx - px);
  const double step = w / 10.0;
  const double phase = std::fmod(px, step);
  auto grid_at_or_above = [&](double x) { return phase + std::ceil((x - phase) / step) * step; };
  auto grid_at_or_below = [&](double x) { return phase + std::floor((x - phase) / step) * step; };
  auto y_at = [&](double u) {
    return std::fabs(u - px) <= std::fabs(u - qx) ? py + (u - px) * slope : qy + (u - qx) * slope;
  };
  auto x_at = [&](double y) {
    return std::fabs(y - py) <= std::fabs(y - qy) ? px + (y - py) / slope : qx + (y - qy) / slope;
  };

  // The abscissae of the line inside the window form one interval.
  double low = box.x1, high = box.x2;
  if (slope == 0.0) {
    if (!(py >= box.y1 && py <= box.y2)) low = high + 1.0;
  } else {
    low = std::max(low, std::min(x_at(box.y1), x_at(box.y2)));
    high = std::min(high, std::max(x_at(box.y1), x_at(box.y2)));
  }
  const double last = std::max(px, grid_at_or_below(qx));  // the last sample
  double u = low <= px ? px : grid_at_or_above(low);
  if (u > px && u <= last && !box.contains(u, y_at(u))) u += step;  // lost to rounding
  if (!(u <= last) || !(u <= high) || !box.contains(u, y_at(u))) {
    s.visible = false;
    return;
  }
  const double leaves = grid_at_or_below(high) + step;
  if (u > px) {
    s.x1 = u;
    s.y1 = y_at(u);
  }
  if (leaves <= last) {
    s.x2 = leaves;
    s.y2 = y_at(leaves);
  }
}

// A nearly vertical segment is cut in y only, and made to run upwards.
void clip_vertical(segment& s, const window_box& box) {
  if ((s.x1 > box.x2 && s.x2 > box.x2) || (s.x1 < box.x1 && s.x2 < box.x1) ||
      (s.y1 > box.y2 && s.y2 > box.y2) || (s.y1 < box.y1 && s.y2 < box.y1)) {
    s.visible = false;
    return;
  }
  if (s.y1 > s.y2) {
    std::swap(s.x1, s.x2);
    std::swap(s.y1, s.y2);
  }
  s.y1 = std::max(s.y1, box.y1);
  s.y2 = std::min(s.y2, box.y2);
}

void clip_segment(segment& s, const window_box& box, double w) {
  s.visible = std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
  if (!s.visible || (box.contains(s.x1, s.y1) && box.contains(s.x2, s.y2))) return;
  if (nearly_vertical(s, w))
    clip_vertical(s, box);
  else
    clip_sampled(s, box, w);
}

// Both ends beyond one side of the drawable by more than its own size: no
// pen is wide enough to show the piece on any device. A steep segment clipped
// by its samples can end that far out, and its dashes are not worth drawing.
bool far_off_drawable(double x1, double y1, double x2, double y2) {
  const double u1 = page_to_kit_x(static_cast<float>(x1)), u2 = page_to_kit_x(static_cast<float>(x2));
  const double v1 = page_to_kit_y(static_cast<float>(y1)), v2 = page_to_kit_y(static_cast<float>(y2));
  return (u1 < -1.0 && u2 < -1.0) || (u1 > 2.0 && u2 > 2.0) || (v1 < -1.0 && v2 < -1.0) || (v1 > 2.0 && v2 > 2.0);
}

void draw_piece(double x1, double y1, double x2, double y2) {
  if (far_off_drawable(x1, y1, x2, y2)) return;
  apply_pen_widths();
  draw_page_line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}

void draw_dot(double x, double y) {
  const page_state& page = graph_page();
  const drawing_state& drawing = graph_drawing();
  const double kx = page_to_kit_x(static_cast<float>(x)), ky = page_to_kit_y(static_cast<float>(y));
  drawing.canvas->move_to(kx, ky);
  drawing.canvas->fill_circle(kx, ky, drawing.pen_size * 0.5f * page.x_gain);
}

// A walk along the curve that stops every `spacing` (the first stop after
// `first`): between stops a dashed curve lifts or lowers its pen; at a stop a
// dotted curve sets a dot.
struct pattern_walk {
  double spacing;
  double remaining;
  bool pen_down = true;
  bool dots = false;
  double stops_left = 2.0 * kMaxPatternCount;  // a bound the arithmetic can't outrun

  void stop_at(double x, double y) {
    if (dots && plot_window().contains(x, y)) draw_dot(x, y);
  }

  // Along a segment in the plane.
  void walk_straight(const segment& s) {
    double cx = s.x1, cy = s.y1;
    double distance = std::hypot(s.x2 - cx, s.y2 - cy);
    while (distance >= remaining && stops_left-- > 0) {
      const double t = distance > 0.0 ? remaining / distance : 0.0;
      const double ex = cx + (s.x2 - cx) * t, ey = cy + (s.y2 - cy) * t;
      if (!dots && pen_down) draw_piece(cx, cy, ex, ey);
      stop_at(ex, ey);
      cx = ex;
      cy = ey;
      remaining = spacing;
      pen_down = !pen_down;
      distance = std::hypot(s.x2 - cx, s.y2 - cy);
    }
    if (!dots && pen_down) draw_piece(cx, cy, s.x2, s.y2);
    remaining -= distance;
  }

  // Along a nearly vertical segment, measured in y only.
  void walk_vertical(const segment& s) {
    const double direction = s.y2 >= s.y1 ? 1.0 : -1.0;
    double cy = s.y1;
    double distance = std::fabs(s.y2 - cy);
    while (distance >= remaining && stops_left-- > 0) {
      const double ey = cy + direction * remaining;
      if (!dots && pen_down) draw_piece(s.x1, cy, s.x2, ey);
      stop_at(s.x1, ey);
      cy = ey;
      remaining = spacing;
      pen_down = !pen_down;
      distance = std::fabs(s.y2 - cy);
    }
    if (!dots && pen_down) draw_piece(s.x1, cy, s.x2, s.y2);
    remaining -= distance;
  }

  void walk(const std::vector<segment>& segments, double w) {
    for (const segment& s : segments) {
      if (!dots && !s.visible) continue;
      if (nearly_vertical(s, w))
        walk_vertical(s);
      else
        walk_straight(s);
    }
  }
};

double curve_length(const std::vector<segment>& segments) {
  double length = 0.0;
  for (const segment& s : segments) length += s.length();
  return length;
}

void draw_solid(const std::vector<segment>& segments) {
  for (const segment& s : segments)
    if (s.visible) draw_piece(s.x1, s.y1, s.x2, s.y2);
}

// Takes the m stops of a broken curve from what the drawing has left of its
// budget; false, taking nothing, when they are more than that: the curve is
// then drawn solid, so that no graph file holds the drawing to more dashes or
// dots than the budget, however many long broken curves it has.
bool take_pattern_stops(double m) {
  double& left = graph_drawing().pattern_stops_left;
  if (m > left) return false;
  left -= m;
  return true;
}

// Styles 2 to 4: an odd number of equal dashes and gaps, so that the curve
// starts and ends with a dash.
void draw_dashed(const std::vector<segment>& segments, float nominal, double w) {
  const double length = curve_length(segments);
  if (!(length > 0.0) || !std::isfinite(length)) return;
  double m = std::min(std::trunc(length / nominal), kMaxPatternCount);
  if (std::fmod(m, 2.0) == 0.0) m += 1.0;
  if (!take_pattern_stops(m)) {
    draw_solid(segments);
    return;
  }
  const double d = length / m;
  pattern_walk{d, d}.walk(segments, w);
}

// Style 5: an even number of dot intervals, the dots sitting symmetrically
// along the curve; the length outside the window counts too.
void draw_dotted(const std::vector<segment>& segments, double w) {
  const double length = curve_length(segments);
  if (!(length > 0.0) || !std::isfinite(length)) return;
  const double pen = graph_drawing().pen_size;
  double m = pen > 0.0 ? std::min(std::trunc(length / (4.0 * pen)), kMaxPatternCount) : 1.0;
  m = std::max(m, 1.0);
  if (std::fmod(m, 2.0) == 1.0) m += 1.0;
  if (!take_pattern_stops(m)) {
    draw_solid(segments);
    return;
  }
  const double d = length / m;
  pattern_walk walk{d, d / 2.0};
  walk.dots = true;
  walk.walk(segments, w);
}

// Replaces the points by 300 points of the interpolating spline through them
// (with REVERSE, x as a function of y). False when nothing is left to draw.
bool smooth_points(std::vector<float>& x, std::vector<float>& y, bool reverse) {
  std::vector<float>& a = reverse ? y : x;
  std::vector<float>& o = reverse ? x : y;
  int n = static_cast<int>(a.size());
  SPLINE_PREPARE_DATA(a.data(), o.data(), n);
  // Coincident abscissae give no spline: nothing is drawn.
  if (n < 2 || !(a[n - 1] > a[0])) return false;
  const std::size_t count = static_cast<std::size_t>(n);
  std::vector<float> b(count), c(count), d(count);
  SPLINE_COEFFICIENTS(n, a.data(), o.data(), b.data(), c.data(), d.data());
  const float h = (a[n - 1] - a[0]) * (1.0f / 299.0f);
  std::vector<float> t(kSmoothPoints), value(kSmoothPoints);
  float j = 0.0f;
  int interval = 0;
  for (int i = 0; i < kSmoothPoints; ++i, j += 1.0f) {
    t[i] = j * h + a[0];
    value[i] = SPLINE_VALUE(n, t[i], a.data(), o.data(), b.data(), c.data(), d.data(), interval);
  }
  a = std::move(t);
  o = std::move(value);
  return true;
}

// Draws a run of points that holds no missing value.
void draw_curve_run(std::vector<float> x, std::vector<float> y, const std::string& line, int style) {
  if (x.size() < 2) return;
  if (line_has_word(line, " SMOOTH ") && !smooth_points(x, y, line_has_word(line, " REVERSE "))) return;
  const window_box box = plot_window();
  const double w = working_width();
  std::vector<segment> segments;
  segments.reserve(x.size() - 1);
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    segment s{USER_TO_PAGE('X', x[i]), USER_TO_PAGE('Y', y[i]), USER_TO_PAGE('X', x[i + 1]),
              USER_TO_PAGE('Y', y[i + 1])};
    clip_segment(s, box, w);
    segments.push_back(s);
  }
  if (style == 1)
    draw_solid(segments);
  else if (style == 5)
    draw_dotted(segments, w);
  else
    draw_dashed(segments, kNominalDash[style - 2], w);
}

}  // namespace

void draw_curve_points(std::vector<float> x, std::vector<float> y, const std::string& line, int style) {
  if (x.size() < 2 || x.size() != y.size() || style < 1 || style > 5) return;
  auto missing_at = [&](std::size_t i) { return is_missing(x[i]) || is_missing(y[i]); };
  // A missing value breaks the curve: each run between missing values is a
  // curve of its own.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= x.size(); ++i) {
    if (i < x.size() && !missing_at(i)) continue;
    if (start == 0 && i == x.size()) {
      draw_curve_run(std::move(x), std::move(y), line, style);
      return;
    }
    draw_curve_run(std::vector<float>(x.begin() + start, x.begin() + i),
                   std::vector<float>(y.begin() + start, y.begin() + i), line, style);
    start = i + 1;
  }
}

void DRAW_CURVE(line_source& in, const std::string& line, int n, int style) {
  if (n > kMaxPiecePoints) {
    const int first = n / 2;
    DRAW_CURVE(in, line, first, style);
    DRAW_CURVE(in, line, n - first, style);
    return;
  }
  if (n < 2 || style < 1 || style > 5 || !in.good()) return;
  std::vector<float> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
  std::vector<double> v;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!read_free_format(in, "rr", v)) return;
    x[i] = static_cast<float>(v[0]);
    y[i] = static_cast<float>(v[1]);
  }
  draw_curve_points(std::move(x), std::move(y), line, style);
}

}  // namespace tervalix
