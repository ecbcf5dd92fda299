// The irregularity drivers in their dialogs: ApEn's defaults file do_apen.ini
// read in free form and saved in its four-line layout, and the series pair's
// two menus followed through field changes, a Calculate and the next
// analysis. The test acts as the user from the summary books' place in the
// driver pass, which sees every event first.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "data/data_store.h"
#include "data/native_reader.h"
#include "graphics/graph_work_files.h"
#include "graphics/grf_viewer.h"
#include "irregularity/apen/apen_report.h"
#include "irregularity/irregularity_drivers.h"
#include "irregularity/series_pair.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "session/session_files.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"
#include "shell/main_program.h"
#include "shell/shell_fixture.h"
#include "support/test_files.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;


Event marker(int value) {
  Event event;
  event.kind = kEventFieldChanged;
  event.value1 = event.value2 = 9000 + value;
  return event;
}

// The user left field `left` for field `entered`.
Event field_changed(int dialog, int left, int entered) {
  Event event;
  event.kind = kEventFieldChanged;
  event.window = dialog;
  event.value1 = left;
  event.value2 = entered;
  return event;
}

std::function<int(const Event&)> user;

int acting_user(int&, Event& message, std::string&) { return user(message); }

class IrregularityDriver : public testing_shell::driver_test {
 protected:
  void SetUp() override {
    driver_test::SetUp();
    install_irregularity_drivers(pair);
  }
  void TearDown() override {
    install_summary_books_handler(nullptr);
    driver_test::TearDown();
  }

  // The pair the installed two-series drivers share, new for each test.
  std::shared_ptr<series_pair> pair = std::make_shared<series_pair>();

  // Reads an example series into the store under the name.
  void read_example(const std::string& example, const std::string& name) {
    fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / example, session.root / "data" / name);
    int status = 0;
    READ_NATIVE_DATA_FILE((session.root / "data" / name).string(), name, status, 1);
    ASSERT_EQ(status, 0) << name;
  }

  // Runs the installed driver of the row with the user acting at the
  // markers, from marker 1 on, until it leaves.
  void run_driver(int row, std::function<int(const Event&)> acting) {
    user = std::move(acting);
    install_summary_books_handler(acting_user);
    clear_events();
    post_event(marker(1));
    set_selected_algorithm(row);
    run_analysis_driver(row);
    install_summary_books_handler(nullptr);
  }

  fs::path system_file(const std::string& name) const { return session.root / "system" / name; }
};

// Leaves the analysis (for row 2, which none of these drivers is) at the
// next marker.
int leave(int next_marker) {
  set_selected_algorithm(algorithm_row_of("Quillotan"));
  post_event(marker(next_marker));
  return 1;
}

// A data graph many pieces long (3000 points, inserted ones among them, and
// a file name with a TAB) reaches the session graphics file as it is written
// whole, and the viewer loads it as it loads that file.
TEST_F(IrregularityDriver, ALongGraphReachesTheSessionFileAndTheViewerWhole) {
  std::vector<data_point> points(3000);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].X = 10.0f * static_cast<float>(i);
    points[i].Y = 100.25f + static_cast<float>(i % 37) + (i % 5 == 0 ? 1.0e5f : 0.0f);
    points[i].DY = 1.5f;
    points[i].REPS = i % 50 == 0 ? 0 : 2;
  }
  data_set_record record;
  record.FILENAME = "/data/razevir\tseries.dat";
  record.HANDLE = "RZV";
  graph_lines whole;
  apen_data_graph(whole, record, points);
  ASSERT_GT(whole.text.size(), 4 * graph_lines::kPieceLength);

  ASSERT_TRUE(show_session_graph([&](graph_lines& lines) { apen_data_graph(lines, record, points); }));
  std::string name = session_files().graphics_file;
  EXPECT_EQ(testing_support::read_text(name), whole.text);
  const std::string work_file_1 = testing_support::read_text(graph_work_file_1());
  const int more = MORE_GRAPHS_FLAG();
  int failed = 1;
  SHOW_GRF_FILE(name, failed);
  ASSERT_EQ(failed, 0);
  EXPECT_EQ(testing_support::read_text(graph_work_file_1()), work_file_1);
  EXPECT_EQ(MORE_GRAPHS_FLAG(), more);
  EXPECT_EQ(GRF_LOADED(), 1);
}

