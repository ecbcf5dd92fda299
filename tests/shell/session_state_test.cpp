// What the shell keeps for a session: the command files open, the algorithm
// selected and whether the spreadsheet is open are the session's own; a
// session made part-way starts without them, and the one before finds them
// again.
#include <gtest/gtest.h>

#include "session/core/session.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/spreadsheet_presence.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using testing_shell::scratch_session;
using testing_shell::write_text;

TEST(ShellSessionState, ASessionMadePartWayStartsWithoutTheCommandFilesAndChoicesOfTheOneBefore) {
  scratch_session files;
  write_text(files.file("run.bat"), "Algorithm ApEn\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(files.file("run.bat").string()));
  set_selected_algorithm(3);
  set_spreadsheet_open(true);
  {
    session second;
    session_scope in_second(second);
    EXPECT_EQ(command_file_depth(), 0);
    EXPECT_EQ(NEXT_COMMAND_LINE(), "");
    EXPECT_EQ(SELECTED_ALGORITHM(), 1);
    EXPECT_FALSE(spreadsheet_open());
    set_selected_algorithm(2);
  }
  EXPECT_EQ(command_file_depth(), 1);
  EXPECT_EQ(SELECTED_ALGORITHM(), 3);
  EXPECT_TRUE(spreadsheet_open());
  EXPECT_EQ(NEXT_COMMAND_LINE(), "Algorithm ApEn");
}

}  // namespace
}  // namespace tervalix
