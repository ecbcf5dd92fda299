// The main window: menus and toolbar from resources, item operations by id,
// status bar, graph area mouse reports and close requests.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QTest>
#include <QToolBar>

#include "platform/events.h"
#include "platform/main_window.h"
#include "platform/qt_internal.h"
#include "platform/questions.h"
#include "session/core/session.h"

namespace tervalix {
namespace {

class MainWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(load_main_menu(9001));
    ASSERT_TRUE(load_toolbar(9001));
  }
  // The action the user would pick for an item, searched through the menus.
  static QAction* find_in(const QList<QAction*>& actions, const QString& text) {
    for (QAction* action : actions) {
      if (action->text() == text) return action;
      if (action->menu() != nullptr)
        if (QAction* found = find_in(action->menu()->actions(), text)) return found;
    }
    return nullptr;
  }
  static QAction* menu_action(const QString& text) { return find_in(main_window_widget()->menuBar()->actions(), text); }
  // The next event, or none when it does not come within a moment (no hang).
  static Event next_event_soon() {
    for (int i = 0; i < 100; ++i) {
      if (auto event = poll_event()) return *event;
      QTest::qWait(10);
    }
    return Event{};
  }
  static QList<QAction*> popup_actions(const QString& title) { return menu_action(title)->menu()->actions(); }
};

TEST_F(MainWindow, MenuBarHoldsTheResourceItems) {
  EXPECT_EQ(menu_bar_titles(), (std::vector<std::string>{"&File", "&Options", "&Go"}));
  const QList<QAction*> file = popup_actions("&File");
  ASSERT_EQ(file.size(), 5);
  EXPECT_EQ(file[0]->text(), "&Open...");
  EXPECT_TRUE(file[2]->isSeparator());
  EXPECT_EQ(file[3]->menu()->actions()[0]->text(), "First");  // nested popup
  EXPECT_EQ(menu_prompt(9101), "Reads a data file");
  EXPECT_FALSE(menu_enabled(9102));
  EXPECT_TRUE(menu_checked(9201));
  EXPECT_FALSE(menu_checked(9101));
  EXPECT_TRUE(menu_item_exists(9103));
  EXPECT_FALSE(menu_item_exists(1234));
  EXPECT_FALSE(load_main_menu(4242));
}

TEST_F(MainWindow, ChoosingAnItemOrButtonReportsItsId) {
  menu_action("E&xit")->trigger();
  QToolBar* toolbar = main_window_widget()->findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  toolbar->actions()[0]->trigger();
  Event first = wait_event();
  EXPECT_EQ(first.kind, kEventMenuSelect);
  EXPECT_EQ(first.value1, 9104);
  EXPECT_EQ(wait_event().value1, 9101);
}

TEST_F(MainWindow, ItemsAreChangedByTheirIds) {
  EXPECT_TRUE(menu_insert_item_after(9101, 9500, "Set one"));
  EXPECT_TRUE(menu_insert_item_after(9500, 9501, "Set two"));
  EXPECT_TRUE(menu_insert_item_after(9104, 9502, "After the last"));
  EXPECT_FALSE(menu_insert_item_after(9101, 9500, "Duplicate id"));
  EXPECT_FALSE(menu_insert_item_after(1234, 9503, "Unknown anchor"));
  QStringList texts;
  for (QAction* action : popup_actions("&File")) texts << action->text();
  EXPECT_EQ(texts, (QStringList{"&Open...", "Set one", "Set two", "&Save", "", "&Recent", "E&xit", "After the last"}));

  menu_set_text(9500, "Renamed");
  EXPECT_EQ(menu_text(9500), "Renamed");
  menu_set_prompt(9500, "Selects set one");
  EXPECT_EQ(menu_prompt(9500), "Selects set one");
  menu_set_checked(9500, true);
  EXPECT_TRUE(menu_checked(9500));
  EXPECT_TRUE(menu_delete_item(9500));
  EXPECT_FALSE(menu_item_exists(9500));
  EXPECT_FALSE(menu_delete_item(9500));
  EXPECT_EQ(popup_actions("&File").size(), 7);

  menu_set_enabled(9101, false);  // menu item and toolbar button alike
  EXPECT_FALSE(menu_action("&Open...")->isEnabled());
  EXPECT_FALSE(main_window_widget()->findChild<QToolBar*>()->actions()[0]->isEnabled());
  EXPECT_FALSE(menu_enabled(9101));
}

