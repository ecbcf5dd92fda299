// Dialogs loaded by id from the Qt Designer files embedded from
// resources/dialogs/, their fields addressed by the numeric "fieldId"
// property, and the field-change reports that turn into Events. Grid fields
// are in dialog_grids.cpp.
//
// Numbers shown with a display format keep their full value behind the
// text: the widget remembers the value put and the text shown for it, and
// reading gives that value back as long as the text is unchanged.
#include "platform/dialogs.h"

#include <cassert>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "platform/dialog_internal.h"
#include "platform/events.h"
#include "platform/kit.h"
#include "platform/forms/form_module.h"
#include "platform/main_window.h"
#include "platform/modules.h"
#include "platform/qt_internal.h"
#include "session/core/session.h"

namespace tervalix {

using namespace dialog_detail;

namespace {

// How the user starts editing a grid cell (Qt's own default).
constexpr QAbstractItemView::EditTriggers kGridEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

// Properties the resources give to widgets.
constexpr const char* kFieldIdProperty = "fieldId";
constexpr const char* kFormatProperty = "format";
// Properties this module keeps on field widgets.
constexpr const char* kKeptValueProperty = "keptValue";
constexpr const char* kKeptTextProperty = "keptText";
constexpr const char* kReportsChangesProperty = "reportsChanges";

struct LoadedDialog {
  std::unique_ptr<EventWatcher> window_watcher;  // declared first: outlives the widget it watches
  std::unique_ptr<QWidget> widget;
  std::map<int, QWidget*> fields;
  int focused_field = 0;  // the field that last had the focus
  // Where the dialog stands from the main window's client area, which it
  // follows when the main window moves or is resized.
  QPoint offset_from_owner;
  bool placed = false;  // shown at a position the program gave: over the graph's left part
  bool shown_before = false;
  // Taller than the client area leaves it, its fields scroll in this area
  // (made when first needed), and the size they need is kept.
  QScrollArea* scroll = nullptr;
  QSize fields_size;
};

// The session's dialogs: those loaded (by id), the one selected, and what
// the user and the program did to them. They go with the session.
struct dialog_state {
  dialog_state() = default;
  // The windows go quietly: hiding them reports no field change.
  ~dialog_state() {
    ++programmatic_changes;
    for (auto& [id, dialog] : loaded) {
      dialog.widget->hide();
      dialog.widget.reset();
    }
  }
  dialog_state(const dialog_state&) = delete;
  dialog_state& operator=(const dialog_state&) = delete;

