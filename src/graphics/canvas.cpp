// The recording canvas: the drawing calls become a display list, in the order
// the interpreter made them. Lines drawn one after another are one polyline
// record holding their points, in runs where they do not join, whatever
// number of unchanged width and move calls came between them; lines announced
// beyond the record's room that begin a run start a record of their own, so
// that the points already recorded are never moved (the replay is the same).
#include "graphics/canvas.h"

#include <algorithm>
#include <utility>

namespace tervalix {
namespace {

// Room for `more` elements after those the vector holds; it grows at least
// twofold, so that many small expectations cost no more than growing would.
template <class Element>
void make_room(std::vector<Element>& elements, std::size_t more) {
  const std::size_t needed = elements.size() + more;
  if (needed > elements.capacity()) elements.reserve(std::max(needed, 2 * elements.capacity()));
}

}  // namespace

void RecordingCanvas::begin_page() { calls_.push_back(make_draw_call(draw_call::kBeginPage)); }

void RecordingCanvas::end_page() { calls_.push_back(make_draw_call(draw_call::kEndPage)); }

void RecordingCanvas::set_line_width(int device_units) {
  if (device_units == line_width_) return;
  line_width_ = device_units;
  draw_call call = make_draw_call(draw_call::kLineWidth);
  call.width = device_units;
  calls_.push_back(call);
}

void RecordingCanvas::set_colour(std::uint32_t rgb) {
  if (rgb == colour_) return;
  colour_ = rgb;
  draw_call call = make_draw_call(draw_call::kColour);
  call.colour = rgb;
  calls_.push_back(call);
}

void RecordingCanvas::move_to(double x, double y) { position_ = {x, y}; }

bool RecordingCanvas::opens_record_for(std::size_t expected) const {
  const draw_call& last = calls_.back();
  return expected > 0 && last.points.back() != position_ && last.points.size() + 2 * expected > last.points.capacity();
}

void RecordingCanvas::line_to(double x, double y) {
  const std::size_t expected = std::exchange(expected_lines_, 0);
  if (calls_.empty() || calls_.back().kind != draw_call::kPolyline || opens_record_for(expected))
    calls_.push_back(make_draw_call(draw_call::kPolyline));
  draw_call& polyline = calls_.back();
  if (expected > 0) {
    // Each line a run of its own at most: its start and its end.
    make_room(polyline.points, 2 * expected);
    make_room(polyline.run_starts, expected);
  }
  if (polyline.points.empty()) {
    polyline.points.push_back(position_);
  } else if (polyline.points.back() != position_) {
    polyline.run_starts.push_back(polyline.points.size());
    polyline.points.push_back(position_);
  }
  position_ = {x, y};
  polyline.points.push_back(position_);
}

void RecordingCanvas::fill_rectangle(double x1, double y1, double x2, double y2) {
  calls_.push_back(make_draw_call(draw_call::kFillRectangle, x1, y1, x2, y2));
}

void RecordingCanvas::fill_polygon(const std::vector<graph_point>& points) {
  draw_call call = make_draw_call(draw_call::kFillPolygon);
  call.points = points;
  calls_.push_back(call);
}

void RecordingCanvas::fill_circle(double x, double y, double radius) {
  draw_call call = make_draw_call(draw_call::kFillCircle, x, y);
  call.radius = radius;
  calls_.push_back(call);
}

void RecordingCanvas::text(double x, double y, const std::string& text, const text_style& style) {
  draw_call call = make_draw_call(draw_call::kText, x, y);
  call.text = text;
  call.style = style;
  calls_.push_back(call);
}

}  // namespace tervalix
