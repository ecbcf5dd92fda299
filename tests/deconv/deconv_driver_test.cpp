// The Deconv and Quillotan driver in the program's own loop over command
// files and posted events: the dialog it opens, the edits of the model in
// the grid, the track bars and the half-life field, the answer file it
// reads, and what Store, Recall and Clear leave in the data set, the log and
// the command history. Steps the test takes inside the running driver
// arrive as menu events that the summary-books hook takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <utility>

#include "data/data_store.h"
#include "deconv/deconv_calculate.h"
#include "deconv/deconv_driver.h"
#include "deconv/deconv_fit_files.h"
#include "deconv/deconv_state.h"
#include "deconv/parameter_set.h"
#include "graphics/graph_options.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/random.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "session/termination.h"
#include "session/user_registry.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "shell/main_program.h"
#include "shell/shell_fixture.h"
#include "support/test_files.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_lines;
using testing_shell::session_ended;
using testing_shell::write_text;
namespace fs = std::filesystem;

constexpr int kGrid = deconv_field::kGrid;
constexpr int kHalfLivesField = deconv_field::kHalfLives;
constexpr int kStepItem = 59000;  // menu ids from here on are the test's steps

std::vector<std::function<void()>> steps;
// The state of the driver the tests run, which they look into.
deconv_state driver_state;

// Runs a step the test posted; every other event goes on to the driver.
int run_test_step(int&, Event& message, std::string&) {
  if (message.kind != kEventMenuSelect || message.value1 < kStepItem) return 0;
  steps[static_cast<std::size_t>(message.value1 - kStepItem)]();
  return 1;
}

// Twenty samples every 10 minutes at 10, points 5 to 8 at 20.
std::string one_pulse_file() {
  std::string text = "!HANDLE = razevir pulse\n!FILETYPE = razevir ng/ml\n";
  for (int i = 1; i <= 20; ++i) {
    text += (i >= 5 && i <= 8 ? "20" : "10") + std::string(" 3 ") + std::to_string(10 * i) + " 2 -1.E35 -1.E35 -1.E35\n";
  }
  return text;
}

Event field_change(int left, int entered, int left_cell = 0, int entered_cell = 0) {
  Event event;
  event.kind = kEventFieldChanged;
  event.window = 118;
  event.value1 = left;
  event.value2 = entered;
  event.x = left_cell;
  event.y = entered_cell;
  return event;
}

Event button(int id) { return testing_support::push_button_event(id, 118); }

// A move inside the grid from one cell to another.
Event cell_move(int column_left, int row_left, int column_entered, int row_entered) {
  return field_change(kGrid, kGrid, pack_grid_cell(column_left, row_left), pack_grid_cell(column_entered, row_entered));
}

std::vector<double> grid_values() { return get_grid_column_double(kGrid, 1); }

class DeconvDriver : public testing_shell::driver_test {
 protected:
  void SetUp() override {
    driver_test::SetUp();
    write_text(session.root / "data" / "pulse20.dat", one_pulse_file());
    install_deconv_drivers();
    install_summary_books_handler(run_test_step);
    steps.clear();
    driver_state = deconv_state{};
    start();
  }
  void TearDown() override {
    install_summary_books_handler(nullptr);
    driver_test::TearDown();
  }

  void start() {
    write_text(session.file("start.bat"), "Algorithm Deconv\nREAD_NATIVE pulse20.dat\n");
    ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("start.bat").string()));
    MAIN_LOOP_PASS();
    MAIN_LOOP_PASS();
    ASSERT_EQ(DATA_SET_COUNT(), 1);
  }

  // The argument lines of the last recorded decon_CALCULATE, each value
  // line as its value with one decimal and its flag.
  std::vector<std::string> recorded_calculate() const {
    const std::vector<std::string> history = session.command_lines();
    const auto keyword = std::find(history.rbegin(), history.rend(), "decon_CALCULATE");
    if (keyword == history.rend()) return {};
    std::vector<std::string> lines(keyword.base(), history.end());
    if (lines.size() < 5) return lines;
    const std::size_t np = static_cast<std::size_t>(std::stoi(lines[0]));
    lines.resize(std::min(lines.size(), 5 + np));
    for (std::size_t i = 5; i < lines.size(); ++i) {
      std::istringstream words(lines[i]);
      double value = 0;
      int flag = -1;
      words >> value >> flag;
      char text[64];
      std::snprintf(text, sizeof text, "%.1f %d", value, flag);
      lines[i] = text;
    }
    return lines;
  }

  // A step taken inside the running driver, in the order of the events.
  void step(std::function<void()> action) {
    Event event;
    event.kind = kEventMenuSelect;
    event.value1 = kStepItem + static_cast<int>(steps.size());
    steps.push_back(std::move(action));
    post_event(event);
  }

  // Runs the driver of the mode over the command lines, then the posted
  // events, until another algorithm is chosen.
  void run(const std::string& lines, int mode = kDeconvMode) {
    write_text(session.file("run.bat"), lines);
    ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
    Event leave;
    leave.kind = kEventMenuSelect;
    leave.value1 = algorithm_item_id(algorithm_row_of("ApEn"));
    post_event(leave);
    const int row = mode == kDeconvMode ? algorithm_row_of("Deconv") : algorithm_row_of("Quillotan");
    set_selected_algorithm(row);
    DECONV_ANALYSIS(driver_state, row, mode);
  }

  // Runs the driver over the command lines only, leaving at their end: a
  // fit takes every event queued while it runs.
  void replay(const std::string& lines) {
    write_text(session.file("run.bat"), lines + "Algorithm ApEn\n");
    ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
    set_selected_algorithm(algorithm_row_of("Deconv"));
    DECONV_ANALYSIS(driver_state, algorithm_row_of("Deconv"), kDeconvMode);
  }

  data_set_record stored_record() const {
    data_set_record record;
    GET_DATA_SET_RECORD(record, 1);
    return record;
  }

  std::vector<fs::path> listings() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(TEMP_FOLDER())) {
      if (entry.path().filename().string().rfind("LIST_", 0) == 0) found.push_back(entry.path());
    }
    return found;
  }
};

TEST_F(DeconvDriver, DeconvOpensWithTheDefaultModelAndLeavesNoListing) {
  step([&] {
    EXPECT_EQ(dialog_title(), "Deconv Analysis");
    EXPECT_EQ(grid_rows(kGrid), 4);
    EXPECT_EQ(grid_values(), (std::vector<double>{0.0, 0.0, 5.0, 50.0}));
    EXPECT_EQ(grid_row_label(kGrid, 3), "SEC.SD.      ");
    EXPECT_EQ(grid_row_label(kGrid, 4), "HALF-LIFE(1) ");
    EXPECT_FALSE(get_grid_cell_check_box(kGrid, 2, 4));
    EXPECT_EQ(get_field_text(1019), "razevir pulse");
    EXPECT_EQ(get_field_integer(kHalfLivesField), 1);
    EXPECT_EQ(get_track_bar(1039), 50);  // 50 of a full scale of 100
    EXPECT_EQ(get_track_bar(1037), 80);  // 5 of 2.5 sampling intervals
    EXPECT_EQ(get_field_text(1001).rfind("RMS Weighted Residual = ", 0), 0u) << get_field_text(1001);
    for (int field : {1048, 1049, 1050, 1051, 1175, 1012, 1013, 1029, 1031, 1032, 1033, 1034}) {
      EXPECT_EQ(field_state(field), FieldState::kHidden) << field;
    }
    EXPECT_EQ(field_state(1040), FieldState::kDisabled);
    EXPECT_EQ(field_state(1042), FieldState::kDisabled);
    const auto lists = listings();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(read_lines(lists[0]), std::vector<std::string>{" Deconv Output"});
  });
  run("");
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_FALSE(dialog_loaded(118));
  EXPECT_TRUE(listings().empty());
  EXPECT_EQ(stored_record().INTEGER(1), 0);  // nothing stored without Store Results
}

