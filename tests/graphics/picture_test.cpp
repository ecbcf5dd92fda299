// Pictures: the Qt painter of display lists, and a graph shown in the main
// window on a real (Xvfb) display. Pixels are read back with Pillow.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/graph_canvas.h"
#include "platform/process.h"
#include "support/own_display.h"
#include "support/picture_pixels.h"
#include "support/scratch_root.h"

namespace tervalix {
namespace {

// The numbers of the picture script's command.
std::vector<long> picture_numbers(const std::string& command, const std::vector<std::string>& arguments,
                                  const testing_support::scratch_root& scratch) {
  return testing_support::picture_pixel_numbers(scratch.file("numbers.txt"), command, arguments);
}

TEST(GraphPainter, DrawsLinesFillsAndTextWhereTheListPutsThem) {
  testing_support::scratch_root scratch;
  using k = draw_call::Kind;
  display_list list = {make_draw_call(k::kBeginPage),
                       make_draw_call(k::kLineWidth),
                       make_draw_call(k::kColour),
                       make_draw_call(k::kPolyline),
                       make_draw_call(k::kColour),
                       make_draw_call(k::kFillRectangle, 0.0, 1.0, 0.25, 0.75),
                       make_draw_call(k::kColour),
                       make_draw_call(k::kText, 0.75, 0.25)};
  list[1].width = 3;
  list[2].colour = 0x000000;
  list[3].points = {{0.0, 0.5}, {1.0, 0.5}};
  list[4].colour = 0xFF0000;
  list[6].colour = 0x000000;
  list[7].text = "W";
  list[7].style.height = 0.3;
  list[7].style.width = 0.3;
  ASSERT_TRUE(write_display_list_image(list, 200, 100, scratch.file("list.png")));
  // The line runs across the middle (y up: kit 0.5 is row 50), the red
  // rectangle fills the top-left corner, text is drawn in the lower right
  // quarter and nothing in the lower left.
  EXPECT_EQ(picture_numbers("at", {scratch.file("list.png"), "100", "50", "10", "10", "30", "80"}, scratch),
            (std::vector<long>{0, 0, 0, 255, 0, 0, 255, 255, 255}));
  EXPECT_GT(picture_numbers("dark", {scratch.file("list.png"), "100", "55", "200", "100"}, scratch).at(0),
            20);
  EXPECT_EQ(picture_numbers("dark", {scratch.file("list.png"), "0", "55", "100", "100"}, scratch).at(0), 0);
}

TEST(GraphWindow, AGraphShowsInTheMainWindowAndAnOptionToggleRedrawsIt) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::scratch_root scratch;
  const std::string root = scratch.path.string() + "/";
  ProcessRequest request;
  request.arguments = testing_support::on_own_display(
      "1024x768", {GRAPH_WINDOW_GRAB, root, std::string(TERVALIX_TEST_DIR) + "/fixtures/window_graph.grf"});
  request.environment = {"QT_QPA_PLATFORM=xcb"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_EQ(result.exit_code, 0);

  const std::vector<long> counts =
      picture_numbers("count", {root + "blank.png", root + "graph.png", root + "toggled.png"}, scratch);
  ASSERT_EQ(counts.size(), 3u);
  // Non-white pixels: the graph adds its page frame and axes to the blank
  // window; without the option's block the axes are gone but the frame stays.
  EXPECT_GT(counts[1], counts[0]);
  EXPECT_LT(counts[2], counts[1]);
  EXPECT_GT(picture_numbers("differ", {root + "blank.png", root + "toggled.png"}, scratch).at(0), 0);
  EXPECT_GT(picture_numbers("differ", {root + "graph.png", root + "toggled.png"}, scratch).at(0), 1000);
}

TEST(GraphWindow, TheGraphAreaIsSavedWithoutTheWindowsBars) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::scratch_root scratch;
  const std::string root = scratch.path.string() + "/";
  ProcessRequest request;
  request.arguments = testing_support::on_own_display(
      "1024x768",
      {GRAPH_WINDOW_GRAB, root, std::string(TERVALIX_TEST_DIR) + "/fixtures/window_graph.grf", "graph-area"});
  request.environment = {"QT_QPA_PLATFORM=xcb"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_EQ(result.exit_code, 0);

  // As wide as the window, less high by its menu and status bars, and the graph on it.
  const std::vector<long> sizes = picture_numbers("size", {root + "blank.png", root + "graph.png"}, scratch);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[2], sizes[0]);
  EXPECT_LT(sizes[3], sizes[1] - 20);
  EXPECT_GT(picture_numbers("count", {root + "graph.png"}, scratch).at(0), 0);
}

}  // namespace
}  // namespace tervalix
