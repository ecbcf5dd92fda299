// Cross-ApEn on a real display as a user meets it after a calculation: the
// user clicks into R=, presses Tab without changing anything, then clicks
// Print Results (real pointer and key events through the X server, sent by
// xdotool once the dialog has the focus). Usage: platform_xapen_walk <root>, <root> being a scratch root
// folder whose data folder holds subject01.dat and subject02.dat. Writes
// <root>/walk.txt: the field changes the dialog reported, then "printed" when
// the click reached Print Results or "no print" when it found no button.
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <string>

#include "data/data_store.h"
#include "irregularity/irregularity_drivers.h"
#include "irregularity/series_pair.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/qt_internal.h"
#include "platform/questions.h"
#include "resources/dialog_fields.h"
#include "numeric_text/floating_point.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"
#include "support/display_session.h"

namespace {

using namespace tervalix;

constexpr int kXApEnDialog = ui::cross_approximate_entropy::kDialog, kRField = ui::cross_approximate_entropy::kRValue;
constexpr int kGiveUpTimer = 99;
// Longer than the user's wait for the dialog (display_wait.sh), which says
// so itself when it gives up.
constexpr int kGiveUpMilliseconds = 150000;

std::ofstream walk;

// The position of a field's centre in the current dialog's window, wherever
// the window manager puts that window.
QPoint centre_of(int field) {
  for (QWidget* widget : current_dialog_widget()->findChildren<QWidget*>())
    if (widget->property("fieldId").toInt() == field) return widget->mapTo(widget->window(), widget->rect().center());
  return {};
}

// The driver leaves at this event: another algorithm is selected and the
// event is not handed on to it.
int leave_the_analysis(const char* outcome) {
  walk << outcome << std::endl;
  set_selected_algorithm(algorithm_row_of("ApEn"));
  return 0;
}

// Sees every event of the driver's passes first, as the summary books do.
int user(int& type, Event& message, std::string& text) {
  if (text == "USER_STARTS") {
    const QPoint r = centre_of(kRField), print = centre_of(kPrintButton);
    // The user waits for the dialog to have the focus, then acts on it.
    ProcessRequest user;
    user.arguments = {"sh", "-c",
                      ". \"$1\" && dialog=$(active_dialog) && xdotool mousemove --window \"$dialog\" --sync $2 $3 "
                      "click 1 sleep 0.5 key Tab sleep 0.5 mousemove --window \"$dialog\" --sync $4 $5 click 1",
                      "xapen_walk_user", TERVALIX_SOURCE_DIR "/tests/support/display_wait.sh", std::to_string(r.x()),
                      std::to_string(r.y()), std::to_string(print.x()), std::to_string(print.y())};
    user.wait = false;
    run_program(user);
    start_timer(kGiveUpTimer, kGiveUpMilliseconds);
    return 1;
  }
  if (type == kEventFieldChanged && message.window == kXApEnDialog) {
    walk << "field " << message.value1 << " -> " << message.value2 << std::endl;
    return 0;  // the driver's own
  }
  if (type == kEventPushButton && message.window == kXApEnDialog && message.value1 == kPrintButton)
    return leave_the_analysis("printed");
  if (type == kEventTimer && message.value1 == kGiveUpTimer) return leave_the_analysis("no print");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  if (!testing_support::start_walk(argc, argv, "platform_xapen_walk", root)) return 1;
  walk.open(root + "walk.txt");

  std::ofstream(root + "walk.bat") << "READ_NATIVE " << WORKING_FOLDER() << "subject01.dat\n"
                                   << "READ_NATIVE " << WORKING_FOLDER() << "subject02.dat\nSETS_READ\n"
                                   << "XAPEN_CALCULATE\n1\n2\n0.2\n3\nUSER_STARTS\n";
  if (!OPEN_COMMAND_FILE(root + "walk.bat")) return 1;
  testing_support::run_until("SETS_READ");
  install_summary_books_handler(user);
  set_selected_algorithm(algorithm_row_of("X_ApEn"));
  series_pair pair;
  X_APEN_ANALYSIS(algorithm_row_of("X_ApEn"), pair);
  install_summary_books_handler(nullptr);
  return walk ? 0 : 1;
}
