// The table of every analysis that the program and the tests install: one
// entry a row of the algorithm table, in its order, each with its driver;
// the two-series analyses share one series pair.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyses/analysis_table.h"
#include "analyses_in_process.h"
#include "irregularity/series_pair.h"
#include "platform/dialogs.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"

namespace tervalix {
namespace {

TEST(AnalysisTable, EachRowOfTheAlgorithmTableHasItsAnalysisInOrder) {
  const std::vector<analysis_entry> table = ANALYSIS_TABLE();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kAlgorithmCount));
  for (int row = 1; row <= kAlgorithmCount; ++row) {
    const analysis_entry& analysis = table[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(analysis.row, row) << ALGORITHM_ROW(row).key;
    EXPECT_TRUE(analysis.driver) << ALGORITHM_ROW(row).key;
  }
}

std::vector<int> menus_seen;

// Takes the line MENUS, noting what the series menus of the dialog shown hold.
int note_menus(int&, Event&, std::string& line) {
  if (line.find("MENUS") == std::string::npos) return 0;
  menus_seen = {get_choice_selected(kSeriesMenuA), get_choice_selected(kSeriesMenuB)};
  return 1;
}

// The sets a cross-ApEn calculation took are those the correlation analysis
// offers when it is chosen next.
TEST(AnalysisTable, TheTwoSeriesAnalysesShareOneSeriesPair) {
  testing_shell::analyses_in_process program;
  const std::filesystem::path examples = std::filesystem::path(TERVALIX_SOURCE_DIR) / "examples";
  for (const char* name : {"subject01.dat", "subject02.dat"})
    std::filesystem::copy_file(examples / name, program.data(name));
  std::filesystem::copy_file(examples / "subject01.dat", program.data("subject03.dat"));
  install_summary_books_handler(note_menus);
  menus_seen.clear();
  testing_shell::write_text(program.data("pair.bat"),
                            "READ_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\nREAD_NATIVE subject03.dat\n"
                            "Algorithm X_ApEn\nXAPEN_CALCULATE\n2\n3\n0.2\n3\n"
                            "Algorithm Correlation\nMENUS\nEXIT\n");
  program.run_command_file("pair.bat");
  EXPECT_EQ(menus_seen, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace tervalix