// The driver's handlers and its redisplay act on dialog 118 while another
// dialog has been made current meanwhile.
TEST_F(DeconvDriver, ItsHandlersAndItsRedisplayActOnItsDialogWhicheverIsCurrent) {
  step([] {
    driver_state.copy.record.ANSWER(1) = 7.0;
    ASSERT_TRUE(load_dialog(131));
    refresh_model(driver_state);
    EXPECT_EQ(current_dialog(), 131);
    EXPECT_EQ(DialogHandle(118).get_grid_cell_double(kGrid, 1, 1), 7.0);
  });
  step([] { EXPECT_EQ(current_dialog(), 118); });
  run("");
  EXPECT_EQ(steps.size(), 2u);
  EXPECT_TRUE(DialogHandle(131).loaded());
  DialogHandle(131).unload();
}

TEST_F(DeconvDriver, QuillotanShowsItsFieldsAndTheTriageBoxHidesThePField) {
  step([] {
    EXPECT_EQ(dialog_title(), "Quillotan Analysis");
    for (int field : {1048, 1049, 1050, 1051, 1175}) EXPECT_EQ(field_state(field), FieldState::kEnabled) << field;
    EXPECT_TRUE(get_check_box(1048));
    EXPECT_NEAR(get_field_real(1049), 0.05f, 1e-6f);
  });
  post_event(field_change(1019, 1048));
  step([] {
    EXPECT_FALSE(get_check_box(1048));
    EXPECT_EQ(field_state(1049), FieldState::kHidden);
    EXPECT_EQ(field_state(1050), FieldState::kHidden);
  });
  run("", kQuillotanMode);
  EXPECT_EQ(steps.size(), 2u);
}

TEST_F(DeconvDriver, ClearStoreAndRecallReachTheDataSetLogAndHistory) {
  step([] { EXPECT_EQ(field_state(1029), FieldState::kHidden); });
  run("");
  run("DECON_CLEAR\nSTORE_RESULTS\nRECALL_RESULTS\n");
  step([] { EXPECT_EQ(field_state(1029), FieldState::kEnabled); });  // the stored model is in its slot
  run("");
  const data_set_record record = stored_record();
  EXPECT_EQ(record.FILESUBTYPE, "DECONV");
  EXPECT_EQ(record.INTEGER(1), 1);
  EXPECT_EQ(record.ANSWER(4), 50.0);
  EXPECT_TRUE(is_missing(record.ANSWER(5)));
  EXPECT_TRUE(is_missing(record.ANSWER(200)));
  EXPECT_EQ(record.INTEGER(1, kDeconvSlot), 1);
  EXPECT_EQ(record.ANSWER(3, kDeconvSlot), 5.0);
  EXPECT_NE(record.REAL(2), 0.0f);  // the variance of the model shown
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(1, points);
  EXPECT_NEAR(points[0].FX1, 0.0f, 1e-6f);  // the default model's curve and secretion
  EXPECT_EQ(points[0].FX2, 0.0f);

  const auto log = session.log_lines();
  for (const char* line : {"Clear Peaks", "Current Results Stored", "Current Results Recalled"}) {
    EXPECT_TRUE(contains(log, line)) << line;
  }
  const auto history = session.command_lines();
  EXPECT_TRUE(contains(history, "DECON_CLEAR"));
  EXPECT_TRUE(contains(history, "STORE_RESULTS"));
  EXPECT_FALSE(contains(history, "RECALL_RESULTS"));
}

// Store Results keeps a model edited by hand as it stands, with nothing
// calculated: here a stored model with one pulse whose half-life is typed
// anew. Without a pulse the same edit leaves an empty model, stored all the
// same: Store stores the current model, whatever it holds.
TEST_F(DeconvDriver, StoreKeepsAHandEditedModelEvenAnEmptyOne) {
  for (const int pulses : {1, 0}) {
    SCOPED_TRACE(pulses);
    data_set_record record = stored_record();
    record.INTEGER(1) = 1;
    record.INTEGER(2) = 4;
    record.INTEGER(3) = pulses;
    record.INTEGER(4) = 5;
    record.ANSWER(1) = 0.1;
    record.ANSWER(2) = 2.0;
    record.ANSWER(3) = 5.0;
    record.ANSWER(4) = 45.0;
    record.ANSWER(5) = 300.0;
    record.ANSWER(6) = 0.5;
    ASSERT_TRUE(PUT_DATA_SET_RECORD(1, record));
    clear_question_record();
    step([] { put_grid_cell_double(kGrid, 1, 4, 60.0); });  // typed into HALF-LIFE(1)
    post_event(cell_move(1, 4, 1, 3));
    post_event(button(1016));
    run("");
    EXPECT_EQ(stored_record().ANSWER(4), 60.0);
    EXPECT_EQ(stored_record().INTEGER(3), pulses);
    EXPECT_TRUE(asked_questions().empty());
    EXPECT_EQ(stored_record().ANSWER(4, kDeconvSlot), 60.0);
    EXPECT_EQ(stored_record().INTEGER(3, kDeconvSlot), pulses);
  }
  const auto log = session.log_lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Current Results Stored"), 2);
}

TEST_F(DeconvDriver, RecallDiscardsEditsAndATrackBarMovesItsParameter) {
  step([] { put_track_bar(1036, 25); });
  post_event(field_change(1036, 1036));
  step([] {
    EXPECT_FLOAT_EQ(static_cast<float>(grid_values()[0]), 0.075f);
    EXPECT_EQ(get_track_bar(1036), 25);
  });
  post_event(button(1018));
  step([] { EXPECT_EQ(grid_values()[0], 0.0); });
  run("");
  EXPECT_EQ(steps.size(), 3u);
  EXPECT_FALSE(contains(session.log_lines(), "Clear Peaks"));
  EXPECT_TRUE(contains(session.log_lines(), "Current Results Recalled"));
}

