// The list of every analysis that the program and the tests install: one
// entry a row of the Algorithm menu, in its order, each with its texts, its
// results slot, its driver and its guide page; the two-series analyses share
// one series pair.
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

// The menu's rows as the program has always built them: key, title, whether
// two sets are needed, the name the box for a missing second set gives, the
// results slot and the guide page, in menu order.
TEST(AnalysisTable, EveryAnalysisStandsOnItsRowWithItsTextsSlotDriverAndGuidePage) {
  struct row {
    const char* key;
    const char* title;
    bool two_sets;
    const char* two_sets_name;
    int slot;
    const char* guide_page;
  };
  const row rows[] = {
      {"ApEn", "Approximate Entropy Analysis", false, "", 0, "03_apen.md"},
      {"Quillotan", "Quillotan Algorithm", false, "", 0, "04_quillotan.md"},
      {"Gantrelo", "Gantrelo Razevir Pulse Analysis", false, "", 2, "05_gantrelo.md"},
      {"Concordance", "Monte-Carlo Concordance", true, "Monte-Carlo Concordance", 0, "06_concordance.md"},
      {"Correlation", "Cross,Auto-Correlation Analysis", true, "Cross-Correlation", 0, "07_correlation.md"},
      {"Cosine", "Single Cosine Analysis", false, "", 0, "08_cosine.md"},
      {"Deconv", "Deconv Algorithm", false, "", 6, "09_deconv.md"},
      {"Gold_Method", "Golds Method Deconvolution", false, "", 0, "10_gold.md"},
      {"Periodic", "Periodic Rhythm Analysis", false, "", 0, "11_periodic.md"},
      {"Pulse", "Pulse Algorithm", false, "", 3, "12_pulse.md"},
      {"Pulse2", "Pulse2 Algorithm", false, "", 4, "13_pulse2.md"},
      {"Pulse4", "Pulse4 Algorithm", false, "", 5, "14_pulse4.md"},
      {"Tambrel", "Signal-Response Quantification", true, "", 0, "15_tambrel.md"},
      {"X_ApEn", "Cross Approxiamte Entropy", true, "Cross-ApEn", 0, "16_xapen.md"},
  };
  const std::vector<analysis_entry> table = ANALYSIS_TABLE();
  ASSERT_EQ(table.size(), std::size(rows));
  const std::filesystem::path guide = std::filesystem::path(TERVALIX_SOURCE_DIR) / "docs" / "guide";
  for (std::size_t k = 0; k < table.size(); ++k) {
    const analysis_entry& analysis = table[k];
    const row& expected = rows[k];
    EXPECT_STREQ(analysis.key, expected.key);
    EXPECT_STREQ(analysis.title, expected.title) << expected.key;
    EXPECT_EQ(analysis.needs_two_sets, expected.two_sets) << expected.key;
    EXPECT_STREQ(analysis.two_sets_name, expected.two_sets_name) << expected.key;
    EXPECT_EQ(analysis.result_slot, expected.slot) << expected.key;
    EXPECT_TRUE(analysis.driver) << expected.key;
    // The page describes the analysis: it names it by its menu path.
    EXPECT_STREQ(analysis.guide_page, expected.guide_page) << expected.key;
    const std::string page = testing_shell::read_text((guide / analysis.guide_page).string());
    EXPECT_NE(page.find(std::string("{algorithm ") + expected.key + "}"), std::string::npos) << expected.guide_page;
  }
}

// The shell takes rows, keys and slots from the list it was given, and no
// other: an analysis is found by its key, in the list's order.
TEST(AnalysisTable, TheShellFindsRowsAndSlotsInTheListItWasGiven) {
  testing_shell::analyses_in_process program;
  ASSERT_EQ(algorithm_count(), 14);
  for (int row = 1; row <= algorithm_count(); ++row) EXPECT_EQ(algorithm_row_of(ALGORITHM_ROW(row).key), row);
  EXPECT_EQ(algorithm_row_of("apen"), 0);  // case counts
  EXPECT_EQ(result_slot_of("Pulse4"), 5);
  EXPECT_EQ(result_slot_of("ApEn"), 0);
  EXPECT_EQ(result_slot_of("Unknown"), 0);

  std::vector<analysis_entry> two = {ANALYSIS_TABLE()[13], ANALYSIS_TABLE()[6]};
  install_analysis_list(two);
  ASSERT_EQ(algorithm_count(), 2);
  EXPECT_EQ(algorithm_row_of("X_ApEn"), 1);
  EXPECT_EQ(algorithm_row_of("Deconv"), 2);
  EXPECT_EQ(algorithm_row_of("ApEn"), 0);
  EXPECT_EQ(result_slot_of("Deconv"), 6);
  EXPECT_EQ(algorithm_option_row("tervalix -Deconv", 1), 2);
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
