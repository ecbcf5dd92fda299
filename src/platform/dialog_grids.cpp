// Grid fields of dialogs: rows, columns of a kind (text, integer, real,
// double, check box, spinner), row labels, cells and whole columns, and the
// cell changes the user makes, reported as field-change events with the cell
// left and the cell entered. Numbers put into a cell keep their full value
// behind the text shown, as number fields do.
#include <QApplication>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/dialog_internal.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/qt_internal.h"

namespace tervalix {

using namespace dialog_detail;

namespace {

// Item data roles of grid cells.
constexpr int kKeptValueRole = Qt::UserRole + 1;
constexpr int kKeptTextRole = Qt::UserRole + 2;
constexpr int kMinimumRole = Qt::UserRole + 3;
constexpr int kMaximumRole = Qt::UserRole + 4;
constexpr int kStepRole = Qt::UserRole + 5;

// Properties the resources give to grids.
constexpr const char* kRowLimitProperty = "rowLimit";
constexpr const char* kColumnKindsProperty = "columnKinds";
constexpr const char* kColumnFormatsProperty = "columnFormats";
// The labels given to rows by number: a row keeps its label while the grid
// is shorter than it and shows it again when the grid grows.
constexpr const char* kRowLabelsProperty = "rowLabels";

// The number a cell's text holds, read as a typed number is ('d' or 'D' for
// the exponent's 'e'); false when it holds none, or no finite one.
bool finite_number_in(QString text, double& value) {
  bool ok = false;
  value = text.trimmed().replace('d', 'e').replace('D', 'e').toDouble(&ok);
  return ok && std::isfinite(value);
}

// The editor of a grid cell that holds a range: its arrows, and the Up,
// Down and page keys, step the number within the range, while a number
// typed is kept as typed, even outside it. The analysis that reads the cell
// refuses such a number by name; the cell never turns it back unseen into
// the one before.
class SteppedCellEditor : public QAbstractSpinBox {
 public:
  SteppedCellEditor(QWidget* parent, double minimum, double maximum, double step)
      : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum), step_(step) {}
  // Shown whole and selected, so that a number typed replaces it.
  void set_text(const QString& text) {
    lineEdit()->setText(text);
    selectAll();
  }
  void stepBy(int steps) override {
    double value = 0.0;
    if (!typed_number(value)) return;
    lineEdit()->setText(QString::number(std::clamp(value + steps * step_, minimum_, maximum_), 'g', 15));
  }

 protected:
  StepEnabled stepEnabled() const override {
    double value = 0.0;
    if (isReadOnly() || !typed_number(value)) return StepNone;
    StepEnabled enabled = StepNone;
    if (value < maximum_) enabled |= StepUpEnabled;
    if (value > minimum_) enabled |= StepDownEnabled;
    return enabled;
  }

 private:
  bool typed_number(double& value) const { return finite_number_in(text(), value); }
  double minimum_, maximum_, step_;
};

// Cells with a range edit in a SteppedCellEditor, by the range and step held
// in the cell; its text goes into the cell as it stands.
class SteppedCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant minimum = index.data(kMinimumRole);
    if (!minimum.isValid()) return QStyledItemDelegate::createEditor(parent, option, index);
    const QVariant step = index.data(kStepRole);
    return new SteppedCellEditor(parent, minimum.toDouble(), index.data(kMaximumRole).toDouble(),
                                 step.isValid() ? step.toDouble() : 1.0);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* stepped = dynamic_cast<SteppedCellEditor*>(editor)) stepped->set_text(index.data(Qt::EditRole).toString());
    else QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* stepped = dynamic_cast<SteppedCellEditor*>(editor)) model->setData(index, stepped->text(), Qt::EditRole);
    else QStyledItemDelegate::setModelData(editor, model, index);
  }
};

void report_cell_change(int dialog_id, int grid, int row, int column, int previous_row, int previous_column) {
  if (programmatic_change_running() || !field_change_events_enabled()) return;
  Event event = field_event(dialog_id, grid, grid);
  event.x = previous_row >= 0 ? pack_grid_cell(previous_column + 1, previous_row + 1) : 0;
  event.y = row >= 0 ? pack_grid_cell(column + 1, row + 1) : 0;
  post_event(event);
}

