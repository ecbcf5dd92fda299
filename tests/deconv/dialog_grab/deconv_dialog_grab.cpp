// Runs the Deconv analysis on a real display as the program does: a command
// file reads data/<file> and selects Deconv; the driver shows dialog 118 and
// the results graph of the default model, and the screen is saved. Then an
// answer file data/<answers> is read, the "# Half-Life" field is changed from
// 1 to 2 as the user would, and the screen is saved again. Usage:
// deconv_dialog_grab <root> <file> <answers>; writes into <root>:
//   default.png, half_lives.png, and model.txt with, for each of the two
//   moments, "title <text>", "values <column 1 of grid 1007>", "labels
//   <row labels, | between>" and "hidden <ids of the hidden fields>".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "analyses/analysis_table.h"
#include "data/data_store.h"
#include "deconv/deconv_driver.h"
#include "deconv/deconv_state.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/floating_point.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "session/user_teller.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "shell/main_program.h"

namespace {

using namespace tervalix;

constexpr int kGrid = deconv_field::kGrid;
constexpr int kHalfLives = deconv_field::kHalfLives;
constexpr int kSetHalfLivesStep = 59001;
constexpr int kLastPictureStep = 59002;

std::string root;
std::ofstream model;
bool finished = false;

// Lets the window system map, size and paint the windows; the events
// queued meanwhile are the program's to see, so they are queued again.
void settle() {
  std::vector<Event> taken;
  for (int i = 0; i < 40; ++i) {
    if (std::optional<Event> event = poll_event()) taken.push_back(*event);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  for (std::optional<Event> event = poll_event(); event; event = poll_event()) taken.push_back(*event);
  for (const Event& event : taken) post_event(event);
}

void describe_dialog() {
  model << "title " << dialog_title() << "\nvalues";
  for (double value : get_grid_column_double(kGrid, 1)) model << ' ' << value;
  model << "\nlabels ";
  for (int row = 1; row <= grid_rows(kGrid); ++row) model << grid_row_label(kGrid, row) << '|';
  model << "\nhidden";
  for (int field = 1001; field <= 1175; ++field) {
    if (field_exists(field) && field_state(field) == FieldState::kHidden) model << ' ' << field;
  }
  model << '\n';
}

void picture(const std::string& name) {
  settle();
  describe_dialog();
  if (!save_screen_picture(root + name)) std::fprintf(stderr, "deconv_dialog_grab: %s not saved\n", name.c_str());
}

void post_menu_event(int id) {
  Event event;
  event.kind = kEventMenuSelect;
  event.value1 = id;
  post_event(event);
}

// The steps of the run, taken where the summary books would take an event.
int take_step(int&, Event& message, std::string& command_text) {
  if (command_text == "PICTURE_OF_DEFAULT_MODEL") {
    picture("default.png");
    return 1;
  }
  if (message.kind != kEventMenuSelect) return 0;
  if (message.value1 == kSetHalfLivesStep) {
    put_field_integer(kHalfLives, 2);
    Event change;
    change.kind = kEventFieldChanged;
    change.window = 118;
    change.value1 = change.value2 = kHalfLives;
    post_event(change);
    post_menu_event(kLastPictureStep);
    return 1;
  }
  if (message.value1 == kLastPictureStep) {
    picture("half_lives.png");
    finished = true;
    post_menu_event(algorithm_item_id(algorithm_row_of("ApEn")));  // leaves the driver
    return 1;
  }
  return 0;
}

int fail(const char* step) {
  std::fprintf(stderr, "deconv_dialog_grab: %s\n", step);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: deconv_dialog_grab <root> <file> <answers>");
  prepare_floating_point();
  start_kit(argc, argv);
  bind_user_teller(question_module_teller());
  if (!kit_is_interactive()) return fail("no display");
  set_question_mode(QuestionMode::kUnattended);
  set_display_formatter([](const std::string& format, double value) { return format_values(format, value); });
  root = std::string(argv[1]) + "/";
  start_session_in(root);
  install_analysis_rows();
  INIT_DATA_SET_STORE();
  INIT_GRAPHICS_VIEWER();
  if (!load_main_menu(kMainMenu) || !load_toolbar(kMainToolbar)) return fail("menu or toolbar not loaded");
  show_main_window();
  BUILD_ALGORITHM_MENU();
  install_deconv_drivers();
  install_summary_books_handler(take_step);
  model.open(root + "model.txt");
  settle();
  std::ofstream(root + "run.bat") << "Algorithm Deconv\nREAD_NATIVE " << WORKING_FOLDER() << argv[2]
                                  << "\nPICTURE_OF_DEFAULT_MODEL\nDECON_BST_FROM_FILE\n"
                                  << WORKING_FOLDER() << argv[3] << "\n";
  if (!OPEN_COMMAND_FILE(root + "run.bat")) return fail("command file not opened");
  post_menu_event(kSetHalfLivesStep);  // read once the command file has ended
  while (!finished) MAIN_LOOP_PASS();
  return model ? 0 : fail("model not written");
}
