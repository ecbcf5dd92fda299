// On an Xvfb display with a window manager, the program's windows keep
// painting while it waits for the Command Shell's terminal, for simulate, for
// the batch queue runner and for each local batch job, and while a long
// Monte-Carlo concordance runs; Escape ends the latter with nothing recorded,
// and the window manager's close ends a local batch after its job. A main
// window first shown on a screen too small for it is cut to fit.
// The screen is covered with one colour and uncovered meanwhile: a window
// that does not paint keeps the colour (the ghost a user sees when moving a
// dialog over a frozen window). Skipped without Xvfb, Openbox and xdotool.
// The stand-in users wait for the windows they act on (display_wait.sh); a
// test whose display, window manager or window did not come says so first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "shell/shell_fixture.h"
#include "support/own_display.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_lines;
using testing_shell::write_text;
using testing_support::waits_given_up;
using testing_support::window_manager_tools_installed;

// The stand-in users' line that loads the display waits.
const std::string kWaits = testing_support::display_waits_line();

// Runs a program under Xvfb and Openbox, at the walk's screen size unless
// another is given; the scripts' waits that give up write to the root's
// waits.txt.
ProcessResult run_on_display(const testing_shell::program_root& program, const std::vector<std::string>& command,
                             std::vector<std::string> environment, const std::string& screen = "1400x1000") {
  environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return testing_support::run_under_window_manager(command, environment, screen, program.data("waits.txt").string());
}

// Runs the program on the root's command file run.bat, the root's program
// file named as its own, with the extra environment entries.
ProcessResult run_command_file_on_display(const testing_shell::program_root& program,
                                          std::vector<std::string> environment = {},
                                          const std::string& screen = "1400x1000") {
  environment.push_back("KZW_ARG0=" + (program.root / "tervalix").string());
  return run_on_display(program, {std::string(TERVALIX_BIN_DIR) + "/tervalix", "-@", program.data("run.bat").string()},
                        environment, screen);
}

TEST(WindowsPaint, WhileTheCommandShellsTerminalIsOpen) {
  if (!window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_shell::program_root program;
  const std::string probe = program.data("probe.txt").string();
  // The terminal: while it is open the screen is covered and uncovered.
  write_text(program.data("terminal.sh"), "'" COVER_PROBE "' > '" + probe + "'\n");
  const ProcessResult result = run_on_display(
      program, {SHELL_COMMAND_SHELL_WAIT, program.root.string(), "/bin/sh " + program.data("terminal.sh").string()},
      {});
  ASSERT_TRUE(result.started) << result.error;
  const std::string gave_up = waits_given_up(program.data("waits.txt").string());
  ASSERT_TRUE(gave_up.empty()) << gave_up;
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_lines(probe), std::vector<std::string>{"painted"});
}

// A series with a stored pulse model whose events lie at the given times.
std::string series_with_events(const std::string& handle, const std::vector<int>& events) {
  std::string text = "!INTEGER(3) = " + std::to_string(events.size()) + "\n!INTEGER(4) = 3\n";
  for (std::size_t p = 0; p < events.size(); ++p) {
    text += "!ANSWER(" + std::to_string(3 + 2 * p) + ") = " + std::to_string(events[p]) + "\n";
    text += "!ANSWER(" + std::to_string(4 + 2 * p) + ") = 0.5\n";
  }
  text += "!HANDLE = " + handle + "\n!FILETYPE = razevir\n";
  for (int t = 0; t <= events.back() + 10; t += 10)
    text += std::to_string(1 + t % 7) + " 0.2 " + std::to_string(t) + " 1 -1.E35 -1.E35 -1.E35\n";
  return text;
}

// Event times from first on, every step minutes, count of them.
std::vector<int> evenly(int first, int step, int count) {
  std::vector<int> times;
  for (int k = 0; k < count; ++k) times.push_back(first + k * step);
  return times;
}