TEST_F(DeconvDriver, GridValuesAndTheHalfLifeFieldChangeTheModel) {
  step([] { put_grid_cell_double(kGrid, 1, 4, 60.0); });  // typed into HALF-LIFE(1)
  post_event(cell_move(1, 4, 1, 3));
  step([] {
    EXPECT_EQ(get_track_bar(1039), 40);  // refreshed: 60 of 100
    put_field_integer(kHalfLivesField, 2);
  });
  post_event(field_change(kHalfLivesField, kHalfLivesField));
  step([] {
    EXPECT_EQ(grid_rows(kGrid), 6);
    EXPECT_EQ(grid_values(), (std::vector<double>{0.0, 0.0, 5.0, 30.0, 0.5, 90.0}));
    EXPECT_EQ(grid_row_label(kGrid, 5), "FRACTION(2)  ");
    EXPECT_EQ(grid_row_label(kGrid, 6), "HALF-LIFE(2) ");
    EXPECT_EQ(field_state(1041), FieldState::kEnabled);
    put_grid_cell_double(kGrid, 1, 4, 30.0 + 1.0E-10);  // no change worth a refresh
    put_field_integer(kHalfLivesField, 1);
  });
  post_event(cell_move(1, 4, 1, 5));
  post_event(field_change(kHalfLivesField, kHalfLivesField));
  step([] {
    EXPECT_EQ(grid_values(), (std::vector<double>{0.0, 0.0, 5.0, 60.0}));
    EXPECT_EQ(field_state(1041), FieldState::kDisabled);
  });
  run("");
  EXPECT_EQ(steps.size(), 4u);
}

TEST_F(DeconvDriver, FitFlagsToggleUnlessTheStartValueIsTooSmall) {
  post_event(cell_move(1, 1, 2, 4));
  step([] {
    EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 4));
    int column = 0, row = 0;
    grid_current_cell(kGrid, column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 4);
    put_grid_cell_check_box(kGrid, 2, 2, true);  // the kit ticked it before the event
  });
  queue_box_answer(kAnswerYes);
  post_event(cell_move(1, 4, 2, 2));  // CONC (t=0) is 0
  post_event(cell_move(1, 2, 2, 1));  // BASAL SEC. is 0: allowed
  step([] {
    EXPECT_FALSE(get_grid_cell_check_box(kGrid, 2, 2));
    EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 1));
  });
  // Nothing was calculated: the store stores the working copy with its flags.
  post_event(button(1016));
  run("");
  ASSERT_EQ(asked_questions().size(), 2u);  // title and text of one box
  EXPECT_EQ(asked_questions()[0], "Selection of Parameters to Fit Error");
  EXPECT_TRUE(contains(session.log_lines(), "Current Results Stored"));
  EXPECT_EQ(stored_record().FIT_FLAG(4), 1);
  EXPECT_EQ(stored_record().FIT_FLAG(2), 0);
  EXPECT_EQ(stored_record().FIT_FLAG(1), 1);
}

TEST_F(DeconvDriver, TogglesSetTheFlagsOfThePulsesOfAnAnswerFile) {
  write_text(session.file("two.bst"),
             "      0.0000      N  BASAL SEC.\n      10.000      Y  CONC (t=0)\n      5.0000      Y  SEC.SD.\n"
             "      50.000      Y  HALF-LIFE(1)\n      45.000      N  POSITION-1\n      1.0000      Y  LogHEIGHT-1\n"
             "      120.00      Y  POSITION-2\n     0.50000      N  LogHEIGHT-2\n      1.2345         variance\n");
  post_event(button(1047));
  step([] {
    EXPECT_EQ(grid_rows(kGrid), 8);
    EXPECT_EQ(grid_row_label(kGrid, 7), "POSITION-2   ");
    for (int row : {5, 7}) EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, row)) << row;
    EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 6));
    EXPECT_FALSE(get_grid_cell_check_box(kGrid, 2, 8));
  });
  run("DECON_BST_FROM_FILE\n" + session.file("two.bst").string() + "\nSTORE_RESULTS\n");
  const data_set_record record = stored_record();
  EXPECT_EQ(record.INTEGER(3), 2);
  EXPECT_EQ(record.INTEGER(4), 5);
  EXPECT_EQ(record.ANSWER(7), 120.0);
  EXPECT_EQ(record.FIT_FLAG(5), 0);  // stored before the toggle
  EXPECT_EQ(record.FIT_FLAG(6), 1);
  EXPECT_EQ(record.FIT_ALL_POSITIONS, 0);
  const auto history = session.command_lines();
  const auto read = std::find(history.begin(), history.end(), "DECON_BST_FROM_FILE");
  ASSERT_NE(read, history.end());
  ASSERT_NE(read + 1, history.end());
  EXPECT_EQ(*(read + 1), session.file("two.bst").string());
  const auto log = session.log_lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Results From File Used"), 2);
}

// Each fault of an answer file the reader returns has its message, the line
// it names shown as it was read.
TEST(DeconvAnswerFile, EachFaultOfTheReaderHasItsMessage) {
  using enum answer_file_fault;
  const std::vector<std::pair<answer_file_error, std::string>> cases{
      {{kNone}, ""},
      {{kLineWithoutNumber, "razevir at time 0"},
       "The answer file holds a line that does not begin with a number:\nrazevir at time 0"},
      {{kTooManyValues}, "The answer file holds more than 200 values."},
      {{kNoHalfLife}, "The answer file holds no half-life."},
      {{kTooManyHalfLives}, "The answer file holds more than three half-lives."},
      {{kFirstHalfLifeMisplaced}, "The first half-life of the answer file is not its fourth value."},
      {{kPulsesMisplaced}, "The pulses of the answer file do not follow its half-lives."},
      {{kTooManyParameters}, "The answer file holds more than 200 parameters."},
      {{kEndsBeforeLastPulse}, "The answer file ends before its last pulse."},
  };
  std::set<answer_file_fault> walked;
  for (const auto& [error, text] : cases) {
    walked.insert(error.fault);
    EXPECT_EQ(answer_file_error_text(error), text) << static_cast<int>(error.fault);
  }
  for (int k = 0; k <= static_cast<int>(kEndsBeforeLastPulse); ++k)
    EXPECT_TRUE(walked.count(static_cast<answer_file_fault>(k))) << "fault " << k << " is not walked";
}

TEST_F(DeconvDriver, AnAnswerFileThatMakesNoModelLeavesTheModelAndACancelRecordsNothing) {
  write_text(session.file("bad.bst"), "      0.0000      N  BASAL SEC.\n      60.000      Y  HALF-LIFE(1)\n");
  queue_box_answer(kAnswerYes);
  queue_file_answer("");
  post_event(button(1030));
  step([] { EXPECT_EQ(grid_values(), (std::vector<double>{0.0, 0.0, 5.0, 50.0})); });
  run("DECON_BST_FROM_FILE\n" + session.file("bad.bst").string() + "\n");
  ASSERT_EQ(asked_questions().size(), 4u);  // title and text of the box, then of the file dialog
  EXPECT_EQ(asked_questions()[0], "Read Answer File");
  EXPECT_EQ(asked_questions()[1], "The first half-life of the answer file is not its fourth value.");
  EXPECT_EQ(asked_questions()[2], "Select the answer file");
  const auto history = session.command_lines();
  EXPECT_EQ(std::count(history.begin(), history.end(), "DECON_BST_FROM_FILE"), 1);  // the replayed one only
  const auto log = session.log_lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Results From File Used"), 3);
}

