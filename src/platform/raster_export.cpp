// Raster files, the clipboard and the printer for graphs. Every output paints
// the graph's display list with the one painter of graph_canvas; this file
// only chooses the device. PCX is written here: 24-bit colour as three 8-bit
// planes per scan line, each plane line run-length encoded on its own.
#include "platform/raster_export.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "platform/files.h"
#include "platform/printing.h"
#include "platform/qt_internal.h"
#include "session/core/session.h"

namespace tervalix {
namespace {

constexpr int kPixelsPerPoint = 5;  // the raster export's resolution
constexpr int kPcxHeaderSize = 128;
constexpr int kPcxLongestRun = 63;

void put_word(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// One plane of one scan line: a run of two or more equal bytes, or a byte
// with both high bits set, is written as a count byte (0xC0 | count) and the
// value; any other byte stands for itself.
void encode_pcx_line(std::string& out, const std::vector<unsigned char>& line) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < kPcxLongestRun) ++run;
    if (run > 1 || line[i] >= 0xC0) out += static_cast<char>(0xC0 | run);
    out += static_cast<char>(line[i]);
    i += run;
  }
}

std::string encode_pcx(const QImage& image) {
  const int width = image.width();
  const int height = image.height();
  const int bytes_per_line = width + (width % 2);  // even, as readers expect
  const int dots_per_inch = 72 * kPixelsPerPoint;
  std::string out;
  out += static_cast<char>(0x0A);  // ZSoft
  out += static_cast<char>(5);     // version 3.0 and later: 24-bit capable
  out += static_cast<char>(1);     // run-length encoded
  out += static_cast<char>(8);     // bits per pixel and plane
  for (int value : {0, 0, width - 1, height - 1, dots_per_inch, dots_per_inch}) put_word(out, value);
  out.append(48, '\0');  // 16-colour palette, unused
  out += '\0';           // reserved
  out += static_cast<char>(3);  // planes: red, green, blue
  put_word(out, bytes_per_line);
  put_word(out, 1);  // colour palette interpretation
  out.append(kPcxHeaderSize - out.size(), '\0');
  std::vector<unsigned char> plane(static_cast<std::size_t>(bytes_per_line), 0);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int shift : {16, 8, 0}) {  // red, green, blue
      for (int x = 0; x < width; ++x) plane[static_cast<std::size_t>(x)] = static_cast<unsigned char>(row[x] >> shift);
      encode_pcx_line(out, plane);
    }
  }
  return out;
}

QImage painted_image(const graph_painting& paint, int width, int height) {
  if (width <= 0 || height <= 0) return QImage();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  paint_graph(paint, image);
  return image;
}

// Encoded by the kit, written as every file is.
bool save_with_qt(const QImage& image, const char* format, const std::string& path) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format)) return false;
  return write_file_atomically(path, std::string(encoded.constData(), static_cast<std::size_t>(encoded.size())));
}

constexpr double kPdfMarginPoints = 18.0;

// The session's PDF file that stands for the printer of graphs, when one was
// set, and its printer.
struct graph_pdf_target {
  std::string file;
  std::unique_ptr<QPagedPaintDevice> printer;
};

graph_pdf_target& pdf_target() { return session_part<graph_pdf_target>(); }

// The chosen printer, or the PDF file's printer; null when the printer
// module does not open.
QPagedPaintDevice* graph_printer() {
  graph_pdf_target& pdf = pdf_target();
  if (pdf.file.empty()) return chosen_printer();
  if (!pdf.printer) pdf.printer = new_pdf_printer(pdf.file);
  else set_pdf_printer_file(*pdf.printer, pdf.file);
  return pdf.printer.get();
}

// Where the graph's page lies on the printer, in device pixels of the
// painter (whose origin is the printable area's corner): centred on the
// paper, and within the printable area where the margins differ.
QRect graph_page_area(QPagedPaintDevice& printer, const graph_print_job& job) {
  const int resolution = printer_resolution(printer);
  const QPageLayout layout = printer.pageLayout();
  const QRect area = layout.paintRectPixels(resolution);
  const QRect paper = layout.fullRectPixels(resolution);
  double width = job.width_points * resolution / 72.0;
  double height = job.height_points * resolution / 72.0;
  if (width > area.width() || height > area.height()) {
    const double shrink = std::min(area.width() / width, area.height() / height);
    width *= shrink;
    height *= shrink;
  }
  const int w = std::max(1, static_cast<int>(width));
  const int h = std::max(1, static_cast<int>(height));
  const int left = std::clamp((paper.width() - w) / 2 - area.left(), 0, area.width() - w);
  const int top = std::clamp((paper.height() - h) / 2 - area.top(), 0, area.height() - h);
  return QRect(left, top, w, h);
}

}  // namespace

bool write_graph_image(const graph_painting& paint, int width, int height, raster_format format,
                       const std::string& path) {
  const QImage image = painted_image(paint, width, height);
  if (image.isNull()) return false;
  switch (format) {
    case raster_format::kPng: return save_with_qt(image, "PNG", path);
    case raster_format::kBmp: return save_with_qt(image, "BMP", path);
    case raster_format::kPcx: return write_file_atomically(path, encode_pcx(image));
  }
  return false;
}

bool put_graph_page_on_clipboard(const graph_painting& paint, int width, int height) {
  const QImage image = painted_image(paint, width, height);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (image.isNull() || clipboard == nullptr) return false;
  clipboard->setImage(image);
  return true;
}

bool choose_graph_printer(graph_print_job& job) {
  QPagedPaintDevice* printer = graph_printer();
  if (printer == nullptr) return false;
  set_print_document_name(*printer, job.title);
  if (!pdf_target().file.empty()) {
    // The PDF stands for a printer with Letter paper and its usual margins.
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                       QMarginsF(kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints),
                                       QPageLayout::Point));
  }
  printer->setPageOrientation(job.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (!choose_printer()) return false;
  job.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
  return true;
}

void graph_printer_page_size(const graph_print_job& job, int& width, int& height) {
  QPagedPaintDevice* printer = graph_printer();
  const QRect area = printer != nullptr ? graph_page_area(*printer, job) : QRect();
  width = area.width();
  height = area.height();
}

bool print_graph(const graph_painting& paint, const graph_print_job& job) {
  QPagedPaintDevice* printer = graph_printer();
  if (printer == nullptr) return false;
  set_print_document_name(*printer, job.title);
  const QRect area = graph_page_area(*printer, job);
  QPainter painter;
  if (!painter.begin(printer)) return false;
  painter.translate(area.topLeft());
  painter.setClipRect(QRect(QPoint(0, 0), area.size()));
  paint_graph(paint, painter, area.width(), area.height());
  return painter.end();
}

std::string graph_print_file() {
  QPagedPaintDevice* printer = graph_printer();
  return printer != nullptr ? printer_output_file(*printer) : std::string();
}

void set_graph_print_pdf_file(const std::string& path) {
  pdf_target() = graph_pdf_target{path, nullptr};
}

}  // namespace tervalix
