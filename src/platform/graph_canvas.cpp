// The replay of display lists and the Qt painter as a Canvas: the kit's
// drawing calls (fractions of the drawable, y upwards) become QPainter calls
// on an image or a printer page. Keeps the image of the graph shown in the
// main window's graph area.
#include "platform/graph_canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/memory.h"
#include "platform/pixel_columns.h"
#include "platform/qt_internal.h"
#include "session/core/session.h"

namespace tervalix {
namespace {

QColor to_qcolor(std::uint32_t rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

// The three faces, or the faces with their letters' widths (the PostScript
// standard fonts' free twins) that fontconfig does not name after them, so
// that a text takes on screen the room it takes on a PostScript page.
QFont to_qfont(const text_style& style, int height) {
  QFont font;
  switch (style.family) {
    case font_family::kCourier:
      font.setFamilies({"Courier", "Nimbus Mono PS", "Liberation Mono", "DejaVu Sans Mono"});
      font.setStyleHint(QFont::Monospace);
      font.setFixedPitch(true);
      break;
    case font_family::kTimes:
      font.setFamilies({"Times", "Nimbus Roman", "Liberation Serif", "DejaVu Serif"});
      font.setStyleHint(QFont::Serif);
      break;
    case font_family::kHelvetica:
      font.setFamilies({"Helvetica", "Nimbus Sans", "Liberation Sans", "DejaVu Sans"});
      font.setStyleHint(QFont::SansSerif);
      break;
  }
  font.setBold(style.bold);
  font.setItalic(style.italic);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.height * height))));
  if (style.height > 0.0) {
    const int stretch = static_cast<int>(std::lround(100.0 * style.width / style.height));
    font.setStretch(std::clamp(stretch, 1, 4000));
  }
  return font;
}

// A text as the painter draws it: its font, and where its baseline starts
// relative to the reference point before the text is turned.
struct placed_text {
  QFont font;
  QString shown;
  QPointF baseline_start;

  placed_text(const std::string& text, const text_style& style, int drawable_height)
      : font(to_qfont(style, drawable_height)), shown(QString::fromStdString(text)) {
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(shown);
    double dx = 0.0;
    if (style.justify == 'C') dx = -0.5 * advance;
    if (style.justify == 'R') dx = -advance;
    baseline_start = QPointF(dx, 0.5 * metrics.capHeight());
  }
};

// The Qt painter as a Canvas: a drawable of width x height device units on
// the painter, the pen's width and colour, and the current position. On a
// raster image, neither scaled nor turned, lines are gathered by pixel column
// (pixel_columns.h) and go to Qt in batches.
class PainterCanvas : public Canvas {
 public:
  PainterCanvas(QPainter& painter, int width, int height)
      : painter_(painter),
        width_(width),
        height_(height),
        pen_(Qt::black),
        batched_(batches_draw_as_single_lines()),
        columns_([this](const graph_point& from, const graph_point& to) {
          batch_line(QLineF(from.x, from.y, to.x, to.y));
        }) {
    pen_.setWidth(1);
    pen_.setCapStyle(Qt::FlatCap);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
  }
  // The gathered lines are handed back to this canvas.
  PainterCanvas(const PainterCanvas&) = delete;
  PainterCanvas& operator=(const PainterCanvas&) = delete;

  int device_width() const override { return width_; }
  int device_height() const override { return height_; }
  void begin_page() override {
    finish_lines();
    painter_.fillRect(QRectF(0, 0, width_, height_), Qt::white);
  }
  void end_page() override { finish_lines(); }
  void set_line_width(int device_units) override {
    finish_lines();
    pen_.setWidth(std::max(1, device_units));
  }
  void set_colour(std::uint32_t rgb) override {
    finish_lines();
    pen_.setColor(to_qcolor(rgb));
  }
  void move_to(double x, double y) override { position_ = to_device(x, y); }
  void line_to(double x, double y) override { draw_line_to(to_device(x, y)); }
  void fill_rectangle(double x1, double y1, double x2, double y2) override {
    finish_lines();
    painter_.fillRect(QRectF(to_device(x1, y1), to_device(x2, y2)).normalized(), pen_.color());
  }
  void fill_polygon(const std::vector<graph_point>& points) override {
    QPolygonF polygon;
    for (const graph_point& point : points) polygon << to_device(point.x, point.y);
    fill([&] { painter_.drawPolygon(polygon); });
  }
  void fill_circle(double x, double y, double radius) override {
    const double r = radius * width_;
    fill([&] { painter_.drawEllipse(to_device(x, y), r, r); });
  }
  void text(double x, double y, const std::string& text, const text_style& style) override;

