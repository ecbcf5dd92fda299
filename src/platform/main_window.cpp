// The main window: the menu bar and toolbar built from resources (addressed
// by item id), the three-part status bar and the graph area. Menu and
// toolbar actions, close requests and the graph area's mouse events become
// Events in the queue.
//
// Menu resources (resources/menus/<id>.menu) and toolbar resources
// (resources/menus/<id>.toolbar) are line files; resources/README.md
// describes them.
#include "platform/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <map>
#include <memory>

#include "platform/events.h"
#include "platform/qt_internal.h"

namespace tervalix {

namespace {

// The graph area: paints the viewer's image and reports the mouse.
class GraphArea : public QWidget {
 public:
  GraphArea() {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    setAutoFillBackground(true);
  }
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!image.isNull()) painter.drawImage(0, 0, image);
  }
  void mousePressEvent(QMouseEvent* event) override { report(kEventMouseDown, event); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (mouse_up_events_enabled()) report(kEventMouseUp, event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (mouse_move_events_enabled()) report(kEventMouseMove, event);
  }
  // A key: value1 is its character code, or Qt's key number for keys
  // without a character.
  void keyPressEvent(QKeyEvent* key) override {
    Event event;
    event.kind = kEventKey;
    event.value1 = key->text().isEmpty() ? key->key() : key->text().at(0).unicode();
    post_event(event);
  }
  void resizeEvent(QResizeEvent*) override {
    Event event;
    event.kind = kEventResize;
    event.value1 = width();
    event.value2 = height();
    post_event(event);
  }

 private:
  static int button_number(Qt::MouseButton button) {
    switch (button) {
      case Qt::LeftButton: return 1;
      case Qt::RightButton: return 2;
      case Qt::MiddleButton: return 3;
      default: return 0;
    }
  }
  void report(int kind, QMouseEvent* mouse) {
    Event event;
    event.kind = kind;
    event.value1 = button_number(mouse->button());
    event.x = static_cast<int>(mouse->position().x());
    event.y = static_cast<int>(mouse->position().y());
    post_event(event);
  }
};

// The window's close button asks the program, which decides.
bool close_to_request(QEvent* event) {
  if (event->type() != QEvent::Close) return false;
  event->ignore();
  Event request;
  request.kind = kEventCloseRequest;
  post_event(request);
  return true;
}

struct WindowState {
  std::unique_ptr<QMainWindow> window;
  GraphArea* graph = nullptr;
  QToolBar* toolbar = nullptr;
  QLabel* status[3] = {nullptr, nullptr, nullptr};
  EventWatcher close_watcher{close_to_request};
  std::map<int, QAction*> menu_items;
  std::map<int, QAction*> toolbar_buttons;
};

// Never destroyed at exit: Qt must not tear down windows while static
// objects are being destroyed. reset_main_window() deletes it.
WindowState* state = nullptr;

WindowState& window_state() {
  if (state == nullptr) {
    state = new WindowState;
    state->window = std::make_unique<QMainWindow>();
    state->window->installEventFilter(&state->close_watcher);
    state->graph = new GraphArea;
    state->window->setCentralWidget(state->graph);
    for (QLabel*& part : state->status) {
      part = new QLabel;
      state->window->statusBar()->addWidget(part, 1);
    }
    state->window->resize(900, 650);
  }
  return *state;
}

void post_menu_event(int id) {
  Event event;
  event.kind = kEventMenuSelect;
  event.value1 = id;
  post_event(event);
}

QAction* new_item_action(QObject* parent, int id, const QString& text) {
  auto* action = new QAction(text, parent);
  QObject::connect(action, &QAction::triggered, [id] { post_menu_event(id); });
  return action;
}

// Splits a resource line into words; a word in double quotes may hold
// blanks, and "" inside it stands for one quote.
QStringList resource_words(const QString& line) {
  QStringList words;
  int i = 0;
  while (i < line.size()) {
    if (line[i].isSpace()) {
      ++i;
    } else if (line[i] == '"') {
      QString word;
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') word += line[i];
        else if (i + 1 < line.size() && line[i + 1] == '"') word += line[++i];
        else break;
      }
      ++i;
      words << word;
    } else {
      int start = i;
      while (i < line.size() && !line[i].isSpace()) ++i;
      words << line.mid(start, i - start);
    }
  }
  return words;
}

