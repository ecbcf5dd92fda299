// The periodic graph of the golden file shown in the main window on a real
// (Xvfb) display; the grab is kept in the build's tests folder and its
// pixels are counted with Pillow.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/files.h"
#include "platform/process.h"
#include "support/own_display.h"
#include "support/picture_pixels.h"

namespace tervalix {
namespace {

TEST(PeriodicWindow, TheGoldenGraphShowsInTheMainWindow) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  std::random_device device;
  const auto scratch = std::filesystem::temp_directory_path() / ("tervalix_rhythm_" + std::to_string(device()));
  std::filesystem::create_directories(scratch);
  const std::string root = scratch.string() + "/";
  const std::string grab = std::string(RHYTHM_GRAB_FOLDER) + "/periodic_cycle.png";
  ProcessRequest request;
  request.arguments = testing_support::on_own_display(
      "1024x768",
      {GRAPH_WINDOW_GRAB, root, std::string(TERVALIX_TEST_DIR) + "/golden/periodic_cycle.grf", "show-only"});
  request.environment = {"QT_QPA_PLATFORM=xcb"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_EQ(result.exit_code, 0);
  std::filesystem::copy_file(root + "graph.png", grab, std::filesystem::copy_options::overwrite_existing);
  const auto counts =
      testing_support::picture_pixel_numbers(root + "numbers.txt", "count", {root + "blank.png", grab});
  ASSERT_EQ(counts.size(), 2u);
  // Three panels with their axes, curves and error bars.
  EXPECT_GT(counts[1], counts[0] + 2000);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace
}  // namespace tervalix
