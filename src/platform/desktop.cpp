// Handing a document or a web address to the desktop's own program for it,
// once the desktop is known to have one for a local file's kind.
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QString>
#include <QUrl>

#include "platform/process.h"
#include "platform/qt_internal.h"

namespace tervalix {

namespace {

// Whether the desktop names a program that opens files of the local file's
// kind (by its content and name).
bool desktop_has_program_for(const std::string& path) {
  const QString kind = QMimeDatabase().mimeTypeForFile(qt_file_path(path)).name();
  ProcessRequest query;
  query.set_arguments(program_arguments("sh")
                          .option("-c")
                          .option("test -n \"$(xdg-mime query default \"$1\" 2>/dev/null)\"")
                          .option("sh")
                          .value(kind.toStdString(), "the file's kind"));
  query.time_limit_seconds = 20;
  return run_program(query).exit_code == 0;
}

}  // namespace

bool open_with_desktop(const std::string& path_or_url) {
  const QString text = to_qt(path_or_url);
  const bool local = !text.contains("://");
  if (local && !desktop_has_program_for(path_or_url)) return false;
  return QDesktopServices::openUrl(local ? QUrl::fromLocalFile(qt_file_path(path_or_url)) : QUrl(text));
}

}  // namespace tervalix