  std::map<int, LoadedDialog> loaded;
  int current_id = 0;
  // The modeless dialogs the user closed (by id): they stay hidden through
  // the shows of their driver's loop until the user asks for them again
  // (forget_closed_dialogs) or they are unloaded.
  std::set<int> closed_by_user;
  // Fields disabled by lock_controls_except(), to be enabled again.
  std::vector<QPointer<QWidget>> locked_fields;
  // The control that had the focus when they were disabled, which takes it
  // back when they are enabled again.
  QPointer<QWidget> focus_before_lock;
  bool controls_locked = false;
  DisplayFormatter display_formatter;
  // Whether the graph's texts can be read at a size (width, height).
  std::function<bool(int, int)> graph_reads_well;
  // The main window the dialogs follow (its moves and resizes are watched).
  QPointer<QMainWindow> watched_owner;
  int programmatic_changes = 0;
};

dialog_state& dialog_registry() { return session_part<dialog_state>(); }

// Whether the kit's focus changes are reported (once per process: the
// application object is the process's).
bool focus_watch_connected = false;

LoadedDialog* loaded_dialog(int dialog_id) {
  std::map<int, LoadedDialog>& dialogs = dialog_registry().loaded;
  auto found = dialogs.find(dialog_id);
  return found != dialogs.end() ? &found->second : nullptr;
}
LoadedDialog* current() { return loaded_dialog(dialog_registry().current_id); }

// The shortest text that reads back as the same value, in its precision.
template <class Number>
std::string shortest_text(Number value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// ---- Events ----

// Finds the dialog and field a widget belongs to (it may be a part of a
// field, such as a grid's cell editor).
bool locate_field(QWidget* widget, int& dialog_id, int& field) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QVariant id = w->property(kFieldIdProperty);
    if (!id.isValid()) continue;
    for (auto& [candidate_id, dialog] : dialog_registry().loaded) {
      if (dialog.widget.get() == w->window()) {
        dialog_id = candidate_id;
        field = id.toInt();
        return true;
      }
    }
    return false;
  }
  return false;
}

// Push buttons, check boxes, radio buttons and track bars report their own
// presses and moves; the focus they take on a click is not a field change.
bool reports_own_changes(QWidget* widget) {
  return qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QSlider*>(widget) != nullptr;
}

void on_focus_changed(QWidget*, QWidget* now) {
  if (programmatic_change_running() || now == nullptr) return;
  int dialog_id = 0, field = 0;
  if (!locate_field(now, dialog_id, field)) return;
  QWidget* widget = dialog_registry().loaded[dialog_id].fields[field];
  if (reports_own_changes(widget)) return;
  LoadedDialog& dialog = dialog_registry().loaded[dialog_id];
  const int left = dialog.focused_field;
  if (left == field) return;
  dialog.focused_field = field;
  // The focus a dialog gives its first field when shown is not the user's move.
  if (left == 0 || !field_change_events_enabled()) return;
  Event event = field_event(dialog_id, left, field);
  if (auto* grid = qobject_cast<QTableWidget*>(widget); grid != nullptr && grid->currentRow() >= 0)
    event.y = pack_grid_cell(grid->currentColumn() + 1, grid->currentRow() + 1);
  post_event(event);
}

// A change the user made that its field always reports: a track bar moved,
// an entry picked in a choice list or list box (a list that already has the
// focus gives no other sign of the choice).
void report_change(int dialog_id, int field) {
  if (programmatic_change_running() || !field_change_events_enabled()) return;
  post_event(field_event(dialog_id, field, field));
}

// A change of a field that reports its changes only when asked to.
void report_value_change(int dialog_id, QWidget* widget, int field) {
  if (widget->property(kReportsChangesProperty).toBool()) report_change(dialog_id, field);
}

// A press of a check box or radio button: the field left is the one that had
// the focus, the field entered the box.
void report_button_press(int dialog_id, int field) {
  if (!field_change_events_enabled()) return;
  post_event(field_event(dialog_id, dialog_registry().loaded[dialog_id].focused_field, field));
}

void report_push_button(int dialog_id, int field) {
  Event event;
  event.kind = kEventPushButton;
  event.window = dialog_id;
  event.value1 = event.value2 = field;
  post_event(event);
}

// Connects a field's signals to the reports that turn them into Events.
void watch_field(int dialog_id, int field, QWidget* widget) {
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [dialog_id, field] { report_push_button(dialog_id, field); });
  } else if (auto* box = qobject_cast<QAbstractButton*>(widget)) {
    QObject::connect(box, &QAbstractButton::clicked, [dialog_id, field] { report_button_press(dialog_id, field); });
  } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
    QObject::connect(slider, &QSlider::valueChanged, [dialog_id, field](int) { report_change(dialog_id, field); });
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    QObject::connect(line, &QLineEdit::textEdited,
                     [dialog_id, line, field](const QString&) { report_value_change(dialog_id, line, field); });
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    QObject::connect(combo, &QComboBox::activated, [dialog_id, field](int) { report_change(dialog_id, field); });
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    QObject::connect(list, &QListWidget::itemSelectionChanged, [dialog_id, field] { report_change(dialog_id, field); });
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    // Every step and every keystroke that leaves a new value.
    QObject::connect(spin, &QSpinBox::valueChanged,
                     [dialog_id, spin, field](int) { report_value_change(dialog_id, spin, field); });
  } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) {
    QObject::connect(spin, &QDoubleSpinBox::valueChanged,
                     [dialog_id, spin, field](double) { report_value_change(dialog_id, spin, field); });
  } else if (auto* grid = qobject_cast<QTableWidget*>(widget)) {
    watch_grid(dialog_id, field, grid);
  }
}

// The graph leaves room for the dialogs shown over its left part (on a
// screen only: a picture taken with no display keeps the whole area): a strip
// at its left as wide as they reach into it, or one at its top as high,
// whichever leaves the graph the larger square, since its page keeps its
// proportions; the other strip where the graph's texts would be too small
// to read in the first. Where neither leaves them readable the graph keeps
// the whole area and the dialogs cover its left part.
void leave_room_for_dialogs() {
  if (!kit_is_interactive()) return;
  const QRect graph = graph_area_on_screen();
  int right = 0, bottom = 0;
  for (const auto& [id, dialog] : dialog_registry().loaded) {
    const QWidget* widget = dialog.widget.get();
    if (!dialog.placed || widget == nullptr || !widget->isVisible()) continue;
    const QRect frame = frame_of(*widget);
    if (frame.left() >= graph.center().x() || !frame.intersects(graph)) continue;
    right = std::max(right, frame.right() + 1 - graph.left());
    bottom = std::max(bottom, frame.bottom() + 1 - graph.top());
  }
  QPoint strips[] = {{right, 0}, {0, bottom}};
  const auto square = [&](QPoint strip) { return std::min(graph.width() - strip.x(), graph.height() - strip.y()); };
  if (square(strips[1]) > square(strips[0])) std::swap(strips[0], strips[1]);
  for (const QPoint strip : strips) {
    const auto& reads_well = dialog_registry().graph_reads_well;
    if (strip.isNull() || !reads_well || reads_well(graph.width() - strip.x(), graph.height() - strip.y())) {
      leave_graph_room(strip.x(), strip.y());
      return;
    }
  }
  leave_graph_room(0, 0);
}

// The resource's fields go into a scroll area that fills the dialog.
void make_scroll_area(LoadedDialog& dialog) {
  QWidget& widget = *dialog.widget;
  if (dialog.scroll != nullptr) return;
  ProgrammaticChange quiet;
  auto* fields = new QWidget;
  for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    const bool hidden = child->isHidden();
    child->setParent(fields);
    child->setVisible(!hidden);
  }
  dialog.fields_size = widget.size();
  fields->resize(dialog.fields_size);
  dialog.scroll = new QScrollArea(&widget);
  dialog.scroll->setFrameShape(QFrame::NoFrame);
  dialog.scroll->setFocusPolicy(Qt::NoFocus);
  dialog.scroll->setWidget(fields);
  dialog.scroll->setGeometry(widget.rect());
  dialog.scroll->show();
}

