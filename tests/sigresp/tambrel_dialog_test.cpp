// The Tambrel driver in its dialog: selected with two data sets it takes set 1
// as input A and set 2 as the response F and lists the parameters in use in
// the grid; a change of Max Delay rebuilds the grid of the model, offscreen and
// on a real (Xvfb) display, whose picture is kept in the build's tests folder.
// Print and View hand the listing on; an estimate without usable response
// data is refused. The test acts as the user from the summary books' place in
// the driver pass, which sees every event first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "data/native_reader.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "session/termination.h"
#include "session/user_registry.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"
#include "shell/shell_fixture.h"
#include "sigresp/tambrel.h"
#include "sigresp/tambrel_fields.h"
#include "sigresp_fixture.h"
#include "support/own_display.h"
#include "support/picture_pixels.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_lines;
using testing_shell::scratch_session;
using testing_shell::write_text;
namespace fs = std::filesystem;

Event marker(int value) {
  Event event;
  event.kind = kEventFieldChanged;
  event.window = tambrel::kDialog;
  event.value1 = event.value2 = 9000 + value;
  return event;
}

std::function<int(const Event&)> user;

int acting_user(int&, Event& message, std::string&) { return user(message); }

Event push_button(int id) { return testing_support::push_button_event(id, tambrel::kDialog); }

// The reference case's input or response as a data file, its times moved on
// by shift.
void write_series(const fs::path& file, const std::string& series, double shift = 0.0) {
  const auto ref = sigresp_testing::reference();
  const auto X = sigresp_testing::column(ref.at("input"), 0);
  const auto Y = series == "input" ? sigresp_testing::column(ref.at("input"), 1)
                                   : sigresp_testing::column(ref.at("clean"), 0);
  std::string text = "!HANDLE = razevir_" + series + "\n";
  for (std::size_t i = 0; i < X.size(); ++i)
    text += std::to_string(Y[i]) + " 0.5 " + std::to_string(X[i] + shift) + " 1 -1.E35 -1.E35 -1.E35\n";
  write_text(file, text);
}

// Reads input A and the response F into the session and selects Tambrel.
void read_input_and_response(const scratch_session& session, double response_shift = 0.0) {
  for (const char* series : {"input", "response"}) {
    const std::string name = std::string("razevir_") + series + ".dat";
    write_series(session.file(name), series, series == std::string("response") ? response_shift : 0.0);
    int status = 0;
    READ_NATIVE_DATA_FILE(session.file(name).string(), name, status, 1);
    ASSERT_EQ(status, 0);
  }
  set_selected_algorithm(algorithm_row_of("Tambrel"));
}

// Runs the driver with the user acting at the markers until it leaves.
void run_driver(const analysis_driver& driver, std::function<int(const Event&)> acting) {
  user = std::move(acting);
  install_summary_books_handler(acting_user);
  clear_events();
  post_event(marker(1));
  tervalix::run_driver(algorithm_row_of("Tambrel"), driver);
  install_summary_books_handler(nullptr);
}

// The same on the state.
void run_driver(sr_state& s, std::function<int(const Event&)> acting) {
  run_driver([&s](int) { return tambrel_driver(s); }, std::move(acting));
}

// Leaves the analysis at the next marker.
int leave() {
  set_selected_algorithm(algorithm_row_of("ApEn"));
  post_event(marker(3));
  return 1;
}

