// The analysis dialogs on a real display under a window manager, as a user
// meets them. Usage: platform_dialog_walk <root>, <root> being a scratch root
// folder whose data folder holds subject01.dat.
// First, with ApEn's dialog on show, the user moves the main window and
// resizes it (xdotool); the dialog's place from the main window, as the X
// server has it, is noted after each, and the program notes whether the
// dialog covers the toolbar or the part of the graph area the graph is drawn
// in. Then, in ApEn, Gantrelo and Deconv, the user closes the dialog with
// Alt+F4 (the window manager's close) and notes the dialog's map state 30
// times over more than a second. Writes <root>/walk.txt and, at each step, a
// picture of the screen (<root>/<step>.png).
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "data/data_store.h"
#include "deconv/deconv_driver.h"
#include "irregularity/irregularity_drivers.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/qt_internal.h"
#include "pulsedetect/gantrelo/gantrelo_driver.h"
#include "session/folders.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "support/display_session.h"

namespace {

using namespace tervalix;

const char* const kElsewhere = "Quillotan";  // an analysis the walk never runs
constexpr int kPollTimer = 98, kGiveUpTimer = 99;
constexpr int kPollMilliseconds = 200;
// Longer than the user's waits (display_wait.sh), which say so themselves.
constexpr int kGiveUpMilliseconds = 150000;

std::string root;
std::ofstream walk;
std::string step;  // the step the user's script is on: its name, and the file it leaves when done

const char* const kScripts = TERVALIX_SOURCE_DIR "/tests/support/display_wait.sh";

// The user moves and resizes the main window; after each the dialog's place
// from it (client windows' corners, as xwininfo gives them).
const char* const kFollowScript = R"sh(. "$1"; main=$2 dialog=$3 out=$4
corner() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x" "y}'; }
size() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w" "h}'; }
offset() { set -- $(corner "$dialog") $(corner "$main"); echo "$(($1-$3)) $(($2-$4))"; }
wait_until "the dialog to be framed" framed "$dialog" || exit 1
sleep 1  # lets the window manager place it
echo "shown $(offset)" >> "$out"
was=$(corner "$main")
xdotool windowmove "$main" 160 120
moved() { [ "$(corner "$main")" != "$was" ]; }
wait_until "the main window to move" moved || exit 1
sleep 1  # lets the program follow
echo "moved $(offset)" >> "$out"
was=$(size "$main")
xdotool windowsize "$main" 1150 820
resized() { [ "$(size "$main")" != "$was" ]; }
wait_until "the main window to be resized" resized || exit 1
sleep 1
echo "resized $(offset)" >> "$out"
)sh";

// The user closes the dialog with Alt+F4, waits until it has gone (however
// long a loaded machine takes to pass the close on) and watches it for 30
// looks.
const char* const kCloseScript = R"sh(. "$1"; dialog=$2 out=$3
unmapped() { xwininfo -id "$1" | grep -q 'Map State: IsUnMapped'; }
wait_until "the dialog to be framed" framed "$dialog" || exit 1
activate "$dialog" || exit 1
xdotool key alt+F4
wait_until "the dialog to go" unmapped "$dialog" || exit 1
looks=0
while [ $looks -lt 30 ]; do
  xwininfo -id "$dialog" | awk '/Map State/{print $3}' >> "$out"
  sleep 0.05
  looks=$((looks + 1))
done
)sh";

void start_user(const char* script, const std::vector<std::string>& arguments) {
  ProcessRequest user;
  user.arguments = {"sh", "-c", std::string(script) + "touch \"" + root + step + ".done\"\n", step, kScripts};
  user.arguments.insert(user.arguments.end(), arguments.begin(), arguments.end());
  user.wait = false;
  run_program(user);
  start_timer(kPollTimer, kPollMilliseconds);
  start_timer(kGiveUpTimer, kGiveUpMilliseconds);
}

std::string window_id(QWidget* window) { return std::to_string(window->winId()); }

// What the dialog on show covers that the user must reach or see.
void note_what_the_dialog_covers() {
  const QRect dialog = current_dialog_widget()->frameGeometry();
  QMainWindow* owner = main_window_widget();
  const QToolBar* toolbar = owner->findChild<QToolBar*>();
  const QRect tools(toolbar->mapToGlobal(QPoint(0, 0)), toolbar->size());
  const QRect graph = graph_area_on_screen();
  int drawable_width = 0, drawable_height = 0;
  graph_area_size(drawable_width, drawable_height);
  const QRect drawable(graph.right() + 1 - drawable_width, graph.top(), drawable_width, drawable_height);
  walk << "covers toolbar " << dialog.intersects(tools) << std::endl;
  walk << "covers graph " << dialog.intersects(drawable) << std::endl;
  walk << "graph drawn in " << drawable_width * 100 / graph.width() << "% of its area" << std::endl;
}

bool step_done() { return std::filesystem::exists(root + step + ".done"); }

void end_step() {
  stop_timer(kPollTimer);
  stop_timer(kGiveUpTimer);
  save_screen_picture(root + step + ".png");
}

// The driver leaves at this event: another algorithm is selected and the
// event is not handed on to it.
int leave_the_analysis() {
  set_selected_algorithm(algorithm_row_of(kElsewhere));
  return 0;
}

// Sees every event of the driver's passes first, as the summary books do.
int user(int& type, Event& message, std::string& text) {
  if (text == "FOLLOW") {
    step = "follow";
    start_user(kFollowScript, {window_id(main_window_widget()), window_id(current_dialog_widget()),
                               root + "follow.txt"});
    return 1;
  }
  if (text.rfind("CLOSE ", 0) == 0) {
    step = "close_" + text.substr(6);
    start_user(kCloseScript, {window_id(current_dialog_widget()), root + step + ".txt"});
    return 1;
  }
  if (type == kEventTimer && message.value1 == kGiveUpTimer) {
    walk << step << " gave up" << std::endl;
    end_step();
    return leave_the_analysis();
  }
  if (type != kEventTimer || message.value1 != kPollTimer) return 0;
  if (!step_done()) {
    start_timer(kPollTimer, kPollMilliseconds);
    return 1;
  }
  end_step();
  if (step == "follow") {
    note_what_the_dialog_covers();
    OPEN_COMMAND_FILE(root + "close.bat");
    return 1;
  }
  walk << step << " still shown " << dialog_visible() << std::endl;
  return leave_the_analysis();
}

void run_analysis(int row, const std::function<void(int)>& driver, const std::string& lines) {
  std::ofstream(root + "close.bat") << "CLOSE " << ALGORITHM_ROW(row).key << "\n";
  std::ofstream(root + "start.bat") << lines;
  OPEN_COMMAND_FILE(root + "start.bat");
  set_selected_algorithm(row);
  driver(row);
}

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::start_walk(argc, argv, "platform_dialog_walk", root)) return 1;
  walk.open(root + "walk.txt");
  if (!testing_support::read_series(root, {"subject01.dat"})) return 1;
  install_summary_books_handler(user);
  run_analysis(algorithm_row_of("ApEn"), APEN_ANALYSIS, "FOLLOW\n");
  run_analysis(algorithm_row_of("Gantrelo"), GANTRELO_ANALYSIS, "CLOSE Gantrelo\n");
  run_analysis(algorithm_row_of("Deconv"), [](int row) { run_driver(row, deconv_analysis().driver); },
               "CLOSE Deconv\n");
  install_summary_books_handler(nullptr);
  return walk ? 0 : 1;
}
