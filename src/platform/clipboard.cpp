// The clipboard: text for the program's listings and commands, and the
// picture of the graph area.
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/qt_internal.h"

namespace tervalix {

void put_clipboard_text(const std::string& text) { QGuiApplication::clipboard()->setText(to_qt(text)); }

std::string clipboard_text() { return from_qt(QGuiApplication::clipboard()->text()); }

bool copy_graph_image_to_clipboard() {
  const QImage image = graph_image();
  if (image.isNull()) return false;
  QGuiApplication::clipboard()->setImage(image);
  return true;
}

void clipboard_image_size(int& width, int& height) {
  const QImage image = QGuiApplication::clipboard()->image();
  width = image.width();
  height = image.height();
}

}  // namespace tervalix
