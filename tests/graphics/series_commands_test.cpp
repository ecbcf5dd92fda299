// The data-series commands on the recording canvas: the axes gate, error bars
// and their clipping and caps, ellipses, peak shapes, points and missing
// values.
#include <algorithm>
#include <cmath>

#include "graphics/page.h"
#include "graphics_fixture.h"

namespace tervalix::testing_graphics {
namespace {

// Window 2..10 in both directions; a data value v lies at page 2 + v.
const std::string kFrame =
    "ALLOCATE\n12.3 11\nWINDOW\n2 10 2 10\nAXIS X NO_LINES\n0 8 8 0\nAXIS Y NO_LINES\n0 8 8 0\n";

class SeriesCommandsTest : public GraphicsTest {
 protected:
  display_list draw_series(const std::string& commands) { return draw_graph(kFrame + commands + "close\n", 1230, 1100); }

  static std::vector<graph_point> symbol_centres(const display_list& list) {
    std::vector<graph_point> centres;
    for (const draw_call& call : list)
      if (call.kind == draw_call::kFillPolygon || call.kind == draw_call::kFillCircle)
        centres.push_back({page_x(call.x1), page_y(call.y1)});
    return centres;
  }

  static double highest_point(const std::vector<page_line>& lines) {
    double top = -1e30;
    for (const page_line& l : lines) top = std::max({top, l.y1, l.y2});
    return top;
  }
};

TEST_F(SeriesCommandsTest, SeriesBeforeBothAxesDrawNothingAndTheirLinesArePassedOver) {
  const auto list = draw_graph("ALLOCATE\n12.3 11\nAXIS X NO_LINES\n0 8 8 0\nPOINTS\n1 1\n1 1\nCURVE\n2 1\n1 1\n2 2\n"
                               "ERRORBARS\n1 1\n1 1 2\nclose\n",
                               1230, 1100);
  EXPECT_TRUE(lines_of(list).empty());
  EXPECT_TRUE(symbol_centres(list).empty());
}

// Bars are cut at the window's floor and top, which then take no cap; a cap
// is half a symbol wide each side of its bar, whole even where the bar
// stands on a side of the window.
TEST_F(SeriesCommandsTest, ErrorBarsAreClippedAndCappedAtEndsClearOfTheWindow) {
  const struct {
    const char* bar;
    int style;
    std::vector<page_line> lines;
  } cases[] = {
      {"1 2 3", 0, {}},
      {"1 2 3", 1, {{3, 4, 3, 5}}},
      {"1 2 3", 2, {{3, 4, 3, 5}, {2.975, 4, 3.025, 4}, {2.975, 5, 3.025, 5}}},
      {"1 -3 3", 2, {{3, 2, 3, 5}, {2.975, 5, 3.025, 5}}},      // starts at the window's floor, no bottom cap
      {"1 2 20", 2, {{3, 4, 3, 10}, {2.975, 4, 3.025, 4}}},     // ends at its top, no top cap
      {"1 3 2", 2, {{3, 5, 3, 4}, {2.975, 5, 3.025, 5}, {2.975, 4, 3.025, 4}}},  // upside down
      {"1 -5 -3", 2, {}},
      {"1 9 12", 2, {}},
      {"9 2 3", 2, {}},                                         // x outside: no bar at all
      {"0 2 3", 2, {{2, 4, 2, 5}, {1.975, 4, 2.025, 4}, {1.975, 5, 2.025, 5}}},  // on the side: caps whole
      {"1 -1.0E35 3", 2, {}},                                   // a missing value
  };
  for (const auto& c : cases) {
    const auto lines = lines_of(draw_series("ERRORBARS\n1 " + std::to_string(c.style) + "\n" + c.bar + "\n"));
    ASSERT_EQ(lines.size(), c.lines.size()) << c.bar << " style " << c.style;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(lines[i].x1, c.lines[i].x1, 1e-4) << c.bar;
      EXPECT_NEAR(lines[i].y1, c.lines[i].y1, 1e-4) << c.bar;
      EXPECT_NEAR(lines[i].x2, c.lines[i].x2, 1e-4) << c.bar;
      EXPECT_NEAR(lines[i].y2, c.lines[i].y2, 1e-4) << c.bar;
    }
  }
  // Style 0 leaves its data lines to be passed over.
  EXPECT_EQ(lines_of(draw_series("ERRORBARS\n1 0\n1 2 3\nVECTOR\n0 0 1 1\n")).size(), 1u);
}

// A count far beyond the rows the graph holds draws the rows there are, and
// the recording makes no more room than the rows left in the text could fill.
TEST_F(SeriesCommandsTest, ACountBeyondTheRowsOfTheGraphMakesRoomForTheRowsItHolds) {
  const struct {
    const char* block;
    std::size_t lines;
  } cases[] = {{"ERRORBARS\n2000000000 1\n1 2 3\n", 1}, {"CURVE\n2000000000 1\n1 1\n2 2\n", 0}};
  for (const auto& c : cases) {
    const display_list list = draw_series(c.block);
    EXPECT_EQ(lines_of(list).size(), c.lines) << c.block;
    for (const draw_call& call : list) EXPECT_LT(call.points.capacity(), 100u) << c.block;
  }
}

TEST_F(SeriesCommandsTest, EllipsePassesThroughItsFourExtremePoints) {
  const auto lines = lines_of(draw_series("ELLIPSE\n1 1\n5 2 5 1\n"));
  ASSERT_EQ(lines.size(), 300u);
  auto passes = [&](double x, double y) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const page_line& l) { return std::hypot(l.x2 - x, l.y2 - y) < 1e-5; });
  };
  EXPECT_NEAR(lines.front().x1, 5.0, 1e-5);
  EXPECT_NEAR(lines.front().y1, 7.0, 1e-5);
  EXPECT_NEAR(lines.back().x2, 5.0, 1e-5);
  EXPECT_NEAR(lines.back().y2, 7.0, 1e-5);
  EXPECT_TRUE(passes(7.0, 8.0));
  EXPECT_TRUE(passes(9.0, 7.0));
  EXPECT_TRUE(passes(7.0, 6.0));
  // A negative style computes the ellipse without drawing it.
  EXPECT_TRUE(lines_of(draw_series("ELLIPSE\n1 -1\n5 2 5 1\nVECTOR\n0 0 1 1\n")).size() == 1u);
}

