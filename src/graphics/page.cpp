// Page and coordinates: the page mapping of every drawing, from page units
// to the drawable's fractions, and the line widths a size in page units
// gives on screen and on paper.
#include "graphics/page.h"

#include <algorithm>
#include <cmath>

#include "graphics/grf_trace.h"
#include "session/core/session.h"

namespace tervalix {
namespace {

// A pen wider than any page is drawn as the widest line the backends take.
constexpr float kWidestLine = 10000.0f;

int width_of(float size, float factor) {
  const float width = factor * size * graph_page().pixel_inch + 0.5f;
  if (!(width >= 1.0f)) return 1;  // also a size that is not a number
  return static_cast<int>(std::min(width, kWidestLine));
}

}  // namespace

page_state& graph_page() { return session_part<page_state>(); }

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

int screen_line_width(float size) { return width_of(size, 1.0f); }
int hardcopy_line_width(float size) { return width_of(size, 10.0f); }

}  // namespace tervalix
