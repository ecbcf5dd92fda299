// The main window as the dispatcher leaves it: the algorithm popup renamed,
// the start picture, and with two data sets loaded the Data_Select items and
// the per-pass states, offscreen and on a real display under Xvfb. Pictures
// are read back with Pillow.
#include "platform/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "data/data_store.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/introduction_dialog.h"
#include "shell/main_program.h"
#include "shell_fixture.h"
#include "support/own_display.h"

namespace tervalix {
namespace {

using namespace testing_shell;

const std::string kSource = TERVALIX_SOURCE_DIR;
const std::string kStartPicture = kSource + "/system/tervalix.bmp";

struct expected_state {
  int id;
  bool enabled;
};

// Two data sets, no graph, no open sheet: the states the menu's table gives,
// the popups among them.
const expected_state kTwoSetStates[] = {
    {kResetItem, true},         {kSpreadsheetItem, true},      {kLoadGraphItem, false},       {kOpenGraphButton, false},
    {kEditGraphInitItem, true}, {kPrintGraphItem, false},      {kPrintGraphButton, false},    {kSaveGraphButton, false},
    {kClipboardButton, false},  {kEditGraphSourceItem, false}, {kGraphClipboardItem, false},  {kNextGraphItem, false},
    {kNextGraphButton, false},  {kPreviousGraphItem, false},   {kPreviousGraphButton, false}, {kFileRunBatchItem, true},
    {kToolsRunBatchItem, true}, {kExitButton, true},           {kWriteDataPopup, true},       {kDataSelectPopup, true},
    {kAlgorithmPopup, true},    {kGraphSaveAsPopup, false},    {kCurrentGraphPopup, false}};

// Copies the example data files into the root's data folder and the start
// picture into its system folder.
void add_examples_and_start_picture(const std::filesystem::path& root) {
  for (const char* name : {"subject01.dat", "subject02.dat"}) {
    write_text(root / "data" / name, read_text(kSource + "/examples/" + name));
  }
  std::filesystem::create_directories(root / "system");
  std::filesystem::copy_file(kStartPicture, root / "system" / "tervalix.bmp");
}

// Where Pillow finds the start picture in a picture of the window: the box
// and the mean difference (hundredths of a colour step).
struct found_picture {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, difference = 25500;
};

found_picture find_start_picture(const std::string& grab, const std::string& out) {
  ProcessRequest request;
  request.arguments = {"/usr/bin/python3", kSource + "/tests/reference/start_picture_in_grab.py", out, grab,
                       kStartPicture};
  request.time_limit_seconds = 60;
  const ProcessResult result = run_program(request);
  EXPECT_TRUE(result.started && result.exit_code == 0) << result.error;
  found_picture found;
  std::ifstream(out) >> found.x0 >> found.y0 >> found.x1 >> found.y1 >> found.difference;
  return found;
}

// The start picture shows whole, its proportions kept, and looks like itself.
void expect_start_picture_in(const std::string& grab, const std::string& out) {
  const found_picture found = find_start_picture(grab, out);
  const double width = found.x1 - found.x0, height = found.y1 - found.y0;
  ASSERT_GT(height, 100) << grab;
  EXPECT_NEAR(width / height, 796.0 / 652.0, 0.02);
  EXPECT_LT(found.difference, 800) << "the picture shown differs from the start picture";
}

TEST(MainWindow, AlgorithmMenuRenamesTheModePopup) {
  scratch_session session;
  ASSERT_TRUE(load_main_menu(kMainMenu));
  EXPECT_EQ(menu_text(kAlgorithmPopup), "Mode");
  EXPECT_EQ(menu_prompt(kAlgorithmPopup), "Select the program mode");
  BUILD_ALGORITHM_MENU();
  EXPECT_EQ(menu_text(kAlgorithmPopup), "Algorithm");
  EXPECT_EQ(menu_prompt(kAlgorithmPopup), "Select the data analysis algorithm");
  EXPECT_EQ(menu_bar_titles(),
            (std::vector<std::string>{"File", "Algorithm", "Results", "Tools", "Data_Select", "Graphics", "Help"}));
}

// Nobody sees an unattended session's notice: it is not loaded, and shows
// when the session is seen again.
TEST(MainWindow, AnUnattendedSessionLoadsNoStartNotice) {
  scratch_session session;
  set_question_mode(QuestionMode::kUnattended);
  set_introduction_visible(true, true);
  EXPECT_FALSE(dialog_loaded(kIntroductionDialog));
  set_question_mode(QuestionMode::kScripted);
  set_introduction_visible(true, true);
  EXPECT_TRUE(dialog_loaded(kIntroductionDialog));
}

// The start notice closed by the user (its close button hides it) stays
// closed on the passes that follow while no data are read; once data came
// and went (a reset) it shows again.
TEST(MainWindow, TheStartNoticeClosedByTheUserStaysClosedUntilDataCameAndWent) {
  scratch_session session;
  std::vector<bool> shown;
  const auto look = [&] {
    select_dialog(kIntroductionDialog);
    shown.push_back(dialog_visible());
  };
  set_introduction_visible(true, true);
  look();
  hide_dialog();  // as the close button leaves it
  set_introduction_visible(true, false);
  look();
  set_introduction_visible(false, false);  // data were read
  look();
  set_introduction_visible(true, false);  // and are gone again
  look();
  EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true}));
}