// A dialog keeps above the status bar: one taller than the room from its
// place down to the status bar is cut to that room (to no less than a few
// lines) and its fields scroll; given room again, it grows back. A dialog
// laid out by a layout of its own is made lower and its layout fits it. (On
// a screen only, as the graph's room.)
void keep_above_status_bar(LoadedDialog& dialog) {
  constexpr int kLeastHeight = 120;
  if (!kit_is_interactive() || !main_window_widget()->isVisible()) return;
  QWidget& widget = *dialog.widget;
  const QRect frame = frame_of(widget);
  const int room = std::max(kLeastHeight, client_area_bottom() - frame.top() - (frame.height() - widget.height()));
  if (dialog.scroll == nullptr && widget.height() <= room) return;
  if (widget.layout() != nullptr) {
    widget.resize(widget.width(), room);
    return;
  }
  make_scroll_area(dialog);
  const int height = std::min(dialog.fields_size.height(), room);
  const int scroll_bar = height < dialog.fields_size.height() ? dialog.scroll->verticalScrollBar()->sizeHint().width() : 0;
  widget.resize(dialog.fields_size.width() + scroll_bar, height);
}

// The main window moved or was resized: every dialog on show keeps its
// place from the client area, and keeps above the status bar.
void follow_owner() {
  const QPoint origin = client_area_origin();
  for (auto& [id, dialog] : dialog_registry().loaded) {
    QWidget* widget = dialog.widget.get();
    if (widget == nullptr || !widget->isVisible()) continue;
    if (widget->pos() != origin + dialog.offset_from_owner) move_frame_to(*widget, origin + dialog.offset_from_owner);
    keep_above_status_bar(dialog);
  }
  leave_room_for_dialogs();
}

// The session's main window is watched from its first dialog shown on. The
// watcher holds nothing of a session: one serves the process.
void watch_owner() {
  static EventWatcher* const watcher = new EventWatcher([](QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) follow_owner();
    return false;
  });
  QPointer<QMainWindow>& watched = dialog_registry().watched_owner;
  QMainWindow* owner = main_window_widget();
  if (watched == owner) return;
  owner->installEventFilter(watcher);
  watched = owner;
}

// A dialog on show was moved or resized; its fields' scroll area, when it has
// one, fills it. Framed by the window manager, it was the user: it keeps its
// new place. Not framed yet, it was the program (a field widened it): a
// dialog the program placed keeps its frame there, which Qt would otherwise
// take for the place of its inside; one the window manager places on its
// first show is noted once framed.
void note_place(LoadedDialog& dialog) {
  QWidget& widget = *dialog.widget;
  if (dialog.scroll != nullptr) dialog.scroll->setGeometry(widget.rect());
  else keep_above_status_bar(dialog);  // made taller on show
  if (!unframed(widget)) dialog.offset_from_owner = widget.pos() - client_area_origin();
  else if (dialog.placed || dialog.shown_before) move_frame_to(widget, client_area_origin() + dialog.offset_from_owner);
}

void note_dialog_place(int dialog_id) {
  std::map<int, LoadedDialog>& dialogs = dialog_registry().loaded;
  auto found = dialogs.find(dialog_id);
  if (found == dialogs.end() || !found->second.widget || !found->second.widget->isVisible()) return;
  note_place(found->second);
  leave_room_for_dialogs();
}

// What the dialog's window goes through. Moved or resized on show, it keeps
// its new place from the main window. Closing it with its close button (or
// the window manager's Alt+F4) or Escape: the program hears a press of the Cancel button (id 2) and
// decides. A modeless dialog closed by its close button goes from the screen
// as a user expects, and stays gone while its driver's loop shows it again at
// each pass; a dialog that runs its own event loop ends there when its loop
// takes the Cancel.
std::unique_ptr<EventWatcher> watch_dialog_window(int dialog_id) {
  return std::make_unique<EventWatcher>([dialog_id](QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      note_dialog_place(dialog_id);
      return false;
    }
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (event->type() != QEvent::Close && !escape) return false;
    event->ignore();
    std::map<int, LoadedDialog>& dialogs = dialog_registry().loaded;
    auto dialog = dialogs.find(dialog_id);
    QWidget* widget = dialog != dialogs.end() ? dialog->second.widget.get() : nullptr;
    if (!escape && widget != nullptr && !widget->isModal()) {
      ProgrammaticChange quiet;
      widget->hide();
      dialog_registry().closed_by_user.insert(dialog_id);
      leave_room_for_dialogs();
    }
    report_push_button(dialog_id, kDialogCloseButton);
    return true;
  });
}

using load_form_entry = QWidget* (*)(QIODevice*);

// The form module's entry, opened when the first dialog is loaded (once per
// process: the module stays loaded). Null when it does not open: no dialog
// can then be loaded.
load_form_entry form_loader() {
  static const auto entry =
      reinterpret_cast<load_form_entry>(required_module_entry("libtervalix_forms.so", TERVALIX_LOAD_FORM_ENTRY));
  return entry;
}

