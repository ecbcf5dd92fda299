// Dialog 118 on a real (Xvfb) display: the program reads a razevir series
// and selects Deconv; the dialog shows the default model beside the results
// graph; after an answer file with a half-life of 60, the "# Half-Life"
// field set to 2 splits it into 30 and 90. The grabs are kept in the build's
// tests folder; their pixels are counted with Pillow.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/process.h"
#include "support/own_display.h"
#include "support/picture_pixels.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::picture_pixel_numbers;
using testing_support::read_lines;
using testing_support::write_text;

std::string one_pulse_series() {
  std::string text = "!HANDLE = razevir pulse\n!FILETYPE = razevir ng/ml\n";
  for (int i = 1; i <= 20; ++i) {
    text += (i >= 5 && i <= 8 ? "20" : "10") + std::string(" 3 ") + std::to_string(10 * i) + " 2 -1.E35 -1.E35 -1.E35\n";
  }
  return text;
}

TEST(DeconvDialogWindow, TheDefaultModelAndTwoHalfLivesShowOnTheScreen) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::scratch_root scratch;
  std::filesystem::create_directories(scratch.path / "data");
  write_text(scratch.path / "data" / "pulse20.dat", one_pulse_series());
  write_text(scratch.path / "data" / "sixty.bst",
             "      0.0000      N  BASAL SEC.\n      0.0000      N  CONC (t=0)\n      5.0000      N  SEC.SD.\n"
             "      60.000      Y  HALF-LIFE(1)\n      45.000      N  POSITION-1\n      1.0000      N  LogHEIGHT-1\n"
             "      1.0000         variance\n");
  ProcessRequest request;
  request.arguments = testing_support::on_own_display(
      "1024x768", {DECONV_DIALOG_GRAB, scratch.path.string(), "pulse20.dat", "sixty.bst"});
  request.environment = {"QT_QPA_PLATFORM=xcb"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_EQ(result.exit_code, 0) << result.error;

  const std::vector<std::string> model = read_lines(scratch.file("model.txt"));
  ASSERT_EQ(model.size(), 8u);
  EXPECT_EQ(model[0], "title Deconv Analysis");
  EXPECT_EQ(model[1], "values 0 0 5 50");
  EXPECT_EQ(model[2], "labels BASAL SEC.   |CONC (t=0)   |SEC.SD.      |HALF-LIFE(1) |");
  EXPECT_EQ(model[3], "hidden 1012 1013 1029 1031 1032 1033 1034 1048 1049 1050 1051 1175");
  EXPECT_EQ(model[5], "values 0 0 5 30 0.5 90 45 1");
  EXPECT_EQ(model[6], "labels BASAL SEC.   |CONC (t=0)   |SEC.SD.      |HALF-LIFE(1) |FRACTION(2)  |HALF-LIFE(2) |"
                      "POSITION-1   |LogHEIGHT-1  |");
  EXPECT_EQ(model[7], model[3]);  // mode 1 never shows the Quillotan fields

  const std::string folder = std::string(DECONV_GRAB_FOLDER) + "/";
  for (const char* name : {"default.png", "half_lives.png"}) {
    std::filesystem::copy_file(scratch.file(name), folder + "deconv_" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::vector<std::string> pictures = {scratch.file("default.png"), scratch.file("half_lives.png")};
  const std::vector<long> counts = picture_pixel_numbers(scratch.file("n.txt"), "count", pictures);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GT(counts[0], 50000);  // the dialog, the main window and its graph
  const std::vector<long> differ = picture_pixel_numbers(scratch.file("d.txt"), "differ", pictures);
  ASSERT_EQ(differ.size(), 1u);
  EXPECT_GT(differ[0], 100);  // the grid and the second half-life's track bars changed
}

}  // namespace
}  // namespace tervalix