TEST_F(MainWindow, APopupWithAnIdIsAddressedLikeAnItem) {
  // "&File" is written without an id or prompt; its "&Recent" carries both.
  QAction* recent = menu_action("&Recent");
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(menu_text(9110), "&Recent");
  EXPECT_EQ(menu_prompt(9110), "Files read lately");
  EXPECT_EQ(recent->statusTip(), "Files read lately");
  menu_set_text(9110, "&History");
  EXPECT_EQ(recent->text(), "&History");

  menu_set_enabled(9110, false);
  EXPECT_FALSE(recent->isEnabled());
  EXPECT_FALSE(menu_enabled(9110));
  EXPECT_TRUE(menu_enabled(9103));  // the item keeps its own state; the popup greys it
  EXPECT_TRUE(menu_action("&File")->isEnabled());
  menu_set_enabled(9110, true);
  EXPECT_TRUE(recent->isEnabled());

  const std::string picture = (QDir::temp().filePath("tervalix_popup_%1.png").arg(QRandomGenerator::global()->generate()))
                                  .toStdString();
  EXPECT_TRUE(save_menu_popup_picture(9110, picture));
  EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull());
  QFile::remove(QString::fromStdString(picture));
  EXPECT_FALSE(save_menu_popup_picture(9103, picture));  // an item, not a popup
}

TEST_F(MainWindow, TitleAndStatusBar) {
  set_main_window_title("Tervalix - a.dat");
  EXPECT_EQ(main_window_title(), "Tervalix - a.dat");
  for (int part = 1; part <= 3; ++part) set_status_text(part, "part " + std::to_string(part));
  EXPECT_EQ(status_text(2), "part 2");
  set_status_text(4, "ignored");
  EXPECT_EQ(status_text(4), "");
}

TEST_F(MainWindow, GraphAreaReportsTheMouseInItsPixels) {
  show_main_window();
  QWidget* graph = main_window_widget()->centralWidget();
  QApplication::processEvents();
  clear_events();
  QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(30, 40));
  QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(31, 41));
  QTest::mouseMove(graph, QPoint(50, 60));
  Event down = next_event_soon();
  EXPECT_EQ(down.kind, kEventMouseDown);
  EXPECT_EQ(down.value1, 1);
  EXPECT_EQ(down.x, 30);
  EXPECT_EQ(down.y, 40);
  EXPECT_FALSE(poll_event().has_value());  // up and move only when switched on

  enable_mouse_up_events(true);
  enable_mouse_move_events(true);
  QTest::qWait(QApplication::doubleClickInterval() + 50);  // not a double click
  QTest::mouseClick(graph, Qt::RightButton, {}, QPoint(100, 110));
  QTest::mouseMove(graph, QPoint(70, 80));
  EXPECT_EQ(next_event_soon().kind, kEventMouseDown);
  Event up = next_event_soon();
  EXPECT_EQ(up.kind, kEventMouseUp);
  EXPECT_EQ(up.value1, 2);
  Event move = next_event_soon();
  EXPECT_EQ(move.kind, kEventMouseMove);
  EXPECT_EQ(move.x, 70);
  EXPECT_EQ(move.y, 80);
}

TEST_F(MainWindow, GraphAreaReportsKeys) {
  show_main_window();
  QApplication::processEvents();
  clear_events();
  QTest::keyClick(main_window_widget()->centralWidget(), Qt::Key_A);
  Event key = next_event_soon();
  EXPECT_EQ(key.kind, kEventKey);
  EXPECT_EQ(key.value1, 'a');
}