std::unique_ptr<QWidget> load_ui(int dialog_id) {
  QByteArray form = read_resource(QString("dialogs/%1.ui").arg(dialog_id));
  if (form.isEmpty()) return nullptr;
  QBuffer buffer(&form);
  buffer.open(QIODevice::ReadOnly);
  const load_form_entry load_form = form_loader();
  if (load_form == nullptr) return nullptr;
  std::unique_ptr<QWidget> widget(load_form(&buffer));
  if (!widget) return nullptr;
  widget->setWindowFlags(Qt::Dialog);
  place_in_pixels(widget.get());
  return widget;
}

void destroy(LoadedDialog& dialog) {
  ProgrammaticChange quiet;
  dialog.widget->hide();
  dialog.widget.reset();
}

// A dialog belongs to the main window: the window manager keeps it above
// the main window when that is clicked (and takes it along when the main
// window is minimised). The main window does not own the widget.
void keep_above_owner(QWidget* dialog) {
  QWidget* owner = main_window_widget();
  dialog->winId();  // makes the window that the manager sees
  owner->winId();
  dialog->windowHandle()->setTransientParent(owner->windowHandle());
}

// ---- Kept values ----

void keep_value(QObject* widget, double value, const QString& text) {
  widget->setProperty(kKeptValueProperty, value);
  widget->setProperty(kKeptTextProperty, text);
}

void forget_value(QObject* widget) {
  widget->setProperty(kKeptValueProperty, QVariant());
  widget->setProperty(kKeptTextProperty, QVariant());
}

QString shown_text(QWidget* widget) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) return spin->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  return {};
}

double read_number(QWidget* widget) {
  const QVariant kept = widget->property(kKeptValueProperty);
  const QString text = shown_text(widget);
  if (kept.isValid() && widget->property(kKeptTextProperty).toString() == text) return kept.toDouble();
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) return spin->value();
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) return spin->value();
  return parse_number(text);
}

QString format_of(QWidget* widget, const std::string& format) {
  return format.empty() ? widget->property(kFormatProperty).toString() : to_qt(format);
}

void put_number(int dialog_id, int field, double value, const std::string& format, Precision precision) {
  QWidget* widget = field_widget(dialog_id, field);
  if (widget == nullptr) return;
  ProgrammaticChange quiet;
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) {
    value = std::clamp(value, spin->minimum(), spin->maximum());  // a spinner keeps to its range
    spin->setValue(value);
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    spin->setValue(static_cast<int>(std::lround(value)));
    value = spin->value();
  } else {
    const QString text = number_text(format_of(widget, format), value, precision);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
    else return;
  }
  keep_value(widget, value, shown_text(widget));
}

}  // namespace

namespace dialog_detail {

QWidget* find_field(int dialog_id, int field) {
  LoadedDialog* dialog = loaded_dialog(dialog_id);
  if (dialog == nullptr) return nullptr;
  auto found = dialog->fields.find(field);
  return found != dialog->fields.end() ? found->second : nullptr;
}

QWidget* field_widget(int dialog_id, int field) {
  QWidget* widget = find_field(dialog_id, field);
  // An id a loaded dialog does not have is a slip of the caller's: the test
  // build stops on it (the program users run passes over it).
  assert(widget != nullptr || loaded_dialog(dialog_id) == nullptr);
  return widget;
}

ProgrammaticChange::ProgrammaticChange() { ++dialog_registry().programmatic_changes; }
ProgrammaticChange::~ProgrammaticChange() { --dialog_registry().programmatic_changes; }
bool programmatic_change_running() { return dialog_registry().programmatic_changes > 0; }

QString number_text(const QString& format, double value, Precision precision) {
  if (format.isEmpty() || !dialog_registry().display_formatter)
    return to_qt(precision == Precision::kSingle ? shortest_text(static_cast<float>(value)) : shortest_text(value));
  return to_qt(display_text(from_qt(format), value));
}

double parse_number(QString text) {
  text = text.trimmed();
  text.replace('d', 'e').replace('D', 'e');
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? value : 0.0;
}

int parse_integer(const QString& text) {
  const std::string digits = from_qt(text.trimmed());
  int value = 0;
  const char* begin = digits.c_str();
  if (*begin == '+') ++begin;
  std::from_chars(begin, digits.c_str() + digits.size(), value);
  return value;
}

Event field_event(int dialog_id, int left, int entered) {
  Event event;
  event.kind = kEventFieldChanged;
  event.window = dialog_id;
  event.value1 = left;
  event.value2 = entered;
  return event;
}

}  // namespace dialog_detail

// ---- Dialogs ----

DialogHandle load_dialog(int dialog_id) {
  if (!focus_watch_connected) {
    QObject::connect(qApp, &QApplication::focusChanged, on_focus_changed);
    focus_watch_connected = true;
  }
  std::unique_ptr<QWidget> widget = load_ui(dialog_id);
  if (!widget) return DialogHandle();
  dialog_state& registry = dialog_registry();
  if (auto old = registry.loaded.find(dialog_id); old != registry.loaded.end()) {
    destroy(old->second);
    registry.loaded.erase(old);
  }
  LoadedDialog& dialog = registry.loaded[dialog_id];
  dialog.widget = std::move(widget);
  dialog.window_watcher = watch_dialog_window(dialog_id);
  dialog.widget->installEventFilter(dialog.window_watcher.get());
  QList<QWidget*> children = dialog.widget->findChildren<QWidget*>();
  for (QWidget* child : children) {
    const QVariant id = child->property(kFieldIdProperty);
    if (!id.isValid()) continue;
    dialog.fields[id.toInt()] = child;
    watch_field(dialog_id, id.toInt(), child);
  }
  dialog_registry().current_id = dialog_id;
  return DialogHandle(dialog_id);
}

