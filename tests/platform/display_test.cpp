// Under Xvfb, the main window opens from the test menu resource on a real X
// display, and a picture of it is saved; the menu bar holds the resource's
// items. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/files.h"
#include "platform/process.h"
#include "support/own_display.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

// The texts of the entries at the top level of a menu resource (popups and
// items not inside a popup), read straight from the file.
std::vector<std::string> top_level_texts(const std::string& path) {
  std::vector<std::string> texts;
  std::ifstream in(path);
  std::string line;
  int depth = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "end") --depth;
    if (keyword != "popup" && keyword != "item") continue;
    if (depth == 0) {
      const std::size_t open = line.find('"');
      texts.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
    }
    if (keyword == "popup") ++depth;
  }
  return texts;
}

// Width and height from a PNG file's header; 0, 0 when it is not a PNG.
std::pair<int, int> png_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in || !std::equal(signature, signature + 8, header)) return {0, 0};
  auto big_endian = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {big_endian(16), big_endian(20)};
}

// Runs a walk program on a new Xvfb screen of the size under Openbox, its
// root the scratch folder, whose data folder receives the example files
// named; a wait that gave up, a hang or a failing exit fails the test.
void run_walk(const testing_support::scratch_root& scratch, const char* program,
              std::initializer_list<const char*> examples, const char* screen) {
  std::filesystem::create_directories(scratch.path / "data");
  for (const char* name : examples)
    std::filesystem::copy_file(std::string(TERVALIX_SOURCE_DIR) + "/examples/" + name, scratch.path / "data" / name);
  const std::string waits = scratch.file("waits.txt");
  const ProcessResult result = testing_support::run_under_window_manager(
      {program, scratch.path.string()}, {"ASAN_OPTIONS=detect_leaks=0"}, screen, waits);
  ASSERT_TRUE(result.started) << result.error;
  const std::string gave_up = testing_support::waits_given_up(waits);
  ASSERT_TRUE(gave_up.empty()) << gave_up;
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.exit_code, 0);
}

TEST(Display, UnreachableDisplayFallsBackToUnattended) {
  testing_support::scratch_root scratch;
  ProcessRequest request;
  request.arguments = {TERVALIX_WINDOW_GRAB, scratch.file("window.png"), scratch.file("titles.txt")};
  request.environment = {"DISPLAY=:4711", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "ASAN_OPTIONS=detect_leaks=0"};
  request.time_limit_seconds = 120;
  // The program starts without a display it can use and says so, instead of
  // being aborted by the kit.
  EXPECT_EQ(run_program(request).exit_code, 3);
}

TEST(Display, MainWindowOpensFromTheMenuResourceUnderXvfb) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::scratch_root scratch;
  ProcessRequest request;
  request.arguments = testing_support::on_own_display(
      "1280x1024", {TERVALIX_WINDOW_GRAB, scratch.file("window.png"), scratch.file("titles.txt")});
  // The kit keeps allocations for the life of the process: no leak report.
  request.environment = {"QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0"};
  request.time_limit_seconds = 120;
  ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.exit_code, 0);

  const auto [width, height] = png_size(scratch.file("window.png"));
  EXPECT_GT(width, 200);
  EXPECT_GT(height, 150);
  std::ifstream titles_file(scratch.file("titles.txt"));
  std::vector<std::string> titles;
  for (std::string line; std::getline(titles_file, line);) titles.push_back(line);
  const std::vector<std::string> expected = top_level_texts(std::string(TERVALIX_TEST_DIR) + "/resources/menus/9001.menu");
  EXPECT_EQ(expected, (std::vector<std::string>{"&File", "&Options", "&Go"}));
  EXPECT_EQ(titles, expected);
}

