// The data spreadsheet's frame, driven as a driver loop drives it: opened by
// a command line or the menu item, fed by command lines and by the sheet's
// buttons, with what it records, what it stores, and a replay of its history.
// Cells are edited while a message box of the sheet is up: that is the
// moment a test can act as the user inside the sheet's own loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "data/data_store.h"
#include "data/native_reader.h"
#include "graphics/graph_options.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/random.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/termination.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/data_spreadsheet.h"
#include "shell/introduction_dialog.h"
#include "shell/main_program.h"
#include "shell/spreadsheet_plot.h"
#include "shell_fixture.h"
#include "support/graph_pointer.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using namespace testing_shell;

struct process_exited {};

constexpr const char* kSixPoints =
    "!HANDLE = six\n"
    "    2.00   0.20     0.0 2 -1.E35 -1.E35 -1.E35\n"
    "    4.00   0.40    10.0 2 -1.E35 -1.E35 -1.E35\n"
    "    6.00   0.60    20.0 0 -1.E35 -1.E35 -1.E35\n"
    "    8.00   0.80    30.0 2 -1.E35 -1.E35 -1.E35\n"
    "   10.00   1.00    40.0 2 -1.E35 -1.E35 -1.E35\n"
    "   12.00   1.20    50.0 2 -1.E35 -1.E35 -1.E35\n";

// Twice as long, for the operations that shorten a set: what they leave
// still holds the four valid points a set needs.
constexpr const char* kTwelvePoints =
    "!HANDLE = twelve\n"
    "    2.00   0.20     0.0 2 -1.E35 -1.E35 -1.E35\n"
    "    4.00   0.40    10.0 2 -1.E35 -1.E35 -1.E35\n"
    "    6.00   0.60    20.0 0 -1.E35 -1.E35 -1.E35\n"
    "    8.00   0.80    30.0 2 -1.E35 -1.E35 -1.E35\n"
    "   10.00   1.00    40.0 2 -1.E35 -1.E35 -1.E35\n"
    "   12.00   1.20    50.0 2 -1.E35 -1.E35 -1.E35\n"
    "   14.00   1.40    60.0 2 -1.E35 -1.E35 -1.E35\n"
    "   16.00   1.60    70.0 2 -1.E35 -1.E35 -1.E35\n"
    "   18.00   1.80    80.0 2 -1.E35 -1.E35 -1.E35\n"
    "   20.00   2.00    90.0 2 -1.E35 -1.E35 -1.E35\n"
    "   22.00   2.20   100.0 2 -1.E35 -1.E35 -1.E35\n"
    "   24.00   2.40   110.0 2 -1.E35 -1.E35 -1.E35\n";

Event button(int id) { return testing_support::push_button_event(id, 128); }

Event menu_item(int id) {
  Event event;
  event.kind = kEventMenuSelect;
  event.value1 = id;
  return event;
}

std::vector<float> stored_y(int set) {
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(set, points);
  std::vector<float> y;
  for (const data_point& point : points) y.push_back(point.Y);
  return y;
}

// The lines from the last "SPREADSHEET" line on.
std::vector<std::string> from_opening(const std::vector<std::string>& lines) {
  const auto opening = std::find(lines.rbegin(), lines.rend(), "SPREADSHEET");
  return {opening == lines.rend() ? lines.end() : std::prev(opening.base()), lines.end()};
}

class Spreadsheet : public ::testing::Test {
 protected:
  void SetUp() override {
    INIT_DATA_SET_STORE();
    INIT_GRAPHICS_VIEWER();
    load_main_menu(kMainMenu);
    enter_session_folder(WORKING_FOLDER());
    write_text(session.root / "data" / "six.dat", kSixPoints);
    write_text(session.root / "data" / "twelve.dat", kTwelvePoints);
    seed_random(7);
    set_process_exit_hook([] { throw process_exited{}; });
  }
  void TearDown() override {
    set_unanswered_question_hook([](const std::string& text) { ADD_FAILURE() << text; });
    set_process_exit_hook(nullptr);
    clear_events();
    RESET_GRAPHICS_VIEWER();
    enter_session_folder(start_folder);
  }