TEST_F(DeconvDriver, AReplayedCalculateFitsItsOwnModelAndStoreKeepsIt) {
  replay("decon_CALCULATE\n4\n1\n4\n0\n5\n10.0 1\n0 0\n5 0\n50 0\nSTORE_RESULTS\n");
  const std::vector<std::string> answers = read_lines(session_files().answer_file);
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0].substr(16), " Y  BASAL SEC.");
  EXPECT_EQ(answers[3], "      50.000     N  HALF-LIFE(1)");
  EXPECT_EQ(answers[4].substr(16), "    variance");
  // The mean square of the weighted residuals about 12 over the 20 points:
  // (16 (2/3)^2 + 4 (8/3)^2) / 20.
  EXPECT_NEAR(std::stod(answers[4].substr(0, 16)), 16.0 / 9.0, 1e-4) << answers[4];
  const data_set_record record = stored_record();
  // The basal secretion that gives the weighted mean 12 in steady state.
  EXPECT_NEAR(record.ANSWER(1) * 50.0 / std::log(2.0), 12.0, 0.05);
  EXPECT_EQ(record.INTEGER(1, kDeconvSlot), 1);
  EXPECT_EQ(record.ANSWER(1, kDeconvSlot), record.ANSWER(1));
  for (int k : {5, 100, 200}) EXPECT_TRUE(is_missing(record.ANSWER(k))) << k;
  const auto log = session.log_lines();
  const auto heading = std::find(log.begin(), log.end(), "Quillotan Analysis with Manual Triage");
  ASSERT_NE(heading, log.end());
  EXPECT_EQ(*(heading - 1), "");
  EXPECT_TRUE(contains(log, " Initial Estimate of Deconvolution Parameters"));  // the listing, copied
  // Recorded with the model it fitted from, so that the history replays it.
  EXPECT_EQ(recorded_calculate(), (std::vector<std::string>{"4", "1", "4", "0", "5", "10.0 1", "0.0 0", "5.0 0",
                                                            "50.0 0"}));
}

// Each replayed Calculate starts its listing with the variance of the model
// its own lines give (the mean square of the weighted residuals at those
// start values), whatever model the display showed before: here the basal
// level 12 of the series' steady state, then one far from it, then 12 again.
TEST_F(DeconvDriver, AReplayedCalculateTakesItsInitialVarianceAtItsOwnStart) {
  const double steady = 12.0 * std::log(2.0) / 50.0;  // the basal secretion of the level 12
  const std::vector<double> starts{steady, 0.5, steady};
  std::string lines;
  for (double basal : starts) lines += "decon_CALCULATE\n4\n1\n4\n0\n5\n" + std::to_string(basal) + " 1\n0 0\n5 0\n50 0\n";
  replay(lines);
  std::vector<double> initial;
  for (const std::string& line : session.log_lines()) {
    if (line.starts_with(" The Initial Variance = ")) initial.push_back(std::stod(line.substr(24)));
  }
  ASSERT_EQ(initial.size(), starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // Samples at 10 (16) and at 20 (4), DY 3, about the level basal x 50 / ln 2.
    const double level = static_cast<double>(static_cast<float>(starts[i])) * 50.0 / std::log(2.0);
    const double expected = (16 * std::pow((10 - level) / 3, 2) + 4 * std::pow((20 - level) / 3, 2)) / 20;
    EXPECT_NEAR(initial[i], expected, 1e-4 * expected) << "Calculate " << i + 1;
  }
}

// A Calculate that fails, however it fails, leaves no model for Store: the
// fit stored before stays in the data set. A fit that fails leaves its
// half-written copy, which Store refuses, saying why, while the run goes on;
// a Calculate whose argument lines are refused ends the run, so the Store
// after it is never read. Each Calculate starts from the stored fit, with
// one pulse.
TEST_F(DeconvDriver, StoreAfterAFailedCalculateKeepsTheStoredFit) {
  replay("decon_CALCULATE\n6\n1\n4\n1\n5\n0.1 1\n10 1\n5 0\n50 0\n60 1\n0.5 1\nSTORE_RESULTS\n");
  const data_set_record fitted = stored_record();
  ASSERT_EQ(fitted.INTEGER(3), 1);
  const std::string not_stored =
      "There are no results to store: nothing was calculated, or the last calculation was refused or failed and "
      "what it left is not stored. The data set is unchanged.";
  const auto expect_fit_kept = [&](const char* name) {
    EXPECT_TRUE(run_failed()) << name;
    const std::vector<std::string> log = session.log_lines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Current Results Stored"), 1) << name;
    const data_set_record stored = stored_record();
    EXPECT_EQ(stored.INTEGER(3), 1) << name;
    EXPECT_EQ(stored.ANSWER_TABLE, fitted.ANSWER_TABLE) << name;
  };
  std::string nine_pulses = "decon_CALCULATE\n22\n1\n4\n9\n5\n0.1 1\n10 1\n5 1\n50 1\n";
  for (int p = 0; p < 9; ++p) nine_pulses += std::to_string(15 + 20 * p) + " 1\n0 1\n";
  struct failure_case {
    const char* name;
    std::string calculate;
  };
  const std::vector<failure_case> cases{
      {"22 fitted parameters on 20 points", nine_pulses},
      {"the half-life fitted with CONC (t=0) at 0",
       "decon_CALCULATE\n6\n1\n4\n1\n5\n0.1 1\n0 0\n5 0\n50 1\n60 1\n0.5 1\n"},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    queue_box_answer(kAnswerYes);
    queue_box_answer(kAnswerYes);
    // The refused store is a failed step; the run goes on to the Clear after it.
    run(cases[k].calculate + "STORE_RESULTS\nDECON_CLEAR\n");
    const std::vector<std::string> log = session.log_lines();
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), not_stored)), k + 1) << cases[k].name;
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), "Clear Peaks")), k + 1) << cases[k].name;
    expect_fit_kept(cases[k].name);
  }
  // An argument line refused: the run ends at the Calculate, before its Store.
  const auto before = session.log_lines().size();
  queue_box_answer(kAnswerYes);
  run("decon_CALCULATE\n6\n1\n4\n1\n5\n0.1 1\n10 1\n-5 0\n50 0\n60 1\n0.5 1\nSTORE_RESULTS\n");
  const std::vector<std::string> log = session.log_lines();
  const std::vector<std::string> added(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  EXPECT_TRUE(contains(added, "decon_CALCULATE refused: argument line 8, SEC.SD. \"-5\" is not a number above 0 up to "
                             "1E+06."));
  EXPECT_FALSE(contains(added, not_stored));
  expect_fit_kept("an argument line refused");
}

