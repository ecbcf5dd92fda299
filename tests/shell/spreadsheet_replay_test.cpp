// The real program, unattended, edits a series in the data spreadsheet from
// a command file and writes it; a second program replaying the first one's
// command history writes the same file byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// A scratch root holding the example series subject01 in its data folder.
struct sheet_root : testing_shell::program_root {
  sheet_root() {
    fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "subject01.dat", data("subject01.dat"));
  }

  void run(const std::string& command_file) const { run_command_file(command_file, {"TERVALIX_SEED=3"}); }
};

TEST(SpreadsheetReplay, TheHistoryOfASpreadsheetSessionWritesTheSameDataFile) {
  sheet_root first;
  write_text(first.data("sheet.bat"),
             "SAVE_AS_CMD sheet_history.bat\n"
             "READ_NATIVE subject01.dat\n"
             "SPREADSHEET\n"
             "SPREADSHEET_FUNCTION\n"
             "conc(3:5) = conc * 2 + sqrt(n)\n"
             "SPREADSHEET_AVERAGE\n"
             "2\n"
             "SPREADSHEET_SHUFFLE\n"
             "SPREADSHEET_CORRUPT\n"
             "30\n"
             "SPREADSHEET_SELECT\n"
             "1 2\n"
             "SPREADSHEET_CROP\n"
             "25.000001 1E3\n"
             "SPREADSHEET_UPDATE\n"
             "SPREADSHEET_FINISH\n"
             "WRITE_NATIVE sheet_out.dat\n"
             "EXIT\n");
  first.run("sheet.bat");
  const std::string written = read_text(first.data("sheet_out.dat"));
  ASSERT_FALSE(written.empty());
  EXPECT_NE(written, read_text(first.data("subject01.dat")));
  const auto history = read_lines(first.data("sheet_history.bat"));
  EXPECT_TRUE(contains(history, "     25.000         1000.0"));

  sheet_root second;
  fs::copy_file(first.data("sheet_history.bat"), second.data("replay.bat"));
  second.run("replay.bat");
  EXPECT_EQ(read_text(second.data("sheet_out.dat")), written);
}

}  // namespace
}  // namespace tervalix
