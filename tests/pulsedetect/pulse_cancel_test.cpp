// Escape while Pulse, Pulse2 or Pulse4 waits for its pulse program: the
// program is ended, the dialog and the log say the analysis was cancelled,
// nothing is stored, and the menus work again afterwards. On an Xvfb display
// with a window manager the real program shows the busy cursor while it waits
// and takes the arrow back after a cancel and after an error; the stand-in
// users there wait for what they act on (display_wait.sh), and the test says
// first what a wait gave up on.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pulse_fixture.h"
#include "pulsedetect/pulse/pulse_driver.h"
#include "pulsedetect/pulse2/pulse2_driver.h"
#include "pulsedetect/pulse4/pulse4_driver.h"
#include "support/own_display.h"
#include "support/process_state.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using namespace testing_pulse;
using testing_support::waits_given_up;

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
      {"pulse", PULSE_ANALYSIS, algorithm_row_of("Pulse"), "50\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645\n"},
      {"pulse2", PULSE2_ANALYSIS, algorithm_row_of("Pulse2"), "50\n0\n0\n<default>\n0.95\n0\n1\n"},
      {"pulse4", PULSE4_ANALYSIS, algorithm_row_of("Pulse4"),
       "<default>\n<default>\n2\n8\n2\n0.999\n0.95\n1\n50\n0\n90\n"},
  };
  write_text(session.root / "data" / "razevir.dat",
             read_text(std::string(TERVALIX_TEST_DIR) + "/data/razevir_pulses.dat"));
  start("Pulse", "razevir.dat");
  for (const row& r : rows) {
    testing_support::write_script(SYSTEM_FOLDER() + r.name, "sleep 300\n");
    const Event cancel = testing_support::push_button_event(kCancelButton);
    clear_question_record();
    queue_box_answer(kAnswerYes);  // Store Results finds nothing to store
    run(r.driver, r.analysis_row, r.name + "_CALCULATE\n" + r.arguments + "STORE_RESULTS\n", {cancel});
    EXPECT_TRUE(contains(asked_questions(), "Store Results")) << r.name;
    const std::vector<std::string> log = session.log_lines();
    EXPECT_TRUE(contains(log, SYSTEM_FOLDER() + r.name + " WAS STOPPED BY THE USER")) << r.name;
    EXPECT_TRUE(contains(log, r.name + " CANCELLED BY THE USER")) << r.name;
    EXPECT_FALSE(contains(log, "Current Results Stored")) << r.name;
    EXPECT_EQ(get_field_text(kFirstStatusLine), "Cancelled by the user") << r.name;
    EXPECT_TRUE(menu_enabled(algorithm_item_id(algorithm_row_of("ApEn")))) << r.name;
  }
}

// On a display --------------------------------------------------------------

// The stand-in users' line that loads the display waits.
const std::string kWaits = testing_support::display_waits_line();

// A pulse program that waits as a long run does, and the user at the screen:
// with the pointer over the analysis's dialog it notes the cursor shown there,
// starts a child of its own, and presses Escape (a real key press and release
// through the X server). With data/fail present it fails at once instead,
// leaving a user of its own to answer the box that tells of the failure.
std::string waiting_pulse_program(const std::string& data) {
  return kWaits + "data='" + data + "'\n"
         "xdotool mousemove --window \"$(active_dialog)\" 30 30\n"
         "sleep 1  # lets the display settle under the pointer\n"
                  "'" CURSOR_PROBE "' >> \"$data/during.txt\"\n"
         "[ -e \"$data/fail\" ] && { setsid /bin/sh \"$data/answer.sh\" >/dev/null 2>&1 & exit 3; }\n"
         "sleep 300 &\n"
         "echo $! >> \"$data/children.txt\"\n"
         "setsid xdotool key Escape  # its own session: the cancel must not end it before the key's release\n"
         "wait\n";
}

