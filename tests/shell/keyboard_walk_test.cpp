// A user with the keyboard alone, on a real display under a window manager
// (Xvfb and Openbox, keys through xdotool): from the main window F10 opens
// the menus, which read a data file through the file dialog and choose the
// analysis; in the analysis dialog Tab and Ctrl+Tab reach Calculate past the
// grids, then Store Results; F10 again ends the program by File > Exit.
#include <gtest/gtest.h>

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

struct keyboard_walk {
  const char* key;          // the analysis
  const char* series;       // the example series read
  const char* title;        // its dialog's title
  const char* menu_keys;    // from the Algorithm menu's first entry to the analysis
  const char* calculate;    // from the dialog's first field to a press of Calculate
  const char* store;        // from Calculate, once calculated, to a press of Store Results
  const char* calculated;   // the start of the log's line of the calculation, "" for none
  int seconds;              // how long the calculation may take
};

// Each grid dialog the walk reaches Calculate and Store Results in by keys.
// Cosine first has its period set as the guide says (24 hours on the rhythm
// example), typed into the grid's first cell and committed by Return.
const keyboard_walk kWalks[] = {
    {"Gantrelo", "razevir_pulses.dat", "CLUSTER ANALYSIS", "Down Down", "Tab ctrl+Tab ctrl+Tab ctrl+Tab Tab space",
     "Tab Tab Tab space", "GANTRELO < ", 3},
    {"Cosine", "razevir_rhythm.dat", "Cosine Analysis", "Down Down Down Down Down", "Tab 2 4 Return ctrl+Tab space",
     "Tab Tab Tab Tab Tab space", "", 3},
};

// The stand-in user: waits for what is on the screen, presses the keys.
// The program starts on a command file that names its session log.
std::string walk_script(const keyboard_walk& walk, const std::string& program, const std::string& data) {
  return testing_support::display_waits_line() +
         "k() { xdotool key \"$@\"; sleep 0.6; }\n"
         "'" + program + "' -@ '" + data + "start.bat' &\npid=$!\n"
         "window_named '/data/' >/dev/null\nsleep 1\n"
         "k F10 Down Right Down Return\n"                       // File > Read a Data File > Native Mode
         "sleep 2\nk ctrl+a\nxdotool type '" + data + walk.series + "'\nk Return\n"
         "sleep 2\nk F10 Right " + walk.menu_keys + " Return\n"  // Algorithm > the analysis
         "activate \"$(window_named '" + walk.title + "')\"\n"
         "k " + walk.calculate + "\nsleep " + std::to_string(walk.seconds) + "\n"
         "k " + walk.store + "\nsleep 1\n"
         "k F10 Up Return\nsleep 2\nk Return\n"                 // File > Exit, and Yes
         "wait $pid\n";
}

TEST(KeyboardWalk, EveryGridDialogGoesFromReadingAFileToAStoredResultByKeys) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  for (const keyboard_walk& walk : kWalks) {
    SCOPED_TRACE(walk.key);
    testing_shell::program_root program;
    const std::string data = program.data("").string();
    std::filesystem::copy_file(std::filesystem::path(TERVALIX_SOURCE_DIR) / "examples" / walk.series,
                               program.data(walk.series));
    write_text(program.data("start.bat"), "SAVE_AS_LOG " + data + "session.log\n");
    write_text(program.data("walk.sh"), walk_script(walk, std::string(TERVALIX_BIN_DIR) + "/tervalix", data));
    const ProcessResult result = testing_support::run_under_window_manager(
        {"/bin/sh", program.data("walk.sh").string()},
        {"ASAN_OPTIONS=detect_leaks=0", "KZW_ARG0=" + (program.root / "tervalix").string()}, "1400x1000",
        program.data("waits.txt").string());
    ASSERT_TRUE(result.started) << result.error;
    const std::string gave_up = testing_support::waits_given_up(program.data("waits.txt").string());
    EXPECT_TRUE(gave_up.empty()) << gave_up;
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    const std::vector<std::string> log = read_lines(program.data("session.log"));
    EXPECT_TRUE(contains(log, "READ NATIVE MODE FILE " + data + walk.series));
    if (*walk.calculated != '\0') EXPECT_TRUE(contains(log, walk.calculated + data + walk.series));
    EXPECT_TRUE(contains(log, "Current Results Stored"));
  }
}

}  // namespace
}  // namespace tervalix