bool select_dialog(int dialog_id) {
  dialog_state& registry = dialog_registry();
  if (registry.loaded.count(dialog_id) == 0) return false;
  registry.current_id = dialog_id;
  return true;
}

int current_dialog() { return current() != nullptr ? dialog_registry().current_id : 0; }

QWidget* current_dialog_widget() {
  LoadedDialog* dialog = current();
  return dialog != nullptr ? dialog->widget.get() : nullptr;
}
bool dialog_loaded(int dialog_id) { return dialog_registry().loaded.count(dialog_id) != 0; }

bool save_dialog_picture(const std::string& png_path) {
  QWidget* widget = current_dialog_widget();
  return widget != nullptr && widget->grab().save(qt_file_path(png_path), "PNG");
}

void show_dialog(DialogShowKind kind, int x, int y) {
  LoadedDialog* dialog = current();
  if (dialog == nullptr) return;
  dialog_state& registry = dialog_registry();
  if (kind == DialogShowKind::kModeless && registry.closed_by_user.count(registry.current_id) != 0) return;
  registry.closed_by_user.erase(registry.current_id);
  QWidget* widget = dialog->widget.get();
  widget->setWindowModality(kind == DialogShowKind::kOwnEventLoop ? Qt::ApplicationModal : Qt::NonModal);
  const bool positioned = x != kDefaultDialogPosition || y != kDefaultDialogPosition;
  if (positioned) {
    dialog->offset_from_owner = QPoint(x, y);
    dialog->placed = true;
  }
  // Shown again, it stands where it stood from the client area, wherever the
  // main window went meanwhile.
  const QPoint place = client_area_origin() + dialog->offset_from_owner;
  if ((positioned || dialog->shown_before) && widget->pos() != place) move_frame_to(*widget, place);
  fit_texts(widget);
  if (positioned || dialog->shown_before) keep_above_status_bar(*dialog);
  keep_above_owner(widget);
  watch_owner();
  // A dialog coming onto the screen takes the focus; one already there, shown
  // again at its driver's next pass, leaves it where the user put it (in the
  // main window's menus, say).
  const bool coming = !widget->isVisible();
  show_window(*widget);
  if (coming) {
    widget->raise();
    widget->activateWindow();
  }
  note_place(*dialog);
  dialog->shown_before = true;
  leave_room_for_dialogs();
}

Event next_own_loop_event(int cancel_button) {
  if (kit_is_interactive()) return wait_event();
  if (std::optional<Event> event = poll_event()) return *event;
  Event cancel;
  cancel.kind = kEventPushButton;
  cancel.value1 = cancel.value2 = cancel_button;
  return cancel;
}

void hide_dialog() {
  if (LoadedDialog* dialog = current()) {
    ProgrammaticChange quiet;
    dialog->widget->hide();
    dialog->widget->setWindowModality(Qt::NonModal);
    leave_room_for_dialogs();
  }
}

bool dialog_visible() {
  LoadedDialog* dialog = current();
  return dialog != nullptr && dialog->widget->isVisible();
}

void set_graph_readability_test(std::function<bool(int width, int height)> test) {
  dialog_registry().graph_reads_well = std::move(test);
}

void fit_graph_beside_dialogs() { leave_room_for_dialogs(); }

void forget_closed_dialogs() {
  dialog_registry().closed_by_user.clear();
}

void unload_dialog() {
  dialog_state& registry = dialog_registry();
  auto found = registry.loaded.find(registry.current_id);
  if (found != registry.loaded.end()) {
    destroy(found->second);
    registry.loaded.erase(found);
  }
  registry.closed_by_user.erase(registry.current_id);
  registry.current_id = 0;
  leave_room_for_dialogs();
}

void unload_dialog_back_to(int previous) {
  unload_dialog();
  if (previous != 0) select_dialog(previous);
}

void set_dialog_title(const std::string& title) {
  if (LoadedDialog* dialog = current()) {
    dialog->widget->setWindowTitle(to_qt(title));
    widen_for_title(dialog->widget.get());
  }
}

std::string dialog_title() {
  LoadedDialog* dialog = current();
  return dialog != nullptr ? from_qt(dialog->widget->windowTitle()) : "";
}