TEST_F(MainWindow, GraphAreaShowsTheImageItIsGiven) {
  show_main_window();
  int width = 0, height = 0;
  graph_area_size(width, height);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  set_graph_image(image);
  const QImage shown = main_window_widget()->centralWidget()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(width / 2, height / 2), QColor(Qt::red));
  clear_graph_area();
  EXPECT_TRUE(graph_image().isNull());
  EXPECT_EQ(main_window_widget()->centralWidget()->grab().toImage().pixelColor(width / 2, height / 2),
            QColor(Qt::white));
}

// A strip left at the graph area's left or top for a dialog over it: the
// program hears the smaller drawable, its image is drawn beyond the strip,
// and the pointer counts from the strip's edge; the strip leaves the graph at
// least 120 x 90 pixels, and none leaves the whole area again.
TEST_F(MainWindow, GraphAreaLeavesRoomAtItsLeftOrTopForADialog) {
  show_main_window();
  QWidget* graph = main_window_widget()->centralWidget();
  QApplication::processEvents();
  int width = 0, height = 0;
  graph_area_size(width, height);
  ASSERT_GT(width, 250);
  ASSERT_GT(height, 200);
  const struct {
    int left, top;
  } strips[] = {{120, 0}, {0, 40}};
  for (const auto strip : strips) {
    SCOPED_TRACE(strip.left);
    clear_events();
    leave_graph_room(strip.left, strip.top);
    Event resize = next_event_soon();
    EXPECT_EQ(resize.kind, kEventResize);
    EXPECT_EQ(resize.value1, width - strip.left);
    EXPECT_EQ(resize.value2, height - strip.top);
    int drawable_width = 0, drawable_height = 0;
    graph_area_size(drawable_width, drawable_height);
    EXPECT_EQ(drawable_width, width - strip.left);
    EXPECT_EQ(drawable_height, height - strip.top);
    QImage image(drawable_width, drawable_height, QImage::Format_RGB32);
    image.fill(Qt::red);
    set_graph_image(image);
    const QImage shown = graph->grab().toImage();
    if (strip.left > 0) {
      EXPECT_EQ(shown.pixelColor(strip.left - 1, height / 2), QColor(Qt::white));
    }
    if (strip.top > 0) {
      EXPECT_EQ(shown.pixelColor(width / 2, strip.top - 1), QColor(Qt::white));
    }
    EXPECT_EQ(shown.pixelColor(strip.left, strip.top), QColor(Qt::red));
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(strip.left + 30, strip.top + 40));
    if (strip.top > 0) QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(30, strip.top - 1));
    if (strip.left > 0) QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(strip.left - 1, 40));
    const Event down = next_event_soon();
    EXPECT_EQ(down.x, 30);
    EXPECT_EQ(down.y, 40);
    EXPECT_FALSE(poll_event().has_value()) << "a click in the strip, under the dialog";
  }
  const int least_width = 120, least_height = 90;
  int drawable_width = 0, drawable_height = 0;
  leave_graph_room(width - least_width - 1, 0);
  graph_area_size(drawable_width, drawable_height);
  EXPECT_EQ(drawable_width, least_width + 1);
  leave_graph_room(width - least_width + 1, 0);
  graph_area_size(drawable_width, drawable_height);
  EXPECT_EQ(drawable_width, least_width);
  leave_graph_room(0, height);
  graph_area_size(drawable_width, drawable_height);
  EXPECT_EQ(drawable_width, width);
  EXPECT_EQ(drawable_height, least_height);
  leave_graph_room(0, 0);
  graph_area_size(drawable_width, drawable_height);
  EXPECT_EQ(drawable_width, width);
  EXPECT_EQ(drawable_height, height);
}