// The dialog shows do_apen.ini's four values, read in free form, and Save
// Parameters as Default writes them back one a line in their layout; a
// missing file or one with three values leaves the built-in defaults.
TEST_F(IrregularityDriver, ApEnStartsFromDoApEnIniAndSavesItsFourLines) {
  read_example("subject01.dat", "subject01.dat");
  const std::vector<std::string> defaults = {"    0", "    1", "    0.20000    ", " 1000"};
  const struct {
    const char* name;
    std::optional<std::string> ini;
    std::vector<std::string> saved;
  } rows[] = {
      {"no defaults file", std::nullopt, defaults},
      {"four values on one line", "1 0 0.5 2000\n", {"    1", "    0", "    0.50000    ", " 2000"}},
      {"four values, one a line, R small", "0\n0\n0.001\n100\n", {"    0", "    0", "    1.00000E-03", "  100"}},
      {"three values", "1 0 0.5\n", defaults},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(system_file("do_apen.ini"));
    if (r.ini) write_text(system_file("do_apen.ini"), *r.ini);
    run_driver(algorithm_row_of("ApEn"), [](const Event& message) {
      if (message.value1 == 9001) {
        post_event(testing_support::push_button_event(kSaveDefaultsButton, ui::approximate_entropy::kDialog));
        post_event(marker(2));
        return 1;
      }
      return message.value1 == 9002 ? leave(3) : 0;
    });
    EXPECT_EQ(read_lines(system_file("do_apen.ini")), r.saved);
  }
}

// Cross-ApEn takes the current set as B and the pair's A; a B chosen in its
// menu is made current when the field is left; a change followed by the
// focus on Calculate is passed over, and Calculate then reads both menus and
// records them. The correlation analysis opened next offers the same pair.
TEST_F(IrregularityDriver, TheSeriesPairFollowsItsMenusThroughFieldChangesAndOutlivesTheDriver) {
  read_example("subject01.dat", "razevir_a.dat");
  read_example("subject02.dat", "razevir_b.dat");
  read_example("subject02.dat", "razevir_c.dat");
  ASSERT_TRUE(SELECT_DATA_SET(2));
  std::vector<int> menus_at_entry, menus_in_correlation;
  int current_after_b_change = 0, current_after_passed_change = 0;
  run_driver(algorithm_row_of("X_ApEn"), [&](const Event& message) {
    switch (message.value1) {
      case 9001:
        menus_at_entry = {get_choice_selected(kSeriesMenuA), get_choice_selected(kSeriesMenuB)};
        put_choice_selected(kSeriesMenuB, 3);
        post_event(field_changed(ui::cross_approximate_entropy::kDialog, kSeriesMenuB, kSeriesMenuA));
        post_event(marker(2));
        return 1;
      case 9002:
        current_after_b_change = CURRENT_DATA_SET();
        put_choice_selected(kSeriesMenuA, 2);
        put_choice_selected(kSeriesMenuB, 1);
        post_event(field_changed(ui::cross_approximate_entropy::kDialog, kSeriesMenuB, kPairCalculateButton));  // the focus went to Calculate
        post_event(marker(3));
        return 1;
      case 9003:
        current_after_passed_change = CURRENT_DATA_SET();
        put_choice_selected(kSeriesMenuB, 3);
        post_event(testing_support::push_button_event(kPairCalculateButton, ui::cross_approximate_entropy::kDialog));
        post_event(marker(4));
        return 1;
      case 9004: return leave(5);
      default: return 0;
    }
  });
  EXPECT_EQ(menus_at_entry, (std::vector<int>{1, 2}));
  EXPECT_EQ(current_after_b_change, 3);
  EXPECT_EQ(current_after_passed_change, 3);
  const std::vector<std::string> history = session.command_lines();
  const auto calculate = std::find(history.begin(), history.end(), "XAPEN_CALCULATE");
  ASSERT_GE(history.end() - calculate, 3);
  EXPECT_EQ(*(calculate + 1), "         2");
  EXPECT_EQ(*(calculate + 2), "         3");
  const std::vector<std::string> log = session.log_lines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind(" A-series=", 0) == 0 && line.find("razevir_b.dat") != std::string::npos;
  }));

  run_driver(algorithm_row_of("Correlation"), [&](const Event& message) {
    if (message.value1 != 9001) return 0;
    menus_in_correlation = {get_choice_selected(kSeriesMenuA), get_choice_selected(kSeriesMenuB)};
    return leave(2);
  });
  EXPECT_EQ(menus_in_correlation, (std::vector<int>{2, 3}));
}

