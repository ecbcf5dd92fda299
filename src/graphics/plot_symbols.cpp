// Plot symbols. Discs, squares, diamonds and triangles are filled in the
// current colour; their open variants paint a smaller copy in white over the
// filled shape; the plus, cross and star are strokes one sixth of the size
// wide. A negative number paints only a slightly enlarged copy of the shape in
// white, which blanks what lies under a symbol. A symbol is drawn whole
// wherever its centre falls (a data point's centre lies in the plot window).
// Nothing of the drawing state changes but the line width the strokes leave
// behind.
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

struct symbol_frame {
  float x, y;  // centre, page units
  float r;     // half-size
  float q;     // stroke half-width
  float size;
};

using page_polygon = std::vector<std::pair<float, float>>;

void fill_polygon_in_page(page_polygon polygon) {
  std::vector<graph_point> points;
  for (const auto& [x, y] : polygon) points.push_back({page_to_kit_x(x), page_to_kit_y(y)});
  points.push_back(points.front());
  graph_drawing().canvas->fill_polygon(points);
}

void fill_page_polygon(const symbol_frame& f, std::initializer_list<std::pair<float, float>> offsets) {
  page_polygon polygon;
  for (const auto& [dx, dy] : offsets) polygon.emplace_back(f.x + dx, f.y + dy);
  fill_polygon_in_page(std::move(polygon));
}

void fill_disc(const symbol_frame& f, float radius) {
  graph_drawing().canvas->fill_circle(page_to_kit_x(f.x), page_to_kit_y(f.y), radius * graph_page().x_gain);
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

void stroke(const symbol_frame& f, float dx1, float dy1, float dx2, float dy2) {
  apply_line_widths(2.0f * f.q);
  draw_page_line(f.x + dx1, f.y + dy1, f.x + dx2, f.y + dy2);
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

void DRAW_SYMBOL(int k, float x, float y, float size) {
  if (k == 0 || !kit_point_finite(x, y) || !kit_point_finite(x + size, y + size)) return;
  Canvas& canvas = *graph_drawing().canvas;
  canvas.move_to(page_to_kit_x(x), page_to_kit_y(y));
  symbol_frame f{x, y, size / 2.0f, size / 12.0f, size};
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

}  // namespace tervalix