// The toolbar stands at the window's right edge, out of the way of the
// dialogs shown at the client area's left corner.
TEST_F(MainWindow, TheToolbarStandsAtTheRight) {
  QToolBar* toolbar = main_window_widget()->findChild<QToolBar*>();
  EXPECT_EQ(main_window_widget()->toolBarArea(toolbar), Qt::RightToolBarArea);
}

// A window about to open over the main window's title or menu bar (a
// message box centred on a small dialog at the top) goes down to the client
// area; one below it, or beside the main window, stays.
TEST_F(MainWindow, AWindowOpeningOverTheTitleAndMenusGoesDownToTheClientArea) {
  main_window_widget()->move(200, 150);
  show_main_window();
  QTest::qWait(50);
  const int top = client_area_origin().y();
  const int beside = main_window_widget()->frameGeometry().right() + 10;
  QWidget box;
  const struct {
    QPoint at;
    bool goes_down;
  } cases[] = {
      {QPoint(260, 120), true},  // over the title and menus
      {QPoint(260, top + 30), false},
      {QPoint(beside, 120), false},  // beside the main window
  };
  for (const auto& c : cases) {
    box.resize(200, 100);
    box.move(c.at);
    keep_off_title_and_menus(box);
    EXPECT_EQ(box.pos(), c.goes_down ? QPoint(c.at.x(), client_area_origin().y()) : c.at) << c.at.x() << " " << c.at.y();
  }
  EXPECT_GT(client_area_origin().y(), main_window_widget()->frameGeometry().top());
}

// F10, or Alt pressed and released alone, opens the main window's menu bar
// from another window of the program (a dialog); Alt with another key (a
// mnemonic of the dialog) does not.
TEST_F(MainWindow, F10OrAltAloneOpensTheMenuBarFromAnyWindow) {
  show_main_window();
  QWidget dialog;
  dialog.setWindowFlags(Qt::Dialog);
  QMenuBar* bar = main_window_widget()->menuBar();
  struct Case {
    std::vector<std::pair<Qt::Key, bool>> keys;  // each key, pressed (true) or released
    bool opens;
  };
  const Case cases[] = {
      {{{Qt::Key_F10, true}, {Qt::Key_F10, false}}, true},
      {{{Qt::Key_Alt, true}, {Qt::Key_Alt, false}}, true},
      {{{Qt::Key_Alt, true}, {Qt::Key_F, true}, {Qt::Key_F, false}, {Qt::Key_Alt, false}}, false},
  };
  for (const Case& c : cases) {
    bar->setActiveAction(nullptr);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const auto& [key, pressed] : c.keys) {
      const Qt::KeyboardModifiers modifiers = key == Qt::Key_F ? Qt::AltModifier : Qt::NoModifier;
      if (pressed) QTest::keyPress(&dialog, key, modifiers);
      else QTest::keyRelease(&dialog, key, modifiers);
    }
    EXPECT_EQ(bar->activeAction() != nullptr, c.opens) << c.keys.size();
    if (c.opens) EXPECT_EQ(bar->activeAction(), bar->actions().first());
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  }
}

// The sign that a write did its work: a passing line across the status bar.
TEST_F(MainWindow, AStatusMessageShowsOverTheParts) {
  show_status_message("Data written to a.dat");
  EXPECT_EQ(status_message(), "Data written to a.dat");
}