  // Acts as the user when the next message box without a queued answer
  // comes up.
  void when_a_box_shows(std::function<void()> action) {
    set_unanswered_question_hook([action](const std::string&) { action(); });
  }

  // A driver loop over the lines (run as a command file, then the posted
  // events) that offers every event to the sheet; it ends at the line
  // END_OF_TEST, or once the sheet has returned 1 with no command file left.
  // Returns the sheet's results.
  std::vector<int> drive(const std::string& lines) {
    write_text(session.file("run.bat"), lines + "\nEND_OF_TEST\n");
    EXPECT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
    return drive_events();
  }
  std::vector<int> drive_events() {
    std::vector<int> results;
    data_set_record record;
    std::vector<data_point> points;
    try {
      for (;;) {
        int type = 0;
        Event message;
        std::string text;
        HANDLE_COMMON_EVENT(type, message, text);
        if (text == "END_OF_TEST") break;
        if (DATA_SET_COUNT() > 0) {
          GET_DATA_SET_RECORD(record, CURRENT_DATA_SET());
          GET_DATA_SET_POINTS(CURRENT_DATA_SET(), points);
        }
        results.push_back(DATA_SPREADSHEET(type, message, text, record, points));
        if (results.back() == 1 && command_file_depth() == 0) break;
      }
    } catch (const process_exited&) {
      ADD_FAILURE() << "the session ended inside the driver loop";
    }
    return results;
  }

  std::string start_folder = session_folder();
  scratch_session session;
};

TEST_F(Spreadsheet, FinishRightAfterOpeningRecordsTheKeywordsAndStoresNothing) {
  EXPECT_EQ(drive("READ_NATIVE six.dat\nspreadsheet_update\nSPREADSHEET\nSPREADSHEET_FINISH"),
            (std::vector<int>{0, 0, 1}));
  const std::vector<std::string> expected = {"SPREADSHEET", "SPREADSHEET_FINISH"};
  EXPECT_EQ(from_opening(session.command_lines()), expected);
  EXPECT_EQ(from_opening(session.log_lines()), expected);
  EXPECT_EQ(stored_y(1), (std::vector<float>{2, 4, 6, 8, 10, 12}));
  EXPECT_FALSE(spreadsheet_open());
  EXPECT_FALSE(dialog_loaded(128));
  EXPECT_EQ(GRF_LOADED(), 1);  // the sheet's graph
}

// The start notice, shown before data were read and hidden once they were,
// is left the current dialog; finishing the sheet does not bring it back.
TEST_F(Spreadsheet, FinishingWithDataLoadedLeavesTheStartNoticeHidden) {
  set_introduction_visible(true, true);
  drive("READ_NATIVE six.dat");
  set_introduction_visible(false, false);
  ASSERT_EQ(current_dialog(), kIntroductionDialog);
  drive("SPREADSHEET\nSPREADSHEET_FINISH");
  ASSERT_TRUE(select_dialog(kIntroductionDialog));
  EXPECT_FALSE(dialog_visible());
}

TEST_F(Spreadsheet, AcceptingAnUneditedSheetKeepsEveryDigit) {
  drive("READ_NATIVE six.dat");
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(1, points);
  points[0].Y = 1.23456789f;  // shown as 1.2346
  points[1].DY = 9.87654321e-4f;  // shown as 9.8765E-04
  PUT_DATA_SET_POINTS(1, points);
  drive("SPREADSHEET\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH");
  std::vector<data_point> stored;
  GET_DATA_SET_POINTS(1, stored);
  EXPECT_EQ(stored[0].Y, 1.23456789f);
  EXPECT_EQ(stored[1].DY, 9.87654321e-4f);
}

