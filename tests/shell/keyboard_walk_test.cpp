// A user with the keyboard alone, on a real display under a window manager
// (Xvfb and Openbox, keys through xdotool): from the main window F10 opens
// the menus, which read the data files through the file dialog and choose
// the analysis; in the analysis dialog Tab and Ctrl+Tab reach the grids'
// cells and Calculate past them, and, once the calculation is over, Store
// Results; F10 again ends the program by File > Exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "support/own_display.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_lines;
using testing_shell::write_text;

// How a grid dialog is reached: the example series read, in order, and the
// analysis chosen from the Algorithm menu.
struct grid_dialog {
  const char* key;                  // the analysis
  std::vector<std::string> series;  // the example series read
  const char* title;                // its dialog's title
  const char* menu_keys;            // from the Algorithm menu's first entry to the analysis
  const char* to_grid = "Tab";      // from the control with the focus as it opens to the first grid
};

const grid_dialog kGantrelo{"Gantrelo", {"razevir_pulses.dat"}, "CLUSTER ANALYSIS", "Down Down"};
const grid_dialog kCosine{"Cosine", {"razevir_rhythm.dat"}, "Cosine Analysis", "Down Down Down Down Down"};
const grid_dialog kDeconv{"Deconv", {"razevir_pulses.dat"}, "Deconv Analysis", "Down Down Down Down Down Down"};
const grid_dialog kPulse{"Pulse", {"razevir_pulses.dat"}, "PULSE ANALYSIS", "Down Down Down Down Down Down Down Down Down"};
const grid_dialog kPulse2{"Pulse2", {"razevir_pulses.dat"}, "PULSE2 ANALYSIS",
                          "Down Down Down Down Down Down Down Down Down Down"};
const grid_dialog kPulse4{"Pulse4", {"razevir_pulses.dat"}, "PULSE4 ANALYSIS",
                          "Down Down Down Down Down Down Down Down Down Down Down"};
// The response is read last: Tambrel takes it as F, and the pulses as A. Its
// dialog opens with the focus on input A's switch: the grid is the fifteenth
// control after it.
const grid_dialog kTambrel{"Tambrel", {"razevir_pulses.dat", "razevir_response.dat"}, "Tambrel 1.0",
                           "Down Down Down Down Down Down Down Down Down Down Down Down",
                           "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab"};

// What the stand-in user did, as the program left it.
struct walk_outcome {
  ProcessResult result;
  std::string gave_up;            // the waits that gave up
  std::vector<std::string> log;   // the session log
  std::string data;               // the data folder, ending in '/'
};

// The stand-in user opens the dialog, enters its first grid, presses the keys
// of the script's middle part (which may wait, with display_wait.sh, for the
// session log), and
// ends the program by File > Exit and Yes. The program starts on a command
// file that names its session log; the pulse programs are in its system
// folder.
walk_outcome walk(const grid_dialog& dialog, const std::string& keys_in_dialog) {
  testing_shell::program_root program;
  walk_outcome outcome;
  outcome.data = program.data("").string();
  std::filesystem::create_directories(program.root / "system");
  for (const char* pulse_program : {"pulse", "pulse2", "pulse4"})
    std::filesystem::create_symlink(std::string(TERVALIX_BIN_DIR) + "/system/" + pulse_program,
                                    program.root / "system" / pulse_program);
  std::string script = testing_support::display_waits_line() + "k() { xdotool key \"$@\"; sleep 0.6; }\n" +
                       "log='" + outcome.data + "session.log'\n'" + std::string(TERVALIX_BIN_DIR) +
                       "/tervalix' -@ '" + outcome.data + "start.bat' &\npid=$!\nwindow_named '/data/' >/dev/null\nsleep 1\n";
  for (const std::string& series : dialog.series) {
    std::filesystem::copy_file(std::filesystem::path(TERVALIX_SOURCE_DIR) / "examples" / series, program.data(series));
    script += "k F10 Down Right Down Return\n"  // File > Read a Data File > Native Mode
              "sleep 2\nk ctrl+a\nxdotool type '" + outcome.data + series + "'\nk Return\nsleep 2\n";
  }
  script += "k F10 Right " + std::string(dialog.menu_keys) + " Return\n" +  // Algorithm > the analysis
            "activate \"$(window_named '" + dialog.title + "')\"\nk " + dialog.to_grid + "\n" + keys_in_dialog +
            "k F10 Up Return\nsleep 2\nk Return\n"  // File > Exit, and Yes
            "wait $pid\n";
  write_text(program.data("start.bat"), "SAVE_AS_LOG " + outcome.data + "session.log\n");
  write_text(program.data("walk.sh"), script);
  outcome.result = testing_support::run_under_window_manager(
      {"/bin/sh", program.data("walk.sh").string()},
      {"ASAN_OPTIONS=detect_leaks=0", "KZW_ARG0=" + (program.root / "tervalix").string()}, "1400x1000",
      program.data("waits.txt").string());
  outcome.gave_up = testing_support::waits_given_up(program.data("waits.txt").string());
  outcome.log = read_lines(program.data("session.log"));
  return outcome;
}

bool log_has_line_starting(const std::vector<std::string>& log, const std::string& start) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(start); });
}

struct keyboard_walk {
  grid_dialog dialog;
  const char* calculate;  // from the first grid's first cell to a press of Calculate
  const char* done;       // a text of the log's lines once the calculation is over
  const char* store;      // from Calculate to a press of Store Results, "" where nothing is stored
  const char* kept;       // the start of the log's line that shows the result kept
};

