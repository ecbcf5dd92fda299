// Plot symbols. Discs, squares, diamonds and triangles are filled in the
// current colour; their open variants paint a smaller copy in white over the
// filled shape; the plus, cross and star are strokes one sixth of the size
// wide. A negative number paints only a slightly enlarged copy of the shape in
// white, which blanks what lies under a symbol. A data point's symbol is cut
// to the plot window, as its curve is. Nothing of the drawing state
// changes but the line width the strokes leave behind.
#include "graphics/plot_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "graphics/plot_state.h"

namespace tervalix {
namespace {

// A blank grows the shape by these margins (page units).
constexpr float kBlankRadiusMargin = 0.06f;
constexpr float kBlankStrokeMargin = 0.07f;

// A rectangle in page units that a symbol is cut to.
struct page_box {
  float x1, x2, y1, y2;
};

struct symbol_frame {
  float x, y;  // centre, page units
  float r;     // half-size
  float q;     // stroke half-width
  float size;
  const page_box* clip = nullptr;  // none: drawn whole
};

// A disc is cut as a polygon of this many corners.
constexpr int kDiscCorners = 48;

using page_polygon = std::vector<std::pair<float, float>>;

// The part of the polygon on the inner side of one edge of the box
// (Sutherland-Hodgman, one edge at a time).
page_polygon clip_against(const page_polygon& polygon, int edge, const page_box& box) {
  auto inside = [&](const std::pair<float, float>& p) {
    switch (edge) {
      case 0: return p.first >= box.x1;
      case 1: return p.first <= box.x2;
      case 2: return p.second >= box.y1;
      default: return p.second <= box.y2;
    }
  };
  auto crossing = [&](const std::pair<float, float>& a, const std::pair<float, float>& b) {
    const float at = edge == 0 ? box.x1 : edge == 1 ? box.x2 : edge == 2 ? box.y1 : box.y2;
    const float t = edge < 2 ? (at - a.first) / (b.first - a.first) : (at - a.second) / (b.second - a.second);
    return std::pair<float, float>{a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)};
  };
  page_polygon out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& a = polygon[i];
    const auto& b = polygon[(i + 1) % polygon.size()];
    if (inside(b)) {
      if (!inside(a)) out.push_back(crossing(a, b));
      out.push_back(b);
    } else if (inside(a)) {
      out.push_back(crossing(a, b));
    }
  }
  return out;
}

void fill_clipped_polygon(const symbol_frame& f, page_polygon polygon) {
  if (f.clip != nullptr)
    for (int edge = 0; edge < 4 && !polygon.empty(); ++edge) polygon = clip_against(polygon, edge, *f.clip);
  if (polygon.size() < 3) return;
  std::vector<graph_point> points;
  for (const auto& [x, y] : polygon) points.push_back({page_to_kit_x(x), page_to_kit_y(y)});
  points.push_back(points.front());
  graph_drawing().canvas->fill_polygon(points);
}

void fill_page_polygon(const symbol_frame& f, std::initializer_list<std::pair<float, float>> offsets) {
  page_polygon polygon;
  for (const auto& [dx, dy] : offsets) polygon.emplace_back(f.x + dx, f.y + dy);
  fill_clipped_polygon(f, std::move(polygon));
}

bool disc_inside(const symbol_frame& f, float radius) {
  const page_box* box = f.clip;
  return box == nullptr || (f.x - radius >= box->x1 && f.x + radius <= box->x2 && f.y - radius >= box->y1 &&
                            f.y + radius <= box->y2);
}

void fill_disc(const symbol_frame& f, float radius) {
  if (disc_inside(f, radius)) {
    graph_drawing().canvas->fill_circle(page_to_kit_x(f.x), page_to_kit_y(f.y), radius * graph_page().x_gain);
    return;
  }
  // The kit draws a circle of the radius in drawable widths: the same
  // length upwards is this many page units.
  const page_state& page = graph_page();
  const Canvas& canvas = *graph_drawing().canvas;
  const float ry = radius * page.x_gain * static_cast<float>(canvas.device_width()) /
                   (page.y_gain * static_cast<float>(canvas.device_height()));
  page_polygon polygon;
  for (int i = 0; i < kDiscCorners; ++i) {
    const double angle = 2.0 * 3.14159265358979 * i / kDiscCorners;
    polygon.emplace_back(f.x + radius * static_cast<float>(std::cos(angle)),
                         f.y + ry * static_cast<float>(std::sin(angle)));
  }
  fill_clipped_polygon(f, std::move(polygon));
}

