// Printing services: the chosen printer (kept for the session), its options
// dialog, and the text hard copy that lays a file out in a fixed-pitch font
// sized to the requested characters per line and lines per page.
#include "platform/printing.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "platform/kit.h"
#include "platform/qt_internal.h"
#include "platform/questions.h"

namespace tervalix {

namespace {

std::unique_ptr<QPrinter> printer;

constexpr int kTabWidth = 8;

std::string expand_tabs(const std::string& line) {
  std::string result;
  for (char c : line) {
    if (c == '\t') result.append(kTabWidth - result.size() % kTabWidth, ' ');
    else if (c != '\r') result += c;
  }
  return result;
}

// Draws the pages on a painter already begun on the printer.
void draw_pages(QPainter& painter, QPrinter& target, const std::vector<std::vector<std::string>>& pages,
                const TextPrintOptions& options) {
  const QRectF area = target.pageLayout().paintRectPixels(target.resolution());
  const double dots_per_mm = target.resolution() / 25.4;
  const double left = options.left_offset_mm * dots_per_mm;
  const double top = options.top_offset_mm * dots_per_mm;
  const double line_height = (area.height() - top) / std::max(1, options.lines_per_page);
  QFont font("Courier");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(std::max(1, static_cast<int>(line_height * 0.85)));
  // Narrow the font when the line would not fit across the page.
  const double width_wanted = (area.width() - left) / std::max(1, options.characters_per_line);
  const double width_now = QFontMetricsF(font, &target).horizontalAdvance('M');
  if (width_now > width_wanted && width_now > 0) font.setStretch(std::max(1, static_cast<int>(100 * width_wanted / width_now)));
  painter.setFont(font);
  const double ascent = QFontMetricsF(font, &target).ascent();
  for (std::size_t page = 0; page < pages.size(); ++page) {
    if (page > 0) target.newPage();
    for (std::size_t line = 0; line < pages[page].size(); ++line)
      painter.drawText(QPointF(left, top + line * line_height + ascent), to_qt(pages[page][line]));
  }
}

}  // namespace

QPrinter& chosen_printer() {
  if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer;
}

bool choose_printer() {
  switch (question_mode()) {
    case QuestionMode::kInteractive: {
      QPrintDialog dialog(&chosen_printer());
      return dialog.exec() == QDialog::Accepted;
    }
    case QuestionMode::kUnattended:
      return false;
    case QuestionMode::kScripted:
      return message_box(kButtonsOkCancel, kIconNone, "Printer and options", "Print") == kAnswerYes;
  }
  return false;
}

void printable_area(double& width_mm, double& height_mm) {
  const QRectF area = chosen_printer().pageLayout().paintRect(QPageLayout::Millimeter);
  width_mm = area.width();
  height_mm = area.height();
}

std::vector<std::vector<std::string>> paginate_text(const std::string& text, const TextPrintOptions& options) {
  const std::size_t width = std::max(1, options.characters_per_line);
  const std::size_t lines_per_page = std::max(1, options.lines_per_page);
  std::vector<std::vector<std::string>> pages(1);
  auto add_line = [&](const std::string& line) {
    if (pages.back().size() >= lines_per_page) pages.emplace_back();
    pages.back().push_back(line);
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] == '\f') {
      if (!pages.back().empty()) pages.emplace_back();
      line.erase(0, 1);
      if (line.empty()) continue;
    }
    line = expand_tabs(line);
    if (line.size() <= width) {
      add_line(line);
    } else if (options.wrap_long_lines) {
      for (std::size_t at = 0; at < line.size(); at += width) add_line(line.substr(at, width));
    } else {
      add_line(line.substr(0, width));
    }
  }
  return pages;
}

bool print_text_file(const std::string& path, const TextPrintOptions& options) {
  QFile file(to_qt(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const std::vector<std::vector<std::string>> pages = paginate_text(file.readAll().toStdString(), options);
  std::unique_ptr<QPrinter> pdf;
  QPrinter* target = &chosen_printer();
  if (!options.pdf_file.empty()) {
    pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setOutputFileName(to_qt(options.pdf_file));
    target = pdf.get();
  }
  QPainter painter;
  if (!painter.begin(target)) return false;
  draw_pages(painter, *target, pages, options);
  return painter.end();
}

}  // namespace tervalix