std::vector<std::string> dialog_texts() {
  std::vector<std::string> texts;
  LoadedDialog* dialog = current();
  if (dialog == nullptr) return texts;
  auto add = [&texts](QString text) {
    text.remove('&');
    if (!text.trimmed().isEmpty()) texts.push_back(from_qt(text.trimmed()));
  };
  for (const QAbstractButton* button : dialog->widget->findChildren<QAbstractButton*>()) add(button->text());
  for (const QLabel* label : dialog->widget->findChildren<QLabel*>()) add(label->text());
  for (const QGroupBox* group : dialog->widget->findChildren<QGroupBox*>()) add(group->title());
  for (const QComboBox* choice : dialog->widget->findChildren<QComboBox*>())
    for (int i = 0; i < choice->count(); ++i) add(choice->itemText(i));
  for (const QTableWidget* grid : dialog->widget->findChildren<QTableWidget*>()) {
    for (int column = 0; column < grid->columnCount(); ++column)
      if (const QTableWidgetItem* header = grid->horizontalHeaderItem(column)) add(header->text());
    for (int row = 0; row < grid->rowCount(); ++row)
      if (const QTableWidgetItem* header = grid->verticalHeaderItem(row)) add(header->text());
  }
  return texts;
}

void set_dialog_size(int width, int height) {
  if (LoadedDialog* dialog = current()) {
    QWidget* widget = dialog->widget.get();
    const QSize pixels = units_to_pixels(widget, QSize(std::max(width, 0), std::max(height, 0)));
    widget->resize(width > 0 ? pixels.width() : widget->width(), height > 0 ? pixels.height() : widget->height());
    widen_for_title(widget);
    fit_texts(widget);  // the fields a wider dialog shows fit their texts
  }
}

// ---- Handles ----

bool DialogHandle::loaded() const { return dialog_loaded(id_); }

bool DialogHandle::select() const { return select_dialog(id_); }

void DialogHandle::show(DialogShowKind kind, int x, int y) const {
  if (select()) show_dialog(kind, x, y);
}

void DialogHandle::hide() const {
  if (select()) hide_dialog();
}

void DialogHandle::unload() const {
  if (select()) unload_dialog();
}

void DialogHandle::set_title(const std::string& title) const {
  if (select()) set_dialog_title(title);
}

void DialogHandle::set_size(int width, int height) const {
  if (select()) set_dialog_size(width, height);
}

void set_display_formatter(DisplayFormatter formatter) { dialog_registry().display_formatter = std::move(formatter); }

std::string display_text(const std::string& format, double value) {
  const DisplayFormatter& formatter = dialog_registry().display_formatter;
  if (format.empty() || !formatter) return shortest_text(value);
  const std::string text = formatter(format, value);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ---- Fields ----

bool DialogHandle::field_exists(int field) const { return find_field(id_, field) != nullptr; }

void DialogHandle::set_field_state(int field, FieldState state) const {
  QWidget* widget = field_widget(id_, field);
  if (widget == nullptr) return;
  ProgrammaticChange quiet;
  widget->setVisible(state != FieldState::kHidden);
  const bool read_only = state == FieldState::kReadOnly;
  if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setReadOnly(read_only);
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) spin->setReadOnly(read_only);
  else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) text->setReadOnly(read_only);
  else if (auto* rich = qobject_cast<QTextEdit*>(widget)) rich->setReadOnly(read_only);
  else if (auto* table = qobject_cast<QTableWidget*>(widget))
    table->setEditTriggers(read_only ? QAbstractItemView::NoEditTriggers : kGridEditTriggers);
  else if (read_only) {
    widget->setEnabled(false);  // a field without a read-only form is shown greyed
    return;
  }
  widget->setEnabled(state != FieldState::kDisabled);
}

FieldState DialogHandle::field_state(int field) const {
  QWidget* widget = field_widget(id_, field);
  if (widget == nullptr || widget->isHidden()) return FieldState::kHidden;
  if (!widget->isEnabled()) return FieldState::kDisabled;
  bool read_only = false;
  if (auto* line = qobject_cast<QLineEdit*>(widget)) read_only = line->isReadOnly();
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) read_only = spin->isReadOnly();
  else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) read_only = text->isReadOnly();
  else if (auto* rich = qobject_cast<QTextEdit*>(widget)) read_only = rich->isReadOnly();
  else if (auto* table = qobject_cast<QTableWidget*>(widget))
    read_only = table->editTriggers() == QAbstractItemView::NoEditTriggers;
  return read_only ? FieldState::kReadOnly : FieldState::kEnabled;
}

void DialogHandle::set_field_reports_changes(int field, bool on) const {
  if (QWidget* widget = field_widget(id_, field)) widget->setProperty(kReportsChangesProperty, on);
}

void DialogHandle::put_field_text(int field, const std::string& text) const {
  QWidget* widget = field_widget(id_, field);
  if (widget == nullptr) return;
  ProgrammaticChange quiet;
  const QString shown = to_qt(with_newlines(text));
  forget_value(widget);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setText(shown);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->setPlainText(shown);
  else if (auto* rich = qobject_cast<QTextEdit*>(widget)) rich->setPlainText(shown);
  else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(shown);
    widen_for_text(label);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(shown);
  else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(shown);
  else if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->isEditable())
    combo->setEditText(shown);
  fit_text(widget);
}

void DialogHandle::show_progress_text(int field, const std::string& text) const {
  put_field_text(field, text);
  if (QWidget* widget = field_widget(id_, field); widget != nullptr && widget->isVisible()) widget->repaint();
}

