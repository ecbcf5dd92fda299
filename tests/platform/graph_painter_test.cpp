// The Qt painter of display lists: a polyline record of many runs, whose
// lines are handed to Qt in batches, paints the same pixels as the same lines
// painted one by one, each a record of its own.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "platform/graph_canvas.h"

namespace tervalix {
namespace {

constexpr int kImageWidth = 301, kImageHeight = 207;

// A polyline record of runs that each start where no line leads.
draw_call polyline_record(const std::vector<std::vector<graph_point>>& runs) {
  draw_call call = make_draw_call(draw_call::kPolyline);
  for (const std::vector<graph_point>& run : runs) {
    if (!call.points.empty()) call.run_starts.push_back(call.points.size());
    call.points.insert(call.points.end(), run.begin(), run.end());
  }
  return call;
}

draw_call colour(std::uint32_t rgb) {
  draw_call call = make_draw_call(draw_call::kColour);
  call.colour = rgb;
  return call;
}

// Short bars, some of them of no length, zigzag polylines and lines that leave
// the drawable on every side: more lines than one batch holds.
display_list bars_and_zigzags(int width) {
  std::vector<std::vector<graph_point>> bars, zigzags;
  for (int i = 0; i < 2500; ++i) {
    const double x = -0.05 + 1.1 * i / 2499.0;
    const double y = 0.5 + 0.45 * std::sin(0.013 * i);
    bars.push_back({{x, y - 0.001 * (i % 17)}, {x + 0.0003 * (i % 3), y + 0.001 * (i % 13)}});
  }
  for (int run = 0; run < 12; ++run) {
    zigzags.emplace_back();
    for (int i = 0; i < 120; ++i)
      zigzags.back().push_back({-0.2 + 0.1 * run + 0.012 * i, -0.1 + 1.2 * (i % 2) + 0.003 * i});
  }
  draw_call pen = make_draw_call(draw_call::kLineWidth);
  pen.width = width;
  return {make_draw_call(draw_call::kBeginPage), pen,
          colour(0x203040),
          polyline_record(bars),
          colour(0xC00000),
          polyline_record(zigzags),
          make_draw_call(draw_call::kEndPage)};
}

// The same list with every line a polyline record of its own.
display_list line_by_line(const display_list& list) {
  display_list lines;
  for (const draw_call& call : list) {
    if (call.kind != draw_call::kPolyline) {
      lines.push_back(call);
      continue;
    }
    for (const std::span<const graph_point> run : polyline_runs(call)) {
      for (std::size_t i = 1; i < run.size(); ++i) {
        draw_call line = make_draw_call(draw_call::kPolyline);
        line.points = {run[i - 1], run[i]};
        lines.push_back(line);
      }
    }
  }
  return lines;
}

// Painted as the printer paints a page: moved into the device and clipped to
// the page's area, or straight into the image.
QImage painted(const display_list& list, bool clipped) {
  QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  if (clipped) {
    painter.translate(17, 9);
    painter.setClipRect(QRect(0, 0, kImageWidth - 60, kImageHeight - 40));
  }
  paint_display_list(list, painter, kImageWidth, kImageHeight);
  return image;
}

int dark_pixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 128;
  return count;
}

TEST(GraphPainter, ARecordOfManyRunsPaintsTheSamePixelsAsItsLinesOneByOne) {
  for (const int width : {1, 2, 5, 12}) {
    for (const bool clipped : {false, true}) {
      const display_list list = bars_and_zigzags(width);
      ASSERT_EQ(list[3].kind, draw_call::kPolyline);
      ASSERT_GT(list[3].run_starts.size(), 2000u);
      const QImage batched = painted(list, clipped);
      EXPECT_GT(dark_pixels(batched), 2000) << width;
      EXPECT_TRUE(batched == painted(line_by_line(list), clipped)) << "width " << width << ", clipped " << clipped;
    }
  }
}

}  // namespace
}  // namespace tervalix