// After a calculation the user moves through R and MC Cycles without
// changing them: the results keep their Print Results button. A changed R
// then reloads the series and hides it.
TEST_F(IrregularityDriver, CrossApEnKeepsItsResultsThroughFieldEventsThatChangeNothing) {
  using namespace ui::cross_approximate_entropy;
  read_example("subject01.dat", "razevir_a.dat");
  read_example("subject02.dat", "razevir_b.dat");
  std::vector<FieldState> print_states;
  run_driver(algorithm_row_of("X_ApEn"), [&](const Event& message) {
    switch (message.value1) {
      case 9001:
        put_field_integer(kCycles, 3);
        post_event(testing_support::push_button_event(kPairCalculateButton, ui::cross_approximate_entropy::kDialog));
        post_event(marker(2));
        return 1;
      case 9002:
        print_states.push_back(field_state(kPrintResults));
        post_event(field_changed(ui::cross_approximate_entropy::kDialog, kPairCalculateButton, kRValue));  // a click into R
        post_event(field_changed(ui::cross_approximate_entropy::kDialog, kRValue, kCycles));      // Tab
        post_event(marker(3));
        return 1;
      case 9003:
        print_states.push_back(field_state(kPrintResults));
        put_field_text(kRValue, "0.3");
        post_event(field_changed(ui::cross_approximate_entropy::kDialog, kRValue, kCycles));
        post_event(marker(4));
        return 1;
      case 9004:
        print_states.push_back(field_state(kPrintResults));
        return leave(5);
      default: return 0;
    }
  });
  EXPECT_EQ(print_states, (std::vector<FieldState>{FieldState::kEnabled, FieldState::kEnabled, FieldState::kHidden}));
}

// Calculate on two series without stored pulses asks nothing and shows the
// one grid row of a chance of 1 for no coincidence.
TEST_F(IrregularityDriver, ConcordanceWithoutStoredPulsesShowsTheSingleRow) {
  read_example("subject01.dat", "razevir_a.dat");
  read_example("subject02.dat", "razevir_b.dat");
  std::string row;
  run_driver(algorithm_row_of("Concordance"), [&](const Event& message) {
    switch (message.value1) {
      case 9001:
        post_event(testing_support::push_button_event(ui::monte_carlo_concordance::kCalculate,
                                                      ui::monte_carlo_concordance::kDialog));
        post_event(marker(2));
        return 1;
      case 9002:
        row = get_grid_cell_text(ui::monte_carlo_concordance::kResults, 1, 1);
        return leave(3);
      default: return 0;
    }
  });
  EXPECT_EQ(row, "P(  0)=1.0000        Sum Q=0.0000");
  EXPECT_TRUE(asked_questions().empty());
}

}  // namespace
}  // namespace tervalix