TEST(TambrelDialog, TwoSetsGiveInputAAndResponseFAndMaxDelayRebuildsTheGrid) {
  scratch_session session;
  read_input_and_response(session);
  sr_state s;
  int grid_at_entry = 0, grid_after_change = 0, rows_at_entry = 0;
  std::string first_row, method;
  run_driver(s, [&](const Event& message) {
    if (message.value1 == 9001) {
      grid_at_entry = s.n_grid;
      rows_at_entry = grid_rows(tambrel::kGrid);
      first_row = grid_row_label(tambrel::kGrid, 1);
      method = get_choice_text(tambrel::kMethod) + "/" + get_choice_text(tambrel::kCriterion);
      put_field_double(tambrel::kMaxDelay, 20.0);
      Event change = marker(0);
      change.value1 = change.value2 = tambrel::kMaxDelay;
      post_event(change);
      post_event(marker(2));
      return 1;
    }
    if (message.value1 == 9002) {
      grid_after_change = s.n_grid;
      return leave();
    }
    return 0;
  });
  EXPECT_EQ(s.input_on[1], 1);
  EXPECT_EQ(s.input_set[1], 1);
  EXPECT_EQ(s.input_on[2], 0);
  EXPECT_EQ(s.response_set, 2);
  EXPECT_EQ(grid_at_entry, 721);
  EXPECT_EQ(rows_at_entry, 5);  // A_Slope, A_Y0, C(0), Basal Sec, Half_Life
  EXPECT_EQ(first_row, "A_Slope");
  EXPECT_EQ(method, "Levenberg-Marquardt/Least-Squares");  // the engine's defaults, held alike
  EXPECT_EQ(s.max_delay(), 20.0);
  EXPECT_EQ(grid_after_change, 711);
  EXPECT_FALSE(dialog_loaded(tambrel::kDialog));
}

Event changed(int field) {
  Event change = marker(0);
  change.value1 = change.value2 = field;
  return change;
}

// The analysis' entry keeps its settings from one visit to the next: the
// maximum delay set in one is what the next shows.
TEST(TambrelDialog, ItsEntryKeepsTheSettingsFromOneVisitToTheNext) {
  scratch_session session;
  read_input_and_response(session);
  const analysis_entry tambrel = tambrel_analysis();
  run_driver(tambrel.driver, [](const Event& message) {
    if (message.value1 != 9001) return message.value1 == 9002 ? leave() : 0;
    put_field_double(tambrel::kMaxDelay, 20.0);
    post_event(changed(tambrel::kMaxDelay));
    post_event(marker(2));
    return 1;
  });
  set_selected_algorithm(algorithm_row_of("Tambrel"));
  double shown_next = 0.0;
  run_driver(tambrel.driver, [&](const Event& message) {
    if (message.value1 != 9001) return 0;
    shown_next = get_field_double(tambrel::kMaxDelay);
    return leave();
  });
  EXPECT_EQ(shown_next, 20.0);
}

// The grid row of a parameter's label, 0 when it is not listed.
int grid_row_of(const std::string& label) {
  for (int row = 1; row <= grid_rows(tambrel::kGrid); ++row)
    if (grid_row_label(tambrel::kGrid, row) == label) return row;
  return 0;
}