// The Monte-Carlo run of the most cycles on 90 events a series takes long. The user, pointing at its dialog,
// waits for the busy cursor, covers and uncovers the screen, then presses
// Escape (a real key press through the X server).
TEST(WindowsPaint, WhileALongConcordanceRunsAndEscapeEndsIt) {
  if (!window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_shell::program_root program;
  const std::string data = program.data("").string();
  write_text(program.data("rzv_a.dat"), series_with_events("rzv_a", evenly(5, 20, 90)));
  write_text(program.data("rzv_b.dat"), series_with_events("rzv_b", evenly(6, 20, 90)));
  // Run by DOS before the calculation: notes the busy cursor the DOS wait
  // shows over the dialog, covers and uncovers the screen, and leaves the user watching for the end of the
  // DOS line's shell, then for the calculation's busy cursor.
  write_text(program.data("user.sh"),
             kWaits + "data='" + data + "'\n"
             "xdotool mousemove --window \"$(active_dialog)\" 30 30\n"
             "sleep 1  # lets the display settle under the pointer\n"
             "busy=$('" CURSOR_PROBE "')\n"
             "'" COVER_PROBE "' > \"$data/dos_probe.txt\"\n"
             "setsid /bin/sh \"$data/watch.sh\" \"$busy\" $PPID >/dev/null 2>&1 &\n");
  write_text(program.data("watch.sh"),
             kWaits + "data='" + data + "'\n"
             "while kill -0 \"$2\" 2>/dev/null; do sleep 0.1; done\n"
             "sleep 1  # lets the program see the DOS line's end\n"
             "busy() { [ \"$('" CURSOR_PROBE "')\" = \"$1\" ]; }\n"
             "wait_until \"the calculation's busy cursor\" busy \"$1\"\n"
             "'" COVER_PROBE "' > \"$data/probe.txt\"\n"
             "xdotool key Escape\n");
  write_text(program.data("run.bat"),
             "SAVE_AS_CMD session.bat\nSAVE_AS_LOG session.log\n"
             "READ_NATIVE rzv_a.dat\nREAD_NATIVE rzv_b.dat\nAlgorithm Concordance\n"
             "DOS /bin/sh " + data + "user.sh\n"
             "Concord_CALCULATE\n1\n2\n-5\n5\n1000000\nEXIT\n");
  const ProcessResult result = run_command_file_on_display(program);
  ASSERT_TRUE(result.started) << result.error;
  const std::string gave_up = waits_given_up(program.data("waits.txt").string());
  ASSERT_TRUE(gave_up.empty()) << gave_up;
  ASSERT_FALSE(result.timed_out) << "Escape did not end the concordance";
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_lines(program.data("dos_probe.txt")), std::vector<std::string>{"painted"}) << "during DOS";
  EXPECT_EQ(read_lines(program.data("probe.txt")), std::vector<std::string>{"painted"});
  const std::vector<std::string> log = read_lines(program.data("session.log"));
  EXPECT_TRUE(contains(log, "Monte-Carlo Concordance CANCELLED BY THE USER"));
  EXPECT_FALSE(contains(log, " MC-Concordance Calculation"));
  EXPECT_FALSE(contains(read_lines(program.data("session.bat")), "Concord_CALCULATE"));
}