bool check_column(const QTableWidget* grid, int column) {
  return grid->property(kColumnKindsProperty).toString().split(';').value(column).trimmed() == "check";
}

// The user toggles a check-box cell of a grid that is not read-only. When
// report is set the toggle is reported as a change within that one cell;
// otherwise the move into the cell that the same click made reports it.
void toggle_check_cell(int dialog_id, int field, QTableWidget* grid, const QModelIndex& index, bool report) {
  QTableWidgetItem* item = grid->item(index.row(), index.column());
  if (item == nullptr || !check_column(grid, index.column()) || !(item->flags() & Qt::ItemIsEnabled) ||
      grid->editTriggers() == QAbstractItemView::NoEditTriggers)
    return;
  {
    ProgrammaticChange quiet;  // reported below as the toggle it is
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  if (!report || programmatic_change_running() || !field_change_events_enabled()) return;
  Event event = field_event(dialog_id, field, field);
  event.x = event.y = pack_grid_cell(index.column() + 1, index.row() + 1);
  post_event(event);
}

// A check-box cell toggles on a single click, or on the space bar. The
// click toggles the cell at its press, before the grid moves its current
// cell there: a click on a cell that was not current also enters it, and the
// move between cells that it reports is the only event; a click on the
// current cell reports a change within it. The program, which may act on the
// move before the button is released (and put the cell's box itself), then
// finds the cell as the user made it, and the release changes nothing. Qt's
// own toggling is off for these cells (see cell()).
void watch_check_cells(int dialog_id, int field, QTableWidget* grid) {
  auto* watcher = new EventWatcher([dialog_id, field, grid](QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex at = grid->indexAt(mouse->position().toPoint());
      if (mouse->button() == Qt::LeftButton && at.isValid())
        toggle_check_cell(dialog_id, field, grid, at, at == grid->currentIndex());
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
               grid->currentIndex().isValid() && check_column(grid, grid->currentIndex().column())) {
      toggle_check_cell(dialog_id, field, grid, grid->currentIndex(), true);
      return true;
    }
    return false;
  });
  watcher->setParent(grid);
  grid->installEventFilter(watcher);
  grid->viewport()->installEventFilter(watcher);
}

QTableWidget* grid_widget(int dialog_id, int grid) { return field_as<QTableWidget>(dialog_id, grid); }

// Rows that setRowCount() added again take back the labels they were given.
void show_kept_row_labels(QTableWidget* table) {
  const QStringList labels = table->property(kRowLabelsProperty).toStringList();
  for (int row = 0; row < std::min(static_cast<int>(labels.size()), table->rowCount()); ++row) {
    const QTableWidgetItem* shown = table->verticalHeaderItem(row);
    if (!labels[row].isEmpty() && (shown == nullptr || shown->text() != labels[row]))
      table->setVerticalHeaderItem(row, new QTableWidgetItem(labels[row]));
  }
}

// Every column of a new layout shows its header and a whole number of its
// kind; the dialog widens (as far as the screen allows) to show them all.
void fit_columns_to_headers_and_numbers(QTableWidget* table, const std::vector<GridColumnKind>& kinds) {
  const QFontMetrics header_metrics(table->horizontalHeader()->font());
  const QFontMetrics cell_metrics(table->font());
  constexpr int kPadding = 12;  // the cell's and the header's margins
  QHeaderView* header = table->horizontalHeader();
  header->setStretchLastSection(false);
  int total = 0;
  for (int column = 0; column < table->columnCount(); ++column) {
    const bool integer = kinds[static_cast<std::size_t>(column)] == GridColumnKind::kInteger;
    const QTableWidgetItem* label = table->horizontalHeaderItem(column);
    const int width = std::max({header->defaultSectionSize(),
                                header_metrics.horizontalAdvance(label ? label->text() : QString()) + kPadding,
                                cell_metrics.horizontalAdvance(integer ? "-88888888" : "-8.88888E+88") + kPadding});
    table->setColumnWidth(column, width);
    total += width;
  }
  header->setStretchLastSection(true);
  QWidget* dialog = table->window();
  const int beside_columns = dialog->width() - table->width() + 2 * table->frameWidth();
  const int scroll_bar = table->verticalScrollBar()->sizeHint().width();
  const QScreen* screen = dialog->screen();
  const int widest = screen != nullptr ? screen->availableGeometry().width() : dialog->width();
  const int needed = std::min(total + beside_columns + scroll_bar, widest);
  if (needed > dialog->width()) dialog->resize(needed, dialog->height());
}