  // Paints the lines still held back.
  void finish_lines() {
    columns_.flush();
    paint_batch();
  }

 private:
  static constexpr std::size_t kLineBatch = 1024;

  QPointF to_device(double x, double y) const { return QPointF(x * width_, (1.0 - y) * height_); }
  // On a raster image, neither scaled nor turned, Qt's raster engine strokes
  // every line of a batch on its own, as it draws a single line, so that
  // where neighbouring lines overlap they are blended as often as drawn;
  // and a device unit is a pixel.
  bool batches_draw_as_single_lines() const {
    const QPaintEngine* engine = painter_.paintEngine();
    return engine != nullptr && engine->type() == QPaintEngine::Raster &&
           painter_.deviceTransform().type() <= QTransform::TxTranslate;
  }
  // Each line on its own, so that a polyline and its lines give the same pixels.
  void draw_line_to(const QPointF& to) {
    const QPointF from = std::exchange(position_, to);
    if (!batched_) {
      painter_.setPen(pen_);
      painter_.drawLine(from, to);
    } else {
      columns_.add({from.x(), from.y()}, {to.x(), to.y()});
    }
  }
  void batch_line(const QLineF& line) {
    batch_[batch_count_++] = line;
    if (batch_count_ == batch_.size()) paint_batch();
  }
  void paint_batch() {
    if (batch_count_ == 0) return;
    painter_.setPen(pen_);
    painter_.drawLines(batch_.data(), static_cast<int>(batch_count_));
    batch_count_ = 0;
  }
  // Fills a shape in the pen's colour with no outline.
  template <typename Draw>
  void fill(Draw draw) {
    finish_lines();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(pen_.color());
    draw();
    painter_.setBrush(Qt::NoBrush);
  }

  QPainter& painter_;
  int width_;
  int height_;
  QPen pen_;
  QPointF position_;
  // Whether lines are gathered by column and go to Qt in batches.
  bool batched_;
  PixelColumnLines columns_;
  std::array<QLineF, kLineBatch> batch_;
  std::size_t batch_count_ = 0;
};

void PainterCanvas::text(double x, double y, const std::string& text, const text_style& style) {
  finish_lines();
  const placed_text placed(text, style, height_);
  painter_.save();
  painter_.setFont(placed.font);
  painter_.setPen(QPen(pen_.color()));
  painter_.translate(to_device(x, y));
  painter_.rotate(-style.rotation);
  painter_.drawText(placed.baseline_start, placed.shown);
  painter_.restore();
}

// The graph shown in the graph area, kept so that an unchanged graph is not
// painted again on every redraw, and the image on screen: the graph with the
// lines drawn over it.
struct shown_graph {
  std::uint64_t digest = 0;
  QImage image;
  QImage screen;
};

shown_graph& shown() { return session_part<shown_graph>(); }

}  // namespace

void Canvas::polyline(std::span<const graph_point> points) {
  if (points.empty()) return;
  move_to(points.front().x, points.front().y);
  for (std::size_t i = 1; i < points.size(); ++i) line_to(points[i].x, points[i].y);
}

void Canvas::polyline_record(const draw_call& call) {
  // One run after another, without a list of them, however many bars the record holds.
  for_each_polyline_run(call, [this](std::span<const graph_point> run) { polyline(run); });
}

std::vector<std::span<const graph_point>> polyline_runs(const draw_call& call) {
  std::vector<std::span<const graph_point>> runs;
  runs.reserve(call.run_starts.size() + 1);
  for_each_polyline_run(call, [&runs](std::span<const graph_point> run) { runs.push_back(run); });
  return runs;
}

