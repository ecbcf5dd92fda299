// Makes the program's user guide at build time: the guide's pages (Markdown)
// with the pictures they name, typeset by Qt's text document and written as a
// PDF on Letter paper.
//
//   user_guide OUTPUT.pdf MAIN.menu PAGE.md ...
//
// Every page after the first starts on a new sheet. A picture is named by its
// path from the Markdown file that shows it, and is scaled down to the width
// of the text, on a sheet of its own. A page names a menu item as {menu ID} (an id of the main
// menu's resource) or an analysis as {algorithm KEY}; both become the item's
// path through the menus as the program builds them ("Tools > Data
// SpreadSheet", "Algorithm > ApEn"), so that the guide cannot name a menu
// item the program lacks. A name it cannot resolve stops the build, and so
// does an analysis whose guide page (its entry names it) is not among the
// pages or does not name the analysis.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QScreen>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "analyses/analysis_table.h"
#include "shell/algorithm_table.h"

namespace {

constexpr double kMarginMillimetres = 20.0;
constexpr int kResolution = 300;  // dots per inch of the PDF's layout
// The text document measures in pixels of the screen's logical resolution,
// whatever the device it is printed on.
double document_pixels_per_inch() { return QGuiApplication::primaryScreen()->logicalDotsPerInchY(); }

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

// Pictures wider than the text are drawn at its width, each at the top of a
// sheet of its own with its caption below it.
void place_pictures(QTextDocument& document, double text_width) {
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
      QTextBlockFormat new_sheet = block.blockFormat();
      new_sheet.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      new_sheet.setTopMargin(0);
      cursor.setBlockFormat(new_sheet);
    }
  }
}

// The path of every item and popup of the main menu's resource, by id: the
// popup texts above it and its own, joined by " > ". The algorithm popup
// takes the name the program gives it.
bool read_menu_paths(const QString& path, std::map<int, QString>& paths) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  static const QRegularExpression entry(R"re(^\s*(popup|item)\s+(\d+\s+)?"([^"]*)")re");
  std::vector<QString> popups;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
    if (line.trimmed() == "end") {
      if (!popups.empty()) popups.pop_back();
      continue;
    }
    const QRegularExpressionMatch found = entry.match(line);
    if (!found.hasMatch()) continue;
    const int id = found.captured(2).trimmed().toInt();
    QString text = found.captured(3);
    if (id == tervalix::kAlgorithmPopup) text = QString::fromLatin1(tervalix::kAlgorithmMenuName.data());
    popups.push_back(text);
    if (id != 0) paths[id] = QStringList(popups.begin(), popups.end()).join(" > ");
    if (found.captured(1) == "item") popups.pop_back();
  }
  return true;
}

// Every analysis the program installs, in menu order.
const std::vector<tervalix::analysis_entry>& analyses() {
  static const std::vector<tervalix::analysis_entry> list = tervalix::ANALYSIS_TABLE();
  return list;
}

// True when each analysis's guide page is among the pages and names it as
// {algorithm KEY}; else says which is not.
bool each_analysis_on_its_page(const QStringList& pages) {
  for (const tervalix::analysis_entry& analysis : analyses()) {
    const auto page = std::find_if(pages.begin(), pages.end(), [&](const QString& path) {
      return QFileInfo(path).fileName() == QString::fromLatin1(analysis.guide_page);
    });
    QString text;
    if (page == pages.end() || !read_markdown(*page, text) ||
        !text.contains("{algorithm " + QString::fromLatin1(analysis.key) + "}")) {
      std::fprintf(stderr, "user_guide: no page %s names {algorithm %s}\n", analysis.guide_page, analysis.key);
      return false;
    }
  }
  return true;
}

// The page's {menu ID} and {algorithm KEY} as the menus name them, in bold;
// false, naming it, when one names nothing the menus hold.
bool name_menu_items(const std::map<int, QString>& paths, QString& text) {
  static const QRegularExpression reference(R"(\{(menu|algorithm) ([^}\s]+)\})");
  QString result;
  qsizetype done = 0;
  for (auto match = reference.globalMatch(text); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    QString path;
    if (found.captured(1) == "menu") {
      const auto item = paths.find(found.captured(2).toInt());
      if (item != paths.end()) path = item->second;
    } else {
      for (const tervalix::analysis_entry& analysis : analyses())
        if (found.captured(2) == QString::fromLatin1(analysis.key))
          path = paths.at(tervalix::kAlgorithmPopup) + " > " + QString::fromLatin1(analysis.key);
    }
    if (path.isEmpty()) {
      std::fprintf(stderr, "user_guide: no menu item %s\n", qPrintable(found.captured(0)));
      return false;
    }
    result += text.mid(done, found.capturedStart() - done) + "**" + path + "**";
    done = found.capturedEnd();
  }
  text = result + text.mid(done);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: user_guide OUTPUT.pdf MAIN.menu PAGE.md ...\n");
    return 2;
  }
  std::map<int, QString> menu_paths;
  if (!read_menu_paths(QString::fromLocal8Bit(argv[2]), menu_paths) ||
      menu_paths.count(tervalix::kAlgorithmPopup) == 0) {
    std::fprintf(stderr, "user_guide: cannot read the menu %s\n", argv[2]);
    return 1;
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
  QStringList pages;
  for (int i = 3; i < argc; ++i) pages << QString::fromLocal8Bit(argv[i]);
  if (!each_analysis_on_its_page(pages)) return 1;
  for (int i = 3; i < argc; ++i) {
    const QString page = QString::fromLocal8Bit(argv[i]);
    QString text;
    if (!read_markdown(page, text)) {
      std::fprintf(stderr, "user_guide: cannot read %s\n", argv[i]);
      return 1;
    }
    if (!name_menu_items(menu_paths, text) || !take_pictures(document, page, text)) return 1;
    if (i > 3) {
      QTextBlockFormat new_sheet;
      new_sheet.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      cursor.insertBlock(new_sheet);
    }
    cursor.insertMarkdown(text);
  }
  // The document is laid out on the writer's printable area itself: a document
  // without a page size is printed inside margins of its own besides the
  // writer's, which cut a picture as wide as the printable area.
  const QRectF area = writer.pageLayout().paintRect(QPageLayout::Inch);
  const double per_inch = document_pixels_per_inch();
  document.setPageSize(QSizeF(area.width() * per_inch, area.height() * per_inch));
  place_pictures(document, document.pageSize().width() - 2.0 * document.documentMargin());
  document.print(&writer);
  return 0;
}
