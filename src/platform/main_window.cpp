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
#include <QElapsedTimer>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <map>
#include <memory>

#include "platform/events.h"
#include "platform/kit.h"
#include "platform/qt_internal.h"
#include "platform/questions.h"
#include "session/core/session.h"

namespace tervalix {

namespace {

struct WindowState;
void place_pending_picture(WindowState& s);

// The graph area: paints the viewer's image and reports the mouse. A strip
// at its left or at its top may be left to a dialog shown over it
// (leave_graph_room): the viewer then draws into the rest, which is the
// area's drawable for the program (its size and the pointer positions count
// from the strip's edge).
class GraphArea : public QWidget {
 public:
  GraphArea() {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    setAutoFillBackground(true);
  }
  WindowState* owner = nullptr;  // the window state the area belongs to
  QImage image;
  QPoint room;  // pixels kept free for a dialog: at the left (x) or at the top (y)

  int drawable_width() const { return width() - room.x(); }
  int drawable_height() const { return height() - room.y(); }
  void leave_room(QPoint pixels) {
    pixels = within_limits(pixels);
    if (pixels == room) return;
    room = pixels;
    report_size();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override;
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
    room = within_limits(room);
    report_size();
  }

 private:
  // A strip leaves the graph at least this much, in which its page still
  // shows its curves in outline.
  static constexpr QSize kLeastDrawable{120, 90};
  QPoint within_limits(QPoint pixels) const {
    return QPoint(std::clamp(pixels.x(), 0, std::max(0, width() - kLeastDrawable.width())),
                  std::clamp(pixels.y(), 0, std::max(0, height() - kLeastDrawable.height())));
  }
  void report_size() {
    Event event;
    event.kind = kEventResize;
    event.value1 = drawable_width();
    event.value2 = drawable_height();
    post_event(event);
  }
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
    event.x = static_cast<int>(mouse->position().x()) - room.x();
    event.y = static_cast<int>(mouse->position().y()) - room.y();
    if (event.x < 0 || event.y < 0) return;  // in the strip under the dialog
    post_event(event);
  }
};

// F10, or Alt pressed and released alone, opens the menu bar from any window
// of the program, as from the main window itself, whose menu bar takes the
// Alt there. The menus are the main window's: it takes the focus first.
bool open_menu_bar_by_key(QEvent* event) {
  static bool alone_alt = false;  // Alt is down and no other key came since
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool press = event->type() == QEvent::KeyPress;
  if (press && !key->isAutoRepeat()) alone_alt = key->key() == Qt::Key_Alt;
  const bool f10 = press && key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier;
  const bool alt = !press && key->key() == Qt::Key_Alt && alone_alt;
  if (!f10 && !alt) return false;
  alone_alt = false;
  QMainWindow* owner = main_window_widget();
  const QWidget* from = QApplication::activeWindow();
  // Not while a menu is open, nor past a dialog that holds the program until
  // it is answered.
  if (from == nullptr || QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr ||
      !owner->menuBar()->isEnabled())
    return false;
  if (from == owner && alt) return false;  // the menu bar's own
  const QList<QAction*> menus = owner->menuBar()->actions();
  const auto first = std::find_if(menus.begin(), menus.end(),
                                  [](const QAction* action) { return action->isVisible() && action->isEnabled(); });
  if (first == menus.end()) return false;
  owner->activateWindow();
  owner->menuBar()->setActiveAction(*first);
  return true;
}

// The window's close button asks the program, which decides.
bool close_to_request(QEvent* event) {
  if (event->type() != QEvent::Close) return false;
  event->ignore();
  Event request;
  request.kind = kEventCloseRequest;
  post_event(request);
  return true;
}

// The session's main window: the window itself (made on first use) and what
// the session put into it. The window goes with the session.
struct WindowState {
  WindowState();
  ~WindowState();
  WindowState(const WindowState&) = delete;
  WindowState& operator=(const WindowState&) = delete;