// Print Results is recorded and hands the listing to the printer, View
// Results hands it to the editor. The transfers replace the working model
// by their slot and record nothing: Use Decon Results restores the stored
// fit with its stored fit flags; the other slots, never filled, give the
// default model with every flag cleared and their answers 0.
TEST_F(DeconvDriver, PrintViewAndTheResultTransfers) {
  replay("decon_CALCULATE\n4\n1\n4\n0\n5\n10.0 1\n0 0\n5 0\n50 0\nSTORE_RESULTS\n");
  const data_set_record stored = stored_record();
  ASSERT_EQ(stored.SAVED_FIT_FLAG(1), 1);
  for (const char* setting : {"Printer", "Editor"}) {
    const std::string recorder = session.file(setting).string();
    testing_support::write_script(recorder, "for a in \"$@\"; do last=$a; done\nprintf '%s\\n' \"$last\" > " +
                                                recorder + ".txt");
    USER_REGISTRY_SET(setting, recorder);
  }
  std::string listing;
  step([&] { listing = driver_state.listing; });
  post_event(button(1012));
  post_event(button(1013));
  post_event(button(1084));  // Clear
  post_event(button(1029));  // Use Decon Results
  std::vector<double> decon_values;
  bool decon_flag = false;
  step([&] {
    decon_values = grid_values();
    decon_flag = get_grid_cell_check_box(kGrid, 2, 1);
  });
  post_event(button(1031));  // Use Gantrelo Results
  step([] {
    EXPECT_EQ(grid_values(), (std::vector<double>{0.0, 0.0, 5.0, 50.0}));
    for (int row = 1; row <= 4; ++row) EXPECT_FALSE(get_grid_cell_check_box(kGrid, 2, row)) << row;
    const data_set_record& working = driver_state.copy.record;
    for (int k : {5, 100, 200}) EXPECT_EQ(working.ANSWER(k), 0.0) << k;
    for (int k = 1; k <= 200; ++k) ASSERT_EQ(working.FIT_FLAG(k), 0) << k;
  });
  run("BST_PULSE0\nBST_PULSE2\nBST_PULSE4\n");

  for (const char* setting : {"Printer", "Editor"})
    EXPECT_EQ(read_lines(session.file(std::string(setting) + ".txt")), std::vector<std::string>{listing}) << setting;
  ASSERT_EQ(decon_values.size(), 4u);
  for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(decon_values[k - 1], stored.ANSWER(k, kDeconvSlot)) << k;
  EXPECT_TRUE(decon_flag);
  const auto log = session.log_lines();
  for (const char* line : {"Results From Decon Used", "Results From Cluster Used", "Results From Pulse Used",
                           "Results From Pulse2 Used", "Results From Pulse4 Used"}) {
    EXPECT_TRUE(contains(log, line)) << line;
  }
  const auto history = session.command_lines();
  EXPECT_TRUE(contains(history, "decon_PRINT"));
  EXPECT_FALSE(std::any_of(history.begin(), history.end(),
                           [](const std::string& line) { return line.rfind("BST_", 0) == 0; }));
}

TEST_F(DeconvDriver, ReplayedCountsThatFormNoModelAreRefusedBeforeAnyFit) {
  queue_box_answer(kAnswerYes);
  // The refused Calculate ends the run as failed: the Clear after it is never read.
  run("decon_CALCULATE\n6\n1\n4\n0\n5\nDECON_CLEAR\n");
  EXPECT_TRUE(run_failed());
  EXPECT_FALSE(contains(session.log_lines(), "Clear Peaks"));
  EXPECT_TRUE(contains(session.log_lines(),
                       "decon_CALCULATE refused: argument line 5, the counts np, nHL, kHL, nPk, kPk do not form a model of "
                       "at most 200 parameters."));
  EXPECT_FALSE(contains(session.log_lines(), "Quillotan Analysis with Manual Triage"));
  ASSERT_EQ(asked_questions().size(), 2u);
}

// The fit takes the events queued while it runs, so the session runs out
// of events after it and ends (deleting its files); the dialog shows what
// the Calculate left.
TEST_F(DeconvDriver, TheCalculateButtonFitsTheTickedParametersAndShowsTheResults) {
  post_event(cell_move(1, 1, 2, 1));  // tick BASAL SEC.
  post_event(button(1014));
  post_event(button(1016));           // taken by the fit: nothing is stored
  set_selected_algorithm(algorithm_row_of("Deconv"));
  EXPECT_THROW(DECONV_ANALYSIS(driver_state, algorithm_row_of("Deconv"), kDeconvMode), session_ended);
  EXPECT_EQ(field_state(1012), FieldState::kEnabled);  // results listed
  EXPECT_EQ(field_state(1013), FieldState::kEnabled);
  EXPECT_NEAR(grid_values()[0] * 50.0 / std::log(2.0), 12.0, 0.05);
  EXPECT_EQ(get_field_text(1001).rfind("RMS Weighted Residual = ", 0), 0u);
  EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 1));
  EXPECT_EQ(stored_record().INTEGER(1), 0);
}

// The Calculate button holds the edited model to the ranges its replay holds
// it to: a half-life typed as -5 refuses the Calculate with a box, and
// nothing is recorded that a replay would refuse.
TEST_F(DeconvDriver, TheCalculateButtonRefusesAModelItsReplayWouldRefuse) {
  step([] { put_grid_cell_double(kGrid, 1, 4, -5.0); });  // typed into HALF-LIFE(1)
  post_event(cell_move(1, 4, 1, 3));
  post_event(button(1014));
  queue_box_answer(kAnswerYes);
  run("");
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Please select new parameters.");
  EXPECT_EQ(asked_questions()[1].rfind("half-life \"-5.0", 0), 0u) << asked_questions()[1];
  EXPECT_NE(asked_questions()[1].find("is not a number above 0 up to 1E+06."), std::string::npos);
  EXPECT_FALSE(contains(session.command_lines(), "decon_CALCULATE"));
  EXPECT_FALSE(contains(session.log_lines(), "Quillotan Analysis with Manual Triage"));
}

TEST_F(DeconvDriver, NoPointInUseStopsTheCalculateWithAMessage) {
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(1, points);
  for (data_point& p : points) p.REPS = 0;
  ASSERT_TRUE(PUT_DATA_SET_POINTS(1, points));
  const std::vector<std::string> answers_before = read_lines(session_files().answer_file);
  queue_box_answer(kAnswerYes);
  replay("decon_CALCULATE\n4\n1\n4\n0\n5\n10.0 1\n0 0\n5 0\n50 0\n");
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Please select a new data set.");
  EXPECT_NE(asked_questions()[1].find("Deconv cannot use the data set"), std::string::npos);
  EXPECT_NE(asked_questions()[1].find("it holds 0 valid points"), std::string::npos);
  EXPECT_EQ(read_lines(session_files().answer_file), answers_before);
  EXPECT_FALSE(contains(session.log_lines(), "Quillotan Analysis with Manual Triage"));
}