void square(const symbol_frame& f, float r) { fill_page_polygon(f, {{-r, r}, {r, r}, {r, -r}, {-r, -r}}); }
void diamond(const symbol_frame& f, float r) { fill_page_polygon(f, {{0, r}, {r, 0}, {0, -r}, {-r, 0}}); }
// Apex up (sign 1) or down (sign -1), base and height 2r.
void triangle(const symbol_frame& f, float r, float sign) {
  fill_page_polygon(f, {{0, sign * r}, {sign * r, -sign * r}, {-sign * r, -sign * r}});
}
// The inner white triangle of an open triangle: base and height s'.
void inner_triangle(const symbol_frame& f, float s, float sign) {
  fill_page_polygon(f, {{0, sign * 0.39645f * s}, {sign * 0.5f * s, -sign * 0.60355f * s},
                        {-sign * 0.5f * s, -sign * 0.60355f * s}});
}

// Cuts the segment (x1, y1)..(x2, y2) to the box (Liang-Barsky: the part
// whose parameter lies on the inner side of every edge); false when nothing
// of it lies inside.
bool clip_page_segment(const page_box& box, float& x1, float& y1, float& x2, float& y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  float enter = 0.0f, leave = 1.0f;
  const float sides[][2] = {{-dx, x1 - box.x1}, {dx, box.x2 - x1}, {-dy, y1 - box.y1}, {dy, box.y2 - y1}};
  for (const auto& [towards, room] : sides) {
    if (towards == 0.0f) {
      if (room < 0.0f) return false;
    } else if (towards < 0.0f) {
      enter = std::max(enter, room / towards);
    } else {
      leave = std::min(leave, room / towards);
    }
  }
  if (enter > leave) return false;
  const float x0 = x1, y0 = y1;
  x1 = x0 + enter * dx;
  y1 = y0 + enter * dy;
  x2 = x0 + leave * dx;
  y2 = y0 + leave * dy;
  return true;
}

void stroke(const symbol_frame& f, float dx1, float dy1, float dx2, float dy2) {
  float x1 = f.x + dx1, y1 = f.y + dy1, x2 = f.x + dx2, y2 = f.y + dy2;
  if (f.clip != nullptr && !clip_page_segment(*f.clip, x1, y1, x2, y2)) return;
  apply_line_widths(2.0f * f.q);
  draw_page_line(x1, y1, x2, y2);
}

void draw_outer_shape(int shape, const symbol_frame& f) {
  const float h = f.size / 2.0f;
  switch (shape) {
    case 1: case 2: fill_disc(f, f.r); break;
    case 3: case 4: square(f, f.r); break;
    case 5: case 6: diamond(f, f.r); break;
    case 7: case 8: triangle(f, f.r, 1.0f); break;
    case 9: case 10: triangle(f, f.r, -1.0f); break;
    case 11:
      stroke(f, 0, -h, 0, h);
      stroke(f, -h, 0, h, 0);
      break;
    case 12: {
      const float e = 0.707107f * h;
      stroke(f, -e, -e, e, e);
      stroke(f, -e, e, e, -e);
      break;
    }
    case 13: {
      const float a = 0.447213f * h, b = 0.894427f * h;
      stroke(f, -h, 0, h, 0);
      stroke(f, -a, b, a, -b);
      stroke(f, -a, -b, a, b);
      break;
    }
    case 14: fill_disc(f, f.q); break;
    default: break;
  }
}

void draw_inner_white(int shape, const symbol_frame& f) {
  const float inner = 2.0f * f.r / 3.0f;
  const float s = 4.0f * f.r / 3.0f;
  switch (shape) {
    case 2: fill_disc(f, inner); break;
    case 4: square(f, inner); break;
    case 6: diamond(f, inner); break;
    case 8: inner_triangle(f, s, 1.0f); break;
    case 10: inner_triangle(f, s, -1.0f); break;
    default: return;
  }
}

bool has_inner_white(int shape) { return shape == 2 || shape == 4 || shape == 6 || shape == 8 || shape == 10; }

}  // namespace

namespace {

void draw_symbol(int k, float x, float y, float size, const page_box* clip) {
  if (k == 0 || !kit_point_finite(x, y) || !kit_point_finite(x + size, y + size)) return;
  Canvas& canvas = *graph_drawing().canvas;
  canvas.move_to(page_to_kit_x(x), page_to_kit_y(y));
  symbol_frame f{x, y, size / 2.0f, size / 12.0f, size, clip};
  if (k < 0) {
    apply_white();
    f.r += kBlankRadiusMargin;
    f.q += kBlankStrokeMargin;
  }
  const int shape = std::abs(k);
  draw_outer_shape(shape, f);
  if (k > 0 && has_inner_white(shape)) {
    apply_white();
    draw_inner_white(shape, f);
  }
  apply_colour();
}

}  // namespace

void DRAW_SYMBOL(int k, float x, float y, float size) { draw_symbol(k, x, y, size, nullptr); }

void DRAW_SYMBOL_IN_WINDOW(int k, float x, float y, float size) {
  const page_state& page = graph_page();
  const page_box window{page.window_x1, page.window_x2, page.window_y1, page.window_y2};
  draw_symbol(k, x, y, size, &window);
}


}  // namespace tervalix