  std::unique_ptr<QMainWindow> window;
  GraphArea* graph = nullptr;
  QToolBar* toolbar = nullptr;
  QLabel* status[3] = {nullptr, nullptr, nullptr};
  EventWatcher close_watcher{close_to_request};
  EventWatcher menu_keys{open_menu_bar_by_key};
  std::map<int, QAction*> menu_items;
  std::map<int, QAction*> toolbar_buttons;
  std::map<int, QMenu*> popups;  // the popups given an id by the resource
  // The picture file last shown in the graph area, as placed there. It is
  // read and placed when the area is first painted or its image asked for
  // (pending until then), so that a window nobody sees never reads it.
  QString picture_path;
  PicturePlacement picture_placement = PicturePlacement::kCentred;
  bool picture_pending = false;
  QImage picture_area;
};

WindowState::WindowState() : window(std::make_unique<QMainWindow>()) {
  window->installEventFilter(&close_watcher);
  qApp->installEventFilter(&menu_keys);
  graph = new GraphArea;
  graph->owner = this;
  window->setCentralWidget(graph);
  for (QLabel*& part : status) {
    part = new QLabel;
    window->statusBar()->addWidget(part, 1);
  }
  window->resize(900, 650);
}

// The busy cursor, the kit's, does not outlast the session that set it.
WindowState::~WindowState() { set_cursor_shape(CursorShape::kArrow); }

WindowState& window_state() { return session_part<WindowState>(); }

// Reads the pending picture file and places it on white in an image of the
// graph area's size, which the area then shows. While the area has no size
// the picture stays pending.
void place_pending_picture(WindowState& s) {
  const int width = s.graph->drawable_width(), height = s.graph->drawable_height();
  if (!s.picture_pending || width <= 0 || height <= 0) return;
  s.picture_pending = false;
  QImage picture = image_reader(s.picture_path)->read();
  if (picture.isNull()) return;
  QImage area(width, height, QImage::Format_RGB32);
  area.fill(Qt::white);
  if (s.picture_placement == PicturePlacement::kFitted) {
    picture = picture.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QPainter painter(&area);
  painter.drawImage((width - picture.width()) / 2, (height - picture.height()) / 2, picture);
  painter.end();
  s.graph->image = area;
  s.picture_area = area;
}

void GraphArea::paintEvent(QPaintEvent*) {
  if (owner != nullptr) place_pending_picture(*owner);
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!image.isNull()) painter.drawImage(room, image);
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

// One line of a menu or toolbar resource: its keyword, the number written
// bare before the texts (an item's, button's or popup's id; 0 when none is
// given), the texts in double quotes ("" inside a text is one quote) and the
// bare words after the texts (flags).
struct resource_line {
  QString keyword;
  int id = 0;
  QStringList texts;
  QStringList flags;
};

QString quoted_text(const QString& line, int& i) {
  QString text;
  for (++i; i < line.size(); ++i) {
    if (line[i] != '"') text += line[i];
    else if (i + 1 < line.size() && line[i + 1] == '"') text += line[++i];
    else break;
  }
  ++i;
  return text;
}

resource_line parse_resource_line(const QString& line) {
  resource_line parsed;
  int i = 0;
  while (i < line.size()) {
    if (line[i].isSpace()) {
      ++i;
    } else if (line[i] == '"') {
      parsed.texts << quoted_text(line, i);
    } else {
      const int start = i;
      while (i < line.size() && !line[i].isSpace()) ++i;
      const QString word = line.mid(start, i - start);
      bool number = false;
      const int value = word.toInt(&number);
      if (parsed.keyword.isEmpty()) parsed.keyword = word;
      else if (number && parsed.id == 0 && parsed.texts.isEmpty()) parsed.id = value;
      else parsed.flags << word;
    }
  }
  return parsed;
}

// The resource's lines, comments and blank lines dropped.
std::vector<resource_line> resource_lines(const QString& relative_path) {
  std::vector<resource_line> lines;
  for (const QString& line : QString::fromUtf8(read_resource(relative_path)).split('\n')) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
    lines.push_back(parse_resource_line(trimmed));
  }
  return lines;
}

// Flags after an item's texts: "checked", "grey".
void apply_item_flags(QAction* action, const QStringList& flags) {
  for (const QString& flag : flags) {
    if (flag == "checked") {
      action->setCheckable(true);
      action->setChecked(true);
    } else if (flag == "grey") {
      action->setEnabled(false);
    }
  }
}

// The item, toolbar button or popup of an id (a popup by the action that
// stands for it in the menu above it).
QAction* find_action(int id) {
  const WindowState& s = window_state();
  if (auto item = s.menu_items.find(id); item != s.menu_items.end()) return item->second;
  if (auto button = s.toolbar_buttons.find(id); button != s.toolbar_buttons.end()) return button->second;
  if (auto popup = s.popups.find(id); popup != s.popups.end()) return popup->second->menuAction();
  return nullptr;
}

// The window manager places a new window on the screen before it shows it:
// the dialogs placed from the window's position wait for that (for a
// moment at most; the events it brings stay queued).
void wait_until_placed(QWidget& window) {
  if (window.testAttribute(Qt::WA_DontShowOnScreen)) return;  // nothing places a window never shown
  constexpr int kLongestWaitMs = 2000;
  QElapsedTimer waited;
  waited.start();
  while (!window.windowHandle()->isExposed() && waited.elapsed() < kLongestWaitMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// A window first shown larger than the screen's free area (a small screen,
// a size asked on the command line) would leave its status bar, where the
// program reports, below the screen's edge: it is cut to that area, its
// frame included, and moved into it. A window that fits keeps its size, and
// so does one on no user's screen (the offscreen platform's is a stand-in),
// whose graph area is laid out as the program's own size gives it.
void fit_into_screen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr || !kit_is_interactive() || window.testAttribute(Qt::WA_DontShowOnScreen)) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  const QSize frame_room = frame.size() - window.size();
  const QSize size = window.size().boundedTo(area.size() - frame_room);
  if (size != window.size()) window.resize(size);
  const QPoint corner(std::clamp(frame.left(), area.left(), area.right() + 1 - (size + frame_room).width()),
                      std::clamp(frame.top(), area.top(), area.bottom() + 1 - (size + frame_room).height()));
  if (corner != frame.topLeft()) window.move(corner);
}

}  // namespace

