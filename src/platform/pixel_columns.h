// Lines on a raster, gathered by the pixel column they lie in, so that a
// series of many more points than the raster has columns costs the painter
// what its pixels cost, not what its points cost.
//
// A line whose ends lie in one pixel column [c, c + 1) is kept with the
// column's other lines while the lines come in that column one after
// another. A column of at most kFewLines lines is handed on line by line, in
// the order the lines came, as if never gathered; a column of more is handed
// on as spans: the lines whose heights overlap or lie less than a pixel apart
// become one line through their extent, vertical at the mean abscissa of
// their ends (horizontal at their mean height where the span is wider than
// high), drawn with the same pen. A span of one line is that line. A line
// that crosses columns is handed on as it is, after the column gathered so
// far. A span lies within the antialiasing of one pixel of the lines it
// stands for: the pixels it inks lie within one pixel of pixels they ink,
// and the other way round; where its lines overlapped, the painter blends
// once in place of once a line, so shades differ there.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/graph_point.h"

namespace tervalix {

class PixelColumnLines {
 public:
  // Lines in a column up to which it is handed on line by line.
  static constexpr std::size_t kFewLines = 15;

  using line_sink = std::function<void(const graph_point& from, const graph_point& to)>;

  explicit PixelColumnLines(line_sink draw) : draw_(std::move(draw)) {}

  // A line in device units of the raster (pixel i covers [i, i + 1)).
  void add(const graph_point& from, const graph_point& to);
  // Hands on the column gathered so far.
  void flush();

 private:
  // Lines whose heights join: their extent, the sum of their ends'
  // abscissae and heights, and the first of them.
  struct span {
    double low, high, left, right;
    double x_sum, y_sum;
    std::size_t lines;
    graph_point from, to;
  };

  void start_spans();
  void merge(const graph_point& from, const graph_point& to);
  void draw_span(const span& s) const;

  line_sink draw_;
  bool gathering_ = false;
  double column_ = 0.0;
  // The column's lines while they are few, then its spans by height.
  std::vector<std::pair<graph_point, graph_point>> lines_;
  std::vector<span> spans_;
};

}  // namespace tervalix
