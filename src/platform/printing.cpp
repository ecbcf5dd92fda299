// Printing services: the chosen printer (kept for the session), its options
// dialog, and the text hard copy that lays a file out in a fixed-pitch font
// sized to the requested characters per line and lines per page.
#include "platform/printing.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <memory>

#include "platform/kit.h"
#include "platform/modules.h"
#include "platform/printer/printer_module.h"
#include "platform/qt_internal.h"
#include "platform/questions.h"
#include "session/core/session.h"

namespace tervalix {

namespace {

// The session's chosen printer, made on first use.
struct chosen_printer_state {
  std::unique_ptr<QPagedPaintDevice> printer;
};

constexpr int kTabWidth = 8;

// The length built so far is the column, so a tab fills up to the next multiple of 8: "ab" and a
// tab gains 6 blanks, and a tab already at column 8 gains 8. Carriage returns are dropped, so CRLF
// files lay out like LF ones.
std::string expand_tabs(const std::string& line) {
  std::string result;
  for (char c : line) {
    if (c == '\t') result.append(kTabWidth - result.size() % kTabWidth, ' ');
    else if (c != '\r') result += c;
  }
  return result;
}

// Draws the pages on a painter already begun on the printer.
void draw_pages(QPainter& painter, QPagedPaintDevice& target, const std::vector<std::vector<std::string>>& pages,
                const TextPrintOptions& options) {
  const int resolution = printer_resolution(target);
  const QRectF area = target.pageLayout().paintRectPixels(resolution);
  const double dots_per_mm = resolution / 25.4;
  const double left = options.left_offset_mm * dots_per_mm;
  const double top = options.top_offset_mm * dots_per_mm;
  // With 12000 pixels of height, no top offset and 60 lines the pitch is 200 pixels, and the font
  // below gets 170 of them, leaving a gap between lines. The max keeps a count of zero or less
  // from dividing.
  const double line_height = (area.height() - top) / std::max(1, options.lines_per_page);
  QFont font("Courier");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(std::max(1, static_cast<int>(line_height * 0.85)));
  // Narrow the font when the line would not fit across the page.
  const double width_wanted = (area.width() - left) / std::max(1, options.characters_per_line);
  const double width_now = QFontMetricsF(font, &target).horizontalAdvance('M');
  // The stretch is a percentage, cut down to a whole number so that the line still fits: 80 wanted
  // against 100 now gives 80. A font that is already narrow enough is never widened.
  if (width_now > width_wanted && width_now > 0) font.setStretch(std::max(1, static_cast<int>(100 * width_wanted / width_now)));
  painter.setFont(font);
  // drawText places the baseline, so the ascent is added to put the top of the first line at the
  // offset.
  const double ascent = QFontMetricsF(font, &target).ascent();
  for (std::size_t page = 0; page < pages.size(); ++page) {
    // The painter begins on the first page, so a new one is asked for only between pages.
    if (page > 0) target.newPage();
    for (std::size_t line = 0; line < pages[page].size(); ++line)
      painter.drawText(QPointF(left, top + line * line_height + ascent), to_qt(pages[page][line]));
  }
}

// The printer module's entries, opened at the first use in the process (the
// module stays loaded); null when it does not open.
const printer_module_entries* printer_module() {
  using module_entries = const printer_module_entries* (*)();
  // Set once for the process, so a module that failed to open stays null and is not tried again.
  static const printer_module_entries* const entries = [] {
    const auto get = reinterpret_cast<module_entries>(
        required_module_entry("libtervalix_printer.so", TERVALIX_PRINTER_MODULE_ENTRY));
    return get == nullptr ? nullptr : get();
  }();
  return entries;
}

std::unique_ptr<QPagedPaintDevice> new_printer(bool pdf) {
  const printer_module_entries* module = printer_module();
  return std::unique_ptr<QPagedPaintDevice>(module == nullptr ? nullptr : module->new_printer(pdf));
}

}  // namespace

std::unique_ptr<QPagedPaintDevice> new_pdf_printer(const std::string& path) {
  std::unique_ptr<QPagedPaintDevice> pdf = new_printer(true);
  if (pdf) set_pdf_printer_file(*pdf, path);
  return pdf;
}

// The printer must come from new_printer: that proves the module opened, and the module casts the
// device to a QPrinter.
void set_pdf_printer_file(QPagedPaintDevice& printer, const std::string& path) {
  printer_module()->set_output_file(&printer, path_in_session_folder(path).c_str());
}

int printer_resolution(QPagedPaintDevice& target) { return printer_module()->resolution(&target); }

// The copy matters, since the module's text lasts only until its next call.
std::string printer_output_file(QPagedPaintDevice& target) { return printer_module()->output_file(&target); }

void set_print_document_name(QPagedPaintDevice& target, const std::string& name) {
  printer_module()->set_document_name(&target, name.c_str());
}

// The session keeps ownership. Null when the printer module does not open.
QPagedPaintDevice* chosen_printer() {
  std::unique_ptr<QPagedPaintDevice>& printer = session_part<chosen_printer_state>().printer;
  if (!printer) printer = new_printer(false);
  return printer.get();
}

bool choose_printer() {
  switch (question_mode()) {
    case QuestionMode::kInteractive:
      // A printer that exists implies an opened module, so the null test covers both calls.
      return chosen_printer() != nullptr && printer_module()->choose(chosen_printer());
    case QuestionMode::kUnattended:
      return false;
    case QuestionMode::kScripted:
      return message_box(kButtonsOkCancel, kIconNone, "Printer and options", "Print") == kAnswerYes;
  }
  return false;
}

void printable_area(double& width_mm, double& height_mm) {
  const QPagedPaintDevice* target = chosen_printer();
  // Without a printer the empty rectangle reports an area of 0 by 0.
  const QRectF area = target != nullptr ? target->pageLayout().paintRect(QPageLayout::Millimeter) : QRectF();
  width_mm = area.width();
  height_mm = area.height();
}

std::vector<std::vector<std::string>> paginate_text(const std::string& text, const TextPrintOptions& options) {
  const std::size_t width = std::max(1, options.characters_per_line);
  const std::size_t lines_per_page = std::max(1, options.lines_per_page);
  // There is always a last page to add to; empty text gives one empty page.
  std::vector<std::vector<std::string>> pages(1);
  auto add_line = [&](const std::string& line) {
    // The page breaks only when a further line comes, so exactly 60 lines at 60 a page stay on one
    // page.
    if (pages.back().size() >= lines_per_page) pages.emplace_back();
    pages.back().push_back(line);
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Steps past the line end, so a final one adds no blank line: "a\n" is one line.
    start = end + 1;
    if (!line.empty() && line[0] == '\f') {
      // An empty page is reused, so a leading form feed or several in a row leave no blank pages.
      if (!pages.back().empty()) pages.emplace_back();
      line.erase(0, 1);
      if (line.empty()) continue;
    }
    line = expand_tabs(line);
    // Empty lines must pass here, as the wrapping loop would add nothing for them.
    if (line.size() <= width) {
      add_line(line);
    } else if (options.wrap_long_lines) {
      // At width 80, a line of 200 becomes pieces of 80, 80 and 40.
      for (std::size_t at = 0; at < line.size(); at += width) add_line(line.substr(at, width));
    } else {
      add_line(line.substr(0, width));
    }
  }
  return pages;
}

bool print_text_file(const std::string& path, const TextPrintOptions& options) {
  QFile file(qt_file_path(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const std::vector<std::vector<std::string>> pages = paginate_text(file.readAll().toStdString(), options);
  // Declared before the painter, so that it outlives it on every return.
  std::unique_ptr<QPagedPaintDevice> pdf;
  QPagedPaintDevice* target = chosen_printer();
  if (!options.pdf_file.empty()) {
    pdf = new_pdf_printer(options.pdf_file);
    target = pdf.get();
  }
  QPainter painter;
  if (target == nullptr || !painter.begin(target)) return false;
  draw_pages(painter, *target, pages, options);
  // Ended explicitly, so that the result can be returned.
  return painter.end();
}

}  // namespace tervalix
