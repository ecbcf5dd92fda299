// The recording canvas: the drawing calls become a display list, in the order
// the interpreter made them. Lines drawn one after another are one polyline
// record holding their points, in runs where they do not join, whatever
// number of unchanged width and move calls came between them; lines announced
// beyond the record's room that begin a run start a record of their own, so
// that the points already recorded are never moved (the replay is the same).
// The forwarding canvas hands the calls on in the form that replay gives them,
// the digest canvas keeps a digest of them in place of a list, and the tee
// canvas hands them to two canvases.
#include "graphics/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

// Each word is stirred into the digest by splitmix64's finaliser, which
// spreads a change of any bit over all of them.
void DigestCanvas::mix(std::uint64_t word) {
  std::uint64_t z = digest_ ^ (word + 0x9E3779B97F4A7C15ULL + (digest_ << 6) + (digest_ >> 2));
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  digest_ = z ^ (z >> 31);
}

void DigestCanvas::mix(double value) { mix(std::bit_cast<std::uint64_t>(value)); }

void DigestCanvas::set_line_width(int device_units) {
  mix_call(draw_call::kLineWidth);
  mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(device_units)));
}

void DigestCanvas::set_colour(std::uint32_t rgb) {
  mix_call(draw_call::kColour);
  mix(static_cast<std::uint64_t>(rgb));
}

void DigestCanvas::move_to(double x, double y) {
  mix_call(kMove);
  mix(x);
  mix(y);
}

void DigestCanvas::line_to(double x, double y) {
  mix_call(kLine);
  mix(x);
  mix(y);
}

void DigestCanvas::fill_rectangle(double x1, double y1, double x2, double y2) {
  mix_call(draw_call::kFillRectangle);
  for (double value : {x1, y1, x2, y2}) mix(value);
}

void DigestCanvas::fill_polygon(const std::vector<graph_point>& points) {
  mix_call(draw_call::kFillPolygon);
  mix(static_cast<std::uint64_t>(points.size()));
  for (const graph_point& point : points) {
    mix(point.x);
    mix(point.y);
  }
}

void DigestCanvas::fill_circle(double x, double y, double radius) {
  mix_call(draw_call::kFillCircle);
  for (double value : {x, y, radius}) mix(value);
}

void DigestCanvas::text(double x, double y, const std::string& text, const text_style& style) {
  mix_call(draw_call::kText);
  for (double value : {x, y, style.width, style.height, style.rotation}) mix(value);
  mix(static_cast<std::uint64_t>(style.family) << 24 | static_cast<std::uint64_t>(style.bold) << 16 |
      static_cast<std::uint64_t>(style.italic) << 8 | static_cast<unsigned char>(style.justify));
  mix(static_cast<std::uint64_t>(text.size()));
  for (unsigned char c : text) mix(static_cast<std::uint64_t>(c));
}

void ForwardingCanvas::begin_page() {
  break_lines();
  target_.begin_page();
}

void ForwardingCanvas::end_page() {
  break_lines();
  target_.end_page();
}

void ForwardingCanvas::set_line_width(int device_units) {
  if (device_units == line_width_) return;
  line_width_ = device_units;
  break_lines();
  target_.set_line_width(device_units);
}

void ForwardingCanvas::set_colour(std::uint32_t rgb) {
  if (rgb == colour_) return;
  colour_ = rgb;
  break_lines();
  target_.set_colour(rgb);
}

void ForwardingCanvas::move_to(double x, double y) {
  const graph_point to{x, y};
  joined_ = joined_ && to == position_;
  position_ = to;
}

void ForwardingCanvas::line_to(double x, double y) {
  if (!joined_) target_.move_to(position_.x, position_.y);
  target_.line_to(x, y);
  position_ = {x, y};
  joined_ = true;
}

void ForwardingCanvas::fill_rectangle(double x1, double y1, double x2, double y2) {
  break_lines();
  target_.fill_rectangle(x1, y1, x2, y2);
}

void ForwardingCanvas::fill_polygon(const std::vector<graph_point>& points) {
  break_lines();
  target_.fill_polygon(points);
}

void ForwardingCanvas::fill_circle(double x, double y, double radius) {
  break_lines();
  target_.fill_circle(x, y, radius);
}

