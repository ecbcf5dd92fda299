// Lines gathered by pixel column: a column's lines, then its spans, kept
// sorted by height and more than a pixel apart, so that a line joins the
// spans it reaches in one search.
#include "platform/pixel_columns.h"

#include <algorithm>
#include <cmath>

namespace tervalix {
namespace {

bool finite_point(const graph_point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void PixelColumnLines::add(const graph_point& from, const graph_point& to) {
  const double column = std::floor(from.x);
  if (!finite_point(from) || !finite_point(to) || column != std::floor(to.x)) {
    flush();
    draw_(from, to);
    return;
  }
  if (gathering_ && column != column_) flush();
  gathering_ = true;
  column_ = column;
  if (!spans_.empty()) {
    merge(from, to);
    return;
  }
  lines_.emplace_back(from, to);
  if (lines_.size() > kFewLines) start_spans();
}

void PixelColumnLines::flush() {
  for (const auto& [from, to] : lines_) draw_(from, to);
  for (const span& s : spans_) draw_span(s);
  lines_.clear();
  spans_.clear();
  gathering_ = false;
}

void PixelColumnLines::start_spans() {
  for (const auto& [from, to] : lines_) merge(from, to);
  lines_.clear();
}

void PixelColumnLines::merge(const graph_point& from, const graph_point& to) {
  span joined{std::min(from.y, to.y), std::max(from.y, to.y), std::min(from.x, to.x), std::max(from.x, to.x),
              from.x + to.x, from.y + to.y, 1, from, to};
  // The spans this line reaches: less than a pixel from it.
  const auto first = std::partition_point(spans_.begin(), spans_.end(),
                                          [&](const span& s) { return joined.low - s.high >= 1.0; });
  auto last = first;
  for (; last != spans_.end() && last->low - joined.high < 1.0; ++last) {
    joined.low = std::min(joined.low, last->low);
    joined.high = std::max(joined.high, last->high);
    joined.left = std::min(joined.left, last->left);
    joined.right = std::max(joined.right, last->right);
    joined.x_sum += last->x_sum;
    joined.y_sum += last->y_sum;
    joined.lines += last->lines;
  }
  if (first == last) {
    spans_.insert(first, joined);
    return;
  }
  *first = joined;
  spans_.erase(first + 1, last);
}

void PixelColumnLines::draw_span(const span& s) const {
  if (s.lines == 1) {
    draw_(s.from, s.to);
    return;
  }
  const double ends = 2.0 * static_cast<double>(s.lines);
  if (s.high - s.low >= s.right - s.left) {
    const double x = s.x_sum / ends;
    draw_({x, s.low}, {x, s.high});
  } else {
    const double y = s.y_sum / ends;
    draw_({s.left, y}, {s.right, y});
  }
}

}  // namespace tervalix