// The options button, the lists, the maxima with their clamps, a value cell
// and a fit check box each change what the analysis holds.
TEST(TambrelDialog, ListsMaximaGridCellsAndCheckBoxesChangeTheModel) {
  scratch_session session;
  read_input_and_response(session);
  sr_state s;
  const int A = kSrInputOffset[1], B = kSrInputOffset[2], C = kSrInputOffset[3];
  std::string options_before, options_after, rows_after;
  bool hidden_before = false;
  int half_life_row = 0, flag_before = -1, basal_param = 0, basal_flag_before = -1;
  run_driver(s, [&](const Event& message) {
    if (message.value1 == 9001) {
      options_before = get_field_text(tambrel::kOptionsButton);
      hidden_before = s.options_hidden;
      post_event(push_button(tambrel::kOptionsButton));
      put_choice_selected(tambrel::kTransformField[1], 3);
      post_event(changed(tambrel::kTransformField[1]));
      put_choice_selected(tambrel::kSpreading, 2);
      post_event(changed(tambrel::kSpreading));
      put_choice_selected(tambrel::kCombination, 2);
      post_event(changed(tambrel::kCombination));
      // Delays below the smallest step or at the new maximum move to 0.4 of
      // it; a delay inside it stays, and the spreads likewise.
      s.parameters.value[A + kSrDelay] = 0.0;
      s.parameters.value[B + kSrDelay] = 50.0;
      s.parameters.value[C + kSrDelay] = 5.0;
      put_field_double(tambrel::kMaxDelay, 20.0);
      post_event(changed(tambrel::kMaxDelay));
      s.parameters.value[A + kSrSpread] = 5.0;
      s.parameters.value[B + kSrSpread] = 0.0;
      s.parameters.value[C + kSrSpread] = 10.0;
      put_field_double(tambrel::kMaxSpread, 10.0);
      post_event(changed(tambrel::kMaxSpread));
      post_event(marker(2));
      return 1;
    }
    if (message.value1 == 9002) {
      options_after = get_field_text(tambrel::kOptionsButton);
      for (int row = 1; row <= grid_rows(tambrel::kGrid); ++row) rows_after += grid_row_label(tambrel::kGrid, row) + " ";
      half_life_row = grid_row_of("Half_Life");
      if (half_life_row < 2) return leave();
      // A new value left in its cell, then the fit box of the same row.
      put_grid_cell_double(tambrel::kGrid, 1, half_life_row, 60.0);
      Event leave_cell = marker(0);
      leave_cell.value1 = leave_cell.value2 = tambrel::kGrid;
      leave_cell.x = pack_grid_cell(1, half_life_row);
      leave_cell.y = pack_grid_cell(1, half_life_row - 1);
      post_event(leave_cell);
      flag_before = s.parameters.fit_flag[kSrHalfLife];
      put_grid_cell_check_box(tambrel::kGrid, 2, half_life_row, flag_before == 0);
      Event box = marker(0);
      box.value1 = box.value2 = tambrel::kGrid;
      box.x = box.y = pack_grid_cell(2, half_life_row);
      post_event(box);
      // A click into the box of the row above toggles it as it enters the
      // cell: the move from the value cell is the only event.
      basal_param = s.parameters.grid_param[half_life_row - 1];
      basal_flag_before = s.parameters.fit_flag[basal_param];
      put_grid_cell_check_box(tambrel::kGrid, 2, half_life_row - 1, basal_flag_before == 0);
      Event click = marker(0);
      click.value1 = click.value2 = tambrel::kGrid;
      click.x = pack_grid_cell(1, half_life_row);
      click.y = pack_grid_cell(2, half_life_row - 1);
      post_event(click);
      post_event(marker(4));
      return 1;
    }
    return message.value1 == 9004 ? leave() : 0;
  });
  EXPECT_NE(s.options_hidden, hidden_before);
  EXPECT_EQ(options_before, hidden_before ? "Show Options" : "Hide Options");
  EXPECT_EQ(options_after, hidden_before ? "Hide Options" : "Show Options");
  EXPECT_EQ(s.transform[1], 3);
  EXPECT_EQ(s.spreading, 2);
  EXPECT_EQ(s.combination, 2);
  EXPECT_EQ(rows_after, "A_Delay A_Spread A_High_limit A_Slope A_Threshold C(0) Basal Sec Half_Life ");
  EXPECT_EQ(s.max_delay(), 20.0);
  EXPECT_EQ(s.parameters.value[A + kSrDelay], 8.0);
  EXPECT_EQ(s.parameters.value[B + kSrDelay], 8.0);
  EXPECT_EQ(s.parameters.value[C + kSrDelay], 5.0);
  EXPECT_EQ(s.max_spread(), 10.0);
  EXPECT_EQ(s.parameters.value[A + kSrSpread], 5.0);
  EXPECT_EQ(s.parameters.value[B + kSrSpread], 4.0);
  EXPECT_EQ(s.parameters.value[C + kSrSpread], 4.0);
  ASSERT_GE(half_life_row, 2);
  EXPECT_EQ(s.parameters.value[kSrHalfLife], 60.0);
  EXPECT_EQ(s.parameters.fit_flag[kSrHalfLife], flag_before == 0 ? 1 : 0);
  ASSERT_NE(basal_param, 0);
  EXPECT_EQ(s.parameters.fit_flag[basal_param], basal_flag_before == 0 ? 1 : 0);
}

