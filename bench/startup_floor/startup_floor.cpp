// The floor of a start of the program: a minimal Qt Widgets program of our
// own, linking Qt Core, Gui and Widgets alone (the libraries without which
// no Qt Widgets program starts; tervalix opens the rest of what it uses when
// a session first needs it), that does only what any Qt Widgets program
// does, step by step:
//   load         ends at once: the dynamic loader's work alone;
//   application  also starts a QApplication (its platform plugin, logging
//                rules, locale, event dispatcher);
//   widget       also shows a bare widget, the least window a Qt Widgets
//                program shows (its style, the font database);
//   window       also builds a main window with a menu bar, a tool bar and a
//                status bar and shows it laid out but neither put on a screen
//                nor painted, as an unattended session's start does (the
//                style's icons, the image plugins, the font database).
// Like the program it ends without tearing Qt down (a QApplication destroyed
// would first read the font configuration only to free it).
// bench/startup_bench.cpp starts it as it starts the program.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void show_bare_widget() {
  auto* widget = new QWidget;
  widget->show();
  QApplication::processEvents();
}

void build_main_window() {
  auto* window = new QMainWindow;
  window->menuBar()->addMenu("&File")->addAction("E&xit");
  window->addToolBar("Tools")->addAction("Open");
  window->statusBar()->showMessage("Ready");
  window->setAttribute(Qt::WA_DontShowOnScreen);
  window->setUpdatesEnabled(false);
  window->show();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  const char* step = argc > 1 ? argv[1] : "";
  if (std::strcmp(step, "load") == 0) return 0;
  const bool widget = std::strcmp(step, "widget") == 0, window = std::strcmp(step, "window") == 0;
  if (std::strcmp(step, "application") != 0 && !widget && !window) return 2;
  new QApplication(argc, argv);
  if (widget) show_bare_widget();
  if (window) build_main_window();
  std::fflush(nullptr);
  std::_Exit(0);
}