QMainWindow* main_window_widget() { return window_state().window.get(); }

QPoint client_area_origin() {
  QMainWindow* owner = main_window_widget();
  if (!owner->isVisible()) return {0, 0};
  return owner->mapToGlobal(QPoint(0, owner->menuBar()->isVisible() ? owner->menuBar()->height() : 0));
}

int client_area_bottom() {
  const QStatusBar* status = main_window_widget()->statusBar();
  return status->mapToGlobal(QPoint(0, 0)).y();
}

QRect graph_area_on_screen() {
  const GraphArea* graph = window_state().graph;
  return QRect(graph->mapToGlobal(QPoint(0, 0)), graph->size());
}

void leave_graph_room(int left, int top) { window_state().graph->leave_room(QPoint(left, top)); }

bool unframed(const QWidget& window) {
  return window.testAttribute(Qt::WA_WState_Created) && window.frameGeometry() == window.geometry();
}

namespace {

QMargins main_window_frame() {
  const QWidget* owner = main_window_widget();
  const QRect inside = owner->geometry(), frame = owner->frameGeometry();
  return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                  frame.bottom() - inside.bottom());
}

}  // namespace

QRect frame_of(const QWidget& window) {
  if (unframed(window)) return window.geometry().marginsAdded(main_window_frame());
  // Not on the display yet: a move placed its frame, whose size the kit does
  // not know.
  if (!window.testAttribute(Qt::WA_WState_Created)) return QRect(window.pos(), window.size().grownBy(main_window_frame()));
  return window.frameGeometry();
}

void move_frame_to(QWidget& window, QPoint place) {
  const QMargins frame = unframed(window) ? main_window_frame() : QMargins();
  window.move(place + QPoint(frame.left(), frame.top()));
}

void keep_off_title_and_menus(QWidget& window) {
  const QMainWindow* owner = main_window_widget();
  if (!owner->isVisible()) return;
  const QPoint origin = client_area_origin();
  const QRect owner_frame = owner->frameGeometry();
  const QRect frame = frame_of(window);
  const bool over_owner = frame.left() < owner_frame.right() && frame.right() > owner_frame.left();
  if (over_owner && frame.top() < origin.y() && frame.bottom() > owner_frame.top())
    move_frame_to(window, QPoint(frame.left(), origin.y()));
}

void set_graph_image(const QImage& image) {
  window_state().picture_pending = false;
  window_state().graph->image = image;
  window_state().graph->update();
}

QImage graph_image() {
  place_pending_picture(window_state());
  return window_state().graph->image;
}

bool load_main_menu(int menu_id) {
  const QString path = QString("menus/%1.menu").arg(menu_id);
  if (!resource_exists(path)) return false;
  WindowState& s = window_state();
  QMenuBar* bar = s.window->menuBar();
  bar->clear();
  s.menu_items.clear();
  s.popups.clear();
  // The popup being filled: none at the top level, where items go on the bar.
  std::vector<QMenu*> open_popups;
  for (const resource_line& line : resource_lines(path)) {
    if (line.keyword == "popup" && !line.texts.isEmpty()) {
      QMenu* popup = open_popups.empty() ? bar->addMenu(line.texts[0]) : open_popups.back()->addMenu(line.texts[0]);
      if (line.texts.size() >= 2) popup->menuAction()->setStatusTip(line.texts[1]);
      if (line.id != 0) s.popups[line.id] = popup;
      open_popups.push_back(popup);
    } else if (line.keyword == "end" && !open_popups.empty()) {
      open_popups.pop_back();
    } else if (line.keyword == "separator" && !open_popups.empty()) {
      open_popups.back()->addSeparator();
    } else if (line.keyword == "item" && !line.texts.isEmpty()) {
      QAction* action = new_item_action(bar, line.id, line.texts[0]);
      if (line.texts.size() >= 2) action->setStatusTip(line.texts[1]);
      apply_item_flags(action, line.flags);
      if (open_popups.empty()) bar->addAction(action);
      else open_popups.back()->addAction(action);
      s.menu_items[line.id] = action;
    }
  }
  return true;
}