// A Calculate whose fit is refused tells why in a box and its listing, and
// leaves no results to store: a half-life fitted with CONC (t=0) at 0, and
// 18 parameters fitted to the 4 points in use.
TEST_F(DeconvDriver, ARefusedFitSaysWhyAndLeavesNothingToStore) {
  struct refusal {
    const char* name;
    int points_in_use;  // the first points from the third on; 0: all
    std::string lines;
    std::string box;
  };
  std::string eighteen = "decon_CALCULATE\n18\n1\n4\n7\n5\n10.0 1\n2.0 1\n5 1\n50 1\n";
  for (int p = 0; p < 7; ++p) eighteen += std::to_string(20 + 20 * p) + " 1\n0.5 1\n";
  const std::vector<refusal> cases = {
      {"C0 at 0", 0, "decon_CALCULATE\n4\n1\n4\n0\n5\n10.0 1\n0 0\n5 0\n50 1\n",
       "Invalid Parameter Selection:\rHALF-LIFE(1) is fitted while CONC (t=0) is 0 (within 1.0E-5 of 0): give CONC "
       "(t=0) a start value other than 0, or do not fit HALF-LIFE(1)."},
      {"18 parameters, 4 points", 4, eighteen,
       "Too Many Parameters:\r18 parameters are fitted to 4 points in use: a fit needs at least as many points in use "
       "as fitted parameters."},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.points_in_use > 0) {
      std::vector<data_point> points;
      GET_DATA_SET_POINTS(1, points);
      for (std::size_t i = 0; i < points.size(); ++i) points[i].REPS = i >= 2 && i < 2 + 4 ? 2 : 0;
      ASSERT_TRUE(PUT_DATA_SET_POINTS(1, points));
    }
    clear_question_record();
    queue_box_answer(kAnswerYes);
    replay(c.lines);
    ASSERT_EQ(asked_questions().size(), 2u);
    EXPECT_EQ(asked_questions()[0], "Calculate");
    EXPECT_EQ(asked_questions()[1], c.box);
    EXPECT_FALSE(driver_state.copy.has_results);
    const std::string reason = c.box.substr(c.box.find('\r') + 1);
    EXPECT_TRUE(contains(session.log_lines(), " " + reason));  // the listing, copied
  }
}

// A series whose points in use all hold one concentration leaves nothing to
// fit: the Calculate logs why and tells it in a box, and fits nothing.
TEST_F(DeconvDriver, ACalculateWithNothingToFitLogsAndTellsWhy) {
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(1, points);
  for (data_point& p : points) p.Y = 5.0f;
  ASSERT_TRUE(PUT_DATA_SET_POINTS(1, points));
  queue_box_answer(kAnswerYes);
  replay("decon_CALCULATE\n4\n1\n4\n0\n5\n10.0 1\n2.0 0\n5 0\n50 0\n");
  const std::string reason = "Every point in use has the same concentration: there is nothing to fit.";
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Calculate", reason}));
  EXPECT_TRUE(contains(session.log_lines(), reason));
  EXPECT_FALSE(driver_state.copy.has_results);
}

// Deconv has no range test: a pulse it fits outside the data's time range
// is fitted, and the listing (copied into the log) and a box say so.
TEST_F(DeconvDriver, APulseFittedOutsideTheDataIsToldInTheListingAndABox) {
  queue_box_answer(kAnswerYes);
  replay("decon_CALCULATE\n8\n1\n4\n2\n5\n10.0 1\n0 0\n5 0\n50 0\n65 0\n1.0 1\n500 0\n0.5 1\n");
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[1],
            "Peak 2 was fitted outside the time range of the data (0.00 to 200.00):\rthe data do not determine it. "
            "Remove it or clear its fit flags.");
  const std::vector<std::string> log = session.log_lines();
  EXPECT_TRUE(contains(log, " Peak 2 at 500.00 lies outside the time range of the data (0.00 to 200.00): the data "
                            "do not determine its fit."));
  EXPECT_TRUE(driver_state.copy.has_results);
}

// A model left by a Calculate whose last fit did not converge carries that
// after the summary in the listing, and in the log after Store's line and,
// from the button, in a box; once the model is edited, no more.
TEST_F(DeconvDriver, AStoredModelOfAFitThatDidNotConvergeSaysSo) {
  const std::string unconverged = "The stored results are from a parameter estimation that failed to converge!";
  const std::string note =
      " The parameter estimation failed to converge: these results are the best parameters found, not an optimum.";
  replay("decon_CALCULATE\n4\n1\n4\n0\n5\n10.0 1\n0 0\n5 0\n50 0\nSTORE_RESULTS\n");
  EXPECT_FALSE(contains(session.log_lines(), note));  // the listing, copied
  EXPECT_FALSE(contains(session.log_lines(), unconverged));

  // The fitted model taken up again from its slot, then finished and noted
  // as the Calculate does after a fit that did not converge (into a listing
  // of its own).
  const std::string listing = session.file("LIST_razevir.lst").string();
  step([&] {
    deconv_state& s = driver_state;
    s.listing = listing;
    write_text(listing, "");
    const calculation_observer no_display;
    const fit_outputs files = file_outputs(s.listing, s.answer_file);
    deconv_work work = working_state(driver_state);
    calculation c{work, no_display, files, {s.mode, false, s.triage_p, 0}, s.fit_abort, s.fit_evals,
                  program_generator()};
    finish_calculation(c, fit_outcome_kind::kNotConverged);
    take_working_state(driver_state, work);
    note_fit_convergence(driver_state, false);
    const std::vector<std::string> lines = read_lines(listing);
    EXPECT_TRUE(contains(lines, "Summary of Secretion Results:"));
    EXPECT_EQ(lines.back(), note);
  });
  post_event(button(1016));
  step([] {  // edited: no longer the fit's model
    driver_state.copy.record.ANSWER(1) *= 1.5;
    put_parameter_values(driver_state);
  });
  post_event(button(1016));
  queue_box_answer(kAnswerYes);
  run("BST_decon\n");
  const std::vector<std::string> log = session.log_lines();
  const auto stored = std::find(log.begin(), log.end(), "Results From Decon Used");
  ASSERT_NE(stored, log.end());
  EXPECT_EQ(std::vector<std::string>(stored + 1, std::min(stored + 4, log.end())),
            (std::vector<std::string>{"Current Results Stored", unconverged, "Current Results Stored"}));
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[1],
            "The results were stored, but the parameter estimation failed to converge:\rthey are the best "
            "parameters found, not an optimum.");
}

