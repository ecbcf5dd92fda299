// The main loop over a command file, run pass by pass until the session
// ends: the notice, the driver of the selected row and the unattended end.
#include <gtest/gtest.h>

#include "data/data_store.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/menu_ids.h"
#include "shell_fixture.h"
#include "session/folders.h"
#include "session/termination.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/main_program.h"

namespace tervalix {
namespace {

using namespace testing_shell;

struct session_ended {};

TEST(MainLoop, RunsTheSelectedDriverAndEndsWhenNothingIsLeft) {
  const std::string start_folder = session_folder();
  scratch_session session;
  RESET_GRAPHICS_VIEWER();  // no graph left loaded by an earlier test
  INIT_DATA_SET_STORE();
  ASSERT_TRUE(load_main_menu(kMainMenu));
  write_text(session.root / "data" / "subject01.dat",
             read_text(std::string(TERVALIX_SOURCE_DIR) + "/examples/subject01.dat"));
  enter_session_folder(WORKING_FOLDER());
  write_text(session.file("run.bat"), "Algorithm Concordance\nREAD_NATIVE subject01.dat\nCONCORD_NOT_YET\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
  session_files().keep_command_file = 1;
  const std::string history = session_files().command_file;
  std::vector<std::string> recorded;
  set_process_exit_hook([&] {
    recorded = read_lines(history);
    throw session_ended{};
  });
  queue_box_answer(kAnswerYes);  // the concordance driver's "Please get more data." box
  queue_box_answer(kAnswerYes);

  MAIN_LOOP_PASS();  // no data: takes the Algorithm line
  EXPECT_EQ(SELECTED_ALGORITHM(), 4);
  ASSERT_TRUE(select_dialog(101));
  EXPECT_TRUE(dialog_visible());
  MAIN_LOOP_PASS();  // still no data: reads the file
  EXPECT_EQ(DATA_SET_COUNT(), 1);
  MAIN_LOOP_PASS();  // one set: the two-series driver refuses, one event is taken
  ASSERT_TRUE(select_dialog(101));
  EXPECT_FALSE(dialog_visible());
  EXPECT_THROW(MAIN_LOOP_PASS(), session_ended);  // nothing left and nobody to answer

  ASSERT_GE(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Please get more data.");
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back(), "EXIT");
  EXPECT_TRUE(contains(recorded, "READ_NATIVE subject01.dat"));

  set_process_exit_hook(nullptr);
  enter_session_folder(start_folder);
}

}  // namespace
}  // namespace tervalix