// Each operation from the command history: its recorded lines and the set
// stored by SPREADSHEET_UPDATE.
TEST_F(Spreadsheet, OperationsReadTheirArgumentLineRecordItAndAcceptStoresTheResult) {
  struct operation_case {
    const char* lines;
    std::vector<std::string> recorded;
    std::vector<float> y;
  };
  const operation_case cases[] = {
      {"SPREADSHEET_AVERAGE\n3", {"SPREADSHEET_AVERAGE", "     3"}, {4, 10, 16, 22}},
      {"spreadsheet_select\n2  2", {"SPREADSHEET_SELECT", "     2     2"}, {4, 8, 12, 16, 20, 24}},
      {"SPREADSHEET_FUNCTION\nconc(2:3) = conc * 10", {"SPREADSHEET_FUNCTION", "conc(2:3) = conc * 10"},
       {2, 40, 60, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
      // The limits are taken as recorded: 10.000001 becomes 10.000 and keeps the row at 10.
      {"SPREADSHEET_CROP\n10.000001 60", {"SPREADSHEET_CROP", "     10.000         60.000"}, {4, 6, 8, 10, 12, 14}},
      {"SPREADSHEET_CORRUPT\n0", {"SPREADSHEET_CORRUPT", "   0"}, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
  };
  for (const operation_case& c : cases) {
    INIT_DATA_SET_STORE();
    drive(std::string("READ_NATIVE twelve.dat\nSPREADSHEET\n") + c.lines + "\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH");
    std::vector<std::string> expected = {"SPREADSHEET"};
    expected.insert(expected.end(), c.recorded.begin(), c.recorded.end());
    expected.insert(expected.end(), {"SPREADSHEET_UPDATE", "SPREADSHEET_FINISH"});
    EXPECT_EQ(from_opening(session.command_lines()), expected) << c.lines;
    EXPECT_EQ(stored_y(1), c.y) << c.lines;
    data_set_record record;
    GET_DATA_SET_RECORD(record, 1);
    EXPECT_EQ(record.LAST_POINT - record.FIRST_POINT + 1, static_cast<int>(c.y.size())) << c.lines;
  }
}

// Accept Changes stores nothing that a read of the data would refuse: a box
// and the log name the cell, and the set stays as it was, so the file
// WRITE_NATIVE writes of it always reads back. The values on the other side
// of each limit are stored.
TEST_F(Spreadsheet, AcceptRefusesWhatAReadRefusesNamingTheCell) {
  struct edit_case {
    const char* formula;
    const char* refusal;  // "" when the edit is stored
  };
  const edit_case cases[] = {
      {"SEM(2) = 0", "SEM(2) = 0.00000 is too small an uncertainty for CONC(2) = 4.00000"},
      {"SEM(2) = -0.4", "SEM(2) = -0.400000 is too small an uncertainty for CONC(2) = 4.00000"},
      {"SEM(2) = 3.9E-5", "is too small an uncertainty for CONC(2) = 4.00000"},
      {"SEM(2) = 4.1E-5", ""},
      {"TIME(3) = 10", "TIME(3) = 10.0000 does not come after TIME(2) = 10.0000"},
      // Sorted as a read sorts them, the times step by half an interval.
      {"TIME(3) = 5", "the time step from TIME(1) = 0.00000 to TIME(2) = 5.00000 is not the sampling interval"},
      {"TIME(3) = 20.1", ""},
      {"CONC(1:2) = -1", "it holds 3 valid points"},  // row 3 counts 0 replicates
      {"CONC(1) = -1", ""},
  };
  drive("READ_NATIVE six.dat");
  std::vector<data_point> original;
  GET_DATA_SET_POINTS(1, original);
  auto same_samples = [](const std::vector<data_point>& a, const std::vector<data_point>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const data_point& p, const data_point& q) {
      return p.X == q.X && p.Y == q.Y && p.DY == q.DY && p.REPS == q.REPS;
    });
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.formula);
    INIT_DATA_SET_STORE();
    clear_question_record();
    const bool refused = *c.refusal != '\0';
    if (refused) queue_box_answer(kAnswerYes);
    drive(std::string("READ_NATIVE six.dat\nSPREADSHEET\nSPREADSHEET_FUNCTION\n") + c.formula +
          "\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH\nWRITE_NATIVE written.dat\nREAD_NATIVE written.dat");
    ASSERT_EQ(DATA_SET_COUNT(), 2);  // the written file read back
    std::vector<data_point> stored, read_back;
    GET_DATA_SET_POINTS(1, stored);
    GET_DATA_SET_POINTS(2, read_back);
    EXPECT_TRUE(same_samples(read_back, stored));
    EXPECT_EQ(same_samples(stored, original), refused);
    const auto log = from_opening(session.log_lines());
    const bool logged = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.starts_with("*** SPREADSHEET_UPDATE: The changes are not stored: ") &&
             line.find(c.refusal) != std::string::npos;
    });
    EXPECT_EQ(logged, refused);
    if (refused) {
      ASSERT_EQ(asked_questions().size(), 2u);
      EXPECT_EQ(asked_questions()[0], "Accept Changes");
      EXPECT_NE(asked_questions()[1].find(c.refusal), std::string::npos) << asked_questions()[1];
      EXPECT_TRUE(asked_questions()[1].ends_with(".\rThe data set is unchanged; the sheet keeps the changes."))
          << asked_questions()[1];
    } else {
      EXPECT_TRUE(asked_questions().empty());
    }
  }
}

