// The cosine and periodic drivers in the program's own loop over a command
// file and posted events: what they log, record and store, their clicks in
// the scan panel, and their guards on uncertainties of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/rhythm_reference.h"
#include "data/data_store.h"
#include "graphics/graph_options.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "resources/dialog_fields.h"
#include "rhythm/core/cosine_fit.h"
#include "rhythm/core/periodic_scan.h"
#include "rhythm/cosine/cosine_report.h"
#include "rhythm/periodic/periodic_report.h"
#include "rhythm/rhythm_drivers.h"
#include "numeric_text/random.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "session/termination.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/main_program.h"
#include "shell/shell_fixture.h"
#include "support/graph_pointer.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using namespace testing_shell;

// Takes the dialog first and the button second, the reverse of push_button_event, so the two ints
// must not be swapped when either signature changes.
Event button(int dialog, int id) { return testing_support::push_button_event(id, dialog); }

// The argument is a value on the graph's horizontal axis, not a pixel. Both tests that use it call
// show_graph first, so that a graph is up when the press is built.
Event press_at(float t) { return testing_support::pointer_at_time(kEventMouseDown, t); }

// Puts the graph text through the session's own graphics file, loads it from there and redraws.
// The ASSERT lines end just this helper on a failure, not the calling test.
void show_graph(std::string graph) {
  std::string name = session_files().graphics_file;
  ASSERT_TRUE(write_file_atomically(name, graph));
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
  ASSERT_EQ(failed, 0);
  REDRAW_GRAPH();
}

class RhythmDriver : public testing_shell::driver_test {
 protected:
  // The base set-up runs first, then the hourly fixture is copied into this session's data folder,
  // because the tests pass its bare file name to start.
  void SetUp() override {
    driver_test::SetUp();
    write_text(session.root / "data" / "razevir_hourly.dat",
               read_text(std::string(TERVALIX_TEST_DIR) + "/fixtures/razevir_hourly.dat"));
    install_rhythm_drivers();
  }

  // A DY of 0, as the data spreadsheet can leave one (the reader refuses it).
  void zero_uncertainty(int point) {
    // Reads the points out, changes one and puts them all back. Points count from 1, as the
    // refusal message prints them, so point 3 is index 2 and the argument must lie between 1 and
    // the number of points.
    std::vector<data_point> points;
    GET_DATA_SET_POINTS(1, points);
    points[static_cast<std::size_t>(point - 1)].DY = 0.0f;
    ASSERT_TRUE(PUT_DATA_SET_POINTS(1, points));
  }

  // Fetches data set 1 afresh on each call, so a call after run sees what the driver stored. A
  // record taken earlier does not follow later changes.
  data_set_record stored_record() const {
    data_set_record record;
    GET_DATA_SET_RECORD(record, 1);
    return record;
  }
};

// The four rows that follow the period row of COSINE_CALCULATE. With that row they make five,
// which is why the tests find the next command six lines after COSINE_CALCULATE in the history.
constexpr const char* kDefaultRows =
    "<default> <default>\n<default> <default>\n<default> <default>\n<default> <default>\n";

TEST_F(RhythmDriver, CosineCalculateFitsStoresSubtractsAndRecordsIt) {
  start("Cosine", "razevir_hourly.dat");
  run(COSINE_ANALYSIS, algorithm_row_of("Cosine"),
      std::string("COSINE_CALCULATE\n24 T\n") + kDefaultRows + "COSINE_SUBTRACT\nSTORE_RESULTS\n");
  const data_set_record record = stored_record();
  EXPECT_NEAR(record.REAL(24), 24.0f, 0.1f);
  EXPECT_NEAR(record.REAL(25), 5.0f, 0.05f);
  EXPECT_NEAR(record.REAL(26), 3.0f, 0.05f);
  EXPECT_NEAR(record.REAL(27), 10.0f, 0.05f);
  EXPECT_EQ(record.REAL(28), 0.0f);
  EXPECT_LT(record.REAL(29), 1.0f);
  // Stored after the subtraction: the residuals under the new handle.
  EXPECT_EQ(record.HANDLE, " modified razevir hourly");
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(1, points);
  // Small residuals show that the fitted curve was taken out of the stored points themselves, not
  // just that the handle was changed.
  for (const data_point& p : points) EXPECT_LT(std::fabs(p.Y), 0.5f);

  const auto log = session.log_lines();
  EXPECT_TRUE(contains(log, "Cosine Analysis of razevir hourly"));
  EXPECT_TRUE(contains(log, "COSINE_SUBTRACT"));
  EXPECT_TRUE(contains(log, "Cosine Analysis of modified razevir hourly"));
  EXPECT_TRUE(contains(log, "Current Results Stored"));
  // rfind with position 0 tests for a prefix. The leading blank belongs to the logged line and has
  // to stay in the pattern.
  const auto period_line = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind(" Period     = ", 0) == 0; });
  ASSERT_NE(period_line, log.end());
  EXPECT_NE(period_line->find(" ("), std::string::npos) << *period_line;  // fitted: with its limits
  const auto history = session.command_lines();
  const auto calculate = std::find(history.begin(), history.end(), "COSINE_CALCULATE");
  ASSERT_LT(calculate + 6, history.end());
  // The history holds resolved values, not the text that was typed: "24 T" is written out in full,
  // and the fifth row, given as <default>, comes back as 0.00000 and F.
  EXPECT_EQ(*(calculate + 1), "24.0000     T");
  EXPECT_EQ(*(calculate + 5), "0.00000     F");
  EXPECT_EQ(*(calculate + 6), "COSINE_SUBTRACT");
  EXPECT_EQ(*(calculate + 7), "STORE_RESULTS");
}

