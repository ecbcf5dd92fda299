// Access to the files embedded from resources/ (dialogs, menus, toolbars,
// icons), and the reader of image files. The build embeds every file of that
// folder under ":/resources/".
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include "platform/qt_internal.h"

namespace tervalix {

namespace {
QString embedded_path(const QString& relative_path) { return ":/resources/" + relative_path; }
}  // namespace

QByteArray read_resource(const QString& relative_path) {
  QFile file(embedded_path(relative_path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool resource_exists(const QString& relative_path) { return QFile::exists(embedded_path(relative_path)); }

QIcon resource_icon(const QString& relative_path) {
  return QIcon(QPixmap::fromImage(image_reader(embedded_path(relative_path))->read()));
}

std::unique_ptr<QImageReader> image_reader(const QString& path) {
  // A reader left to find the format offers the file to every image plugin
  // of the kit (loading each, with its libraries) before the kit's own
  // readers, and so does one that finds no file (looking for it under each
  // format's name): a missing file gets a reader of nothing, and the format
  // the name ends in is tried alone first, so that only a file that is not
  // what its name says is read so.
  if (!QFileInfo::exists(path)) return std::make_unique<QImageReader>();
  auto reader = std::make_unique<QImageReader>(path, QFileInfo(path).suffix().toLatin1());
  reader->setAutoDetectImageFormat(false);
  if (reader->canRead()) return reader;
  return std::make_unique<QImageReader>(path);
}

}  // namespace tervalix