TEST_F(SeriesCommandsTest, PeakShapesHaveTheirHeights) {
  const struct {
    const char* command;
    double peak;
  } cases[] = {
      {"GAUSSIAN HEIGHT", 1.0},
      {"GAUSSIAN", 0.39894},
      {"LORENTZIAN", 0.31831},
      {"LORENTZIAN HEIGHT", 1.0},
  };
  for (const auto& c : cases) {
    const auto lines = lines_of(draw_series(std::string(c.command) + "\n1 -1\n0 1 1 1\n"));
    ASSERT_EQ(lines.size(), 199u) << c.command;
    EXPECT_NEAR(highest_point(lines) - 2.0, c.peak, 1e-5) << c.command;
    EXPECT_NEAR(lines.back().x2, 10.0, 1e-5) << "the abscissae span the X axis";
  }
  // Two peaks drawn only as their sum.
  const auto sum = lines_of(draw_series("GAUSSIAN HEIGHT\n2 1\n0 1 1 -1\n8 1 2 -1\n"));
  ASSERT_EQ(sum.size(), 199u);
  EXPECT_NEAR(highest_point(sum) - 2.0, 2.0, 1e-5);
  EXPECT_NEAR(sum.front().y1 - 2.0, 1.0 + 2.0 * std::exp(-32.0), 1e-5);
}

TEST_F(SeriesCommandsTest, PeaksWithoutPositiveWidthDrawNothing) {
  const auto list = draw_series("LORENTZIAN\n2 -1\n4 0 1 1\n4 -1 1 1\nGAUSSIAN\n1 -1\n4 0 1 1\n");
  EXPECT_TRUE(lines_of(list).empty());
  for (const draw_call& call : list) EXPECT_TRUE(std::isfinite(call.x1) && std::isfinite(call.y1));
}

// A point whose centre is on the window's border is drawn whole, its disc
// reaching past the border; points outside and missing values not at all.
TEST_F(SeriesCommandsTest, PointsInsideTheWindowOnlyAndNeverMissingValues) {
  const display_list list =
      draw_series("POINTS\n6 1\n1 1\n0 8\n9 1\n1 -1.0E35\n-1.0E35 2\n4,5\nPOINTS\n1 0\n2 2\n");
  const auto centres = symbol_centres(list);
  ASSERT_EQ(centres.size(), 3u);
  EXPECT_NEAR(centres[0].x, 3.0, 1e-5);
  EXPECT_NEAR(centres[1].x, 2.0, 1e-5);
  EXPECT_NEAR(centres[1].y, 10.0, 1e-4);  // on the border
  EXPECT_NEAR(centres[2].y, 7.0, 1e-5);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const draw_call& c) { return c.kind == draw_call::kFillCircle; }),
            3);
  // On a logarithmic X axis a value of 0 or less lies left of the window.
  const auto log_points = symbol_centres(draw_graph(
      "ALLOCATE\n12.3 11\nWINDOW\n2 10 2 10\nAXIS X LOG NO_LINES\n1 100\nAXIS Y NO_LINES\n0 8 8 0\n"
      "POINTS\n2 1\n0 1\n10 1\nclose\n",
      1230, 1100));
  ASSERT_EQ(log_points.size(), 1u);
  EXPECT_NEAR(log_points[0].x, USER_TO_PAGE('X', 10.0f), 1e-4);
}

// A peak of width 0.5 at the middle of the axis, drawn by its area, encloses
// that area (the Lorentzian the part of it within 8 widths), and one drawn by
// its height the area of its shape at that height: the width scales both.
TEST_F(SeriesCommandsTest, APeakEnclosesTheAreaOfItsShapeAtItsWidth) {
  const double lorentzian_share = 2.0 / M_PI * std::atan(8.0);
  const struct {
    const char* command;
    double area;
  } cases[] = {
      {"GAUSSIAN", 1.5},
      {"LORENTZIAN", 1.5 * lorentzian_share},
      {"GAUSSIAN HEIGHT", 1.5 * 0.5 * std::sqrt(2.0 * M_PI)},
      {"LORENTZIAN HEIGHT", 1.5 * 0.5 * M_PI * lorentzian_share},
  };
  for (const auto& c : cases) {
    const auto lines = lines_of(draw_series(std::string(c.command) + "\n1 -1\n4 0.5 1.5 1\n"));
    ASSERT_EQ(lines.size(), 199u) << c.command;
    double area = 0.0;
    for (const page_line& l : lines) area += (l.x2 - l.x1) * ((l.y1 - 2.0) + (l.y2 - 2.0)) / 2.0;
    EXPECT_NEAR(area, c.area, 2e-3 * c.area) << c.command;
  }
}

}  // namespace
}  // namespace tervalix::testing_graphics