QTableWidgetItem* cell(int dialog_id, int grid, int column, int row) {
  QTableWidget* table = grid_widget(dialog_id, grid);
  if (table == nullptr || column < 1 || row < 1 || column > table->columnCount() || row > table->rowCount())
    return nullptr;
  QTableWidgetItem* item = table->item(row - 1, column - 1);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    if (DialogHandle(dialog_id).grid_column_kind(grid, column) == GridColumnKind::kCheckBox) {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // toggled by watch_check_cells()
      item->setCheckState(Qt::Unchecked);
    }
    ProgrammaticChange quiet;
    table->setItem(row - 1, column - 1, item);
  }
  return item;
}

QStringList column_property(int dialog_id, int grid, const char* name) {
  QTableWidget* table = grid_widget(dialog_id, grid);
  return table != nullptr ? table->property(name).toString().split(';') : QStringList();
}

QString column_format(int dialog_id, int grid, int column, const std::string& format) {
  if (!format.empty()) return to_qt(format);
  const QStringList formats = column_property(dialog_id, grid, kColumnFormatsProperty);
  return column >= 1 && column <= formats.size() ? formats[column - 1].trimmed() : QString();
}

void put_cell_number(int dialog_id, int grid, int column, int row, double value, const std::string& format,
                     Precision precision) {
  QTableWidgetItem* item = cell(dialog_id, grid, column, row);
  if (item == nullptr) return;
  ProgrammaticChange quiet;
  const QString text = number_text(column_format(dialog_id, grid, column, format), value, precision);
  item->setText(text);
  item->setData(kKeptValueRole, value);
  item->setData(kKeptTextRole, text);
}

double get_cell_number(int dialog_id, int grid, int column, int row) {
  QTableWidgetItem* item = cell(dialog_id, grid, column, row);
  if (item == nullptr) return 0.0;
  const QVariant kept = item->data(kKeptValueRole);
  if (kept.isValid() && item->data(kKeptTextRole).toString() == item->text()) return kept.toDouble();
  return parse_number(item->text());
}

// Whole columns: values from row 1 on, as far as the grid's rows go.
template <class Value, class PutCell>
void put_column(int rows_in_grid, const std::vector<Value>& values, PutCell put_cell) {
  const int rows = std::min(static_cast<int>(values.size()), rows_in_grid);
  for (int row = 1; row <= rows; ++row) put_cell(row, values[row - 1]);
}

template <class GetCell>
auto get_column(int rows_in_grid, GetCell get_cell) {
  std::vector<decltype(get_cell(1))> values;
  for (int row = 1; row <= rows_in_grid; ++row) values.push_back(get_cell(row));
  return values;
}

}  // namespace

// The next (or previous) control of the grid's window that takes the focus
// by Tab, past the grid's own parts; the grid itself when there is none.
QWidget* control_beside(QTableWidget* grid, bool forward) {
  QWidget* next = grid;
  do next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
  while (next != grid && (grid->isAncestorOf(next) || next->window() != grid->window() || !next->isVisible() ||
                          !next->isEnabled() || (next->focusPolicy() & Qt::TabFocus) == 0));
  return next;
}

