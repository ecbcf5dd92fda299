// Every analysis's results graph beside its dialog on a real display under a
// window manager, as the demonstration leaves it. Usage:
// platform_analysis_shots <root>, <root> being a scratch root folder whose
// data folder holds the demonstration's command file and series. The
// program runs the demonstration (without its change of folder and its
// session files) and, after each analysis has saved its graph, writes to
// <root>/texts.txt a line
//   <key>: area W x H, graph w x h, smallest text C px
// (the graph area, the part of it the graph is drawn in, and the height of
// the capitals of the graph's smallest text there) and takes a picture of
// the screen, <root>/<key>.png.
#include <QRect>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "analyses/analysis_table.h"
#include "graphics/canvas.h"
#include "graphics/grf_viewer.h"
#include "platform/main_window.h"
#include "platform/qt_internal.h"
#include "session/folders.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "shell/main_program.h"
#include "support/display_session.h"

namespace {

using namespace tervalix;

std::string root;
std::ofstream texts;
bool finished = false;

// The demonstration with a SHOT line after each graph it saves, run in the
// data folder that holds its series; its session files are left out.
bool write_walk(const std::string& demo, const std::string& walk) {
  std::ifstream in(demo);
  std::ofstream out(walk);
  out << "cd \"" << WORKING_FOLDER() << "\"\n";
  std::string key;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("cd ", 0) == 0 || line.rfind("SAVE_AS_", 0) == 0) continue;
    out << line << "\n";
    if (line.rfind("Algorithm ", 0) == 0) key = line.substr(10);
    if (line.rfind("SAVE_GRF_ASCII ", 0) == 0) out << "SHOT " << key << "\n";
  }
  out << "WALK_END\n";
  return in.eof() && static_cast<bool>(out);
}

void note_graph(const std::string& key) {
  testing_support::settle_display();
  const QRect area = graph_area_on_screen();
  int width = 0, height = 0;
  graph_area_size(width, height);
  SmallestTextCanvas smallest(width, height);
  if (GRF_LOADED()) draw_current_graph(smallest, screen_device());
  texts << key << ": area " << area.width() << " x " << area.height() << ", graph " << width << " x " << height
        << ", smallest text " << static_cast<int>(std::floor(smallest.smallest_capitals())) << " px" << std::endl;
  save_screen_picture(root + key + ".png");
}

// Sees every event of the driver's passes first, as the summary books do.
int user(int&, Event&, std::string& text) {
  if (text.rfind("SHOT ", 0) == 0) {
    note_graph(text.substr(5));
    return 1;
  }
  if (text != "WALK_END") return 0;
  // The driver leaves at this event: another analysis is selected.
  finished = true;
  set_selected_algorithm(SELECTED_ALGORITHM() % algorithm_count() + 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::start_walk(argc, argv, "platform_analysis_shots", root)) return 1;
  install_analyses();
  INIT_GRAPHICS_VIEWER();
  texts.open(root + "texts.txt");
  if (!write_walk(WORKING_FOLDER() + "demo.bat", root + "walk.bat") || !OPEN_COMMAND_FILE(root + "walk.bat"))
    return 1;
  install_summary_books_handler(user);
  while (!finished && command_file_depth() > 0) MAIN_LOOP_PASS();
  install_summary_books_handler(nullptr);
  return texts && finished ? 0 : 1;
}