// A display test's start is tried again when it fails before the program
// runs: here the window manager ends at its first start, as when another one
// held the screen. The program then runs on the display of the second start,
// where the window manager holds the screen, and the test hears nothing of
// the first.
TEST(Display, AFailedStartOfTheDisplayIsTriedAgain) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_support::scratch_root scratch;
  std::filesystem::create_directories(scratch.path / "bin");
  ProcessRequest where;
  const std::string found = scratch.file("openbox_path.txt");
  where.arguments = {"sh", "-c", "command -v openbox > '" + found + "'"};
  ASSERT_EQ(run_program(where).exit_code, 0);
  const std::string openbox = testing_support::read_lines(found).at(0);
  const std::string stand_in = (scratch.path / "bin" / "openbox").string();
  testing_support::write_text(stand_in, "#!/bin/sh\nif [ ! -e \"$0.started\" ]; then : >\"$0.started\"; "
                       "echo 'another window manager is running' >&2; exit 1; fi\nexec " + openbox + " \"$@\"\n");
  std::filesystem::permissions(stand_in, std::filesystem::perms::owner_all);
  const std::string shown = scratch.file("shown.txt"), waits = scratch.file("waits.txt");
  const char* path = std::getenv("PATH");
  const ProcessResult result = testing_support::run_under_window_manager(
      {"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK > '" + shown + "'"},
      {"PATH=" + (scratch.path / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}, "800x600",
      waits);
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(stand_in + ".started"));
  EXPECT_EQ(testing_support::waits_given_up(waits), "");
  const std::vector<std::string> lines = testing_support::read_lines(shown);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("window id"), std::string::npos) << lines[0];
}

// After a Cross-ApEn calculation the user clicks into R=, presses Tab with
// nothing changed and clicks Print Results (real pointer and key events on
// an Xvfb display under Openbox): the focus change is reported, reloads
// nothing, and Print Results is still there to be clicked. Where the focus
// stood before the click is the window manager's doing (on a loaded machine
// another field can hold it): the click into R= then reports that change too.
TEST(Display, CrossApEnKeepsPrintResultsThroughAFieldEventThatChangesNothing) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_support::scratch_root scratch;
  ASSERT_NO_FATAL_FAILURE(run_walk(scratch, TERVALIX_XAPEN_WALK, {"subject01.dat", "subject02.dat"}, "1400x1000"));
  std::ifstream walk(scratch.file("walk.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(walk, line);) lines.push_back(line);
  if (lines.size() == 3 && std::regex_match(lines[0], std::regex("field [0-9]+ -> 1095"))) lines.erase(lines.begin());
  EXPECT_EQ(lines, (std::vector<std::string>{"field 1095 -> 1006", "printed"}));
}

// The user closes the ApEn, Gantrelo and Deconv dialogs with Alt+F4 through
// Openbox: each goes from the screen and stays gone, 30 looks over more than
// a second. Before that the user moved and resized the main window under
// ApEn's dialog: the dialog kept its place from the main window, and it
// covers neither the toolbar nor the part of the graph area the graph is
// drawn in, which keeps at least half the area.
TEST(Display, AnalysisDialogsFollowTheMainWindowAndCloseForGood) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_support::scratch_root scratch;
  ASSERT_NO_FATAL_FAILURE(run_walk(scratch, TERVALIX_DIALOG_WALK, {"subject01.dat"}, "1400x1000"));

  const std::vector<std::string> follow = testing_support::read_lines(scratch.file("follow.txt"));
  ASSERT_EQ(follow.size(), 3u);
  const auto offset = [](const std::string& line) { return line.substr(line.find(' ') + 1); };
  EXPECT_EQ(offset(follow[1]), offset(follow[0])) << "after the main window moved";
  EXPECT_EQ(offset(follow[2]), offset(follow[0])) << "after the main window was resized";
  const std::vector<std::string> walk = testing_support::read_lines(scratch.file("walk.txt"));
  ASSERT_EQ(walk.size(), 6u);
  EXPECT_EQ(walk[0], "covers toolbar 0");
  EXPECT_EQ(walk[1], "covers graph 0");
  EXPECT_GE(std::atoi(walk[2].c_str() + std::string("graph drawn in ").size()), 50) << walk[2];
  const char* const analyses[] = {"ApEn", "Gantrelo", "Deconv"};
  for (int k = 0; k < 3; ++k) {
    const std::string step = std::string("close_") + analyses[k];
    EXPECT_EQ(walk[3 + k], step + " still shown 0");
    EXPECT_EQ(testing_support::read_lines(scratch.file(step + ".txt")), std::vector<std::string>(30, "IsUnMapped")) << step;
  }
}