// A picture file shown in the graph area, centred at its own size or fitted
// to the area with its proportions kept; an unreadable file changes nothing.
TEST_F(MainWindow, GraphAreaShowsAPictureFile) {
  show_main_window();
  QApplication::processEvents();
  int width = 0, height = 0;
  graph_area_size(width, height);
  const QString path = QDir::temp().filePath("tervalix_picture_%1.bmp").arg(QRandomGenerator::global()->generate());
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(path, "BMP"));
  const auto red_pixels = [] {
    const QImage shown = graph_image();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) count += shown.pixelColor(x, y) == QColor(Qt::red);
    return count;
  };

  ASSERT_TRUE(show_picture_file(path.toStdString(), PicturePlacement::kCentred));
  EXPECT_EQ(graph_image().size(), QSize(width, height));
  EXPECT_EQ(red_pixels(), 40 * 20);
  EXPECT_EQ(graph_image().pixelColor(width / 2, height / 2), QColor(Qt::red));
  EXPECT_EQ(graph_image().pixelColor(0, 0), QColor(Qt::white));
  clear_graph_area();  // e.g. a graph shown in its place: the picture comes back whole
  ASSERT_TRUE(show_picture_file(path.toStdString(), PicturePlacement::kCentred));
  EXPECT_EQ(red_pixels(), 40 * 20);

  ASSERT_TRUE(show_picture_file(path.toStdString(), PicturePlacement::kFitted));
  const QSize fitted = QSize(40, 20).scaled(width, height, Qt::KeepAspectRatio);
  EXPECT_TRUE(fitted.width() == width || fitted.height() == height);
  EXPECT_NEAR(red_pixels(), fitted.width() * fitted.height(), fitted.width() + fitted.height());

  EXPECT_FALSE(show_picture_file(path.toStdString() + ".missing", PicturePlacement::kCentred));
  EXPECT_NEAR(red_pixels(), fitted.width() * fitted.height(), fitted.width() + fitted.height());
  QFile::remove(path);
}

// An unattended session's window is shown and laid out as any other, so
// that its graph area has the same size, but not put on a screen nor painted
// for one.
TEST_F(MainWindow, UnattendedWindowIsLaidOutButNotPutOnAScreen) {
  show_main_window(MainWindowStyle::kCommandFile);
  QApplication::processEvents();
  int width = 0, height = 0;
  graph_area_size(width, height);
  EXPECT_FALSE(main_window_widget()->testAttribute(Qt::WA_DontShowOnScreen));
  tervalix::session unattended;  // a new window
  session_scope in_unattended(unattended);
  ASSERT_TRUE(load_main_menu(9001));
  ASSERT_TRUE(load_toolbar(9001));
  set_question_mode(QuestionMode::kUnattended);
  show_main_window(MainWindowStyle::kCommandFile);
  set_question_mode(QuestionMode::kScripted);
  QApplication::processEvents();
  EXPECT_TRUE(main_window_widget()->isVisible());
  EXPECT_TRUE(main_window_widget()->testAttribute(Qt::WA_DontShowOnScreen));
  EXPECT_FALSE(main_window_widget()->updatesEnabled());
  int unattended_width = 0, unattended_height = 0;
  graph_area_size(unattended_width, unattended_height);
  EXPECT_EQ(unattended_width, width);
  EXPECT_EQ(unattended_height, height);
  // A picture of the window is still drawn when asked for.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  set_graph_image(image);
  const QImage shown = main_window_widget()->centralWidget()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(width / 2, height / 2), QColor(Qt::red));
}

// A session run from a command file opens its window without taking the
// keyboard focus; an interactive one takes it.
TEST_F(MainWindow, CommandFileStyleOpensWithoutTakingTheFocus) {
  show_main_window(MainWindowStyle::kCommandFile);
  EXPECT_TRUE(main_window_widget()->isVisible());
  EXPECT_TRUE(main_window_widget()->testAttribute(Qt::WA_ShowWithoutActivating));
  tervalix::session interactive;  // a new window
  session_scope in_interactive(interactive);
  show_main_window();
  EXPECT_FALSE(main_window_widget()->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(MainWindow, CloseButtonBecomesACloseRequest) {
  show_main_window();
  QApplication::processEvents();
  clear_events();
  main_window_widget()->close();
  Event request = wait_event();
  EXPECT_EQ(request.kind, kEventCloseRequest);
  EXPECT_TRUE(main_window_widget()->isVisible());  // the program decides
}

}  // namespace
}  // namespace tervalix
