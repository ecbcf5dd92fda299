// The data spreadsheet on a real display under a window manager, closed by
// the window's own means as a user closes it. Usage: platform_sheet_walk
// <root>, <root> being a scratch root folder whose data folder holds
// razevir_morning.dat.
// In ApEn the spreadsheet is opened and the user closes it by its close box
// (a click on Openbox's close button), by Alt+F4 and by Escape; after each
// the user clicks the graph, and the program notes how the sheet ended.
// Then ApEn calculates. Writes <root>/walk.txt, a line for each close:
//   <how>: sheet loaded L, open O, analysis dialog shown S, finish recorded F,
//   menus enabled M, crop strip shown C
// and "calculated <the log's ApEn line>" at the end; a picture of the
// screen after each step (<root>/<how>.png).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "graphics/graph_work_files.h"
#include "irregularity/irregularity_drivers.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/qt_internal.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "shell/spreadsheet_presence.h"
#include "support/display_session.h"

namespace {

using namespace tervalix;

const char* const kElsewhere = "Quillotan";  // an analysis the walk never runs
const char* const kScripts = TERVALIX_SOURCE_DIR "/tests/support/display_wait.sh";
// The menu items the open sheet greys: Run a Batch File, the algorithm menu,
// Data SpreadSheet.
constexpr int kGreyedItems[] = {40005, 40031, kSpreadsheetItem};
// A line of the sheet's crop strip in the graph work file.
constexpr const char* kCropStrip = " 3.75 11.8 10. 10.9";

std::string root;
std::ofstream walk;
std::string step;  // how the sheet is closed this time
int analysis_dialog = 0;

// The user waits for the sheet, closes it as asked, waits until it has gone
// and clicks the graph, whatever became of the waits, so that the program
// always hears of the step's end. Openbox's close button ends the title bar
// (layout NLIMC): half a title's height in from the frame's right edge.
const char* const kCloseScript = R"sh(. "$1"; how=$2 click_x=$3 click_y=$4 done=$5
gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
close_box() {
  set -- $(xprop -id "$1" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $4, $5}') \
    $(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} END{print x, y, w}')
  xdotool mousemove $(($3 + $5 + $1 - $2 / 2 - 2)) $(($4 - $2 / 2)) click 1
}
if sheet=$(window_named 'SpreadSheet --') && activate "$sheet"; then
  case $how in
    box) close_box "$sheet" ;;
    alt_f4) xdotool key alt+F4 ;;
    escape) xdotool key Escape ;;
  esac
  wait_until "the sheet to go" gone "$sheet"
fi
touch "$done"
xdotool mousemove "$click_x" "$click_y" click 1
)sh";

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool file_holds(const std::string& path, const std::string& text) {
  for (const std::string& line : lines_of(path))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

void start_user(const std::string& how) {
  const QRect graph = graph_area_on_screen();
  ProcessRequest user;
  user.arguments = {"sh", "-c", kCloseScript, "close", kScripts, how, std::to_string(graph.right() - 20),
                    std::to_string(graph.bottom() - 20), root + how + ".done"};
  user.wait = false;
  run_program(user);
}

bool all_enabled() {
  for (const int item : kGreyedItems)
    if (!menu_enabled(item)) return false;
  return true;
}

void note_how_the_sheet_ended() {
  const std::vector<std::string> history = lines_of(session_files().command_file);
  const bool shown = current_dialog() == analysis_dialog && dialog_visible();
  walk << step << ": sheet loaded " << dialog_loaded(128) << ", open " << spreadsheet_open()
       << ", analysis dialog shown " << shown << ", finish recorded "
       << (!history.empty() && history.back() == "SPREADSHEET_FINISH") << ", menus enabled " << all_enabled()
       << ", crop strip shown " << file_holds(graph_work_file_2(), kCropStrip)
       << std::endl;
  save_screen_picture(root + step + ".png");
}

// The next step: a close of the sheet, or the calculation.
void next_step(const std::string& how) {
  step = how;
  std::ofstream(root + "step.bat") << (how.empty() ? "APEN_CALCULATE\n0\n1\n0.2\n10\nCALCULATED\n"
                                                    : "CLOSE_SHEET " + how + "\nSPREADSHEET\n");
  OPEN_COMMAND_FILE(root + "step.bat");
}

std::string last_apen_line() {
  std::string found;
  for (const std::string& line : lines_of(session_files().log_file))
    if (line.find("ApEn(") != std::string::npos) found = line;
  return found;
}

// Sees every event of the driver's passes first, as the summary books do.
int user(int& type, Event&, std::string& text) {
  if (text.rfind("CLOSE_SHEET ", 0) == 0) {
    analysis_dialog = current_dialog();
    start_user(step);
    return 1;
  }
  if (text == "CALCULATED") {
    walk << "calculated " << last_apen_line() << std::endl;
    set_selected_algorithm(algorithm_row_of(kElsewhere));
    return 0;
  }
  if (type != kEventMouseDown || step.empty() || !std::filesystem::exists(root + step + ".done")) return 0;
  note_how_the_sheet_ended();
  next_step(step == "box" ? "alt_f4" : step == "alt_f4" ? "escape" : "");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::start_walk(argc, argv, "platform_sheet_walk", root)) return 1;
  walk.open(root + "walk.txt");
  if (!testing_support::read_series(root, {"razevir_morning.dat"})) return 1;
  install_summary_books_handler(user);
  next_step("box");
  set_selected_algorithm(algorithm_row_of("ApEn"));
  APEN_ANALYSIS(algorithm_row_of("ApEn"));
  install_summary_books_handler(nullptr);
  return walk ? 0 : 1;
}