// Print records its command and hands the listing to the printer, View to the
// editor, and the dialog shows again.
TEST(TambrelDialog, PrintAndViewHandTheListingToThePrinterAndTheEditor) {
  scratch_session session;
  read_input_and_response(session);
  for (const char* setting : {"Printer", "Editor"}) {
    const std::string recorder = session.file(setting).string();
    testing_support::write_script(recorder, "for a in \"$@\"; do last=$a; done\nprintf '%s\\n' \"$last\" > " +
                                                recorder + ".txt");
    USER_REGISTRY_SET(setting, recorder);
  }
  sr_state s;
  bool shown_again = false;
  run_driver(s, [&](const Event& message) {
    if (message.value1 == 9001) {
      write_text(s.listing_file, "razevir listing\n");
      post_event(push_button(kPrintButton));
      post_event(push_button(tambrel::kView));
      post_event(marker(2));
      return 1;
    }
    if (message.value1 == 9002) {
      shown_again = dialog_loaded(tambrel::kDialog) && current_dialog() == tambrel::kDialog && dialog_visible();
      return leave();
    }
    return 0;
  });
  for (const char* setting : {"Printer", "Editor"})
    EXPECT_EQ(read_lines(session.file(std::string(setting) + ".txt")), std::vector<std::string>{s.listing_file})
        << setting;
  EXPECT_TRUE(shown_again);
  EXPECT_TRUE(contains(session.command_lines(), kPrintKeyword));
}

// Without a response value in the model's range the estimate is refused with
// a box and no listing is written.
TEST(TambrelDialog, AnEstimateWithoutUsableResponseDataIsRefused) {
  scratch_session session;
  read_input_and_response(session, 10000.0);  // the response begins after the input has ended
  queue_box_answer(kAnswerYes);
  sr_state s;
  run_driver(s, [&](const Event& message) {
    if (message.value1 == 9001) {
      fs::remove(s.listing_file);
      post_event(push_button(tambrel::kEstimate));
      post_event(marker(2));
      return 1;
    }
    return message.value1 == 9002 ? leave() : 0;
  });
  EXPECT_EQ(s.n_used, 0);
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"No usable data",
                                                         "The response has no usable data\rin the range of the model."}));
  EXPECT_FALSE(fs::exists(s.listing_file));
  clear_question_record();
}

// The dialog holds its values to the ranges a replay holds them to: the Max
// Delay spinner stops at 0.179E309, and a convergence limit of 3 in its text field
// refuses the estimate with a box, recording and listing nothing.
TEST(TambrelDialog, AnEstimateOutsideTheReplayedRangesIsRefused) {
  scratch_session session;
  read_input_and_response(session);
  queue_box_answer(kAnswerYes);
  double max_delay = 0.0;
  sr_state s;
  run_driver(s, [&](const Event& message) {
    if (message.value1 == 9001) {
      put_field_double(tambrel::kMaxDelay, 1.7976931348623157E308);
      max_delay = get_field_double(tambrel::kMaxDelay);
      put_field_double(tambrel::kMaxDelay, 0.0);
      put_field_double(tambrel::kConvLimit, 3.0);
      post_event(push_button(tambrel::kEstimate));
      post_event(marker(2));
      return 1;
    }
    return message.value1 == 9002 ? leave() : 0;
  });
  EXPECT_EQ(max_delay, 0.179E309);
  const std::vector<std::string> asked = asked_questions();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Please select new parameters.");
  EXPECT_NE(asked[1].find("convergence limit"), std::string::npos) << asked[1];
  EXPECT_NE(asked[1].find("is not a number from 1E-08 to 2."), std::string::npos) << asked[1];
  EXPECT_FALSE(contains(session.command_lines(), kEstimateKeyword));
  clear_question_record();
}

