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
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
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

// A text wider than its room is drawn in a face condensed in steps of this
// many percent, down to the narrowest.
constexpr int kStretchStep = 4;
constexpr int kNarrowestStretch = 56;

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
  // Fields whose text the program or the user changes fit it anew.
  for (QLineEdit* line : dialog->findChildren<QLineEdit*>())
    QObject::connect(line, &QLineEdit::textChanged, line, [line] { fit_text(line); });
  for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
    const auto fit = [combo] {
      widen_for_text(combo);
      fit_text(combo);
    };
    QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted, combo, fit);
    QObject::connect(combo->model(), &QAbstractItemModel::dataChanged, combo, fit);
  }
}

int width_for_title(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  const int needed = metrics.horizontalAdvance(title) + kTitleBarRoomInLines * metrics.lineSpacing();
  // A caption built from a long file name may be cut, the screen may not.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    return std::min(needed, screen->availableGeometry().width());
  return needed;
}

void widen_for_title(QWidget* dialog) {
  if (dialog->windowTitle().isEmpty()) return;
  const int needed = width_for_title(dialog->windowTitle());
  if (dialog->width() < needed) dialog->resize(needed, dialog->height());
}

namespace {

// QLineEdit keeps this many pixels between its frame and its text.
constexpr int kLineEditTextMargin = 2;

// The widest text a field shows and the width the style gives it; false for
// fields that show no text of their own.
bool text_and_room(QWidget* widget, QString& text, int& room) {
  QStyle* style = widget->style();
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->wordWrap() || label->text().contains('\n')) return false;
    text = label->text();
    room = label->contentsRect().width() - 2 * label->margin();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text = button->text();
    const bool push = qobject_cast<QPushButton*>(widget) != nullptr;
    const bool check = qobject_cast<QCheckBox*>(widget) != nullptr;
    room = style->subElementRect(push    ? QStyle::SE_PushButtonContents
                                 : check ? QStyle::SE_CheckBoxContents
                                         : QStyle::SE_RadioButtonContents,
                                 &option, button)
               .width();
    if (!push) room -= style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, button) / 2;
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    room = group->width() - style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group).left();
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    QStyleOptionFrame option;
    option.initFrom(line);
    option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line);
    text = line->text();
    room = style->subElementRect(QStyle::SE_LineEditContents, &option, line).width() - 2 * kLineEditTextMargin;
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    for (int item = 0; item < combo->count(); ++item)
      if (combo->itemText(item).size() > text.size()) text = combo->itemText(item);
    room = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width() -
           2 * kLineEditTextMargin;
  } else {
    return false;
  }
  return !text.isEmpty();
}

int text_width(const QFont& font, const QString& text) {
  return QFontMetrics(font).size(Qt::TextShowMnemonic, text).width();
}

}  // namespace

void widen_for_text(QWidget* field) {
  QWidget* parent = field->parentWidget();
  const bool widens = qobject_cast<QLabel*>(field) != nullptr || qobject_cast<QComboBox*>(field) != nullptr;
  QString text;
  int room = 0;
  if (parent == nullptr || !widens || !text_and_room(field, text, room)) return;
  const int needed = field->width() + text_width(field->window()->font(), text) - room;
  if (needed <= field->width()) return;
  QWidget* window = field->window();
  const int edge = units_to_pixels(window, QSize(kEdgeUnits, 0)).width();
  int right = parent->width() - edge;
  bool at_edge = true;  // nothing stands between the field and the dialog's edge
  for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect place = other->geometry();
    if (other == field || other->isWindow() || place.left() < field->geometry().right() ||
        place.bottom() < field->y() || place.top() > field->geometry().bottom())
      continue;
    right = std::min(right, place.left());
    at_edge = false;
  }
  // A choice list of the dialog itself at its right edge takes room from the
  // screen: the dialog widens as far as the screen allows. One that a narrow
  // dialog leaves out stays out.
  if (at_edge && parent == window && qobject_cast<QComboBox*>(field) != nullptr && field->x() < right &&
      field->x() + needed > right) {
    const QScreen* screen = window->screen();
    const int widest = screen != nullptr ? screen->availableGeometry().width() : window->width();
    window->resize(std::max(window->width(), std::min(field->x() + needed + edge, widest)), window->height());
    right = window->width() - edge;
  }
  field->resize(std::max(field->width(), std::min(needed, right - field->x())), field->height());
}

void fit_text(QWidget* widget) {
  QString text;
  int room = 0;
  QWidget* window = widget->window();
  if (window == widget || !text_and_room(widget, text, room)) return;
  QFont font = window->font();
  for (int stretch = 100 - kStretchStep; text_width(font, text) > room && stretch >= kNarrowestStretch;
       stretch -= kStretchStep)
    font.setStretch(stretch);
  widget->setFont(font);
}

void fit_texts(QWidget* dialog) {
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    if (child->isWindow()) continue;
    widen_for_text(child);
    fit_text(child);
  }
}

QSize units_to_pixels(const QWidget* dialog, QSize units) {
  return rect_in_pixels(QRect(QPoint(0, 0), units), base_units(dialog->font())).size();
}

}  // namespace tervalix::dialog_detail