// Keys that leave a grid for the control beside it: Ctrl+Tab (with Shift,
// backwards) from any cell, an edit in it included, and Tab from the last
// cell (Shift+Tab from the first), where it would go round again. The edit
// is committed as the focus leaves it.
bool leave_grid_by_key(QTableWidget* grid, QEvent* event) {
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
  const bool forward = key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier) == 0;
  const int last_row = grid->rowCount() - 1, last_column = grid->columnCount() - 1;
  const bool at_end = forward ? grid->currentRow() == last_row && grid->currentColumn() == last_column
                              : grid->currentRow() <= 0 && grid->currentColumn() <= 0;
  const QWidget* focus = QApplication::focusWidget();
  const bool editing = focus != grid && grid->isAncestorOf(focus);  // an edit in a cell
  if ((key->modifiers() & Qt::ControlModifier) == 0 && (editing || !at_end)) return false;
  QWidget* next = control_beside(grid, forward);
  if (next == grid) return false;
  next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

// The grid that holds the focus, itself or an edit in one of its cells;
// null when the focus is elsewhere.
QTableWidget* grid_with_focus() {
  for (QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget())
    if (auto* grid = qobject_cast<QTableWidget*>(widget)) return grid;
  return nullptr;
}

// The keys that leave a grid are taken before the grid or an edit in a cell
// sees them (the edit would commit and go on to the next cell): one watcher
// for the kit, installed with the first grid, for the life of the process.
void watch_grid_keys() {
  static EventWatcher* watcher = nullptr;
  if (watcher != nullptr) return;
  watcher = new EventWatcher([](QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    QTableWidget* grid = grid_with_focus();
    return grid != nullptr && leave_grid_by_key(grid, event);
  });
  watcher->setParent(qApp);
  qApp->installEventFilter(watcher);
}

void dialog_detail::watch_grid(int dialog_id, int field, QTableWidget* grid) {
  grid->setItemDelegate(new SteppedCellDelegate(grid));
  watch_grid_keys();
  watch_check_cells(dialog_id, field, grid);
  QObject::connect(grid, &QTableWidget::currentCellChanged,
                   [dialog_id, field](int row, int column, int previous_row, int previous_column) {
                     report_cell_change(dialog_id, field, row, column, previous_row, previous_column);
                   });
  // An edit the user commits is a change within its cell: reported at once,
  // whether or not the current cell moves afterwards.
  QObject::connect(grid, &QTableWidget::itemChanged, [dialog_id, field](QTableWidgetItem* item) {
    report_cell_change(dialog_id, field, item->row(), item->column(), item->row(), item->column());
  });
}

int DialogHandle::set_grid_rows(int grid, int rows) const {
  QTableWidget* table = grid_widget(id_, grid);
  if (table == nullptr) return 0;
  const int limit = grid_row_limit(grid);
  if (limit > 0) rows = std::min(rows, limit);
  ProgrammaticChange quiet;
  table->setRowCount(std::max(rows, 0));
  show_kept_row_labels(table);
  return table->rowCount();
}

int DialogHandle::grid_rows(int grid) const {
  QTableWidget* table = grid_widget(id_, grid);
  return table != nullptr ? table->rowCount() : 0;
}

int DialogHandle::grid_row_limit(int grid) const {
  QTableWidget* table = grid_widget(id_, grid);
  return table != nullptr ? table->property(kRowLimitProperty).toInt() : 0;
}

int DialogHandle::grid_columns(int grid) const {
  QTableWidget* table = grid_widget(id_, grid);
  return table != nullptr ? table->columnCount() : 0;
}

GridColumnKind DialogHandle::grid_column_kind(int grid, int column) const {
  const QStringList kinds = column_property(id_, grid, kColumnKindsProperty);
  const QString kind = column >= 1 && column <= kinds.size() ? kinds[column - 1].trimmed() : QString();
  if (kind == "integer") return GridColumnKind::kInteger;
  if (kind == "real") return GridColumnKind::kReal;
  if (kind == "double") return GridColumnKind::kDouble;
  if (kind == "check") return GridColumnKind::kCheckBox;
  if (kind == "spinner") return GridColumnKind::kSpinner;
  return GridColumnKind::kText;
}