// The listing is written as a new file in place of whatever has its name: a
// link put there leads nowhere.
TEST(TambrelDialog, AnEstimateReplacesALinkAtTheListingsName) {
  scratch_session session;
  read_input_and_response(session);
  const std::string victim = session.file("victim.txt").string();
  write_text(victim, "kept\n");
  queue_box_answer(kAnswerYes);  // no parameter is checked: nothing to fit, but the listing is written
  sr_state s;
  run_driver(s, [&](const Event& message) {
    if (message.value1 == 9001) {
      fs::remove(s.listing_file);
      fs::create_symlink(victim, s.listing_file);
      post_event(push_button(tambrel::kEstimate));
      post_event(marker(2));
      return 1;
    }
    return message.value1 == 9002 ? leave() : 0;
  });
  EXPECT_EQ(read_lines(victim), std::vector<std::string>{"kept"});
  EXPECT_FALSE(fs::is_symlink(s.listing_file));
  EXPECT_FALSE(read_lines(s.listing_file).empty());
  clear_question_record();
}

// A series whose times do not increase cannot carry the model: a response
// with two samples at one time (as the data spreadsheet can leave it) is
// refused with a box naming the point, and the driver tells that it got no
// data.
TEST(TambrelDialog, AResponseWithTwoSamplesAtOneTimeIsRefused) {
  scratch_session session;
  read_input_and_response(session);
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(2, points);
  points[6].X = points[5].X;
  ASSERT_TRUE(PUT_DATA_SET_POINTS(2, points));
  queue_box_answer(kAnswerYes);
  queue_box_answer(kAnswerYes);
  sr_state s;
  run_driver(s, [](const Event& message) { return message.value1 == 9001 ? leave() : 0; });
  EXPECT_EQ(asked_questions(),
            (std::vector<std::string>{"Please select a new data set.",
                                      "Tambrel cannot use the data set razevir_response:\rTIME(7) = 50.0000 does not "
                                      "come after TIME(6) = 50.0000: the times must rise.",
                                      "Get Data Error ", "The GET_NEW_DATA returned an error."}));
  clear_question_record();
}

// Under Xvfb the dialog opens on the main window with the two sets and its
// picture is saved; the change of Max Delay rebuilds the grid there too.
TEST(TambrelDialog, UnderXvfbTheDialogShowsTheTwoSetsAndIsGrabbed) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  testing_shell::program_root program;
  for (const char* series : {"input", "response"})
    write_series(program.data(std::string("razevir_") + series + ".dat"), series);
  ProcessRequest request;
  request.arguments = testing_support::on_own_display("1280x1024", {TAMBREL_DIALOG_GRAB, program.root.string()});
  request.environment = {"QT_QPA_PLATFORM=xcb"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_EQ(result.exit_code, 0);

  std::ifstream state(program.root / "state.txt");
  int input_on = 0, set_of_a = 0, response_set = 0, rows = 0, grid = 0, grid_after = 0;
  std::string first_row;
  state >> input_on >> set_of_a >> response_set >> rows >> first_row >> grid >> grid_after;
  EXPECT_EQ(input_on, 1);
  EXPECT_EQ(set_of_a, 1);
  EXPECT_EQ(response_set, 2);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(first_row, "A_Slope");
  EXPECT_EQ(grid, 721);
  EXPECT_EQ(grid_after, 711);

  const std::string grab = std::string(SIGRESP_GRAB_FOLDER) + "/tambrel_dialog.png";
  fs::copy_file(program.root / "dialog.png", grab, fs::copy_options::overwrite_existing);
  // Dark pixels of the top left corner.
  const std::vector<long> dark = testing_support::picture_pixel_numbers((program.root / "numbers.txt").string(),
                                                                        "dark", {grab, "0", "0", "400", "300"});
  ASSERT_EQ(dark.size(), 1u);
  EXPECT_GT(dark[0], 100);  // the labels' text and frames, not an empty window
}

}  // namespace
}  // namespace tervalix
