// The spreadsheet's graph: the lines of a five-point set with one inserted
// point against a golden file written by gfortran through the same FORMATs
// (tests/reference/spreadsheet_plot.f90), the ranges, and the graph handed
// to the viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "graphics/graph_options.h"
#include "graphics/grf_viewer.h"
#include "shell_fixture.h"
#include "shell/spreadsheet_plot.h"

namespace tervalix {
namespace {

using testing_shell::read_lines;
using testing_shell::scratch_session;

// The set of the golden file: times 0 .. 60, the third point inserted.
struct plot_fixture {
  data_set_record record;
  std::vector<data_point> points;
  plot_fixture() {
    const float x[] = {0.0f, 15.0f, 30.0f, 45.0f, 60.0f};
    const float y[] = {3.1f, 12.75f, 0.0042f, 8.5f, 1234.5f};
    const float dy[] = {0.2f, 1.5f, 0.001f, 0.0f, 25.0f};
    const int reps[] = {2, 3, 0, 1, 2};
    for (int i = 0; i < 5; ++i) {
      data_point point;
      point.X = x[i];
      point.Y = y[i];
      point.DY = dy[i];
      point.REPS = reps[i];
      points.push_back(point);
    }
    record.FILENAME = "/study/subject09.dat";
    record.HANDLE = "subject09";
    record.COLUMN_TITLE = {"CONC", "SEM", "TIME", "REPS", "", "", "", ""};
    record.FIRST_POINT = 1;
    record.LAST_POINT = record.NUMBER_OF_POINTS = 5;
    record.CROP_Start = 15.0f;
    record.CROP_End = 45.0f;
  }
};

// The line after the first line equal to key ("" when there is none).
std::string line_after(const std::vector<std::string>& lines, const std::string& key) {
  const auto found = std::find(lines.begin(), lines.end(), key);
  return found != lines.end() && found + 1 != lines.end() ? *(found + 1) : "";
}

class SpreadsheetPlot : public ::testing::Test {
 protected:
  plot_fixture set;
};

TEST_F(SpreadsheetPlot, FivePointSetWithAnInsertedPointMatchesTheGoldenFile) {
  const auto golden = read_lines(std::filesystem::path(TERVALIX_TEST_DIR) / "golden" / "spreadsheet_plot.grf");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(spreadsheet_plot_lines(set.record, set.points), golden);
}

TEST_F(SpreadsheetPlot, WithoutInsertedPointsThereIsNoGreenBlock) {
  for (data_point& point : set.points) point.REPS = 1;
  const auto lines = spreadsheet_plot_lines(set.record, set.points);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "#CHECKED \"Mark Missing Values\""), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "COLOR Green"), 0);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "#ENDIF");  // the connecting curve's block
  EXPECT_EQ(lines.back(), "CLOSE");
}

// The data window's axis lines: x over the times, y over Y - DY .. Y + DY
// with 5 % added above; missing values take no part.
TEST_F(SpreadsheetPlot, RangesLeaveMissingValuesOut) {
  struct range_case {
    const char* name;
    std::vector<float> x, y, dy;
    const char* x_line;
    const char* y_line;
  };
  const range_case cases[] = {
      {"y from 2 to 12, every DY 1", {1, 2, 3}, {2, 7, 12}, {1, 1, 1}, "      1.0000         3.0000     0 0",
       "      1.0000         13.600     0 0"},
      {"a missing Y and a missing X", {1, -1.0E35f, 3}, {2, 50, -1.0E35f}, {1, 1, 1},
       "      1.0000         3.0000     0 0", "      1.0000         53.500     0 0"},
      {"a missing DY counts as none", {1, 2, 3}, {2, 7, 12}, {1, 1, -1.0E35f}, "      1.0000         3.0000     0 0",
       "      1.0000         12.550     0 0"},
  };
  for (const range_case& c : cases) {
    std::vector<data_point> points(c.x.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      points[i].X = c.x[i];
      points[i].Y = c.y[i];
      points[i].DY = c.dy[i];
      points[i].REPS = 1;
    }
    set.record.NUMBER_OF_POINTS = static_cast<int>(points.size());
    const auto lines = spreadsheet_plot_lines(set.record, points);
    EXPECT_EQ(line_after(lines, "AXIS X no_low NO_HIGH"), c.x_line) << c.name;
    EXPECT_EQ(line_after(lines, "AXIS Y  NO_LOW NO_HIGH"), c.y_line) << c.name;
  }
}

TEST_F(SpreadsheetPlot, MovedCropLimitsAndOptionChoicesShowInTheNextGraph) {
  set.record.CROP_Start = 10.0f;
  set.record.CROP_End = 20.0f;
  declare_graph_option("Show Data Points", true);  // the user checked it on the graph on screen
  const auto lines = spreadsheet_plot_lines(set.record, set.points);
  EXPECT_EQ(line_after(lines, " 2 9"), "   10.0000000       10.1000004    ");
  EXPECT_EQ(line_after(lines, "   10.0000000       10.1000004    "), "   20.0000000       10.1000004    ");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "#CHECKED \"Show Data Points\""), 1);
}

TEST_F(SpreadsheetPlot, WritesTheSessionGraphicsFileAndShowsIt) {
  scratch_session session;
  INIT_GRAPHICS_VIEWER();
  WRITE_SPREADSHEET_PLOT(set.record, set.points);
  EXPECT_EQ(read_lines(session_files().graphics_file), spreadsheet_plot_lines(set.record, set.points));
  EXPECT_EQ(GRF_LOADED(), 1);
  // A shorter graph replaces the longer one entirely.
  for (data_point& point : set.points) point.REPS = 1;
  WRITE_SPREADSHEET_PLOT(set.record, set.points);
  EXPECT_EQ(read_lines(session_files().graphics_file), spreadsheet_plot_lines(set.record, set.points));
  RESET_GRAPHICS_VIEWER();
}

}  // namespace
}  // namespace tervalix