std::string DialogHandle::get_field_text(int field) const {
  QWidget* widget = field_widget(id_, field);
  if (widget == nullptr) return "";
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return from_qt(line->text());
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return from_qt(plain->toPlainText());
  if (auto* rich = qobject_cast<QTextEdit*>(widget)) return from_qt(rich->toPlainText());
  if (auto* label = qobject_cast<QLabel*>(widget)) return from_qt(label->text());
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return from_qt(group->title());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return from_qt(button->text());
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return from_qt(combo->currentText());
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) return from_qt(spin->text());
  return "";
}

void DialogHandle::clear_field(int field) const {
  QWidget* widget = field_widget(id_, field);
  if (widget == nullptr) return;
  ProgrammaticChange quiet;
  forget_value(widget);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) combo->clear();
  else if (auto* list = qobject_cast<QListWidget*>(widget)) list->clear();
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) spin->clear();
  else put_field_text(field, "");
}

void DialogHandle::put_field_integer(int field, int value) const {
  QWidget* widget = field_widget(id_, field);
  if (widget == nullptr) return;
  ProgrammaticChange quiet;
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) spin->setValue(value);
  else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) spin->setValue(value);
  else if (auto* slider = qobject_cast<QSlider*>(widget)) slider->setValue(value);
  else put_field_text(field, std::to_string(value));
}

int DialogHandle::get_field_integer(int field) const {
  QWidget* widget = field_widget(id_, field);
  if (widget == nullptr) return 0;
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) return spin->value();
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) return static_cast<int>(std::lround(spin->value()));
  if (auto* slider = qobject_cast<QSlider*>(widget)) return slider->value();
  return parse_integer(to_qt(get_field_text(field)));
}

void DialogHandle::put_field_real(int field, float value, const std::string& format) const {
  put_number(id_, field, value, format, Precision::kSingle);
}
float DialogHandle::get_field_real(int field) const { return static_cast<float>(get_field_double(field)); }
void DialogHandle::put_field_double(int field, double value, const std::string& format) const {
  put_number(id_, field, value, format, Precision::kDouble);
}

double DialogHandle::get_field_double(int field) const {
  QWidget* widget = field_widget(id_, field);
  return widget != nullptr ? read_number(widget) : 0.0;
}

void DialogHandle::set_field_range(int field, double minimum, double maximum) const {
  QWidget* widget = field_widget(id_, field);
  ProgrammaticChange quiet;
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) spin->setRange(minimum, maximum);
  else if (auto* spin = qobject_cast<QSpinBox*>(widget))
    spin->setRange(static_cast<int>(std::ceil(minimum)), static_cast<int>(std::floor(maximum)));
  else if (auto* slider = qobject_cast<QSlider*>(widget))
    slider->setRange(static_cast<int>(std::ceil(minimum)), static_cast<int>(std::floor(maximum)));
}

void DialogHandle::set_spinner_step(int field, double small_step, double large_step) const {
  QWidget* widget = field_widget(id_, field);
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) spin->setSingleStep(small_step);
  else if (auto* spin = qobject_cast<QSpinBox*>(widget))
    spin->setSingleStep(std::max(1, static_cast<int>(std::lround(small_step))));
  else if (auto* slider = qobject_cast<QSlider*>(widget)) {
    slider->setSingleStep(std::max(1, static_cast<int>(std::lround(small_step))));
    slider->setPageStep(std::max(1, static_cast<int>(std::lround(large_step))));
  }
}

void DialogHandle::put_check_box(int field, bool checked) const {
  if (auto* box = field_as<QAbstractButton>(id_, field)) {
    ProgrammaticChange quiet;
    box->setChecked(checked);
  }
}

bool DialogHandle::get_check_box(int field) const {
  auto* box = field_as<QAbstractButton>(id_, field);
  return box != nullptr && box->isChecked();
}

void DialogHandle::put_choices(int field, const std::vector<std::string>& items, int selected) const {
  QStringList texts;
  for (const std::string& item : items) texts << to_qt(item);
  ProgrammaticChange quiet;
  if (auto* combo = field_as<QComboBox>(id_, field)) {
    combo->clear();
    combo->addItems(texts);
  } else if (auto* list = field_as<QListWidget>(id_, field)) {
    list->clear();
    list->addItems(texts);
  }
  put_choice_selected(field, selected);
}

void DialogHandle::put_choice_selected(int field, int selected) const {
  ProgrammaticChange quiet;
  if (auto* combo = field_as<QComboBox>(id_, field)) {
    combo->setCurrentIndex(selected >= 1 && selected <= combo->count() ? selected - 1 : -1);
  } else if (auto* list = field_as<QListWidget>(id_, field)) {
    if (selected >= 1 && selected <= list->count()) list->setCurrentRow(selected - 1);
    else list->clearSelection();
  }
}

int DialogHandle::get_choice_selected(int field) const {
  if (auto* combo = field_as<QComboBox>(id_, field)) return combo->currentIndex() + 1;
  if (auto* list = field_as<QListWidget>(id_, field)) {
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    return chosen.isEmpty() ? 0 : list->row(chosen.first()) + 1;
  }
  return 0;
}

std::string DialogHandle::get_choice_text(int field) const {
  const int selected = get_choice_selected(field);
  const std::vector<std::string> items = get_choices(field);
  return selected >= 1 && selected <= static_cast<int>(items.size()) ? items[selected - 1] : "";
}