// The program waits for simulate after the summary books and for the queue
// runner after a queue-mode batch run; each stand-in covers and uncovers the
// screen meanwhile.
TEST(WindowsPaint, WhileSimulateAndTheQueueRunnerRun) {
  if (!window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_shell::program_root program;
  const std::string data = program.data("").string();
  std::filesystem::create_directories(program.root / "system");
  std::filesystem::create_directories(program.root / "queue");
  for (const char* stand_in : {"system/simulate", "batch_queue"}) {
    const std::filesystem::path path = program.root / stand_in;
    write_text(path, "#!/bin/sh\n'" COVER_PROBE "' > '" + data + path.filename().string() + "_probe.txt'\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  }
  write_text(program.data("rzv_a.dat"), series_with_events("rzv_a", {5, 25}));
  write_text(program.data("rzv_b.dat"), series_with_events("rzv_b", {6, 26}));
  write_text(program.data("jobs.tpl"), "DOS echo %1\n");
  write_text(program.data("jobs.par"), "j1\n");
  write_text(program.data("run.bat"), "READ_NATIVE rzv_a.dat\nREAD_NATIVE rzv_b.dat\nAlgorithm Concordance\n"
                                      "BOOKS\n<default>\n<default>\n<default>\n<default>\n0\n"
                                      "QUEUE  NO batch\n" + data + "jobs.tpl\n" + data + "jobs.par\nEXIT\n");
  const ProcessResult result =
      run_command_file_on_display(program, {"BATCH_QUEUE=" + (program.root / "queue").string()});
  ASSERT_TRUE(result.started) << result.error;
  const std::string gave_up = waits_given_up(program.data("waits.txt").string());
  ASSERT_TRUE(gave_up.empty()) << gave_up;
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_lines(program.data("simulate_probe.txt")), std::vector<std::string>{"painted"});
  EXPECT_EQ(read_lines(program.data("batch_queue_probe.txt")), std::vector<std::string>{"painted"});
}

// Each job of a local batch runs the stand-in user: the first covers and
// uncovers the screen, then closes the main window (its title names the data
// folder) through the window manager (Alt+F4); the batch ends after that job.
TEST(WindowsPaint, WhileALocalBatchJobRunsAndItsCloseEndsTheBatch) {
  if (!window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_shell::program_root program;
  // The jobs start from the root's program file, as the program's own do.
  std::filesystem::create_symlink(std::string(TERVALIX_BIN_DIR) + "/tervalix", program.root / "tervalix");
  const std::string data = program.data("").string();
  write_text(program.data("user.sh"),
             kWaits + "data='" + data + "'\n"
             "echo \"$1\" >> \"$data/jobs_run.txt\"\n"
             "'" COVER_PROBE "' >> \"$data/probe.txt\"\n"
             "window=$(window_named \"$data\") && activate \"$window\" && xdotool key alt+F4\n"
             "sleep 1  # lets the close request reach the program before the job ends\n");
  write_text(program.data("jobs.tpl"), "DOS /bin/sh " + data + "user.sh %1\n");
  write_text(program.data("jobs.par"), "j1\nj2\n");
  write_text(program.data("run.bat"), "Queue\n" + data + "jobs.tpl\n" + data +
                                          "jobs.par\nEXIT\n");
  const ProcessResult result = run_command_file_on_display(program);
  ASSERT_TRUE(result.started) << result.error;
  const std::string gave_up = waits_given_up(program.data("waits.txt").string());
  ASSERT_TRUE(gave_up.empty()) << gave_up;
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_lines(program.data("probe.txt")), std::vector<std::string>{"painted"});
  EXPECT_EQ(read_lines(program.data("jobs_run.txt")), std::vector<std::string>{"j1"});
}

// On an 800 x 600 screen the main window, frame and status bar included,
// stays on the screen: the DOS line notes where the window manager put it.
TEST(WindowsPaint, AMainWindowFirstShownOnASmallScreenFitsIt) {
  if (!window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_shell::program_root program;
  const std::string data = program.data("").string();
  write_text(program.data("where.sh"),
             kWaits + "xwininfo -id \"$(window_named '" + data + "')\" > '" + data + "where.txt'\n");
  write_text(program.data("run.bat"), "DOS /bin/sh " + data + "where.sh\nEXIT\n");
  const ProcessResult result = run_command_file_on_display(program, {}, "800x600");
  ASSERT_TRUE(result.started) << result.error;
  const std::string gave_up = waits_given_up(program.data("waits.txt").string());
  ASSERT_TRUE(gave_up.empty()) << gave_up;
  ASSERT_EQ(result.exit_code, 0);
  std::map<std::string, int> where;  // xwininfo's "  Width: 798" lines
  for (const std::string& line : read_lines(program.data("where.txt"))) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) where[line.substr(0, colon)] = std::atoi(line.c_str() + colon + 1);
  }
  const int left = where["  Absolute upper-left X"], top = where["  Absolute upper-left Y"];
  ASSERT_GT(where["  Width"], 0);
  EXPECT_GT(top, 0) << "the title bar stays on the screen";
  EXPECT_GE(left, 0);
  EXPECT_LE(left + where["  Width"], 800);
  EXPECT_LE(top + where["  Height"], 600);
}

}  // namespace
}  // namespace tervalix