void ForwardingCanvas::text(double x, double y, const std::string& text, const text_style& style) {
  break_lines();
  target_.text(x, y, text, style);
}

void TeeCanvas::begin_page() {
  both([](Canvas& canvas) { canvas.begin_page(); });
}

void TeeCanvas::end_page() {
  both([](Canvas& canvas) { canvas.end_page(); });
}

void TeeCanvas::set_line_width(int device_units) {
  both([&](Canvas& canvas) { canvas.set_line_width(device_units); });
}

void TeeCanvas::set_colour(std::uint32_t rgb) {
  both([&](Canvas& canvas) { canvas.set_colour(rgb); });
}

void TeeCanvas::move_to(double x, double y) {
  both([&](Canvas& canvas) { canvas.move_to(x, y); });
}

void TeeCanvas::line_to(double x, double y) {
  both([&](Canvas& canvas) { canvas.line_to(x, y); });
}

void TeeCanvas::expect_lines(std::size_t count) {
  both([&](Canvas& canvas) { canvas.expect_lines(count); });
}

void TeeCanvas::fill_rectangle(double x1, double y1, double x2, double y2) {
  both([&](Canvas& canvas) { canvas.fill_rectangle(x1, y1, x2, y2); });
}

void TeeCanvas::fill_polygon(const std::vector<graph_point>& points) {
  both([&](Canvas& canvas) { canvas.fill_polygon(points); });
}

void TeeCanvas::fill_circle(double x, double y, double radius) {
  both([&](Canvas& canvas) { canvas.fill_circle(x, y, radius); });
}

void TeeCanvas::text(double x, double y, const std::string& text, const text_style& style) {
  both([&](Canvas& canvas) { canvas.text(x, y, text, style); });
}

void InkBoxCanvas::take(double x, double y) {
  if (!inked_ || !std::isfinite(x) || !std::isfinite(y)) return;
  box_.left = std::min(box_.left, x);
  box_.right = std::max(box_.right, x);
  box_.bottom = std::min(box_.bottom, y);
  box_.top = std::max(box_.top, y);
}

void InkBoxCanvas::line_to(double x, double y) {
  take(position_.x, position_.y);
  take(x, y);
  position_ = {x, y};
}

void InkBoxCanvas::fill_rectangle(double x1, double y1, double x2, double y2) {
  take(x1, y1);
  take(x2, y2);
}

void InkBoxCanvas::fill_polygon(const std::vector<graph_point>& points) {
  for (const graph_point& point : points) take(point.x, point.y);
}

// The radius is a fraction of the drawable's width, also upwards.
void InkBoxCanvas::fill_circle(double x, double y, double radius) {
  const double up = height_ > 0 ? radius * width_ / height_ : radius;
  take(x - radius, y - up);
  take(x + radius, y + up);
}

void InkBoxCanvas::text(double x, double y, const std::string& text, const text_style& style) {
  if (width_ <= 0 || height_ <= 0 || text.find_first_not_of(' ') == std::string::npos) return;
  draw_call call = make_draw_call(draw_call::kText, x, y);
  call.text = text;
  call.style = style;
  const device_box letters = text_ink_box(call, width_, height_);
  take(letters.left / width_, 1.0 - letters.top / height_);
  take(letters.right / width_, 1.0 - letters.bottom / height_);
}

ink_box InkBoxCanvas::box() const {
  ink_box cut{std::max(box_.left, 0.0), std::max(box_.bottom, 0.0), std::min(box_.right, 1.0), std::min(box_.top, 1.0)};
  return cut.empty() ? ink_box{} : cut;
}

void SmallestTextCanvas::text(double, double, const std::string& text, const text_style& style) {
  if (text.find_first_not_of(' ') == std::string::npos) return;
  const double capitals = measure_text(text, style, height_).cap_height;
  if (smallest_ == 0.0 || capitals < smallest_) smallest_ = capitals;
}

void ShiftingCanvas::fill_polygon(const std::vector<graph_point>& points) {
  std::vector<graph_point> moved = points;
  for (graph_point& point : moved) point = {point.x + dx_, point.y + dy_};
  target_.fill_polygon(moved);
}

}  // namespace tervalix
