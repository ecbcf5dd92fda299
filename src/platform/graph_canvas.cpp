// The Qt painter of display lists: turns the kit's drawing calls (fractions of
// the drawable, y upwards) into QPainter calls on an image or a printer page,
// and keeps the image of the graph shown in the main window's graph area.
#include "platform/graph_canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "platform/qt_internal.h"

namespace tervalix {
namespace {

QColor to_qcolor(std::uint32_t rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

QFont to_qfont(const text_style& style, int height) {
  QFont font;
  switch (style.family) {
    case font_family::kCourier:
      font.setFamilies({"Courier", "DejaVu Sans Mono", "Liberation Mono"});
      font.setStyleHint(QFont::Monospace);
      font.setFixedPitch(true);
      break;
    case font_family::kTimes:
      font.setFamilies({"Times", "DejaVu Serif", "Liberation Serif"});
      font.setStyleHint(QFont::Serif);
      break;
    case font_family::kHelvetica:
      font.setFamilies({"Helvetica", "DejaVu Sans", "Liberation Sans"});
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

// The drawing state a list carries from call to call.
struct paint_state {
  QPainter& painter;
  double width;
  double height;
  QPen pen;
  QPointF position;

  QPointF device(double x, double y) const { return QPointF(x * width, (1.0 - y) * height); }
};

void paint_text(paint_state& state, const draw_call& call) {
  QPainter& painter = state.painter;
  const QFont font = to_qfont(call.style, static_cast<int>(state.height));
  const QFontMetricsF metrics(font);
  const QString text = QString::fromStdString(call.text);
  const double advance = metrics.horizontalAdvance(text);
  double dx = 0.0;
  if (call.style.justify == 'C') dx = -0.5 * advance;
  if (call.style.justify == 'R') dx = -advance;
  painter.save();
  painter.setFont(font);
  painter.setPen(QPen(state.pen.color()));
  painter.translate(state.device(call.x1, call.y1));
  painter.rotate(-call.style.rotation);
  painter.drawText(QPointF(dx, 0.5 * metrics.capHeight()), text);
  painter.restore();
}

void paint_call(paint_state& state, const draw_call& call) {
  QPainter& painter = state.painter;
  switch (call.kind) {
    case draw_call::kBeginPage:
      painter.fillRect(QRectF(0, 0, state.width, state.height), Qt::white);
      break;
    case draw_call::kEndPage:
      break;
    case draw_call::kLineWidth:
      state.pen.setWidth(std::max(1, call.width));
      break;
    case draw_call::kColour:
      state.pen.setColor(to_qcolor(call.colour));
      break;
    case draw_call::kMoveTo:
      state.position = state.device(call.x1, call.y1);
      break;
    case draw_call::kLineTo: {
      const QPointF to = state.device(call.x1, call.y1);
      painter.setPen(state.pen);
      painter.drawLine(state.position, to);
      state.position = to;
      break;
    }
    case draw_call::kFillRectangle:
      painter.fillRect(QRectF(state.device(call.x1, call.y1), state.device(call.x2, call.y2)).normalized(),
                       state.pen.color());
      break;
    case draw_call::kFillPolygon: {
      QPolygonF polygon;
      for (const graph_point& point : call.points) polygon << state.device(point.x, point.y);
      painter.setPen(Qt::NoPen);
      painter.setBrush(state.pen.color());
      painter.drawPolygon(polygon);
      painter.setBrush(Qt::NoBrush);
      break;
    }
    case draw_call::kFillCircle: {
      const double r = call.radius * state.width;
      painter.setPen(Qt::NoPen);
      painter.setBrush(state.pen.color());
      painter.drawEllipse(state.device(call.x1, call.y1), r, r);
      painter.setBrush(Qt::NoBrush);
      break;
    }
    case draw_call::kText:
      paint_text(state, call);
      break;
  }
}

// The graph shown in the graph area, kept so that an unchanged graph is not
// painted again on every redraw, and the image on screen: the graph with the
// lines drawn over it.
struct shown_graph {
  display_list list;
  QImage image;
  QImage screen;
};

shown_graph& shown() {
  static shown_graph graph;
  return graph;
}

}  // namespace

void paint_display_list(const display_list& list, QPainter& painter, int width, int height) {
  QPen pen(Qt::black);
  pen.setWidth(1);
  pen.setCapStyle(Qt::FlatCap);
  paint_state state{painter, static_cast<double>(width), static_cast<double>(height), pen, QPointF()};
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const draw_call& call : list) paint_call(state, call);
}

void paint_display_list(const display_list& list, QImage& image) {
  image.fill(Qt::white);
  QPainter painter(&image);
  paint_display_list(list, painter, image.width(), image.height());
}

bool write_display_list_image(const display_list& list, int width, int height, const std::string& path) {
  if (width <= 0 || height <= 0) return false;
  QImage image(width, height, QImage::Format_RGB32);
  paint_display_list(list, image);
  return image.save(QString::fromStdString(path));
}

void show_graph_in_graph_area(const display_list& list, int width, int height) {
  shown_graph& graph = shown();
  const bool same = graph.list == list && graph.image.width() == width && graph.image.height() == height;
  if (!same) {
    graph.list = list;
    graph.image = QImage();
    if (width > 0 && height > 0) {
      graph.image = QImage(width, height, QImage::Format_RGB32);
      paint_display_list(list, graph.image);
    }
  }
  graph.screen = graph.image;
  set_graph_image(graph.screen);
}

void reset_graph_canvas() { shown() = shown_graph(); }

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
