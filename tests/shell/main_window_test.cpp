// The main window as the dispatcher leaves it with two data sets loaded: the
// Data_Select items, the per-pass states, and a picture of the window.
#include <gtest/gtest.h>

#include "data/data_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "scratch_session.h"
#include "session/folders.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"

namespace tervalix {
namespace {

using testing_shell::read_text;
using testing_shell::scratch_session;
using testing_shell::write_text;

TEST(MainWindow, TwoDataSetsShowTheirItemsAndTheStatesOfThePass) {
  const std::string start_folder = current_folder();
  scratch_session session;
  reset_main_program();
  INIT_DATA_SET_STORE();
  ASSERT_TRUE(load_main_menu(30001));
  ASSERT_TRUE(load_toolbar(30101));
  for (const char* name : {"subject01.dat", "subject02.dat"}) {
    write_text(session.root / "data" / name, read_text(std::string(TERVALIX_SOURCE_DIR) + "/examples/" + name));
  }
  change_folder(WORKING_FOLDER());
  write_text(session.file("two.bat"), "READ_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\nNOT_COMMON\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("two.bat").string()));
  int type = 0;
  Event message;
  std::string text;
  do HANDLE_COMMON_EVENT(type, message, text);
  while (text != "NOT_COMMON");  // the pass before it refreshed the window with two sets
  show_main_window();

  EXPECT_EQ(menu_text(40030), "subject01");
  EXPECT_EQ(menu_text(27778), "subject02");
  EXPECT_TRUE(menu_checked(27778));
  EXPECT_EQ(main_window_title(), "ApEn    " + WORKING_FOLDER());
  struct {
    int id;
    bool enabled;
  } states[] = {{40029, true},  {40062, true},  {40038, false}, {40102, false}, {40039, true},
                {40042, false}, {40108, false}, {40103, false}, {40104, false}, {40037, false},
                {40045, false}, {40109, false}, {40005, true},  {40033, true},  {40107, true}};
  for (const auto& state : states) EXPECT_EQ(menu_enabled(state.id), state.enabled) << state.id;

  const std::string picture = std::string(TERVALIX_BIN_DIR) + "/../shell_main_window_two_sets.png";
  ASSERT_TRUE(save_main_window_picture(picture));
  EXPECT_GT(file_size(picture), 1000);
  reset_main_program();
  reset_dialogs();
  reset_main_window();
  change_folder(start_folder);
}

}  // namespace
}  // namespace tervalix