TEST_F(DeconvDriver, AQuillotanCalculateTriagesAutomaticallyAndDropsAPulseOutsideTheSeries) {
  write_text(session.file("outside.bst"),
             "      10.000      Y  BASAL SEC.\n      0.0000      N  CONC (t=0)\n      5.0000      N  SEC.SD.\n"
             "      50.000      N  HALF-LIFE(1)\n      65.000      N  POSITION-1\n      1.0000      Y  LogHEIGHT-1\n"
             "      500.00      N  POSITION-2\n      1.0000      N  LogHEIGHT-2\n      1.0000         variance\n");
  write_text(session.file("run.bat"), "DECON_BST_FROM_FILE\n" + session.file("outside.bst").string() + "\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
  post_event(button(1014));
  set_selected_algorithm(algorithm_row_of("Quillotan"));
  // The fit took the events.
  EXPECT_THROW(DECONV_ANALYSIS(driver_state, algorithm_row_of("Quillotan"), kQuillotanMode), session_ended);
  EXPECT_LE(grid_rows(kGrid), 6);
  const std::vector<double> values = grid_values();
  EXPECT_EQ(std::count(values.begin(), values.end(), 500.0), 0);
  EXPECT_EQ(field_state(1012), FieldState::kEnabled);
}

// Prelumen from a command file shows nothing and leaves its model fitted
// with basal secretion, SD and half-life marked; the run is in the log and
// the command history.
TEST_F(DeconvDriver, AReplayedPrelumenShowsNoBoxAndLogsItsRun) {
  replay("DECON_Prelumen\n");
  const data_set_record& record = driver_state.copy.record;
  EXPECT_EQ(record.INTEGER(1), 1);
  EXPECT_EQ(driver_state.grid_rows, pulse_model_parameter_count(record));
  for (int k = 1; k <= driver_state.grid_rows; ++k) EXPECT_EQ(record.FIT_FLAG(k), k == 1 || k == 3 || k == 4) << k;
  EXPECT_EQ(driver_state.auto_triage, 1);
  EXPECT_EQ(driver_state.sd_estimate, record.ANSWER(3));
  EXPECT_TRUE(asked_questions().empty());
  const auto log = session.log_lines();
  const auto at = std::find(log.begin(), log.end(), "Prelumen");
  ASSERT_NE(at, log.end());
  ASSERT_GE(log.end() - at, 3);
  EXPECT_EQ(at[1].rfind("Prelumen Estimated SD =", 0), 0u);
  EXPECT_EQ(at[2].rfind("Prelumen Estimated HL =", 0), 0u);
  EXPECT_TRUE(contains(session.command_lines(), "DECON_Prelumen"));
}

// The button ends with its boxes whatever the run gave: on a flat series the
// search fails, no pulse is left, and both of the command's boxes follow the
// failure's.
TEST_F(DeconvDriver, ThePrelumenButtonEndsWithItsBoxes) {
  struct button_case {
    bool flat;
    std::vector<std::string> titles;
  };
  const button_case cases[] = {
      {false, {"You are only half way there, Quillotan is next."}},
      {true,
       {"Prelumenialization Failed", "Prelumen did not find any secretion events!",
        "You are only half way there, Quillotan is next."}},
  };
  for (const button_case& c : cases) {
    clear_question_record();
    for (std::size_t i = 0; i < c.titles.size(); ++i) queue_box_answer(kAnswerYes);
    if (c.flat) {
      step([] {
        for (data_point& p : driver_state.copy.points) p.Y = 10.0f;
        refresh_model(driver_state);
      });
    }
    post_event(button(1175));
    set_selected_algorithm(algorithm_row_of("Quillotan"));
    // The fits took the events.
    EXPECT_THROW(DECONV_ANALYSIS(driver_state, algorithm_row_of("Quillotan"), kQuillotanMode), session_ended);
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < asked_questions().size(); i += 2) titles.push_back(asked_questions()[i]);
    EXPECT_EQ(titles, c.titles);
    if (!c.flat) {
      EXPECT_GT(driver_state.copy.record.INTEGER(3), 0);
      EXPECT_EQ(grid_rows(kGrid), pulse_model_parameter_count(driver_state.copy.record));
    }
  }
  const std::string text = asked_questions().back();
  EXPECT_EQ(text,
            "These are not your final answers!  Prelumen does not\rdo any statistical tests of validity of these "
            "answers!\rYou should now proceed with the Quillotan step!");
}

// Puts a one-half-life model with one pulse and the given fit flags into the
// working copy and shows it.
void one_pulse_model(double sd, double half_life, std::initializer_list<int> flagged) {
  data_set_record& record = driver_state.copy.record;
  record.INTEGER(1) = 1;
  record.INTEGER(2) = 4;
  record.INTEGER(3) = 1;
  record.INTEGER(4) = 5;
  record.ANSWER(3) = sd;
  record.ANSWER(4) = half_life;
  record.ANSWER(5) = 60.0;
  record.ANSWER(6) = 0.5;
  record.FIT_FLAG_TABLE.fill(0);
  for (int k : flagged) record.FIT_FLAG(k) = 1;
  refresh_model(driver_state);
}

// The same with two half-lives, the pulse two rows lower.
void two_half_life_model(double sd, double first, double second, std::initializer_list<int> flagged) {
  one_pulse_model(sd, first, {});
  data_set_record& record = driver_state.copy.record;
  record.INTEGER(1) = 2;
  record.INTEGER(4) = 7;
  record.ANSWER(5) = 0.5;
  record.ANSWER(6) = second;
  record.ANSWER(7) = 60.0;
  record.ANSWER(8) = 0.5;
  for (int k : flagged) record.FIT_FLAG(k) = 1;
  refresh_model(driver_state);
}

std::vector<std::string> question_titles() {
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < asked_questions().size(); i += 2) titles.push_back(asked_questions()[i]);
  return titles;
}

// The estimates of the data set, as the quiet Prelumen gives them.
void learn_estimates(double& sd, double& half_life) {
  ASSERT_EQ(run_prelumen(driver_state, 1, true), prelumen_status::kDone);
  sd = driver_state.sd_estimate;
  half_life = driver_state.half_life_estimate;
}

// The questions before the automatic analysis, asked inside the running
// Quillotan driver once the data set's estimates are known.
class QuillotanStart : public DeconvDriver {
 protected:
  void with_estimates(std::function<void(double sd, double half_life)> questions) {
    step([questions] {
      double e = 0.0, h = 0.0;
      learn_estimates(e, h);
      questions(e, h);
    });
    run("", kQuillotanMode);
    EXPECT_EQ(steps.size(), 1u);
  }

  // Each value of the cases in the model put(value) makes: the question
  // titled title is asked exactly where the case says, and No keeps the
  // value in its answer row.
  static void expect_questioned_beyond(int row, const std::string& title,
                                       const std::vector<std::pair<double, bool>>& cases,
                                       const std::function<void(double)>& put) {
    for (const auto& [value, unusual] : cases) {
      put(value);
      clear_question_record();
      if (unusual) queue_box_answer(kAnswerNo);
      EXPECT_EQ(check_before_automatic_analysis(driver_state), std::nullopt) << value;
      EXPECT_EQ(question_titles(), unusual ? std::vector<std::string>{title} : std::vector<std::string>{}) << value;
      EXPECT_EQ(driver_state.copy.record.ANSWER(row), value);
    }
  }
};

// With one half-life and a pulse no Prelumen question is asked; SEC.SD. is
// questioned only beyond 3 times the estimate or a third of it.
TEST_F(QuillotanStart, SecretionSdIsQuestionedOnlyBeyondThreeTimesTheEstimate) {
  with_estimates([](double e, double h) {
    expect_questioned_beyond(3, "Unusual SEC.SD. Value!", {{3.0 * e, false}, {3.0 * e * 1.0001, true},
                                                           {e / 3.0, false}, {e / 3.0 * 0.9999, true}},
                             [h](double sd) { one_pulse_model(sd, h, {1, 3, 4}); });
    one_pulse_model(4.0 * e, h, {1, 4});
    clear_question_record();
    queue_box_answer(kAnswerYes);
    EXPECT_EQ(check_before_automatic_analysis(driver_state), std::nullopt);
    EXPECT_EQ(driver_state.copy.record.ANSWER(3), e);
    EXPECT_EQ(driver_state.copy.record.FIT_FLAG(3), 1);
    EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 3));
    EXPECT_EQ(driver_state.auto_fit_sd, 1);
    EXPECT_EQ(driver_state.auto_nhl, 1);
  });
}

