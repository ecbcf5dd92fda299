// Where every analysis dialog opens on a real display under a window manager,
// as a user meets it. Usage: platform_dialog_places <root>, <root> being a
// scratch root folder whose data folder holds razevir_pulses.dat and
// razevir_response.dat. The program reads both and opens each analysis in
// turn; once the window manager has framed the analysis' dialog, a stand-in
// user's script reads the dialog's frame from the X server, relative to the
// main window's inside, and the program writes what the frame covers of the
// main window, a line per analysis, to <root>/places.txt:
//   <key>: over menu bar M, covers status bar S, covers toolbar T, covers graph G
// (each 0 or 1; the graph is the part of the graph area it is drawn in), with
// a picture of the screen, <root>/<key>.png.
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "analyses/analysis_table.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/qt_internal.h"
#include "session/folders.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "shell/main_program.h"
#include "support/display_session.h"

namespace {

using namespace tervalix;

constexpr int kPollTimer = 98, kGiveUpTimer = 99;
constexpr int kPollMilliseconds = 200;
// Longer than the user's wait (display_wait.sh), which says so itself.
constexpr int kGiveUpMilliseconds = 150000;

std::string root;
std::ofstream places;
int row = 0;  // the analysis on show
bool measuring = false;

const char* const kScripts = TERVALIX_SOURCE_DIR "/tests/support/display_wait.sh";

// The dialog's frame, left top right bottom (right and bottom just outside),
// from the main window's inside, as the X server has them once the window
// manager has framed and placed the dialog.
const char* const kFrameScript = R"sh(. "$1"; main=$2 dialog=$3 out=$4
wait_until "the dialog to be framed" framed "$dialog" || exit 1
sleep 1  # lets the window manager place it and the program follow
place() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
  /Width:/{w=$2} /Height:/{h=$2} END{print x" "y" "w" "h}'; }
extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }
set -- $(place "$dialog") $(extents "$dialog") $(place "$main")
echo "$(($1 - $5 - $9)) $(($2 - $7 - ${10})) $(($1 + $3 + $6 - $9)) $(($2 + $4 + $8 - ${10}))" > "$out.part"
mv "$out.part" "$out"
)sh";

std::string frame_file() { return root + "frame.txt"; }

void start_user() {
  std::filesystem::remove(frame_file());
  ProcessRequest user;
  user.arguments = {"sh", "-c", kFrameScript, "places", kScripts,
                    std::to_string(main_window_widget()->winId()), std::to_string(current_dialog_widget()->winId()),
                    frame_file()};
  user.wait = false;
  run_program(user);
  start_timer(kPollTimer, kPollMilliseconds);
  start_timer(kGiveUpTimer, kGiveUpMilliseconds);
}

// What the dialog's frame covers of what the user must reach or see.
void note_place(const std::string& key) {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::ifstream(frame_file()) >> left >> top >> right >> bottom;
  const QRect frame(QPoint(left, top), QPoint(right - 1, bottom - 1));
  QMainWindow* owner = main_window_widget();
  const QRect graph = owner->centralWidget()->geometry();
  int width = 0, height = 0;
  graph_area_size(width, height);
  const QRect drawn(graph.right() + 1 - width, graph.bottom() + 1 - height, width, height);
  places << key << ": over menu bar " << (frame.top() <= owner->menuBar()->geometry().bottom())
         << ", covers status bar " << frame.intersects(owner->statusBar()->geometry()) << ", covers toolbar "
         << frame.intersects(owner->findChild<QToolBar*>()->geometry()) << ", covers graph "
         << frame.intersects(drawn) << std::endl;
}

void end_measure() {
  stop_timer(kPollTimer);
  stop_timer(kGiveUpTimer);
  measuring = false;
}

// The driver leaves at this event: the next analysis is selected and the
// event is not handed on to it.
int leave_the_analysis() {
  set_selected_algorithm(row % algorithm_count() + 1);
  return 0;
}

// Sees every event of the driver's passes first, as the summary books do.
int user(int& type, Event& message, std::string& text) {
  if (text == "PLACE") {
    measuring = true;
    start_user();
    return 1;
  }
  if (type == kEventTimer && message.value1 == kGiveUpTimer) {
    places << ALGORITHM_ROW(row).key << ": gave up" << std::endl;
    end_measure();
    return leave_the_analysis();
  }
  if (!measuring || type != kEventTimer || message.value1 != kPollTimer) return 0;
  if (!std::filesystem::exists(frame_file())) {
    start_timer(kPollTimer, kPollMilliseconds);
    return 1;
  }
  end_measure();
  note_place(ALGORITHM_ROW(row).key);
  save_screen_picture(root + ALGORITHM_ROW(row).key + ".png");
  return leave_the_analysis();
}

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::start_walk(argc, argv, "platform_dialog_places", root)) return 1;
  install_analyses();
  places.open(root + "places.txt");
  if (!testing_support::read_series(root, {"razevir_pulses.dat", "razevir_response.dat"})) return 1;
  install_summary_books_handler(user);
  for (row = 1; row <= algorithm_count(); ++row) {
    std::ofstream(root + "place.bat") << "PLACE\n";
    OPEN_COMMAND_FILE(root + "place.bat");
    set_selected_algorithm(row);
    run_analysis_driver(row);
  }
  install_summary_books_handler(nullptr);
  return places ? 0 : 1;
}
