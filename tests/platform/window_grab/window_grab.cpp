// A small program for the display test: opens the main window with the test
// menu and toolbar resources, lets it draw, saves a picture of it as PNG and
// writes the menu bar's titles, one a line.
//   platform_window_grab <picture.png> <titles.txt>
#include <fstream>
#include <iostream>

#include "platform/events.h"
#include "platform/kit.h"
#include "platform/main_window.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: platform_window_grab <picture.png> <titles.txt>\n";
    return 2;
  }
  tervalix::start_kit(argc, argv);
  if (!tervalix::kit_is_interactive()) {
    std::cerr << "no display\n";
    return 3;
  }
  if (!tervalix::load_main_menu(9001) || !tervalix::load_toolbar(9001)) return 4;
  tervalix::set_main_window_title("Window grab");
  tervalix::set_status_text(1, "Ready");
  tervalix::show_main_window();
  // Let the window be mapped and painted before the picture is taken.
  constexpr int kSettleTimer = 1;
  tervalix::start_timer(kSettleTimer, 500);
  while (tervalix::wait_event().kind != tervalix::kEventTimer) {
  }
  if (!tervalix::save_main_window_picture(argv[1])) return 5;
  std::ofstream titles(argv[2]);
  for (const std::string& title : tervalix::menu_bar_titles()) titles << title << '\n';
  return titles ? 0 : 6;
}