TEST(PulseCancelOnADisplay, EscapeEndsEachProgramAndTheBusyCursorShowsOnlyWhileItRuns) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_shell::program_root program;
  const std::string data = program.data("").string();
  std::filesystem::copy_file(std::string(TERVALIX_TEST_DIR) + "/data/razevir_pulses.dat", program.data("razevir.dat"));
  std::filesystem::create_directories(program.root / "system");
  for (const char* name : {"pulse", "pulse2", "pulse4"})
    testing_support::write_script((program.root / "system" / name).string(), waiting_pulse_program(data));
  // The cursor over the dialog between the analyses. The DOS line's own wait
  // shows the busy cursor, so a watcher of its own, started before the line
  // ends, notes the name of the first other cursor the display shows after
  // it (passing over the window manager's "wait" while a dialog window is
  // mapped).
  write_text(program.data("probe.sh"),
             kWaits + "busy=$('" CURSOR_PROBE "')\n"
             "setsid /bin/sh '" + data + "watch.sh' \"$busy\" >/dev/null 2>&1 &\n"
             "wait_until 'the cursor watcher to start' test -e '" + data + "watching' && rm '" + data + "watching'\n");
  write_text(program.data("watch.sh"),
             kWaits + "cursor=$(timeout \"$wait_seconds\" '" CURSOR_PROBE "' --next-other \"${1%% *}\" '" + data +
                 "watching') || tell_test \"no cursor other than the busy one ($1) showed\"\n"
             "echo \"$cursor\" >> '" + data + "after.txt'\n");
  write_text(program.data("answer.sh"), kWaits + "box=$(window_named 'Pulse Program Error')\nactivate \"$box\"\n"
                                                   "xdotool key --window \"$box\" Return\n");
  // The data read again after each probe holds the program a moment without
  // the busy cursor, for the watcher to see.
  const std::string probe = "DOS /bin/sh " + data + "probe.sh\nREAD_NATIVE razevir.dat\n";
  const std::string pulse = "PULSE_CALCULATE\n50\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645\n";
  write_text(program.data("run.bat"),
             "SAVE_AS_LOG session.log\nREAD_NATIVE razevir.dat\nAlgorithm Pulse\n" + pulse + probe +
                 "Algorithm Pulse2\nPULSE2_CALCULATE\n50\n0\n0\n<default>\n0.95\n0\n1\n" + probe +
                 "Algorithm Pulse4\nPULSE4_CALCULATE\n<default>\n<default>\n2\n8\n2\n0.999\n0.95\n1\n50\n0\n90\n" +
                 probe + "DOS touch " + data + "fail\nAlgorithm Pulse\n" + pulse + probe +
                 "Algorithm Pulse2\nEXIT\n");

  const std::string waits = program.data("waits.txt").string();
  const ProcessResult result = testing_support::run_under_window_manager(
      {std::string(TERVALIX_BIN_DIR) + "/tervalix", "-@", program.data("run.bat").string()},
      {"KZW_ARG0=" + (program.root / "tervalix").string()}, "1400x1000", waits);
  const std::vector<std::string> children = read_lines(program.data("children.txt"));
  std::vector<pid_t> survivors;
  for (const std::string& child : children) {
    const pid_t pid = std::stoi(child);
    if (!testing_support::ended_within(pid, 5000)) survivors.push_back(pid);
  }
  for (pid_t pid : survivors) kill(pid, SIGKILL);
  ASSERT_TRUE(result.started) << result.error;
  const std::string gave_up = waits_given_up(waits);
  ASSERT_TRUE(gave_up.empty()) << gave_up;
  ASSERT_FALSE(result.timed_out) << "a pulse program was not ended by Escape";
  EXPECT_EQ(result.exit_code, 1);  // the program that failed fails the run
  EXPECT_EQ(children.size(), 3u);
  EXPECT_TRUE(survivors.empty()) << "a pulse program's child outlived the cancel";

  const std::vector<std::string> log = read_lines(program.data("session.log"));
  for (const char* name : {"pulse", "pulse2", "pulse4"}) {
    EXPECT_TRUE(contains(log, (program.root / "system" / name).string() + " WAS STOPPED BY THE USER")) << name;
    EXPECT_TRUE(contains(log, std::string(name) + " CANCELLED BY THE USER")) << name;
  }
  EXPECT_TRUE(contains(log, (program.root / "system" / "pulse").string() + " ENDED WITH EXIT CODE 3"));
  EXPECT_TRUE(contains(log, "pulse ERROR"));
  EXPECT_FALSE(contains(log, "Current Results Stored"));

  // One busy cursor in all four waits, one other after each cancel, and no
  // busy one after the error (whose box left the pointer over another part
  // of the screen).
  const std::vector<std::string> during = read_lines(program.data("during.txt"));
  // The watchers run on after the program's end, each until it has seen
  // another cursor or given up waiting for one.
  std::vector<std::string> after;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  while ((after = read_lines(program.data("after.txt"))).size() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(during.size(), 4u);
  ASSERT_EQ(after.size(), 4u) << "the cursors seen after each analysis, within 150 s of the program's end\n"
                              << waits_given_up(waits);
  EXPECT_EQ(std::vector<std::string>(4, during[0]), during);
  EXPECT_EQ(std::vector<std::string>(3, after[0]), std::vector<std::string>(after.begin(), after.begin() + 3));
  for (const std::string& cursor : after) EXPECT_NE(during[0].substr(0, during[0].find(' ')), cursor);
}

}  // namespace
}  // namespace tervalix