// With no COSINE_CALCULATE before them, neither command has a result to work on. The refused
// subtraction must stay out of the log, the refused store out of the command history, and the data
// set keeps its handle.
TEST_F(RhythmDriver, CosineSubtractAndStoreWithoutAFitAreDropped) {
  start("Cosine", "razevir_hourly.dat");
  queue_box_answer(kAnswerYes);  // the store is refused with a box
  run(COSINE_ANALYSIS, algorithm_row_of("Cosine"), "COSINE_SUBTRACT\nSTORE_RESULTS\n");
  ASSERT_FALSE(asked_questions().empty());
  EXPECT_EQ(asked_questions()[0], "Store Results");
  EXPECT_FALSE(contains(session.log_lines(), "COSINE_SUBTRACT"));
  EXPECT_FALSE(contains(session.command_lines(), "STORE_RESULTS"));
  EXPECT_EQ(stored_record().HANDLE, "razevir hourly");
}

// The first subtraction uses up the fit, so the second command finds none and is not logged.
// STORE_RESULTS after it must still store the residuals, with " modified" put before the handle
// once.
TEST_F(RhythmDriver, CosineSubtractsOnlyAFittedCosine) {
  start("Cosine", "razevir_hourly.dat");
  run(COSINE_ANALYSIS, algorithm_row_of("Cosine"),
      std::string("COSINE_CALCULATE\n24 T\n") + kDefaultRows + "COSINE_SUBTRACT\nCOSINE_SUBTRACT\nSTORE_RESULTS\n");
  const auto log = session.log_lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "COSINE_SUBTRACT"), 1);
  EXPECT_EQ(stored_record().HANDLE, " modified razevir hourly");  // one subtraction, still stored
}

TEST_F(RhythmDriver, CosineClickInTheScanPanelFitsAtThatPeriod) {
  start("Cosine", "razevir_hourly.dat");
  data_set_record record = stored_record();
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(1, points);
  // This local state serves to draw the graph the click lands on. The driver makes its own
  // analysis when run starts it.
  cosine_fit_state state;
  cosine_initial_analysis(state, points);
  show_graph(cosine_graph(record, points, state));  // the graph the driver shows first
  post_event(press_at(20.0f));
  // The command file is empty, so the COSINE_CALCULATE found in the history below can come just
  // from the posted click. The click has to be queued before this call.
  run(COSINE_ANALYSIS, algorithm_row_of("Cosine"), "");
  const auto history = session.command_lines();
  const auto calculate = std::find(history.begin(), history.end(), "COSINE_CALCULATE");
  ASSERT_LT(calculate + 1, history.end());
  double period = 0.0;
  std::string line = *(calculate + 1);
  // The row ends in F, where the first test's "24 T" asks for a fitted period. The clicked period
  // is thus recorded as one to keep.
  ASSERT_EQ(line.substr(line.size() - 1), "F");
  // stod reads the leading number and stops at the blanks before the F.
  period = std::stod(line);
  EXPECT_NEAR(period, 20.0, 0.2);
}

// Six values repeated every 0.5 h: an exact cycle of 3 h.
std::string six_sample_cycle_file() {
  const char* cycle[6] = {"1.0", "3.0", "6.0", "4.0", "2.0", "1.5"};
  std::string text = "!HANDLE = razevir cycle\n";
  // Thirty rows are five whole cycles. Trials reach 40 % of the samples, here m = 12, so the true
  // cycle at m = 6 (6 x 0.5 = 3.0 h) has neighbours on both sides and can be listed as a
  // candidate.
  for (int i = 0; i < 30; ++i) {
    // The columns are value, uncertainty, time and a count of 1, then three fillers. to_string
    // writes six decimals, so row i = 3 has the time 1.500000.
    text += std::string(cycle[i % 6]) + " 0.2 " + std::to_string(0.5 * i) + " 1 -1.E35 -1.E35 -1.E35\n";
  }
  return text;
}