bool load_toolbar(int toolbar_id) {
  const QString path = QString("menus/%1.toolbar").arg(toolbar_id);
  if (!resource_exists(path)) return false;
  WindowState& s = window_state();
  // At the window's right edge, beside the graph it acts on, where the
  // dialogs shown at the client area's left corner leave it in reach.
  if (s.toolbar == nullptr) {
    s.toolbar = new QToolBar("Tools");
    s.window->addToolBar(Qt::RightToolBarArea, s.toolbar);
  }
  s.toolbar->clear();
  s.toolbar_buttons.clear();
  for (const resource_line& line : resource_lines(path)) {
    if (line.keyword == "separator") {
      s.toolbar->addSeparator();
    } else if (line.keyword == "button" && line.texts.size() >= 2) {
      QAction* action = new_item_action(s.toolbar, line.id, line.texts[1]);
      action->setIcon(resource_icon(line.texts[0]));
      action->setToolTip(line.texts[1]);
      action->setStatusTip(line.texts[1]);
      apply_item_flags(action, line.flags);
      s.toolbar->addAction(action);
      s.toolbar_buttons[line.id] = action;
    }
  }
  return true;
}

void show_window(QWidget& window) {
  const bool unseen = question_mode() == QuestionMode::kUnattended && !kit_is_interactive();
  window.setAttribute(Qt::WA_DontShowOnScreen, unseen);
  window.setUpdatesEnabled(!unseen);
  window.show();
}

void show_main_window(MainWindowStyle style) {
  QMainWindow& window = *window_state().window;
  const bool interactive = style == MainWindowStyle::kInteractive;
  window.setAttribute(Qt::WA_ShowWithoutActivating, !interactive);
  const bool first_show = !window.isVisible();
  show_window(window);
  if (interactive) window.raise();
  wait_until_placed(window);
  if (first_show) fit_into_screen(window);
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
  WindowState& s = window_state();
  if (auto item = s.menu_items.find(id); item != s.menu_items.end()) item->second->setEnabled(enabled);
  if (auto button = s.toolbar_buttons.find(id); button != s.toolbar_buttons.end()) button->second->setEnabled(enabled);
  if (auto popup = s.popups.find(id); popup != s.popups.end()) popup->second->menuAction()->setEnabled(enabled);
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

void show_status_message(const std::string& text) {
  constexpr int kShownMilliseconds = 10000;
  window_state().window->statusBar()->showMessage(to_qt(text), kShownMilliseconds);
}
std::string status_message() { return from_qt(window_state().window->statusBar()->currentMessage()); }

void set_cursor_shape(CursorShape shape) {
  while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  if (shape == CursorShape::kHourglass) QApplication::setOverrideCursor(Qt::WaitCursor);
  else if (shape == CursorShape::kCross) QApplication::setOverrideCursor(Qt::CrossCursor);
}

void graph_area_size(int& width, int& height) {
  width = window_state().graph->drawable_width();
  height = window_state().graph->drawable_height();
}

void clear_graph_area() { set_graph_image(QImage()); }

// The shell shows its start picture on every pass: a picture still showing
// (or waiting to be shown) as it was placed is not placed again. Whether the
// file can be read is told from its header.
bool show_picture_file(const std::string& path, PicturePlacement placement) {
  WindowState& s = window_state();
  const QString file = qt_file_path(path);
  if (s.picture_path == file && s.picture_placement == placement &&
      (s.picture_pending ||
       (s.picture_area.size() == QSize(s.graph->drawable_width(), s.graph->drawable_height()) && s.graph->image.cacheKey() == s.picture_area.cacheKey()))) {
    return true;
  }
  if (!image_reader(file)->canRead()) return false;
  set_graph_image(QImage());
  s.picture_path = file;
  s.picture_placement = placement;
  s.picture_pending = true;
  return true;
}

bool save_main_window_picture(const std::string& png_path) {
  return window_state().window->grab().save(qt_file_path(png_path), "PNG");
}

bool save_graph_area_picture(const std::string& png_path) {
  return window_state().graph->grab().save(qt_file_path(png_path), "PNG");
}

bool save_screen_picture(const std::string& png_path) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr && screen->grabWindow(0).save(qt_file_path(png_path), "PNG");
}

bool save_menu_popup_picture(int popup_id, const std::string& png_path) {
  auto popup = window_state().popups.find(popup_id);
  if (popup == window_state().popups.end()) return false;
  QMenu& menu = *popup->second;
  menu.ensurePolished();
  menu.adjustSize();
  return menu.grab().save(qt_file_path(png_path), "PNG");
}

}  // namespace tervalix
