// The pulse-detection drivers' entry data plot: its ranges, its option
// blocks, the drivers' two styles and the green block of inserted points;
// the message of pulses left out of a model.
#include "pulsedetect/pulse_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "numeric_text/edit_format.h"
#include "support/own_display.h"
#include "support/picture_pixels.h"
#include "support/scratch_root.h"

namespace tervalix {
namespace {

data_point point(float X, float Y, float DY, int REPS) {
  data_point p;
  p.X = X;
  p.Y = Y;
  p.DY = DY;
  p.REPS = REPS;
  return p;
}

data_set_record razevir_record() {
  data_set_record record;
  record.FILENAME = "/data/razevir.dat";
  record.HANDLE = "razevir pulse";
  record.FILETYPE = "razevir ng/ml";
  return record;
}

// The lines that follow each line that begins with start.
std::vector<std::string> after(const std::vector<std::string>& lines, const std::string& start) {
  std::vector<std::string> next;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) next.push_back(lines[i + 1]);
  return next;
}

// Y from the least of Y(1) and every Y - DY (3) to the greatest Y + DY (10)
// plus 5 % of the span (10.35); the third point is inserted and drawn once
// more in green.
TEST(EntryPlot, RangesOptionsAndTheInsertedPointsBlock) {
  const std::vector<data_point> points = {point(10, 4, 1, 1), point(20, 8, 2, 1), point(30, 6, 0.5f, 0),
                                          point(40, 5, 1, 2)};
  const plot_range r = entry_plot_range(points);
  EXPECT_EQ(r.xmin, 10.0f);
  EXPECT_EQ(r.xmax, 40.0f);
  EXPECT_EQ(r.ymin, 3.0f);
  EXPECT_FLOAT_EQ(r.ymax, 10.35f);
  EXPECT_EQ(entry_plot_range({}).ymax, 0.0f);
  // A missing concentration is left out of the Y range and of every drawn
  // block.
  std::vector<data_point> with_missing = points;
  with_missing[1].Y = kMissingValue;
  const plot_range m = entry_plot_range(with_missing);
  EXPECT_EQ(m.ymin, 3.0f);
  EXPECT_FLOAT_EQ(m.ymax, 6.5f + 0.05f * 3.5f);
  const std::vector<std::string> drawn =
      entry_plot_lines(razevir_record(), with_missing, {"Position Crosshairs", "Show Missing Values", true});
  EXPECT_EQ(after(drawn, "CURVE"), (std::vector<std::string>{"          3 1"}));
  for (const std::string& line : drawn) EXPECT_EQ(line.find("E+35"), std::string::npos) << line;

  const entry_plot_style pulse_style{"Position Crosshairs", "Show Missing Values", true};
  const std::vector<std::string> lines = entry_plot_lines(razevir_record(), points, pulse_style);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ALLOCATE");
  EXPECT_EQ(lines.back(), "TEMP_CLOSE");
  const std::string x_range = format_values("(1X,1P,2G15.5,' 0 0')", 10.0f, 40.0f);
  const std::string y_range = format_values("(1X,1P,2G15.5,' 0 0')", 3.0f, r.ymax);
  EXPECT_EQ(after(lines, "AXIS X"), std::vector<std::string>(2, x_range));
  EXPECT_EQ(after(lines, "AXIS Y"), std::vector<std::string>(2, y_range));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "#IFCHECKED \"Position Crosshairs\""), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "COLOR BLUE"), 1);
  EXPECT_EQ(after(lines, "STRING LEFT"), std::vector<std::string>{" 3.75 10.5 0. 0"});
  // Every point in the black blocks, the inserted one again in green.
  EXPECT_EQ(after(lines, "ERRORBARS"), (std::vector<std::string>{"          4 1", "          1 1"}));
  const std::string inserted_bar = format_values("(1X,1P,3G15.5)", 30.0f, 5.5f, 6.5f);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), inserted_bar), 2);
  const auto green = std::find(lines.begin(), lines.end(), "#IFCHECKED \"Show Missing Values\"");
  ASSERT_NE(green, lines.end());
  EXPECT_EQ(*(green + 1), "COLOR Green");
  EXPECT_EQ(std::count(green, lines.end(), inserted_bar), 1);

  // Gantrelo's style: a black curve, and no green block without an inserted point.
  const entry_plot_style gantrelo_style{"Position Markers", "Mark Missing Values", false};
  std::vector<data_point> counted = points;
  counted[2].REPS = 1;
  const std::vector<std::string> plain = entry_plot_lines(razevir_record(), counted, gantrelo_style);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "COLOR BLUE"), 0);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "COLOR Green"), 0);
  EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                          [](const std::string& l) { return l.find("Mark Missing Values") != std::string::npos; }),
            0);
  EXPECT_EQ(plain.back(), "TEMP_CLOSE");
}