// A click picks the 3 h cycle, Subtract removes it and drops the pick, and Reset starts again from
// the stored points. The log is checked for each step.
TEST_F(RhythmDriver, PeriodicPickSubtractAndReset) {
  write_text(session.root / "data" / "cycle.dat", six_sample_cycle_file());
  start("Periodic", "cycle.dat");
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(1, points);
  periodic_state state;
  rebuild_periodic_series(state, points);
  scan_periodic_series(state);
  show_graph(periodic_graph(stored_record(), points, state));
  namespace dialog = ui::periodic_analysis;
  const Event subtract = button(dialog::kDialog, dialog::kSubtract);
  // The order matters: the press must come before the first Subtract, and the second Subtract must
  // follow directly, while no cycle is picked.
  for (const Event& event : {press_at(3.0f), subtract, subtract, button(dialog::kDialog, dialog::kReset)}) post_event(event);
  run(PERIODIC_ANALYSIS, algorithm_row_of("Periodic"), "");
  const auto log = session.log_lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Periodic Analysis of razevir cycle"), 2);  // entry and Reset
  EXPECT_TRUE(contains(log, "razevir cycle:  Period =    3.0  --- 100.0% of variance"));
  // The second Subtract has no pick and does nothing.
  EXPECT_EQ(std::count(log.begin(), log.end(), "  Period of    3.00000000      subtracted"), 1);
  std::vector<data_point> after;
  GET_DATA_SET_POINTS(1, after);
  // The third value of the cycle is 6.0. It would be near 0 here if the subtraction had been
  // written back to the data set.
  EXPECT_EQ(after[2].Y, 6.0f);  // the data set is never changed
}

// Each analysis refuses a series with an uncertainty of 0: it asks for a new
// data set, says why it cannot use this one, naming the point, and stores
// nothing.
struct zero_uncertainty_case {
  const char* analysis;  // the algorithm's key, as the refusal names it
  const char* data_file;
  void (*driver)(int);
  // Text of the command file. It is empty for Periodic, whose refusal already comes at the entry.
  std::string commands;
  int point;        // the point whose DY is 0
  int boxes;        // the boxes answered Yes: at the entry, then at a calculation
  int result_slot;  // a REAL slot of the record that stays missing; 0: none stored
};

// Adds GetParam to the driver fixture and keeps its set-up and helpers, so each case starts from a
// fresh session.
class RhythmZeroUncertainty : public RhythmDriver, public testing::WithParamInterface<zero_uncertainty_case> {};

TEST_P(RhythmZeroUncertainty, IsRefusedNamingThePointAndNothingIsStored) {
  const zero_uncertainty_case& c = GetParam();
  write_text(session.root / "data" / "cycle.dat", six_sample_cycle_file());
  start(c.analysis, c.data_file);
  // Has to come after start, since the reader refuses a file with such a point, and before run, so
  // that the driver meets it at its entry.
  zero_uncertainty(c.point);
  for (int box = 0; box < c.boxes; ++box) queue_box_answer(kAnswerYes);
  run(c.driver, algorithm_row_of(c.analysis), c.commands);
  // Periodic answers a single box, yet two entries are expected: the first asks for a new data
  // set, the second gives the reason.
  ASSERT_GE(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Please select a new data set.");
  EXPECT_NE(asked_questions()[1].find(std::string(c.analysis) + " cannot use the data set"), std::string::npos);
  EXPECT_NE(asked_questions()[1].find("(" + std::to_string(c.point) + ") = 0.00000 is too small an uncertainty"),
            std::string::npos);
  // Slot 24 is the one the calculate test finds near 24.0 after a fit, so a missing value there
  // shows that the refused calculation stored nothing.
  if (c.result_slot != 0) {
    EXPECT_TRUE(is_missing(stored_record().REAL(c.result_slot)));
  }
}

// Values follow the order of the struct's members. Cosine zeroes point 3, answers two boxes and
// checks slot 24; Periodic zeroes point 8, answers one box and has no slot to check.
INSTANTIATE_TEST_SUITE_P(EachAnalysis, RhythmZeroUncertainty,
                         testing::Values(zero_uncertainty_case{"Cosine", "razevir_hourly.dat", COSINE_ANALYSIS,
                                                               std::string("COSINE_CALCULATE\n24 T\n") + kDefaultRows,
                                                               3, 2, 24},
                                         zero_uncertainty_case{"Periodic", "cycle.dat", PERIODIC_ANALYSIS, "", 8,
                                                               1, 0}),
                         [](const testing::TestParamInfo<zero_uncertainty_case>& info) {
                           // The name becomes part of the test's name, so an analysis key used
                           // here must be unique and made of letters, digits or underscores.
                           return std::string(info.param.analysis);
                         });

}  // namespace
}  // namespace tervalix
