// The periodic graph of the golden file shown in the main window on a real
// (Xvfb) display; the grab is kept in the build's tests folder and its
// pixels are counted with Pillow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/files.h"
#include "platform/process.h"

namespace tervalix {
namespace {

// Non-white pixels of each picture, counted by the picture script.
std::vector<long> non_white_pixels(const std::vector<std::string>& pictures, const std::string& numbers_file) {
  ProcessRequest request;
  request.arguments = {"/usr/bin/python3", std::string(TERVALIX_SOURCE_DIR) + "/tests/reference/picture_pixels.py",
                       numbers_file, "count"};
  request.arguments.insert(request.arguments.end(), pictures.begin(), pictures.end());
  request.time_limit_seconds = 60;
  const ProcessResult result = run_program(request);
  EXPECT_TRUE(result.started && result.exit_code == 0) << result.error;
  std::ifstream in(numbers_file);
  std::vector<long> numbers;
  for (long value; in >> value;) numbers.push_back(value);
  return numbers;
}

TEST(PeriodicWindow, TheGoldenGraphShowsInTheMainWindow) {
  if (!file_exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  std::random_device device;
  const auto scratch = std::filesystem::temp_directory_path() / ("tervalix_rhythm_" + std::to_string(device()));
  std::filesystem::create_directories(scratch);
  const std::string root = scratch.string() + "/";
  const std::string grab = std::string(RHYTHM_GRAB_FOLDER) + "/periodic_cycle.png";
  ProcessRequest request;
  request.arguments = {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1024x768x24", GRAPH_WINDOW_GRAB, root,
                       std::string(TERVALIX_TEST_DIR) + "/golden/periodic_cycle.grf", "show-only"};
  request.environment = {"QT_QPA_PLATFORM=xcb"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_EQ(result.exit_code, 0);
  std::filesystem::copy_file(root + "graph.png", grab, std::filesystem::copy_options::overwrite_existing);
  const auto counts = non_white_pixels({root + "blank.png", grab}, root + "numbers.txt");
  ASSERT_EQ(counts.size(), 2u);
  // Three panels with their axes, curves and error bars.
  EXPECT_GT(counts[1], counts[0] + 2000);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace
}  // namespace tervalix