// Accept Changes conditions the edited numbers as a read of them does: a
// gap of two or three sampling intervals gets one or two interpolated points
// (logged as a read logs them), rows out of order are sorted, and the set
// stored is the one a data file of the same numbers reads to. A gap of four
// intervals, which a read refuses, stores nothing.
TEST_F(Spreadsheet, AcceptTakesWhatAReadTakesByTheSameConditioning) {
  struct gap_case {
    const char* formula;
    std::vector<float> times;  // the edited times, in row order
    int stored;                // points stored; 0: refused
  };
  const gap_case cases[] = {
      {"TIME(4:) = TIME + 10", {0, 10, 20, 40, 50, 60}, 7},
      {"TIME(4:) = TIME + 20", {0, 10, 20, 50, 60, 70}, 8},
      {"TIME(1) = 60", {60, 10, 20, 30, 40, 50}, 6},
      {"TIME(1) = 70", {70, 10, 20, 30, 40, 50}, 7},
      {"TIME(4:) = TIME + 30", {0, 10, 20, 60, 70, 80}, 0},
  };
  const std::vector<float> y{2, 4, 6, 8, 10, 12}, dy{0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f};
  const std::vector<int> reps{2, 2, 0, 2, 2, 2};
  for (const gap_case& c : cases) {
    SCOPED_TRACE(c.formula);
    INIT_DATA_SET_STORE();
    clear_question_record();
    std::string file = "!HANDLE = six\n";
    for (std::size_t i = 0; i < c.times.size(); ++i)
      file += std::to_string(y[i]) + " " + std::to_string(dy[i]) + " " + std::to_string(c.times[i]) + " " +
              std::to_string(reps[i]) + " -1.E35 -1.E35 -1.E35\n";
    write_text(session.root / "data" / "edited.dat", file);
    if (c.stored == 0) {
      queue_box_answer(kAnswerYes);  // the sheet's refusal
      queue_box_answer(kAnswerYes);  // the reader's
    }
    drive(std::string("READ_NATIVE six.dat\nSPREADSHEET\nSPREADSHEET_FUNCTION\n") + c.formula +
          "\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH");
    // Read as a command reads it, but outside a command file, which a read
    // that fails would end.
    const std::string edited = (session.root / "data" / "edited.dat").string();
    const std::size_t logged_before_read = session.log_lines().size();
    int status = 0;
    READ_NATIVE_DATA_FILE(edited, edited, status, 1);
    EXPECT_EQ(status, c.stored == 0 ? 1 : 0);
    std::vector<data_point> stored, read;
    GET_DATA_SET_POINTS(1, stored);
    const auto log = from_opening(session.log_lines());
    const bool refused = std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.starts_with("*** SPREADSHEET_UPDATE: The changes are not stored: ");
    });
    EXPECT_EQ(refused, c.stored == 0);
    if (c.stored == 0) {
      EXPECT_EQ(DATA_SET_COUNT(), 1);  // the reader refused the file too
      EXPECT_EQ(stored.size(), 6u);
      continue;
    }
    ASSERT_EQ(DATA_SET_COUNT(), 2);
    GET_DATA_SET_POINTS(2, read);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(c.stored));
    ASSERT_EQ(read.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i].X, read[i].X) << i;
      EXPECT_EQ(stored[i].Y, read[i].Y) << i;
      EXPECT_EQ(stored[i].DY, read[i].DY) << i;
      EXPECT_EQ(stored[i].REPS, read[i].REPS) << i;
    }
    data_set_record record;
    GET_DATA_SET_RECORD(record, 1);
    EXPECT_EQ(record.NUMBER_OF_POINTS, c.stored);
    // Accept names each gap filled as the read names it.
    std::vector<std::string> at_accept, at_read;
    const auto all = session.log_lines();
    for (std::size_t i = all.size() - log.size(); i < all.size(); ++i) {
      if (all[i].find("DATA_CONDITIONER: added") == std::string::npos) continue;
      (i < logged_before_read ? at_accept : at_read).push_back(all[i]);
    }
    EXPECT_EQ(at_accept.size(), c.stored > 6 ? 1u : 0u);
    EXPECT_EQ(at_accept, at_read);
  }
}

