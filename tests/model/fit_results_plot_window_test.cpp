// The fit results graph of the fixture on a real (Xvfb) display: the graph
// window program shows it in the main window and grabs it, the picture is
// checked with Pillow and kept as fit_results_plot.png beside the test
// programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/process.h"
#include "support/own_display.h"
#include "support/picture_pixels.h"
#include "support/scratch_root.h"

namespace tervalix {
namespace {

const std::filesystem::path kTestPrograms = std::filesystem::path(TERVALIX_BIN_DIR).parent_path() / "tests";

// The number of pixels that are not white in each picture, counted by Pillow.
std::vector<long> coloured_pixels(const std::vector<std::string>& pictures,
                                  const testing_support::scratch_root& scratch) {
  return testing_support::picture_pixel_numbers(scratch.file("counts.txt"), "count", pictures);
}

TEST(FitResultsPlotWindow, FixtureGraphIsShownAndGrabbed) {
  const std::string grab = (kTestPrograms / "graph_window_grab").string();
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  if (!file_exists(grab)) GTEST_SKIP() << "the graph window program is not built";
  testing_support::scratch_root scratch;
  ProcessRequest request;
  request.arguments = testing_support::on_own_display(
      "1024x768", {grab, scratch.folder(), std::string(TERVALIX_TEST_DIR) + "/golden/fit_results_plot_panel0.grf"});
  request.environment = {"QT_QPA_PLATFORM=xcb"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_EQ(result.exit_code, 0);

  const std::vector<long> counts = coloured_pixels({scratch.file("blank.png"), scratch.file("graph.png")}, scratch);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GT(counts[1], counts[0] + 1000);
  EXPECT_TRUE(copy_file(scratch.file("graph.png"), (kTestPrograms / "fit_results_plot.png").string()));
}

}  // namespace
}  // namespace tervalix