// The user closes the data spreadsheet, opened in ApEn, by its close box,
// by Alt+F4 and by Escape through Openbox: each time the sheet ends as its
// Finish ends it (unloaded, the finish recorded, the greyed menu items
// enabled again, ApEn's dialog back, the sheet's crop strip gone from the
// graph), and ApEn then calculates.
TEST(Display, ClosingTheSpreadsheetByItsWindowFinishesItAndTheAnalysisGoesOn) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  testing_support::scratch_root scratch;
  ASSERT_NO_FATAL_FAILURE(run_walk(scratch, TERVALIX_SHEET_WALK, {"razevir_morning.dat"}, "1400x1000"));
  const std::vector<std::string> walk = testing_support::read_lines(scratch.file("walk.txt"));
  ASSERT_EQ(walk.size(), 4u);
  const char* const closes[] = {"box", "alt_f4", "escape"};
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(walk[k], std::string(closes[k]) +
                           ": sheet loaded 0, open 0, analysis dialog shown 1, finish recorded 1, menus enabled 1, "
                           "crop strip shown 0");
  EXPECT_EQ(walk[3].rfind("calculated ", 0), 0u);
  EXPECT_NE(walk[3].find("ApEn("), std::string::npos) << walk[3];
}

// Every analysis's results graph, as the demonstration leaves it beside the
// analysis' dialog on a screen of 1400 x 1000 and of 800 x 600: the graph
// keeps the capitals of its smallest text at least 7 pixels high in the room
// the dialog leaves it, or takes the whole graph area under the dialog where
// no room leaves them that high.
TEST(Display, EveryAnalysisGraphKeepsItsTextsReadableBesideItsDialog) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  for (const char* screen : {"1400x1000", "800x600"}) {
    SCOPED_TRACE(screen);
    testing_support::scratch_root scratch;
    // The demonstration runs the pulse programs from the root's system folder.
    std::filesystem::create_directories(scratch.path / "system");
    for (const char* program : {"pulse", "pulse2", "pulse4"})
      std::filesystem::create_symlink(std::string(TERVALIX_BIN_DIR) + "/system/" + program,
                                      scratch.path / "system" / program);
    ASSERT_NO_FATAL_FAILURE(run_walk(scratch, TERVALIX_ANALYSIS_SHOTS,
                                     {"demo.bat", "razevir_pulses.dat", "razevir_response.dat", "razevir_rhythm.dat",
                                      "razevir_morning.dat"},
                                     screen));
    const std::vector<std::string> texts = testing_support::read_lines(scratch.file("texts.txt"));
    ASSERT_EQ(texts.size(), 14u);
    for (const std::string& line : texts) {
      int area_width = 0, area_height = 0, width = 0, height = 0, smallest = 0;
      char key[32] = {};
      ASSERT_EQ(std::sscanf(line.c_str(), "%31[^:]: area %d x %d, graph %d x %d, smallest text %d px", key,
                            &area_width, &area_height, &width, &height, &smallest),
                6)
          << line;
      EXPECT_GT(smallest, 0) << line;
      EXPECT_TRUE(smallest >= 7 || (width == area_width && height == area_height)) << line;
    }
  }
}

// Every analysis dialog opens at its place from the main window's inside, on
// a screen of 1400 x 1000 (the main window as it first opens) and on one of
// 800 x 600 (the main window filling it): below the menu bar, above the
// status bar, clear of the toolbar, and beside the part of the graph area the
// graph is drawn in.
TEST(Display, EveryAnalysisDialogOpensClearOfTheMenusToolbarStatusBarAndGraph) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  for (const char* screen : {"1400x1000", "800x600"}) {
    SCOPED_TRACE(screen);
    testing_support::scratch_root scratch;
    ASSERT_NO_FATAL_FAILURE(
        run_walk(scratch, TERVALIX_DIALOG_PLACES, {"razevir_pulses.dat", "razevir_response.dat"}, screen));
    const std::vector<std::string> places = testing_support::read_lines(scratch.file("places.txt"));
    ASSERT_EQ(places.size(), 14u);
    for (const std::string& place : places)
      EXPECT_EQ(place.substr(place.find(':')),
                ": over menu bar 0, covers status bar 0, covers toolbar 0, covers graph 0")
          << place;
  }
}

}  // namespace
}  // namespace tervalix
