// Makes the program's user guide at build time: the README, then one page per
// analysis with the pictures its Markdown names, typeset by Qt's text
// document and written as a PDF on Letter paper.
//
//   user_guide OUTPUT.pdf README.md PAGE.md ...
//
// Every page after the README starts on a new sheet. A picture is named by
// its path from the Markdown file that shows it, and is scaled down to the
// width of the text.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <algorithm>
#include <cstdio>

namespace {

constexpr double kMarginMillimetres = 20.0;
constexpr int kResolution = 300;  // dots per inch of the PDF's layout
// The text document measures pictures in pixels of 1/96 inch, whatever the
// device it is printed on.
constexpr double kDocumentPixelsPerInch = 96.0;

bool read_markdown(const QString& path, QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  text = QString::fromUtf8(file.readAll());
  return true;
}

// The pictures of a page become resources of the document under a name of
// their own; false when one cannot be read.
bool take_pictures(QTextDocument& document, const QString& page, QString& text) {
  static const QRegularExpression picture(R"(!\[([^\]]*)\]\(([^)\s]+)\))");
  const QString folder = QFileInfo(page).absolutePath();
  QString result;
  qsizetype done = 0;
  for (auto match = picture.globalMatch(text); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    const QString path = QFileInfo(folder + "/" + found.captured(2)).absoluteFilePath();
    const QImage image(path);
    if (image.isNull()) {
      std::fprintf(stderr, "user_guide: cannot read the picture %s\n", qPrintable(path));
      return false;
    }
    const QString name = "picture:" + path;
    document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    result += text.mid(done, found.capturedStart() - done) + "![" + found.captured(1) + "](" + name + ")";
    done = found.capturedEnd();
  }
  text = result + text.mid(done);
  return true;
}

// Pictures wider than the text are drawn at its width.
void fit_pictures(QTextDocument& document, double text_width) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QImage image = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
      if (image.isNull() || image.width() <= 0) continue;
      const double width = std::min(text_width, static_cast<double>(image.width()));
      format.setWidth(width);
      format.setHeight(width * image.height() / image.width());
      QTextCursor cursor(&document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: user_guide OUTPUT.pdf README.md PAGE.md ...\n");
    return 2;
  }
  QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
  writer.setTitle("Tervalix User Guide");
  writer.setCreator("Tervalix");
  writer.setResolution(kResolution);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                   QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres,
                                             kMarginMillimetres),
                                   QPageLayout::Millimeter));
  QTextDocument document;
  document.setDefaultFont(QFont("DejaVu Sans", 10));
  QTextCursor cursor(&document);
  for (int i = 2; i < argc; ++i) {
    const QString page = QString::fromLocal8Bit(argv[i]);
    QString text;
    if (!read_markdown(page, text)) {
      std::fprintf(stderr, "user_guide: cannot read %s\n", argv[i]);
      return 1;
    }
    if (!take_pictures(document, page, text)) return 1;
    if (i > 2) {
      QTextBlockFormat new_sheet;
      new_sheet.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      cursor.insertBlock(new_sheet);
    }
    cursor.insertMarkdown(text);
  }
  fit_pictures(document, writer.pageLayout().paintRect(QPageLayout::Inch).width() * kDocumentPixelsPerInch);
  document.print(&writer);
  return 0;
}