// The half-life is questioned only beyond 2.5 times the estimate or 0.4 of
// it; No keeps it.
TEST_F(QuillotanStart, TheHalfLifeIsQuestionedOnlyBeyondTwoAndAHalfTimesTheEstimate) {
  with_estimates([](double e, double h) {
    expect_questioned_beyond(4, "Unusual Half-Life Value!", {{2.5 * h, false}, {2.5 * h * 1.0001, true},
                                                             {0.4 * h, false}, {0.4 * h * 0.9999, true}},
                             [e](double half_life) { one_pulse_model(e, half_life, {1, 3, 4}); });
  });
}

// Two half-lives: 30 and 90 let an estimate of 25 pass and question one of
// 20 (here in units of the estimate). Yes keeps one half-life, the
// estimate, with the pulse two rows higher; No keeps both and asks about
// the fixed fraction.
TEST_F(QuillotanStart, TwoHalfLivesAreComparedWithTheRangeTheySpan) {
  with_estimates([](double e, double h) {
    two_half_life_model(e, 30.0 / 25.0 * h, 90.0 / 25.0 * h, {1, 3, 5});
    clear_question_record();
    queue_box_answer(kAnswerNo);
    EXPECT_EQ(check_before_automatic_analysis(driver_state), std::nullopt);
    EXPECT_EQ(question_titles(), std::vector<std::string>{"You have not used Prelumen"});
    EXPECT_EQ(driver_state.auto_nhl, 2);
    EXPECT_EQ(driver_state.auto_fit_half_life, 1);

    two_half_life_model(e, 30.0 / 20.0 * h, 90.0 / 20.0 * h, {1, 3});
    clear_question_record();
    for (int answer : {kAnswerNo, kAnswerNo, kAnswerYes}) queue_box_answer(answer);
    EXPECT_EQ(check_before_automatic_analysis(driver_state), std::nullopt);
    EXPECT_EQ(question_titles(),
              (std::vector<std::string>{"You have not used Prelumen", "Unusual Half-Lives!", "Are you sure about this?"}));
    EXPECT_EQ(asked_questions().back(),
              "You have currently specified that the analysis should be\rperformed with a fixed fraction of second "
              "half-life.\rThe default is to use a variable fraction, OK [YES]?");
    EXPECT_EQ(driver_state.copy.record.INTEGER(1), 2);
    EXPECT_EQ(driver_state.copy.record.FIT_FLAG(5), 1);
    EXPECT_EQ(driver_state.auto_fit_half_life, 1);

    two_half_life_model(e, 30.0 / 20.0 * h, 90.0 / 20.0 * h, {1, 3});
    clear_question_record();
    for (int answer : {kAnswerNo, kAnswerYes}) queue_box_answer(answer);
    EXPECT_EQ(check_before_automatic_analysis(driver_state), std::nullopt);
    const data_set_record& record = driver_state.copy.record;
    EXPECT_EQ(record.INTEGER(1), 1);
    EXPECT_EQ(record.INTEGER(4), 5);
    EXPECT_EQ(record.ANSWER(4), h);
    EXPECT_EQ(record.ANSWER(5), 60.0);
    EXPECT_EQ(record.ANSWER(6), 0.5);
    EXPECT_TRUE(is_missing(record.ANSWER(7)));
    EXPECT_EQ(record.FIT_FLAG(4), 1);
    EXPECT_EQ(driver_state.grid_rows, 6);
    EXPECT_EQ(grid_rows(kGrid), 6);
    EXPECT_EQ(grid_row_label(kGrid, 5), "POSITION-1   ");
    EXPECT_EQ(get_field_integer(kHalfLivesField), 1);
    EXPECT_EQ(driver_state.auto_nhl, 1);
    EXPECT_EQ(question_titles().size(), 2u);  // the fixed questions find everything fitted
  });
}

// The fixed parameters are questioned in order; a Cancel ends the start and
// keeps what earlier answers changed.
TEST_F(QuillotanStart, FixedParametersAreQuestionedAndCancelKeepsEarlierChanges) {
  with_estimates([](double e, double h) {
    one_pulse_model(e, h, {});
    clear_question_record();
    for (int answer : {kAnswerYes, kAnswerNo, kAnswerYes}) queue_box_answer(answer);
    EXPECT_EQ(check_before_automatic_analysis(driver_state), std::nullopt);
    EXPECT_EQ(question_titles(), std::vector<std::string>(3, "Are you sure about this?"));
    const data_set_record& record = driver_state.copy.record;
    EXPECT_EQ((std::vector<int>{record.FIT_FLAG(1), record.FIT_FLAG(3), record.FIT_FLAG(4)}),
              (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(driver_state.auto_fit_basal, 1);
    EXPECT_EQ(driver_state.auto_fit_sd, 0);
    EXPECT_EQ(driver_state.auto_fit_half_life, 1);

    one_pulse_model(4.0 * e, 3.0 * h, {});
    clear_question_record();
    for (int answer : {kAnswerYes, kAnswerCancel}) queue_box_answer(answer);
    EXPECT_EQ(check_before_automatic_analysis(driver_state), resume::kRefresh);
    EXPECT_EQ(question_titles(), (std::vector<std::string>{"Unusual SEC.SD. Value!", "Unusual Half-Life Value!"}));
    EXPECT_EQ(record.ANSWER(3), e);
    EXPECT_EQ(record.FIT_FLAG(3), 1);
    EXPECT_EQ(record.ANSWER(4), 3.0 * h);

    two_half_life_model(e, h, 2.0 * h, {});
    clear_question_record();
    queue_box_answer(kAnswerCancel);
    EXPECT_EQ(check_before_automatic_analysis(driver_state), resume::kRefresh);
    EXPECT_EQ(record.INTEGER(1), 2);
  });
}

// Yes to the Prelumen question runs it in full; its model marks basal
// secretion, SD and half-life and has the estimates as its widths, so the
// start goes on without another question.
TEST_F(QuillotanStart, AFullPrelumenBeforeTheAutomaticAnalysisLeavesNothingToAsk) {
  std::optional<resume> checked = resume::kLeave;
  step([&] {
    clear_question_record();
    queue_box_answer(kAnswerYes);
    checked = check_before_automatic_analysis(driver_state);
  });
  set_selected_algorithm(algorithm_row_of("Quillotan"));
  EXPECT_THROW(run("", kQuillotanMode), session_ended);  // the fits took the events
  EXPECT_EQ(checked, std::nullopt);
  EXPECT_EQ(question_titles(), std::vector<std::string>{"You have not used Prelumen"});
  const data_set_record& record = driver_state.copy.record;
  EXPECT_EQ(record.FIT_FLAG(1) + record.FIT_FLAG(3) + record.FIT_FLAG(4), 3);
  EXPECT_EQ(driver_state.auto_nhl, 1);
  EXPECT_EQ(driver_state.auto_fit_sd, 1);
  EXPECT_GT(record.INTEGER(3), 0);  // the full run found the pulse
  EXPECT_EQ(driver_state.auto_triage, 1);
}

}  // namespace
}  // namespace tervalix