// The resource's lines as words, comments and blank lines dropped.
std::vector<QStringList> resource_lines(const QString& relative_path) {
  std::vector<QStringList> lines;
  for (const QString& line : QString::fromUtf8(read_resource(relative_path)).split('\n')) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
    lines.push_back(resource_words(trimmed));
  }
  return lines;
}

// Flags after an item's texts: "checked", "grey".
void apply_item_flags(QAction* action, const QStringList& words, int first_flag) {
  for (int i = first_flag; i < words.size(); ++i) {
    if (words[i] == "checked") {
      action->setCheckable(true);
      action->setChecked(true);
    } else if (words[i] == "grey") {
      action->setEnabled(false);
    }
  }
}

QAction* find_action(int id) {
  auto found = window_state().menu_items.find(id);
  if (found != window_state().menu_items.end()) return found->second;
  auto button = window_state().toolbar_buttons.find(id);
  return button != window_state().toolbar_buttons.end() ? button->second : nullptr;
}

}  // namespace

QMainWindow* main_window_widget() { return window_state().window.get(); }

void set_graph_image(const QImage& image) {
  window_state().graph->image = image;
  window_state().graph->update();
}

QImage graph_image() { return window_state().graph->image; }

bool load_main_menu(int menu_id) {
  const QString path = QString("menus/%1.menu").arg(menu_id);
  if (!resource_exists(path)) return false;
  WindowState& s = window_state();
  QMenuBar* bar = s.window->menuBar();
  bar->clear();
  s.menu_items.clear();
  // The popup being filled: none at the top level, where items go on the bar.
  std::vector<QMenu*> open_popups;
  for (const QStringList& words : resource_lines(path)) {
    const QString& keyword = words[0];
    if (keyword == "popup" && words.size() >= 2) {
      QMenu* popup = open_popups.empty() ? bar->addMenu(words[1]) : open_popups.back()->addMenu(words[1]);
      open_popups.push_back(popup);
    } else if (keyword == "end" && !open_popups.empty()) {
      open_popups.pop_back();
    } else if (keyword == "separator" && !open_popups.empty()) {
      open_popups.back()->addSeparator();
    } else if (keyword == "item" && words.size() >= 3) {
      const int id = words[1].toInt();
      QAction* action = new_item_action(bar, id, words[2]);
      if (words.size() >= 4) action->setStatusTip(words[3]);
      apply_item_flags(action, words, 4);
      if (open_popups.empty()) bar->addAction(action);
      else open_popups.back()->addAction(action);
      s.menu_items[id] = action;
    }
  }
  return true;
}

bool load_toolbar(int toolbar_id) {
  const QString path = QString("menus/%1.toolbar").arg(toolbar_id);
  if (!resource_exists(path)) return false;
  WindowState& s = window_state();
  if (s.toolbar == nullptr) s.toolbar = s.window->addToolBar("Tools");
  s.toolbar->clear();
  s.toolbar_buttons.clear();
  for (const QStringList& words : resource_lines(path)) {
    if (words[0] == "separator") {
      s.toolbar->addSeparator();
    } else if (words[0] == "button" && words.size() >= 4) {
      const int id = words[1].toInt();
      QAction* action = new_item_action(s.toolbar, id, words[3]);
      action->setIcon(QIcon(":/resources/" + words[2]));
      action->setToolTip(words[3]);
      action->setStatusTip(words[3]);
      apply_item_flags(action, words, 4);
      s.toolbar->addAction(action);
      s.toolbar_buttons[id] = action;
    }
  }
  return true;
}

void show_main_window() {
  window_state().window->show();
  window_state().window->raise();
}

void set_main_window_title(const std::string& title) { window_state().window->setWindowTitle(to_qt(title)); }
std::string main_window_title() { return from_qt(window_state().window->windowTitle()); }

bool menu_item_exists(int id) { return window_state().menu_items.count(id) != 0; }

