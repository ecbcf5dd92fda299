// What an analysis dialog shows of a calculation goes when its cause goes:
// after the data spreadsheet, Gantrelo's graph shows the series without the
// pulses, and its status lines no longer count them.
#include <gtest/gtest.h>

#include "analyses_in_process.h"
#include "platform/dialogs.h"
#include "resources/dialog_fields.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

TEST(StateAfterItsCause, GantrelosPeaksGoWithItsPulsesWhenTheSpreadsheetCloses) {
  for (const bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "after the sheet" : "calculated");
    analyses_in_process program;
    fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "razevir_pulses.dat", program.data("pulses.dat"));
    write_text(program.data("run.bat"), std::string("READ_NATIVE pulses.dat\nAlgorithm Gantrelo\n"
                                                    "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\n") +
                                            (sheet ? "SPREADSHEET\nSPREADSHEET_FINISH\n" : "") + "EXIT\n");
    program.run_command_file("run.bat");
    const std::string peaks = get_field_text(ui::cluster_analysis::kStatusPeaks);
    const auto blank = [](const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; };
    if (sheet) {
      EXPECT_TRUE(blank(peaks)) << peaks;
      EXPECT_TRUE(blank(get_field_text(ui::cluster_analysis::kStatusNadirs)));
    } else {
      EXPECT_TRUE(peaks.ends_with(" Peaks")) << peaks;
    }
  }
}

}  // namespace
}  // namespace tervalix