// Each grid dialog, from reading a file to a stored result. Cosine first has
// its period set as the guide says (24 hours on the rhythm example), typed
// into the grid's first cell and committed by Return. In Deconv, Right
// enters the Fit box of the basal secretion, which ticks it; in Tambrel the
// space bar ticks the Fit boxes of A_Slope and Half_Life (Tambrel stores
// nothing: its estimates stay in the log).
const keyboard_walk kWalks[] = {
    {kGantrelo, "ctrl+Tab ctrl+Tab ctrl+Tab Tab space", "Akaike", "Tab Tab Tab space", "Current Results Stored"},
    {kCosine, "2 4 Return ctrl+Tab space", "Variance = ", "Tab Tab Tab Tab Tab space", "Current Results Stored"},
    {kPulse, "ctrl+Tab space", "Akaike", "Tab Tab Tab Tab Tab space", "Current Results Stored"},
    {kPulse2, "ctrl+Tab Tab Tab space", "Akaike", "Tab Tab Tab space", "Current Results Stored"},
    {kPulse4, "ctrl+Tab ctrl+Tab ctrl+Tab Tab space", "Akaike", "Tab Tab Tab space", "Current Results Stored"},
    {kDeconv, "Right ctrl+Tab Tab Tab Tab Tab Tab Tab space", "Results of the Deconvolution", "Tab Tab Tab space",
     "Current Results Stored"},
    {kTambrel, "Right space Down Down Down Down space ctrl+Tab space", "Akaike IC", "", "Akaike IC = "},
};

class KeyboardWalk : public testing::TestWithParam<keyboard_walk> {};

TEST_P(KeyboardWalk, GoesFromReadingAFileToAStoredResultByKeys) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  const keyboard_walk& w = GetParam();
  const walk_outcome outcome =
      walk(w.dialog, "k " + std::string(w.calculate) + "\nwait_until 'the calculation' grep -q '" + w.done +
                         "' \"$log\"\nsleep 1\n" + (*w.store != '\0' ? "k " + std::string(w.store) + "\nsleep 1\n" : ""));
  ASSERT_TRUE(outcome.result.started) << outcome.result.error;
  EXPECT_TRUE(outcome.gave_up.empty()) << outcome.gave_up;
  EXPECT_FALSE(outcome.result.timed_out);
  EXPECT_EQ(outcome.result.exit_code, 0);
  for (const std::string& series : w.dialog.series)
    EXPECT_TRUE(contains(outcome.log, "READ NATIVE MODE FILE " + outcome.data + series)) << series;
  EXPECT_TRUE(log_has_line_starting(outcome.log, w.kept)) << w.kept;
}

std::string walk_name(const testing::TestParamInfo<keyboard_walk>& info) { return info.param.dialog.key; }

INSTANTIATE_TEST_SUITE_P(GridDialogs, KeyboardWalk, testing::ValuesIn(kWalks), walk_name);

struct typed_refusal {
  grid_dialog dialog;
  const char* keys;     // from the first grid's first cell: a number typed into a cell, then Calculate
  const char* refusal;  // the start of the log's line that refuses it
  const char* done;     // a text of the log's lines had it been calculated
};

// A number outside its range typed into a grid cell stays as typed, and
// Calculate refuses it with a box naming it (answered by Return): nothing is
// calculated. Gantrelo's own test types 0 and 1 into its grid.
const typed_refusal kRefusals[] = {
    {kPulse, "Down Down Down Down Down Down Down 0 Return ctrl+Tab space",
     "PULSE_BASAL refused: Derivative Window Size \"0", "Akaike"},
    {kPulse2, "Down Down Down Down 2 Return ctrl+Tab Tab Tab space", "pulse2_CALCULATE refused: Probability Cut-Off \"2",
     "Akaike"},
    {kPulse4, "ctrl+Tab 0 Return ctrl+Tab ctrl+Tab Tab space", "pulse4_CALCULATE refused: Min # Presumed Peaks \"0",
     "Akaike"},
};

class TypedRefusal : public testing::TestWithParam<typed_refusal> {};

TEST_P(TypedRefusal, ANumberTypedOutsideItsRangeStaysAndCalculateRefusesIt) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  const typed_refusal& r = GetParam();
  const walk_outcome outcome =
      walk(r.dialog, "k " + std::string(r.keys) +
                         "\nactivate \"$(window_named 'Please select new parameters.')\"\nk Return\nsleep 1\n");
  ASSERT_TRUE(outcome.result.started) << outcome.result.error;
  EXPECT_TRUE(outcome.gave_up.empty()) << outcome.gave_up;
  EXPECT_FALSE(outcome.result.timed_out);
  EXPECT_TRUE(log_has_line_starting(outcome.log, r.refusal)) << r.refusal;
  EXPECT_FALSE(std::any_of(outcome.log.begin(), outcome.log.end(),
                           [&](const std::string& line) { return line.find(r.done) != std::string::npos; }));
}

std::string refusal_name(const testing::TestParamInfo<typed_refusal>& info) { return info.param.dialog.key; }

INSTANTIATE_TEST_SUITE_P(GridDialogs, TypedRefusal, testing::ValuesIn(kRefusals), refusal_name);

}  // namespace
}  // namespace tervalix
