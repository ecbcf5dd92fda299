// Opens the Tambrel dialog on a real display as a user meets it: the main
// window with two data sets read and Tambrel selected. Saves the dialog as
// shown, changes Max Delay and leaves the analysis. Usage:
// tambrel_dialog_grab <root>, where <root> is a scratch root folder holding
// data/razevir_input.dat and data/razevir_response.dat; writes into <root>:
//   dialog.png and state.txt with the words "input_on set_of_A response_set
//   grid_rows first_row_label grid_points grid_points_after_the_change".
#include <cstdio>
#include <fstream>
#include <string>

#include "analyses/analysis_table.h"
#include "data/data_store.h"
#include "data/native_reader.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/floating_point.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "session/user_teller.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"
#include "shell/main_program.h"
#include "sigresp/core/sr_state.h"
#include "sigresp/tambrel.h"
#include "sigresp/tambrel_fields.h"
#include "support/display_settle.h"

namespace {

using namespace tervalix;

int fail(const char* step) {
  std::fprintf(stderr, "tambrel_dialog_grab: %s\n", step);
  return 1;
}

// An event the driver hands to the summary books' place unhandled, so that
// this program can act as the user there.
Event marker(int value) {
  Event event;
  event.kind = kEventFieldChanged;
  event.window = tambrel::kDialog;
  event.value1 = event.value2 = 9000 + value;
  return event;
}

std::string root;
bool grabbed = false;
std::ofstream state;
// The analysis' state, as its entry would hold it.
sr_state analysis;

int act_as_user(int&, Event& message, std::string&) {
  const sr_state& s = analysis;
  if (message.value1 == 9001) {
    testing_support::settle_display();
    grabbed = save_dialog_picture(root + "dialog.png");
    state << s.input_on[1] << ' ' << s.input_set[1] << ' ' << s.response_set << ' ' << grid_rows(tambrel::kGrid)
          << ' ' << grid_row_label(tambrel::kGrid, 1) << ' ' << s.n_grid;
    put_field_double(tambrel::kMaxDelay, 20.0);
    Event change = marker(0);
    change.value1 = change.value2 = tambrel::kMaxDelay;
    post_event(change);
    post_event(marker(2));
    return 1;
  }
  if (message.value1 == 9002) {
    state << ' ' << s.n_grid << '\n';
    set_selected_algorithm(algorithm_row_of("ApEn"));
    post_event(marker(3));
    return 1;
  }
  return 0;
}

bool read_set(const std::string& name) {
  int status = 0;
  READ_NATIVE_DATA_FILE(WORKING_FOLDER() + name, name, status, 1);
  return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: tambrel_dialog_grab <root>");
  prepare_floating_point();
  start_kit(argc, argv);
  bind_user_teller(question_module_teller());
  if (!kit_is_interactive()) return fail("no display");
  set_question_mode(QuestionMode::kUnattended);
  root = std::string(argv[1]) + "/";
  start_session_in(root);
  install_analysis_rows();
  INIT_DATA_SET_STORE();
  if (!load_main_menu(kMainMenu) || !load_toolbar(kMainToolbar)) return fail("menu or toolbar not loaded");
  show_main_window();
  BUILD_ALGORITHM_MENU();
  testing_support::settle_display();
  if (!read_set("razevir_input.dat") || !read_set("razevir_response.dat")) return fail("data not read");

  state.open(root + "state.txt");
  set_selected_algorithm(algorithm_row_of("Tambrel"));
  install_summary_books_handler(act_as_user);
  post_event(marker(1));
  TAMBREL_ANALYSIS(algorithm_row_of("Tambrel"), analysis);
  install_summary_books_handler(nullptr);
  if (!grabbed) return fail("dialog picture not saved");
  return state ? 0 : fail("state not written");
}
