// The Qt painter of display lists: a polyline record of many runs, whose
// lines are handed to Qt in batches, paints the same pixels as the same lines
// painted one by one, each a record of its own. Lines one pixel wide gathered
// by pixel column: a few points are painted as Qt paints each line alone, a
// dense series within one pixel of that, by a number of lines that the
// raster's columns bound, however many points it has.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

#include "platform/graph_canvas.h"
#include "platform/pixel_columns.h"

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

// A series of `count` points across the middle eight tenths of the drawable:
// a wave with noise, its error bars as one polyline record of a run each and
// its curve as another; or the error bars alone of points taking turns at two
// levels, which leave a gap between them in every column.
struct dense_series {
  std::vector<std::vector<graph_point>> bars;
  std::vector<graph_point> curve;

  explicit dense_series(int count, bool two_levels = false) {
    std::mt19937 generator(80);
    std::normal_distribution<double> noise(0.0, 0.04);
    for (int i = 0; i < count; ++i) {
      const double x = 0.1 + 0.8 * i / (count - 1);
      const double y = two_levels ? 0.3 + 0.4 * (i % 2) + 0.1 * noise(generator)
                                  : 0.5 + 0.25 * std::sin(31.4 * x) + noise(generator);
      const double half = 0.01 + 0.02 * (i % 7) / 6.0;
      bars.push_back({{x, y - half}, {x, y + half}});
      if (!two_levels) curve.push_back({x, y});
    }
  }

  display_list drawing(int width) const {
    draw_call pen = make_draw_call(draw_call::kLineWidth);
    pen.width = width;
    display_list list = {make_draw_call(draw_call::kBeginPage), pen, polyline_record(bars)};
    if (!curve.empty()) {
      list.push_back(colour(0x0000FF));
      list.push_back(make_draw_call(draw_call::kPolyline));
      list.back().points = curve;
    }
    list.push_back(make_draw_call(draw_call::kEndPage));
    return list;
  }
};

// The lines of a list of one-pixel lines, each painted by Qt on its own as
// the painter drew every line before it gathered them.
QImage each_line_by_qt(const display_list& list, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(Qt::black);
  pen.setWidth(1);
  pen.setCapStyle(Qt::FlatCap);
  const auto device = [&](const graph_point& p) { return QPointF(p.x * width, (1.0 - p.y) * height); };
  for (const draw_call& call : list) {
    if (call.kind == draw_call::kColour) pen.setColor(QColor::fromRgb(call.colour));
    if (call.kind == draw_call::kLineWidth) pen.setWidth(std::max(1, call.width));
    if (call.kind != draw_call::kPolyline) continue;
    painter.setPen(pen);
    for (const std::span<const graph_point> run : polyline_runs(call))
      for (std::size_t i = 1; i < run.size(); ++i) painter.drawLine(device(run[i - 1]), device(run[i]));
  }
  return image;
}

QImage painted_into(const display_list& list, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  paint_display_list(list, image);
  return image;
}

bool inked(const QImage& image, int x, int y) {
  return image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
}

// The pixels inked in `image` with no inked pixel of `other` within one
// pixel (the eight around it or itself).
int ink_farther_than_one_pixel(const QImage& image, const QImage& other) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!inked(image, x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) near = inked(other, x + dx, y + dy);
      count += !near;
    }
  }
  return count;
}

TEST(GraphPainter, ADenseSeriesIsPaintedWithinOnePixelOfEachLinePaintedAlone) {
  constexpr int kWidth = 640, kHeight = 480;
  const dense_series wave(100000), two_levels(100000, true);
  for (const int width : {1, 2, 3, 6}) {
    for (const dense_series* series : {&wave, &two_levels}) {
    const display_list list = series->drawing(width);
    const QImage gathered = painted_into(list, kWidth, kHeight);
    const QImage full = each_line_by_qt(list, kWidth, kHeight);
    EXPECT_EQ(ink_farther_than_one_pixel(gathered, full), 0) << "width " << width;
    EXPECT_EQ(ink_farther_than_one_pixel(full, gathered), 0) << "width " << width;
    // Spans blend once where the lines they stand for blended once a line:
    // shades differ, but as many pixels are dark.
    EXPECT_FALSE(gathered == full) << "width " << width;
    EXPECT_NEAR(dark_pixels(gathered), dark_pixels(full), 0.05 * dark_pixels(full)) << "width " << width;
    }
  }
}

TEST(GraphPainter, AFewPointsArePaintedAsEachLineAlone) {
  constexpr int kWidth = 301, kHeight = 207;
  // Up to 15 lines in one pixel column: a spike up and down and back and a
  // zigzag of bars, beside lines across many columns.
  std::vector<graph_point> spikes = {{0.1, 0.2}, {0.5, 0.5}};
  for (int i = 0; i < 13; ++i) spikes.push_back({0.5 + 0.0002 * i, i % 2 == 0 ? 0.9 : 0.1 + 0.01 * i});
  spikes.push_back({0.9, 0.4});
  std::vector<std::vector<graph_point>> bars;
  for (int i = 0; i < 15; ++i) bars.push_back({{0.3 + 0.0003 * i, 0.3 - 0.01 * i}, {0.3 + 0.0002 * i, 0.6 + 0.01 * i}});
  draw_call curve = make_draw_call(draw_call::kPolyline);
  curve.points = spikes;
  const display_list list = {make_draw_call(draw_call::kBeginPage), curve, colour(0x008000), polyline_record(bars),
                             make_draw_call(draw_call::kEndPage)};
  const QImage gathered = painted_into(list, kWidth, kHeight);
  EXPECT_GT(dark_pixels(gathered), 100);
  EXPECT_TRUE(gathered == each_line_by_qt(list, kWidth, kHeight));
}

// The lines a raster of 640 columns is handed for a series of any length.
std::size_t lines_handed_on(const dense_series& series) {
  std::size_t lines = 0;
  PixelColumnLines columns([&lines](const graph_point&, const graph_point&) { ++lines; });
  const auto device = [](const graph_point& p) { return graph_point{640.0 * p.x, 480.0 * (1.0 - p.y)}; };
  for (const std::vector<graph_point>& bar : series.bars) columns.add(device(bar[0]), device(bar[1]));
  for (std::size_t i = 1; i < series.curve.size(); ++i)
    columns.add(device(series.curve[i - 1]), device(series.curve[i]));
  columns.flush();
  return lines;
}

TEST(GraphPainter, TheLinesOfADenseSeriesAreBoundedByThePixelColumns) {
  for (const int count : {100000, 400000}) {
    const std::size_t lines = lines_handed_on(dense_series(count));
    // A span of bars and a span of the curve a column, and the curve's line
    // into the next column.
    EXPECT_LE(lines, 3u * 640u) << count;
    EXPECT_GE(lines, 2u * 512u) << count;
  }
  // Columns of fewer lines than kFewLines are handed on line by line.
  const std::size_t sparse = lines_handed_on(dense_series(5000));
  EXPECT_EQ(sparse, 2u * 5000u - 1u);
}

}  // namespace
}  // namespace tervalix
