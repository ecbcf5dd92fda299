// The series pair of the two-series drivers while data sets are read in the
// middle of an analysis: the set read becomes series B, in the menus too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "irregularity/irregularity_drivers.h"
#include "irregularity/series_pair.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/main_program.h"
#include "shell/shell_fixture.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_text;
using testing_shell::write_text;


class SeriesPair : public testing_shell::driver_test {
 protected:
  void SetUp() override {
    driver_test::SetUp();
    install_irregularity_drivers(pair);
    const std::string example = std::string(TERVALIX_SOURCE_DIR) + "/examples/";
    write_text(session.root / "data" / "subject01.dat", read_text(example + "subject01.dat"));
    write_text(session.root / "data" / "subject02.dat", read_text(example + "subject02.dat"));
    write_text(session.root / "data" / "subject03.dat", read_text(example + "subject01.dat"));
  }

  // The pair the installed two-series drivers share, new for each test.
  std::shared_ptr<series_pair> pair = std::make_shared<series_pair>();
};

// A third set read while X_ApEn runs is series B of the next Calculate
// (it used to leave the B menu blank and take series A twice).
TEST_F(SeriesPair, ASetReadDuringCrossApenBecomesSeriesB) {
  // X_ApEn asks for a second set while only one is read.
  set_selected_algorithm(algorithm_row_of("X_ApEn"));
  queue_box_answer(kAnswerYes);
  write_text(session.file("two.bat"), "READ_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("two.bat").string()));
  MAIN_LOOP_PASS();
  MAIN_LOOP_PASS();
  ASSERT_EQ(DATA_SET_COUNT(), 2);
  run(run_analysis_driver, algorithm_row_of("X_ApEn"), "READ_NATIVE subject03.dat\n",
      {testing_support::push_button_event(kPairCalculateButton)});
  EXPECT_EQ(pair->b, 3);
  const std::vector<std::string> log = session.log_lines();
  const auto b_line = std::find_if(log.begin(), log.end(),
                                   [](const std::string& line) { return line.rfind(" B-series=", 0) == 0; });
  ASSERT_NE(b_line, log.end());
  EXPECT_NE(b_line->find("subject03.dat"), std::string::npos) << *b_line;
  EXPECT_TRUE(contains(log, "XApEn Analysis"));
}

}  // namespace
}  // namespace tervalix