void replay_display_list(const display_list& list, Canvas& canvas) {
  for (const draw_call& call : list) {
    switch (call.kind) {
      case draw_call::kBeginPage: canvas.begin_page(); break;
      case draw_call::kEndPage: canvas.end_page(); break;
      case draw_call::kLineWidth: canvas.set_line_width(call.width); break;
      case draw_call::kColour: canvas.set_colour(call.colour); break;
      case draw_call::kPolyline: canvas.polyline_record(call); break;
      case draw_call::kFillRectangle: canvas.fill_rectangle(call.x1, call.y1, call.x2, call.y2); break;
      case draw_call::kFillPolygon: canvas.fill_polygon(call.points); break;
      case draw_call::kFillCircle: canvas.fill_circle(call.x1, call.y1, call.radius); break;
      case draw_call::kText: canvas.text(call.x1, call.y1, call.text, call.style); break;
    }
  }
}

void paint_graph(const graph_painting& paint, QPainter& painter, int width, int height) {
  PainterCanvas canvas(painter, width, height);
  paint(canvas);
  canvas.finish_lines();
}

void paint_graph(const graph_painting& paint, QImage& image) {
  advise_huge_pages(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
  image.fill(Qt::white);
  QPainter painter(&image);
  paint_graph(paint, painter, image.width(), image.height());
}

namespace {

graph_painting replay_of(const display_list& list) {
  return [&list](Canvas& canvas) { replay_display_list(list, canvas); };
}

}  // namespace

void paint_display_list(const display_list& list, QPainter& painter, int width, int height) {
  paint_graph(replay_of(list), painter, width, height);
}

void paint_display_list(const display_list& list, QImage& image) { paint_graph(replay_of(list), image); }

text_extent measure_text(const std::string& text, const text_style& style, int drawable_height) {
  const QFontMetricsF metrics(to_qfont(style, drawable_height));
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.capHeight()};
}

device_box text_ink_box(const draw_call& call, int width, int height) {
  const placed_text placed(call.text, call.style, height);
  QTransform turn;
  turn.translate(call.x1 * width, (1.0 - call.y1) * height);
  turn.rotate(-call.style.rotation);
  const QRectF ink = QFontMetricsF(placed.font).tightBoundingRect(placed.shown).translated(placed.baseline_start);
  const QRectF box = turn.mapRect(ink);
  return {box.left(), box.top(), box.right(), box.bottom()};
}

bool write_display_list_image(const display_list& list, int width, int height, const std::string& path) {
  if (width <= 0 || height <= 0) return false;
  QImage image(width, height, QImage::Format_RGB32);
  paint_display_list(list, image);
  return image.save(qt_file_path(path));
}

namespace {

// Paints the graph into a new image of the graph area, the old image let go
// before the new one is made, and shows it.
void show_painted_graph(int width, int height, const graph_painting& paint) {
  shown_graph& graph = shown();
  graph.screen = graph.image = QImage();
  if (width > 0 && height > 0) {
    graph.image = QImage(width, height, QImage::Format_RGB32);
    paint_graph(paint, graph.image);
  }
  graph.screen = graph.image;
  set_graph_image(graph.screen);
}

}  // namespace

void show_graph_in_graph_area(std::uint64_t digest, int width, int height, const graph_painting& paint) {
  shown_graph& graph = shown();
  const bool same = !graph.image.isNull() && graph.digest == digest && graph.image.width() == width &&
                    graph.image.height() == height;
  if (!same) {
    graph.digest = digest;
    show_painted_graph(width, height, paint);
    return;
  }
  graph.screen = graph.image;
  set_graph_image(graph.screen);
}

void show_new_graph_in_graph_area(int width, int height, const digested_painting& paint) {
  shown_graph& graph = shown();
  graph.digest = 0;
  show_painted_graph(width, height, [&](Canvas& canvas) { graph.digest = paint(canvas); });
}

void forget_shown_graph() { shown() = shown_graph(); }

void xor_graph_marker_line(bool vertical, double at) {
  QImage& screen = shown().screen;
  if (screen.isNull()) return;
  {
    QPainter painter(&screen);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    const int w = screen.width(), h = screen.height();
    if (vertical) {
      const int x = static_cast<int>(std::lround(at * w));
      painter.drawLine(x, 0, x, h - 1);
    } else {
      const int y = static_cast<int>(std::lround((1.0 - at) * h));
      painter.drawLine(0, y, w - 1, y);
    }
  }
  set_graph_image(screen);
}

std::uint32_t shown_graph_pixel(int x, int y) {
  const QImage& screen = shown().screen;
  if (!screen.valid(x, y)) return 0;
  return static_cast<std::uint32_t>(screen.pixel(x, y)) & 0xFFFFFF;
}

}  // namespace tervalix