// The example series subject02 (Y DY X REPS on each data line).
std::vector<data_point> subject02_points() {
  std::ifstream in(std::string(TERVALIX_SOURCE_DIR) + "/examples/subject02.dat");
  std::vector<data_point> points;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == ';' || line[0] == '!') continue;
    std::istringstream words(line);
    float Y = 0, DY = 0, X = 0;
    int REPS = 0;
    words >> Y >> DY >> X >> REPS;
    points.push_back(point(X, Y, DY, REPS));
  }
  return points;
}

// Shows the graph file in the main window on an Xvfb display and returns the
// path of its picture.
std::string window_picture(const std::filesystem::path& folder, const std::vector<std::string>& lines) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / "entry.grf");
  for (const std::string& line : lines) out << line << "\n";
  out.close();
  ProcessRequest request;
  request.arguments = testing_support::on_own_display(
      "1024x768", {GRAPH_WINDOW_GRAB, folder.string() + "/", (folder / "entry.grf").string(), "show-only"});
  request.environment = {"QT_QPA_PLATFORM=xcb"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  EXPECT_TRUE(result.started && result.exit_code == 0) << result.error;
  return (folder / "graph.png").string();
}

// With "Show Data Points" checked, the 24 samples of subject02 show as
// symbols on screen: the picture differs from the one without them by 20
// pixels a symbol at least (symbols of the viewer's default size, specks of
// two pixels mostly under the curve, change about 110 pixels in all).
TEST(EntryPlot, ShownDataPointsAreSymbolsThatShowInTheWindow) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::scratch_root scratch;
  const std::vector<data_point> points = subject02_points();
  ASSERT_EQ(points.size(), 24u);
  data_set_record record = razevir_record();
  const entry_plot_style style{"Position Crosshairs", "Show Missing Values", true};
  const std::vector<std::string> hidden = entry_plot_lines(record, points, style);
  std::vector<std::string> shown = hidden;
  const auto declaration = std::find(shown.begin(), shown.end(), "#.NOT.CHECKED \"Show Data Points\"");
  ASSERT_NE(declaration, shown.end());
  *declaration = "#CHECKED \"Show Data Points\"";

  const std::string without = window_picture(scratch.path / "without", hidden);
  const std::string with = window_picture(scratch.path / "with", shown);
  const long differing =
      testing_support::picture_pixel_numbers(scratch.file("numbers.txt"), "differ", {without, with}).at(0);
  EXPECT_GT(differing, 24 * 20);
}

TEST(PulsesLeftOut, TheMessageCountsThemAndNamesEveryPosition) {
  const std::vector<double> one{995.5};
  EXPECT_EQ(pulses_left_out_lines(99, one),
            (std::vector<std::string>{" 99 pulses were found, more than a pulse model holds: it keeps the first 98.",
                                      " The pulse at 995.50 is left out of the model.", " Pulses left out at:",
                                      "    995.50    "}));
  const std::vector<double> seven{1000, 1010, 1020, 1030, 1040, 1050, 1.2E5};
  const std::vector<std::string> lines = pulses_left_out_lines(104, seven);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], " The 7 pulses from 1000.0 to 1.20000E+05 are left out of the model.");
  EXPECT_EQ(lines[4], "   1.20000E+05");
  EXPECT_EQ(model_pulse_room(5), 98);
  EXPECT_EQ(model_pulse_room(7), 97);
}

}  // namespace
}  // namespace tervalix