TEST(MainWindow, TwoDataSetsShowTheirItemsAndTheStatesOfThePass) {
  const std::string start_folder = session_folder();
  scratch_session session;
  RESET_GRAPHICS_VIEWER();  // no graph left loaded by an earlier test
  INIT_DATA_SET_STORE();
  ASSERT_TRUE(load_main_menu(kMainMenu));
  ASSERT_TRUE(load_toolbar(kMainToolbar));
  show_main_window();
  add_examples_and_start_picture(session.root);
  enter_session_folder(WORKING_FOLDER());
  write_text(session.file("two.bat"), "READ_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\nNOT_COMMON\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("two.bat").string()));
  int type = 0;
  Event message;
  std::string text;
  do HANDLE_COMMON_EVENT(type, message, text);
  while (text != "NOT_COMMON");  // the pass before it refreshed the window with two sets

  EXPECT_EQ(menu_text(kFirstDataSetItem), "subject01");
  EXPECT_EQ(menu_text(27778), "subject02");
  EXPECT_TRUE(menu_checked(27778));
  EXPECT_EQ(main_window_title(), "ApEn    " + WORKING_FOLDER());
  for (const auto& state : kTwoSetStates) EXPECT_EQ(menu_enabled(state.id), state.enabled) << state.id;

  // The first pass, without data, drew the start picture; reading data leaves
  // the graph area to the analyses.
  const std::string picture = session.file("window.png").string();
  ASSERT_TRUE(save_main_window_picture(picture));
  expect_start_picture_in(picture, session.file("found.txt").string());
  clear_events();  // the shown window's own events are no later test's
  enter_session_folder(start_folder);
}

// Under Xvfb -----------------------------------------------------------------

// The height of a PNG picture, from its header; 0 when it is not a PNG.
int png_height(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return 0;
  return header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
}

// The grab program's model file: "title", "bar" lines and one line per id.
struct menu_model {
  std::string title;
  std::vector<std::string> bar;
  struct entry {
    bool enabled = false;
    bool checked = false;
    std::string text;
  };
  std::map<int, entry> entries;
};

menu_model read_menu_model(const std::filesystem::path& path) {
  menu_model model;
  for (const std::string& line : read_lines(path)) {
    if (line.rfind("title ", 0) == 0) {
      model.title = line.substr(6);
    } else if (line.rfind("bar ", 0) == 0) {
      model.bar.push_back(line.substr(4));
    } else {
      std::istringstream words(line);
      int id = 0;
      menu_model::entry entry;
      words >> id >> entry.enabled >> entry.checked >> std::ws;
      std::getline(words, entry.text);
      model.entries[id] = entry;
    }
  }
  return model;
}

TEST(MainWindow, UnderXvfbTwoDataSetsShowTheirItemsTheStatesAndTheStartPicture) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  scratch_session session;
  add_examples_and_start_picture(session.root);
  ProcessRequest request;
  request.arguments = testing_support::on_own_display("1280x1024", {SHELL_MAIN_WINDOW_GRAB, session.root.string()});
  for (const auto& state : kTwoSetStates) request.arguments.push_back(std::to_string(state.id));
  for (int id : {kFirstDataSetItem, 27778}) request.arguments.push_back(std::to_string(id));
  request.environment = {"QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.exit_code, 0);

  const menu_model model = read_menu_model(session.file("model.txt"));
  EXPECT_EQ(model.bar,
            (std::vector<std::string>{"File", "Algorithm", "Results", "Tools", "Data_Select", "Graphics", "Help"}));
  EXPECT_EQ(model.title.substr(0, 8), "ApEn    ");
  for (const auto& state : kTwoSetStates) {
    ASSERT_TRUE(model.entries.count(state.id)) << state.id;
    EXPECT_EQ(model.entries.at(state.id).enabled, state.enabled) << state.id;
  }
  const auto& first = model.entries.at(kFirstDataSetItem);
  const auto& second = model.entries.at(27778);
  EXPECT_EQ(first.text, "subject01");
  EXPECT_EQ(second.text, "subject02");
  EXPECT_FALSE(first.checked);
  EXPECT_TRUE(second.checked);

  // The popup grows by the second set's item.
  EXPECT_GT(png_height(session.file("data_select_two.png")), png_height(session.file("data_select_one.png")));
  EXPECT_GT(png_height(session.file("data_select_one.png")), 10);
  expect_start_picture_in(session.file("window.png").string(), session.file("found.txt").string());
}

}  // namespace
}  // namespace tervalix
