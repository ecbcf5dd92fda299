// Escape while Pulse, Pulse2 or Pulse4 waits for its pulse program: the
// program is ended, the dialog and the log say the analysis was cancelled,
// nothing is stored, and the menus work again afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pulse_fixture.h"
#include "pulsedetect/pulse2_driver.h"
#include "pulsedetect/pulse4_driver.h"
#include "pulsedetect/pulse_driver.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using namespace testing_pulse;

constexpr int kFirstStatusLine = 1003;
constexpr int kCancelButton = 2;  // what Escape in a dialog reports

class PulseCancel : public testing_shell::driver_test {};

TEST_F(PulseCancel, EscapeWhileTheProgramRunsEndsItAndStoresNothing) {
  struct row {
    std::string name;
    std::function<void(int)> driver;
    int analysis_row;
    std::string arguments;
  };
  const row rows[] = {
      {"pulse", PULSE_ANALYSIS, kPulseRow, "50\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645\n"},
      {"pulse2", PULSE2_ANALYSIS, kPulse2Row, "50\n0\n0\n<default>\n0.95\n0\n1\n"},
      {"pulse4", PULSE4_ANALYSIS, kPulse4Row, "<default>\n<default>\n2\n8\n2\n0.999\n0.95\n1\n50\n0\n90\n"},
  };
  write_text(session.root / "data" / "razevir.dat",
             read_text(std::string(TERVALIX_TEST_DIR) + "/data/razevir_pulses.dat"));
  start("Pulse", "razevir.dat");
  for (const row& r : rows) {
    testing_support::write_script(SYSTEM_FOLDER() + r.name, "sleep 300\n");
    const Event cancel = testing_support::push_button_event(kCancelButton);
    reset_questions();
    queue_box_answer(kAnswerYes);  // Store Results finds nothing to store
    run(r.driver, r.analysis_row, r.name + "_CALCULATE\n" + r.arguments + "STORE_RESULTS\n", {cancel});
    EXPECT_TRUE(contains(asked_questions(), "Store Results")) << r.name;
    const std::vector<std::string> log = session.log_lines();
    EXPECT_TRUE(contains(log, SYSTEM_FOLDER() + r.name + " WAS STOPPED BY THE USER")) << r.name;
    EXPECT_TRUE(contains(log, r.name + " CANCELLED BY THE USER")) << r.name;
    EXPECT_FALSE(contains(log, "Current Results Stored")) << r.name;
    EXPECT_EQ(get_field_text(kFirstStatusLine), "Cancelled by the user") << r.name;
    EXPECT_TRUE(menu_enabled(algorithm_item_id(1))) << r.name;
  }
}

}  // namespace
}  // namespace tervalix