namespace {

// Inserts a new item into the popup that holds the anchor item, in front of
// the anchor or after it.
bool menu_insert_item_beside(int anchor_id, int new_id, const std::string& text, bool after) {
  WindowState& s = window_state();
  auto found = s.menu_items.find(anchor_id);
  if (found == s.menu_items.end() || s.menu_items.count(new_id) != 0) return false;
  QAction* anchor = found->second;
  QWidget* container = anchor->associatedObjects().isEmpty()
                           ? nullptr
                           : qobject_cast<QWidget*>(anchor->associatedObjects().first());
  if (container == nullptr) return false;
  QAction* in_front_of = anchor;
  if (after) {
    const QList<QAction*> actions = container->actions();
    const qsizetype at = actions.indexOf(anchor);
    in_front_of = at + 1 < actions.size() ? actions[at + 1] : nullptr;
  }
  QAction* action = new_item_action(s.window->menuBar(), new_id, to_qt(text));
  container->insertAction(in_front_of, action);
  s.menu_items[new_id] = action;
  return true;
}

}  // namespace

bool menu_insert_item_after(int after_id, int new_id, const std::string& text) {
  return menu_insert_item_beside(after_id, new_id, text, true);
}

bool menu_insert_item_before(int before_id, int new_id, const std::string& text) {
  return menu_insert_item_beside(before_id, new_id, text, false);
}

bool menu_delete_item(int id) {
  auto found = window_state().menu_items.find(id);
  if (found == window_state().menu_items.end()) return false;
  delete found->second;
  window_state().menu_items.erase(found);
  return true;
}

void menu_set_text(int id, const std::string& text) {
  if (QAction* action = find_action(id)) action->setText(to_qt(text));
}
std::string menu_text(int id) {
  QAction* action = find_action(id);
  return action != nullptr ? from_qt(action->text()) : "";
}

void menu_set_prompt(int id, const std::string& prompt) {
  if (QAction* action = find_action(id)) action->setStatusTip(to_qt(prompt));
}
std::string menu_prompt(int id) {
  QAction* action = find_action(id);
  return action != nullptr ? from_qt(action->statusTip()) : "";
}

void menu_set_checked(int id, bool checked) {
  if (QAction* action = find_action(id)) {
    action->setCheckable(true);
    action->setChecked(checked);
  }
}
bool menu_checked(int id) {
  QAction* action = find_action(id);
  return action != nullptr && action->isChecked();
}

void menu_set_enabled(int id, bool enabled) {
  auto item = window_state().menu_items.find(id);
  if (item != window_state().menu_items.end()) item->second->setEnabled(enabled);
  auto button = window_state().toolbar_buttons.find(id);
  if (button != window_state().toolbar_buttons.end()) button->second->setEnabled(enabled);
}
bool menu_enabled(int id) {
  QAction* action = find_action(id);
  return action != nullptr && action->isEnabled();
}

void set_main_menu_enabled(bool enabled) {
  window_state().window->menuBar()->setEnabled(enabled);
  if (window_state().toolbar != nullptr) window_state().toolbar->setEnabled(enabled);
}

std::vector<std::string> menu_bar_titles() {
  std::vector<std::string> titles;
  for (QAction* action : window_state().window->menuBar()->actions()) titles.push_back(from_qt(action->text()));
  return titles;
}

void set_status_text(int part, const std::string& text) {
  if (part >= 1 && part <= 3) window_state().status[part - 1]->setText(to_qt(text));
}
std::string status_text(int part) {
  return part >= 1 && part <= 3 ? from_qt(window_state().status[part - 1]->text()) : "";
}

void set_cursor_shape(CursorShape shape) {
  while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  if (shape == CursorShape::kHourglass) QApplication::setOverrideCursor(Qt::WaitCursor);
  else if (shape == CursorShape::kCross) QApplication::setOverrideCursor(Qt::CrossCursor);
}

void graph_area_size(int& width, int& height) {
  width = window_state().graph->width();
  height = window_state().graph->height();
}

void clear_graph_area() { set_graph_image(QImage()); }

bool save_main_window_picture(const std::string& png_path) {
  return window_state().window->grab().save(to_qt(png_path), "PNG");
}

void reset_main_window() {
  set_cursor_shape(CursorShape::kArrow);
  delete state;
  state = nullptr;
}

}  // namespace tervalix