std::vector<std::string> DialogHandle::get_choices(int field) const {
  std::vector<std::string> items;
  if (auto* combo = field_as<QComboBox>(id_, field))
    for (int i = 0; i < combo->count(); ++i) items.push_back(from_qt(combo->itemText(i)));
  if (auto* list = field_as<QListWidget>(id_, field))
    for (int i = 0; i < list->count(); ++i) items.push_back(from_qt(list->item(i)->text()));
  return items;
}

void DialogHandle::set_field_colour(int field, std::uint32_t rgb) const {
  if (QWidget* widget = field_widget(id_, field))
    widget->setStyleSheet(QString("background-color: #%1").arg(rgb & 0xFFFFFFu, 6, 16, QChar('0')));
}

void DialogHandle::put_track_bar(int field, int value) const {
  if (auto* slider = field_as<QSlider>(id_, field)) {
    ProgrammaticChange quiet;
    slider->setValue(value);
  }
}

int DialogHandle::get_track_bar(int field) const {
  auto* slider = field_as<QSlider>(id_, field);
  return slider != nullptr ? slider->value() : 0;
}

namespace {

// The control that held the focus when a computation began (Calculate, say)
// holds it again once the computation is over, so that the keyboard goes on
// from where it was: a control disabled drops the focus. Not when the user
// has put the focus into another window meanwhile, and not as a move of the
// user's to report.
void give_back_focus(QWidget* before) {
  const QWidget* now = QApplication::focusWidget();
  if (before == nullptr || now == before || !before->isEnabled() || !before->isVisible() ||
      (now != nullptr && now->window() != before->window()))
    return;
  ProgrammaticChange quiet;
  before->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void DialogHandle::lock_controls_except(int keep_field) const {
  dialog_state& registry = dialog_registry();
  if (registry.controls_locked) return;
  registry.controls_locked = true;
  set_main_menu_enabled(false);
  registry.focus_before_lock = QApplication::focusWidget();
  LoadedDialog* dialog = loaded_dialog(id_);
  if (dialog == nullptr) return;
  for (auto& [id, widget] : dialog->fields) {
    if (id == keep_field || !widget->isEnabled()) continue;
    widget->setEnabled(false);
    registry.locked_fields.emplace_back(widget);
  }
}

void unlock_controls() {
  dialog_state& registry = dialog_registry();
  if (!registry.controls_locked) return;
  registry.controls_locked = false;
  set_main_menu_enabled(true);
  for (const QPointer<QWidget>& widget : registry.locked_fields)
    if (widget) widget->setEnabled(true);
  registry.locked_fields.clear();
  give_back_focus(registry.focus_before_lock);
}

// ---- The field operations on the current dialog ----

DialogHandle dialog_detail::current_handle() { return DialogHandle(dialog_registry().current_id); }

bool field_exists(int field) { return current_handle().field_exists(field); }
void set_field_state(int field, FieldState state) { current_handle().set_field_state(field, state); }
FieldState field_state(int field) { return current_handle().field_state(field); }
void set_field_reports_changes(int field, bool on) { current_handle().set_field_reports_changes(field, on); }
void put_field_text(int field, const std::string& text) { current_handle().put_field_text(field, text); }
void show_progress_text(int field, const std::string& text) { current_handle().show_progress_text(field, text); }
std::string get_field_text(int field) { return current_handle().get_field_text(field); }
void clear_field(int field) { current_handle().clear_field(field); }
void put_field_integer(int field, int value) { current_handle().put_field_integer(field, value); }
int get_field_integer(int field) { return current_handle().get_field_integer(field); }
void put_field_real(int field, float value, const std::string& format) {
  current_handle().put_field_real(field, value, format);
}
float get_field_real(int field) { return current_handle().get_field_real(field); }
void put_field_double(int field, double value, const std::string& format) {
  current_handle().put_field_double(field, value, format);
}
double get_field_double(int field) { return current_handle().get_field_double(field); }
void set_field_range(int field, double minimum, double maximum) {
  current_handle().set_field_range(field, minimum, maximum);
}
void set_spinner_step(int field, double small_step, double large_step) {
  current_handle().set_spinner_step(field, small_step, large_step);
}
void put_check_box(int field, bool checked) { current_handle().put_check_box(field, checked); }
bool get_check_box(int field) { return current_handle().get_check_box(field); }
void put_choices(int field, const std::vector<std::string>& items, int selected) {
  current_handle().put_choices(field, items, selected);
}
void put_choice_selected(int field, int selected) { current_handle().put_choice_selected(field, selected); }
int get_choice_selected(int field) { return current_handle().get_choice_selected(field); }
std::string get_choice_text(int field) { return current_handle().get_choice_text(field); }
std::vector<std::string> get_choices(int field) { return current_handle().get_choices(field); }
void set_field_colour(int field, std::uint32_t rgb) { current_handle().set_field_colour(field, rgb); }
void put_track_bar(int field, int value) { current_handle().put_track_bar(field, value); }
int get_track_bar(int field) { return current_handle().get_track_bar(field); }
void lock_controls_except(int keep_field) { current_handle().lock_controls_except(keep_field); }

}  // namespace tervalix
