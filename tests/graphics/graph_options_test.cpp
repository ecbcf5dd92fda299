// Graph options: declaration lines for writers, toggles from the menu, the
// remembered choices and their state file, and the menu items.
#include "graphics_fixture.h"
#include "session/menu_ids.h"

namespace tervalix::testing_graphics {
namespace {

// Follows one label's on or off choice through the places that hold it: the drawn graph, the
// remembered table, the state file and the menu tick. Drawing a graph fills graph_options();
// APPLY_GRAPH_OPTIONS takes kFirstOptionItem plus the option's place in declaration order and
// flips that option, and CHECK_BOX_LINE then shows which choice a writer gets. A state file has to
// be written before LOAD_CHECK_DEFINITIONS reads it.
class GraphOptionsTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // menu.
    ASSERT_TRUE(load_main_menu(kMainMenu));
  }
};

TEST_F(GraphOptionsTest, CheckBoxLineUsesTheDefaultUntilAChoiceIsMade) {
  EXPECT_EQ(CHECK_BOX_LINE("CHECKED", "Position Markers"), "#CHECKED \"Position Markers\"");
  EXPECT_EQ(CHECK_BOX_LINE(".NOT.CHECKED", "Position Markers  "), "#.NOT.CHECKED \"Position Markers\"");
  // Uncut, the line would be 101 characters: 10 before the label, 90 of label and the closing
  // quote.
  EXPECT_EQ(CHECK_BOX_LINE("CHECKED", std::string(90, 'L')).size(), 80u);
}

TEST_F(GraphOptionsTest, AToggleIsRememberedForTheRunAndInTheStateFile) {
  draw_graph(CHECK_BOX_LINE("CHECKED", "Fit") + "\nclose\n");
  ASSERT_EQ(graph_options().size(), 1u);
  int changed = 0;
  // The graph declares one option, so the second item matches none and changed stays 0.
  APPLY_GRAPH_OPTIONS(kFirstOptionItem + 1, changed);
  EXPECT_EQ(changed, 0);
  APPLY_GRAPH_OPTIONS(kFirstOptionItem, changed);
  EXPECT_EQ(changed, 1);
  // A record is the state letter followed at once by the label: F and Fit.
  EXPECT_EQ(read_lines(check_definitions_path()), (std::vector<std::string>{"FFit"}));

  // Another graph is on screen now; the label's choice comes from the table.
  draw_graph("close\n");
  EXPECT_EQ(CHECK_BOX_LINE("CHECKED", "Fit"), "#.NOT.CHECKED \"Fit\"");
  // Remembered labels compare with case.
  EXPECT_EQ(CHECK_BOX_LINE("CHECKED", "FIT"), "#CHECKED \"FIT\"");

  // A later run reads the choice back.
  start_later_session();
  LOAD_CHECK_DEFINITIONS();
  EXPECT_EQ(CHECK_BOX_LINE("CHECKED", "Fit"), "#.NOT.CHECKED \"Fit\"");
}

TEST_F(GraphOptionsTest, TheGraphOnScreenDecidesBeforeTheRememberedChoice) {
  write_text(check_definitions_path(), "FShow Fit\n");
  LOAD_CHECK_DEFINITIONS();
  draw_graph("#CHECKED \"Show Fit Curve\"\nclose\n");
  // The default and the stored record both say off, so CHECKED can only come from the screen,
  // where part of a label matches in either case.
  EXPECT_EQ(CHECK_BOX_LINE(".NOT.CHECKED", "show fit"), "#CHECKED \"show fit\"");
  EXPECT_EQ(CHECK_BOX_LINE("CHECKED", "Other"), "#CHECKED \"Other\"");
}

TEST_F(GraphOptionsTest, StateFileReadingStopsAtFourHundredOrAMalformedRecord) {
  std::string records;
  for (int i = 0; i < 401; ++i) records += "t Label " + std::to_string(i) + "\n";
  write_text(check_definitions_path(), records);
  LOAD_CHECK_DEFINITIONS();
  ASSERT_EQ(stored_options().size(), 400u);
  EXPECT_EQ(stored_options()[0].label, "Label 0");
  EXPECT_TRUE(stored_options()[0].checked);

  write_text(check_definitions_path(), "FOne\nX Two\nTThree\n");
  LOAD_CHECK_DEFINITIONS();
  // X is neither T nor F, so reading ends there and TThree is lost; the load also replaces the 400
  // earlier records.
  ASSERT_EQ(stored_options().size(), 1u);
  EXPECT_FALSE(stored_options()[0].checked);

  write_text(check_definitions_path(), "T" + std::string(50, 'a') + "\n");
  LOAD_CHECK_DEFINITIONS();
  EXPECT_EQ(stored_options()[0].label, std::string(40, 'a'));
}

TEST_F(GraphOptionsTest, ToggleRewritesOnlyTheDeclarationOfItsOption) {
  load_graph(
      "#CHECKED \"Data\"   \n#CHECKED \"Fit\"\n#CHECKED \"Fit Residuals\"\n"
      "#IFCHECKED \"Fit\"\nfit lines\n#endif\nclose\n");
  draw();
  ASSERT_EQ(graph_options().size(), 3u);
  int changed = 0;
  // The second item is Fit; Fit Residuals, which begins alike, must stay checked.
  APPLY_GRAPH_OPTIONS(kFirstOptionItem + 1, changed);
  EXPECT_EQ(
      read_lines(graph_work_file_1()),
      (std::vector<std::string>{"#CHECKED \"Data\" ", "#.NOT.CHECKED \"Fit\" ", "#CHECKED \"Fit Residuals\" ",
                                "#IFCHECKED \"Fit\" ", "fit lines ", "#endif ", "close "}));
}

TEST_F(GraphOptionsTest, OptionItemsFollowTheAnchorInDeclarationOrder) {
  std::string graph;
  for (int i = 1; i <= 41; ++i)
    graph += (i == 2 ? "#.NOT.CHECKED \"Option " : "#CHECKED \"Option ") + std::to_string(i) + "\"\n";
  draw_graph(graph + "close\n");
  ASSERT_EQ(graph_options().size(), 40u);
  REBUILD_GRAPH_OPTION_MENU(0, kEditGraphInitItem);
  EXPECT_EQ(menu_text(kFirstOptionItem), "Option 1");
  EXPECT_EQ(menu_text(kFirstOptionItem + 39), "Option 40");
  EXPECT_FALSE(menu_item_exists(kFirstOptionItem + 40));
  EXPECT_TRUE(menu_checked(kFirstOptionItem));
  EXPECT_FALSE(menu_checked(kFirstOptionItem + 1));

  int changed = 0;
  APPLY_GRAPH_OPTIONS(kFirstOptionItem + 1, changed);
  // A toggle takes the option items out of the menu.
  EXPECT_FALSE(menu_item_exists(kFirstOptionItem));
  RESET_GRAPHICS_VIEWER();
  EXPECT_EQ(GRF_LOADED(), 0);
}

}  // namespace
}  // namespace tervalix::testing_graphics
