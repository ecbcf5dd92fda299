// How the positions and sizes of a dialog resource become pixels. Resources
// give them in dialog units, as the dialog templates they stand for do: a
// horizontal unit is a quarter of the dialog font's average character width,
// a vertical unit an eighth of its line height. The units are measured on the
// font the dialog is drawn with, so a text keeps the room its resource gives
// it whatever the screen's resolution and the fonts at hand. A dialog is made
// wide enough for its caption, which the window manager draws in a font of
// its own.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/dialog_internal.h"

namespace tervalix::dialog_detail {

namespace {

// Property a resource may give a grid: the width of each column in dialog
// units, separated by ';'.
constexpr const char* kColumnWidthsProperty = "columnWidths";

// Beside its caption a window manager draws an icon and up to three buttons:
// room for them, in lines of the caption's font.
constexpr int kTitleBarRoomInLines = 8;

// A label widened for its text keeps this many dialog units from the edge.
constexpr int kEdgeUnits = 4;

// Grid rows leave this many pixels around their text.
constexpr int kGridRowPadding = 4;

// Four horizontal and eight vertical dialog units, in pixels.
struct BaseUnits {
  double x;
  double y;
};

// The average character width is that of the 52 Latin letters, kept
// unrounded so that the room of a text grows exactly with the font. The line
// is rounded up to whole pixels: eight units hold one line of text.
BaseUnits base_units(const QFont& font) {
  static const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(letters) / letters.size(), std::ceil(metrics.lineSpacing())};
}

int scaled(int units, double base, int divisor) { return static_cast<int>(std::lround(units * base / divisor)); }

// Edges are converted rather than sizes, so that fields which meet in
// dialog units meet in pixels.
QRect rect_in_pixels(const QRect& units, BaseUnits base) {
  const int left = scaled(units.x(), base.x, 4), right = scaled(units.x() + units.width(), base.x, 4);
  const int top = scaled(units.y(), base.y, 8), bottom = scaled(units.y() + units.height(), base.y, 8);
  return QRect(left, top, right - left, bottom - top);
}

// Rows and headers as high as the font needs, columns as wide as the
// resource declares.
void size_grid(QTableWidget* grid, BaseUnits base) {
  const int row_height = static_cast<int>(base.y) + kGridRowPadding;
  grid->verticalHeader()->setMinimumSectionSize(row_height);
  grid->verticalHeader()->setDefaultSectionSize(row_height);
  grid->horizontalHeader()->setFixedHeight(row_height);
  const QStringList widths = grid->property(kColumnWidthsProperty).toString().split(';', Qt::SkipEmptyParts);
  for (int column = 0; column < widths.size() && column < grid->columnCount(); ++column)
    grid->setColumnWidth(column, scaled(widths[column].trimmed().toInt(), base.x, 4));
  // The last column takes the room the others leave, so that a grid of
  // result lines shows them as wide as the grid is. Stretching never makes it
  // narrower than it was when stretching began: it begins at its least, so
  // that a scroll bar taking room for many rows leaves the columns in sight.
  QHeaderView* header = grid->horizontalHeader();
  header->setStretchLastSection(false);
  if (grid->columnCount() > widths.size()) grid->setColumnWidth(grid->columnCount() - 1, header->minimumSectionSize());
  header->setStretchLastSection(true);
}

// The resource's widgets inside parent: its direct children and, within
// group boxes, theirs (the parts Qt builds inside a field keep their places).
void place_children(QWidget* parent, BaseUnits base) {
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    child->setGeometry(rect_in_pixels(child->geometry(), base));
    if (auto* grid = qobject_cast<QTableWidget*>(child)) size_grid(grid, base);
    if (qobject_cast<QGroupBox*>(child) != nullptr) place_children(child, base);
  }
}

QFont dialog_font() {
  // The resources are drawn for an 8-point MS Sans Serif. Liberation Sans has
  // the proportions of the faces it was made for; DejaVu Sans, a wider face,
  // is on every machine the program is built for.
  QFont font;
  font.setFamilies({"Liberation Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

}  // namespace

void place_in_pixels(QWidget* dialog) {
  dialog->setFont(dialog_font());
  const BaseUnits base = base_units(dialog->font());
  dialog->resize(rect_in_pixels(QRect(QPoint(0, 0), dialog->size()), base).size());
  place_children(dialog, base);
  widen_for_title(dialog);
}

void widen_for_title(QWidget* dialog) {
  if (dialog->windowTitle().isEmpty()) return;
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  int needed = metrics.horizontalAdvance(dialog->windowTitle()) + kTitleBarRoomInLines * metrics.lineSpacing();
  // A caption built from a long file name may be cut, the screen may not.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    needed = std::min(needed, screen->availableGeometry().width());
  if (dialog->width() < needed) dialog->resize(needed, dialog->height());
}

void widen_for_text(QLabel* label) {
  QWidget* parent = label->parentWidget();
  if (parent == nullptr || label->wordWrap() || label->text().contains('\n')) return;
  const int margins = label->width() - label->contentsRect().width() + 2 * label->margin();
  const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text()) + margins;
  if (needed <= label->width()) return;
  int right = parent->width() - units_to_pixels(label->window(), QSize(kEdgeUnits, 0)).width();
  for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect place = other->geometry();
    if (other == label || other->isWindow() || place.left() < label->geometry().right() ||
        place.bottom() < label->y() || place.top() > label->geometry().bottom())
      continue;
    right = std::min(right, place.left());
  }
  label->resize(std::max(label->width(), std::min(needed, right - label->x())), label->height());
}

QSize units_to_pixels(const QWidget* dialog, QSize units) {
  return rect_in_pixels(QRect(QPoint(0, 0), units), base_units(dialog->font())).size();
}

}  // namespace tervalix::dialog_detail