void DialogHandle::set_grid_column_layout(int grid, const std::vector<GridColumnKind>& kinds,
                            const std::vector<std::string>& labels) const {
  QTableWidget* table = grid_widget(id_, grid);
  if (table == nullptr) return;
  static const std::map<GridColumnKind, QString> kind_words = {
      {GridColumnKind::kText, "text"},       {GridColumnKind::kInteger, "integer"},
      {GridColumnKind::kReal, "real"},       {GridColumnKind::kDouble, "double"},
      {GridColumnKind::kCheckBox, "check"},  {GridColumnKind::kSpinner, "spinner"}};
  QStringList words, headers;
  for (GridColumnKind kind : kinds) words << kind_words.at(kind);
  for (std::size_t column = 0; column < kinds.size(); ++column)
    headers << (column < labels.size() ? to_qt(labels[column]) : QString());
  ProgrammaticChange quiet;
  table->clearContents();
  table->setColumnCount(static_cast<int>(kinds.size()));
  table->setProperty(kColumnKindsProperty, words.join(';'));
  table->setProperty(kColumnFormatsProperty, QVariant());
  table->setHorizontalHeaderLabels(headers);
  fit_columns_to_headers_and_numbers(table, kinds);
}

void DialogHandle::set_grid_column_state(int grid, int column, FieldState state) const {
  QTableWidget* table = grid_widget(id_, grid);
  if (table == nullptr) return;
  ProgrammaticChange quiet;
  for (int row = 1; row <= table->rowCount(); ++row) {
    if (QTableWidgetItem* item = cell(id_, grid, column, row)) {
      const Qt::ItemFlags flags = item->flags();
      item->setFlags(state == FieldState::kReadOnly ? flags & ~Qt::ItemIsEditable : flags | Qt::ItemIsEditable);
    }
  }
}

void DialogHandle::set_grid_row_label(int grid, int row, const std::string& label) const {
  QTableWidget* table = grid_widget(id_, grid);
  const int limit = grid_row_limit(grid);
  if (table == nullptr || row < 1 || row > std::max(limit, table->rowCount())) return;
  QStringList labels = table->property(kRowLabelsProperty).toStringList();
  while (labels.size() < row) labels.append(QString());
  labels[row - 1] = to_qt(label);
  table->setProperty(kRowLabelsProperty, labels);
  if (row <= table->rowCount()) table->setVerticalHeaderItem(row - 1, new QTableWidgetItem(labels[row - 1]));
}

std::string DialogHandle::grid_row_label(int grid, int row) const {
  QTableWidget* table = grid_widget(id_, grid);
  if (table == nullptr || row < 1 || row > table->rowCount()) return "";
  QTableWidgetItem* item = table->verticalHeaderItem(row - 1);
  return item != nullptr ? from_qt(item->text()) : std::to_string(row);
}

void DialogHandle::put_grid_cell_text(int grid, int column, int row, const std::string& text) const {
  if (QTableWidgetItem* item = cell(id_, grid, column, row)) {
    ProgrammaticChange quiet;
    item->setData(kKeptValueRole, QVariant());
    item->setText(to_qt(text));
  }
}

std::string DialogHandle::get_grid_cell_text(int grid, int column, int row) const {
  QTableWidgetItem* item = cell(id_, grid, column, row);
  return item != nullptr ? from_qt(item->text()) : "";
}

bool DialogHandle::grid_cell_holds_number(int grid, int column, int row) const {
  QTableWidgetItem* item = cell(id_, grid, column, row);
  if (item == nullptr) return false;
  if (item->data(kKeptValueRole).isValid() && item->data(kKeptTextRole).toString() == item->text()) return true;
  bool ok = false;
  if (grid_column_kind(grid, column) == GridColumnKind::kInteger) {
    item->text().trimmed().toInt(&ok);
    return ok;
  }
  double value = 0.0;
  return finite_number_in(item->text(), value);
}

void DialogHandle::put_grid_cell_integer(int grid, int column, int row, int value) const {
  put_grid_cell_text(grid, column, row, std::to_string(value));
}

int DialogHandle::get_grid_cell_integer(int grid, int column, int row) const {
  return parse_integer(to_qt(get_grid_cell_text(grid, column, row)));
}