// A set widened by Accept moves the sets read after it: each keeps its points.
TEST_F(Spreadsheet, AcceptWideningASetKeepsTheSetsAfterIt) {
  drive("READ_NATIVE six.dat\nREAD_NATIVE twelve.dat\nSELECT six.dat\nSPREADSHEET\nSPREADSHEET_FUNCTION\n"
        "TIME(4:) = TIME + 20\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH");
  EXPECT_EQ(stored_y(1).size(), 8u);
  EXPECT_EQ(stored_y(2), (std::vector<float>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}));
  data_set_record first, second;
  GET_DATA_SET_RECORD(first, 1);
  GET_DATA_SET_RECORD(second, 2);
  EXPECT_LT(first.LAST_POINT, second.FIRST_POINT);
}

// Crop pressed with limits that take in every point (none dragged in the
// graph yet) says so; a replayed crop asks nothing.
TEST_F(Spreadsheet, CropThatKeepsEveryPointSaysWhereTheLimitsAreSet) {
  drive("READ_NATIVE six.dat");
  queue_box_answer(kAnswerYes);
  for (const Event& event : {menu_item(kSpreadsheetItem), button(1080), button(1073)}) post_event(event);
  drive_events();
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Crop");
  EXPECT_EQ(asked_questions()[1],
            "The crop limits take in every point, so nothing was cropped.\rDrag a limit in the sheet's graph (press "
            "near it, release where it goes), then press Crop.");
  clear_question_record();
  drive("SPREADSHEET\nSPREADSHEET_CROP\n0 50\nSPREADSHEET_FINISH");
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(Spreadsheet, RefusedArgumentsShowABoxAndChangeNothing) {
  queue_box_answer(kAnswerYes);
  queue_box_answer(kAnswerYes);
  drive("READ_NATIVE six.dat\nSPREADSHEET\nSPREADSHEET_AVERAGE\n<default>\nSPREADSHEET_SELECT\n\n"
        "SPREADSHEET_UPDATE\nSPREADSHEET_FINISH");
  ASSERT_EQ(asked_questions().size(), 4u);
  EXPECT_EQ(asked_questions()[1], "*** Bin Size Must Be At Least 1");
  EXPECT_EQ(asked_questions()[3], "*** Step Must Be At Least 1");
  EXPECT_EQ(stored_y(1), (std::vector<float>{2, 4, 6, 8, 10, 12}));
}

TEST_F(Spreadsheet, ButtonsTakeTheirParametersFromTheDialogFields) {
  drive("READ_NATIVE twelve.dat");
  for (const Event& event : {menu_item(kSpreadsheetItem), button(1069), button(1066), button(1073)}) post_event(event);
  EXPECT_EQ(drive_events(), (std::vector<int>{1}));
  EXPECT_EQ(stored_y(1), (std::vector<float>{3, 7, 11, 15, 19, 23}));
  const std::vector<std::string> expected = {"SPREADSHEET", "SPREADSHEET_AVERAGE", "     2", "SPREADSHEET_UPDATE",
                                             "SPREADSHEET_FINISH"};
  EXPECT_EQ(from_opening(session.command_lines()), expected);
}

// The sheet's loop reads its events into variables of its own: the driver's
// event is still the one that opened the sheet when the sheet returns. Every
// way of closing it (Finish, its window's close box, Alt+F4 or Escape, the
// main window's close request) finishes it and records the finish; the
// close of another dialog's window does not.
TEST_F(Spreadsheet, TheDriversEventStaysTheOneThatOpenedTheSheet) {
  drive("READ_NATIVE six.dat");
  data_set_record record;
  std::vector<data_point> points;
  GET_DATA_SET_RECORD(record, 1);
  GET_DATA_SET_POINTS(1, points);
  Event close_request;
  close_request.kind = kEventCloseRequest;
  queue_box_answer(kAnswerCancel);  // the exit question of the close request
  for (const Event& closing : {button(1073), button(kDialogCloseButton), close_request}) {
    post_event(testing_support::push_button_event(kDialogCloseButton, 9999));  // dropped
    post_event(closing);
    int type = kEventMenuSelect;
    Event message = menu_item(kSpreadsheetItem);
    std::string text;
    EXPECT_EQ(DATA_SPREADSHEET(type, message, text, record, points), 1);
    EXPECT_EQ(type, kEventMenuSelect);
    EXPECT_EQ(message.kind, kEventMenuSelect);
    EXPECT_EQ(message.value1, kSpreadsheetItem);
    EXPECT_FALSE(spreadsheet_open());
    EXPECT_FALSE(dialog_loaded(128));
    const std::vector<std::string> history = session.command_lines();
    EXPECT_EQ(history.back(), "SPREADSHEET_FINISH");
    EXPECT_EQ(std::count(history.begin(), history.end(), "SPREADSHEET_FINISH"),
              std::count(history.begin(), history.end(), "SPREADSHEET"));
  }
}

// Cell edits are recorded as the formulas that set them, so the history
// replays to the same data file; an edit that is not accepted stores nothing.
TEST_F(Spreadsheet, CellEditsReplayFromTheHistoryToTheSameDataFile) {
  drive("READ_NATIVE six.dat");
  when_a_box_shows([] {
    // The sheet as built: N, TIME, CONC, SEM, REPS over six rows.
    EXPECT_EQ(dialog_title(), "SpreadSheet -- six");
    EXPECT_EQ(grid_columns(1007), 5);
    EXPECT_EQ(grid_rows(1007), 6);
    EXPECT_EQ(get_grid_cell_integer(1007, 1, 6), 6);
    EXPECT_EQ(get_grid_cell_double(1007, 2, 6), 50.0);
    EXPECT_EQ(get_grid_cell_integer(1007, 5, 3), 0);
    put_grid_cell_text(1007, 3, 2, "5.55");   // CONC
    put_grid_cell_text(1007, 3, 6, "-1e35");  // CONC: the missing value,
    put_grid_cell_text(1007, 4, 6, "2e30");   // with the uncertainty a missing value has
    put_grid_cell_text(1007, 5, 3, "-2");     // REPS
    ASSERT_NE(get_grid_cell_integer(1007, 5, 4), 0);
    put_grid_cell_text(1007, 5, 4, "0");      // REPS: a count of 0 is written as it stands
    put_grid_cell_text(1007, 2, 1, "0.1");    // TIME
    // The one float whose shortest text, read as a double, rounds to
    // another float: it is recorded with nine digits.
    put_grid_cell_text(1007, 3, 1, "7.03853069e-26");
  });
  // Evaluate with the blank formula field shows a box; then Accept and Finish.
  for (const Event& event : {menu_item(kSpreadsheetItem), button(1067), button(1066), button(1073)}) post_event(event);
  EXPECT_EQ(drive_events(), (std::vector<int>{1}));
  std::vector<data_point> edited;
  GET_DATA_SET_POINTS(1, edited);
  EXPECT_EQ(edited[1].Y, 5.55f);
  EXPECT_EQ(edited[5].Y, kMissingValue);
  EXPECT_EQ(edited[5].DY, 2e30f);
  EXPECT_EQ(edited[2].REPS, -2);
  EXPECT_EQ(edited[0].X, 0.1f);
  const auto history = from_opening(session.command_lines());
  EXPECT_NE(std::find(history.begin(), history.end(), "CONC(2) = 5.55"), history.end());
  EXPECT_NE(std::find(history.begin(), history.end(), "REPS(3) = -2.5"), history.end());
  EXPECT_NE(std::find(history.begin(), history.end(), "REPS(4) = 0"), history.end());
  EXPECT_NE(std::find(history.begin(), history.end(), "CONC(1) = 7.03853069e-26"), history.end());

  drive("WRITE_NATIVE session.dat");
  const std::string written = read_text(session.root / "data" / "session.dat");
  ASSERT_FALSE(written.empty());
  write_text(session.file("replay.bat"), read_text(session_files().command_file));
  INIT_DATA_SET_STORE();
  queue_box_answer(kAnswerYes);  // "*** No Equal Sign" again
  drive("@" + session.file("replay.bat").string() + "\nWRITE_NATIVE replayed.dat");
  EXPECT_EQ(read_text(session.root / "data" / "replayed.dat"), written);
}

TEST_F(Spreadsheet, EditsThatAreNotAcceptedOrCannotBeNamedAreNotStored) {
  drive("READ_NATIVE six.dat");
  data_set_record record;
  GET_DATA_SET_RECORD(record, 1);
  record.COLUMN_TITLE[4] = "MY FX";  // FX1, a label no formula can name
  PUT_DATA_SET_RECORD(1, record);
  when_a_box_shows([] {
    put_grid_cell_text(1007, 3, 1, "99");  // CONC, never accepted
    put_grid_cell_text(1007, 6, 2, "7");   // MY FX
  });
  // Evaluate's box, then Enter (the hidden default button) takes the edits in, then Finish.
  for (const Event& event : {menu_item(kSpreadsheetItem), button(1067), button(1), button(1073)}) post_event(event);
  drive_events();
  EXPECT_EQ(stored_y(1), (std::vector<float>{2, 4, 6, 8, 10, 12}));
  const auto history = from_opening(session.command_lines());
  EXPECT_NE(std::find(history.begin(), history.end(), "!SPREADSHEET edit of MY FX row 2 is not replayed"),
            history.end());
  EXPECT_EQ(history.back(), "SPREADSHEET_FINISH");
}

// A cell that does not hold a number is refused with a message and shows its
// old value again; nothing of it is stored or recorded. The replayed form of
// such an edit is refused the same way.
TEST_F(Spreadsheet, ACellThatHoldsNoNumberIsRefusedAndKeepsItsValue) {
  drive("READ_NATIVE six.dat");
  int boxes = 0;
  when_a_box_shows([&boxes] {
    if (++boxes == 1) {  // Evaluate's "*** No Equal Sign": the user types into the cells
      put_grid_cell_text(1007, 3, 2, "abc");  // CONC
      put_grid_cell_text(1007, 5, 4, "2x");   // REPS
      put_grid_cell_text(1007, 2, 6, "inf");  // TIME
      return;
    }
    // Each refusal, in column order, shows the cell's old value again.
    struct shown_cell { int column, row; double value; };
    const shown_cell refused[] = {{2, 6, 50.0}, {3, 2, 4.0}, {5, 4, 2.0}};
    if (boxes - 2 < 3) {
      const shown_cell& c = refused[boxes - 2];
      EXPECT_TRUE(grid_cell_holds_number(1007, c.column, c.row));
      EXPECT_EQ(get_grid_cell_double(1007, c.column, c.row), c.value);
    }
  });
  for (const Event& event : {menu_item(kSpreadsheetItem), button(1067), button(1066), button(1073)}) post_event(event);
  drive_events();
  const std::vector<std::string> questions = asked_questions();
  const std::vector<std::string> refusals = {"*** TIME(6): \"inf\" Is Not A Number",
                                             "*** CONC(2): \"abc\" Is Not A Number",
                                             "*** REPS(4): \"2x\" Is Not A Number"};
  ASSERT_EQ(questions.size(), 8u);
  for (std::size_t k = 0; k < refusals.size(); ++k) EXPECT_EQ(questions[3 + 2 * k], refusals[k]);
  std::vector<data_point> stored;
  GET_DATA_SET_POINTS(1, stored);
  EXPECT_EQ(stored[1].Y, 4.0f);
  EXPECT_EQ(stored[3].REPS, 2);
  EXPECT_EQ(stored[5].X, 50.0f);
  const auto history = from_opening(session.command_lines());
  EXPECT_EQ(std::count(history.begin(), history.end(), "SPREADSHEET_FUNCTION"), 1);  // Evaluate's own

  // The replayed form: the formula that would set the cell.
  clear_question_record();
  boxes = 10;
  drive("SPREADSHEET\nSPREADSHEET_FUNCTION\nCONC(2) = abc\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH");
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Function Parse Error");
  EXPECT_EQ(stored_y(1), (std::vector<float>{2, 4, 6, 8, 10, 12}));
}

// A mouse event at time t in the first plot window of the sheet's graph as
// drawn for the stored set (the sheet draws the same graph).
Event mouse_at_time(int kind, float t) {
  data_set_record record;
  std::vector<data_point> points;
  GET_DATA_SET_RECORD(record, 1);
  GET_DATA_SET_POINTS(1, points);
  WRITE_SPREADSHEET_PLOT(record, points);
  Event event = testing_support::pointer_at_time(kind, t);
  event.value1 = 1;  // the left button, as a real press names it
  return event;
}

// Dragging from near a limit's marker moves that limit; Crop then keeps the
// rows between the limits and records them.
TEST_F(Spreadsheet, DraggedCropLimitsDecideWhatCropKeeps) {
  drive("READ_NATIVE twelve.dat");
  const std::vector<Event> events = {menu_item(kSpreadsheetItem), mouse_at_time(kEventMouseDown, 1.0f),
                                     mouse_at_time(kEventMouseUp, 15.0f), button(1080), button(1066), button(1073)};
  for (const Event& event : events) post_event(event);
  drive_events();
  EXPECT_EQ(stored_y(1), (std::vector<float>{6, 8, 10, 12, 14, 16, 18, 20, 22, 24}));
  const auto history = from_opening(session.command_lines());
  ASSERT_EQ(history.size(), 5u);
  std::string limits = history[2];
  float start = 0.0f, end = 0.0f;
  ASSERT_TRUE(next_real(limits, start) && next_real(limits, end));
  EXPECT_NEAR(start, 15.0f, 0.5f);
  EXPECT_EQ(end, 110.0f);
}

TEST_F(Spreadsheet, AnotherCurrentSetIsShownAndResetClosesTheSheet) {
  drive("READ_NATIVE six.dat\nSPREADSHEET\nREAD_NATIVE twelve.dat\nSPREADSHEET_AVERAGE\n2\nSPREADSHEET_UPDATE\n"
        "SPREADSHEET_FINISH");
  EXPECT_EQ(stored_y(1), (std::vector<float>{2, 4, 6, 8, 10, 12}));
  EXPECT_EQ(stored_y(2), (std::vector<float>{3, 7, 11, 15, 19, 23}));
  const std::vector<std::string> switched = {"SPREADSHEET", "READ_NATIVE twelve.dat", "SPREADSHEET_AVERAGE", "     2",
                                             "SPREADSHEET_UPDATE", "SPREADSHEET_FINISH"};
  EXPECT_EQ(from_opening(session.command_lines()), switched);

  EXPECT_EQ(drive("SPREADSHEET\nRESET\nEND_OF_TEST_IN_THE_DRIVER"), (std::vector<int>{0, 0}));
  const auto history = session.command_lines();
  EXPECT_EQ(std::vector<std::string>(history.end() - 3, history.end()),
            (std::vector<std::string>{"SPREADSHEET", "RESET", "SPREADSHEET_FINISH"}));
  EXPECT_FALSE(spreadsheet_open());
}

}  // namespace
}  // namespace tervalix
