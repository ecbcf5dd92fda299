// Access to the files embedded from resources/ (dialogs, menus, toolbars,
// icons). The build embeds every file of that folder under ":/resources/".
#include <QFile>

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

}  // namespace tervalix