void DialogHandle::put_grid_cell_real(int grid, int column, int row, float value, const std::string& format) const {
  put_cell_number(id_, grid, column, row, value, format, Precision::kSingle);
}

float DialogHandle::get_grid_cell_real(int grid, int column, int row) const {
  return static_cast<float>(get_cell_number(id_, grid, column, row));
}

void DialogHandle::put_grid_cell_double(int grid, int column, int row, double value, const std::string& format) const {
  put_cell_number(id_, grid, column, row, value, format, Precision::kDouble);
}

double DialogHandle::get_grid_cell_double(int grid, int column, int row) const {
  return get_cell_number(id_, grid, column, row);
}

void DialogHandle::put_grid_cell_check_box(int grid, int column, int row, bool checked) const {
  if (QTableWidgetItem* item = cell(id_, grid, column, row)) {
    ProgrammaticChange quiet;
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

bool DialogHandle::get_grid_cell_check_box(int grid, int column, int row) const {
  QTableWidgetItem* item = cell(id_, grid, column, row);
  return item != nullptr && item->checkState() == Qt::Checked;
}

void DialogHandle::set_grid_cell_range(int grid, int column, int row, double minimum, double maximum) const {
  if (QTableWidgetItem* item = cell(id_, grid, column, row)) {
    ProgrammaticChange quiet;
    item->setData(kMinimumRole, minimum);
    item->setData(kMaximumRole, maximum);
  }
}

void DialogHandle::set_grid_spinner_step(int grid, int column, int row, double small_step, double) const {
  if (QTableWidgetItem* item = cell(id_, grid, column, row)) {
    ProgrammaticChange quiet;
    item->setData(kStepRole, small_step);
  }
}

void DialogHandle::put_grid_column_integer(int grid, int column, const std::vector<int>& values) const {
  put_column(grid_rows(grid), values, [&](int row, int value) { put_grid_cell_integer(grid, column, row, value); });
}

std::vector<int> DialogHandle::get_grid_column_integer(int grid, int column) const {
  return get_column(grid_rows(grid), [&](int row) { return get_grid_cell_integer(grid, column, row); });
}

void DialogHandle::put_grid_column_real(int grid, int column, const std::vector<float>& values,
                                        const std::string& format) const {
  put_column(grid_rows(grid), values,
             [&](int row, float value) { put_grid_cell_real(grid, column, row, value, format); });
}

std::vector<float> DialogHandle::get_grid_column_real(int grid, int column) const {
  return get_column(grid_rows(grid), [&](int row) { return get_grid_cell_real(grid, column, row); });
}

void DialogHandle::put_grid_column_double(int grid, int column, const std::vector<double>& values,
                                          const std::string& format) const {
  put_column(grid_rows(grid), values,
             [&](int row, double value) { put_grid_cell_double(grid, column, row, value, format); });
}

std::vector<double> DialogHandle::get_grid_column_double(int grid, int column) const {
  return get_column(grid_rows(grid), [&](int row) { return get_grid_cell_double(grid, column, row); });
}

void DialogHandle::put_grid_column_check_box(int grid, int column, const std::vector<bool>& values) const {
  put_column(grid_rows(grid), values, [&](int row, bool value) { put_grid_cell_check_box(grid, column, row, value); });
}

void DialogHandle::set_grid_current_cell(int grid, int column, int row) const {
  QTableWidget* table = grid_widget(id_, grid);
  if (table == nullptr || row < 1 || column < 1 || row > table->rowCount() || column > table->columnCount()) return;
  ProgrammaticChange quiet;
  table->setCurrentCell(row - 1, column - 1);
}

void DialogHandle::grid_current_cell(int grid, int& column, int& row) const {
  QTableWidget* table = grid_widget(id_, grid);
  column = table != nullptr ? table->currentColumn() + 1 : 0;
  row = table != nullptr ? table->currentRow() + 1 : 0;
}

// ---- Grids of the current dialog ----

int set_grid_rows(int grid, int rows) { return current_handle().set_grid_rows(grid, rows); }
int grid_rows(int grid) { return current_handle().grid_rows(grid); }
int grid_row_limit(int grid) { return current_handle().grid_row_limit(grid); }
int grid_columns(int grid) { return current_handle().grid_columns(grid); }
GridColumnKind grid_column_kind(int grid, int column) { return current_handle().grid_column_kind(grid, column); }
void set_grid_column_layout(int grid, const std::vector<GridColumnKind>& kinds,
                            const std::vector<std::string>& labels) {
  current_handle().set_grid_column_layout(grid, kinds, labels);
}
void set_grid_column_state(int grid, int column, FieldState state) {
  current_handle().set_grid_column_state(grid, column, state);
}
void set_grid_row_label(int grid, int row, const std::string& label) {
  current_handle().set_grid_row_label(grid, row, label);
}
std::string grid_row_label(int grid, int row) { return current_handle().grid_row_label(grid, row); }
void put_grid_cell_text(int grid, int column, int row, const std::string& text) {
  current_handle().put_grid_cell_text(grid, column, row, text);
}
std::string get_grid_cell_text(int grid, int column, int row) {
  return current_handle().get_grid_cell_text(grid, column, row);
}
bool grid_cell_holds_number(int grid, int column, int row) {
  return current_handle().grid_cell_holds_number(grid, column, row);
}
void put_grid_cell_integer(int grid, int column, int row, int value) {
  current_handle().put_grid_cell_integer(grid, column, row, value);
}
int get_grid_cell_integer(int grid, int column, int row) {
  return current_handle().get_grid_cell_integer(grid, column, row);
}
void put_grid_cell_real(int grid, int column, int row, float value, const std::string& format) {
  current_handle().put_grid_cell_real(grid, column, row, value, format);
}
float get_grid_cell_real(int grid, int column, int row) {
  return current_handle().get_grid_cell_real(grid, column, row);
}
void put_grid_cell_double(int grid, int column, int row, double value, const std::string& format) {
  current_handle().put_grid_cell_double(grid, column, row, value, format);
}
double get_grid_cell_double(int grid, int column, int row) {
  return current_handle().get_grid_cell_double(grid, column, row);
}
void put_grid_cell_check_box(int grid, int column, int row, bool checked) {
  current_handle().put_grid_cell_check_box(grid, column, row, checked);
}
bool get_grid_cell_check_box(int grid, int column, int row) {
  return current_handle().get_grid_cell_check_box(grid, column, row);
}
void set_grid_cell_range(int grid, int column, int row, double minimum, double maximum) {
  current_handle().set_grid_cell_range(grid, column, row, minimum, maximum);
}
void set_grid_spinner_step(int grid, int column, int row, double small_step, double large_step) {
  current_handle().set_grid_spinner_step(grid, column, row, small_step, large_step);
}
void put_grid_column_integer(int grid, int column, const std::vector<int>& values) {
  current_handle().put_grid_column_integer(grid, column, values);
}
std::vector<int> get_grid_column_integer(int grid, int column) {
  return current_handle().get_grid_column_integer(grid, column);
}
void put_grid_column_real(int grid, int column, const std::vector<float>& values, const std::string& format) {
  current_handle().put_grid_column_real(grid, column, values, format);
}
std::vector<float> get_grid_column_real(int grid, int column) {
  return current_handle().get_grid_column_real(grid, column);
}
void put_grid_column_double(int grid, int column, const std::vector<double>& values, const std::string& format) {
  current_handle().put_grid_column_double(grid, column, values, format);
}
std::vector<double> get_grid_column_double(int grid, int column) {
  return current_handle().get_grid_column_double(grid, column);
}
void put_grid_column_check_box(int grid, int column, const std::vector<bool>& values) {
  current_handle().put_grid_column_check_box(grid, column, values);
}
void set_grid_current_cell(int grid, int column, int row) { current_handle().set_grid_current_cell(grid, column, row); }
void grid_current_cell(int grid, int& column, int& row) { current_handle().grid_current_cell(grid, column, row); }

}  // namespace tervalix
