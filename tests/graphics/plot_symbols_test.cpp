// Plot symbols drawn straight onto a recording canvas with a page of 10 by 10
// units on the unit drawable: their shapes, white parts, blanks and strokes.
#include <cmath>

#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "graphics/plot_symbols.h"
#include "graphics_fixture.h"

namespace tervalix::testing_graphics {
namespace {

constexpr double kGain = 0.1;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class PlotSymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_state& page = graph_page();
    page.x_offset = page.y_offset = 0.0f;
    page.x_gain = page.y_gain = static_cast<float>(kGain);
    page.pixel_inch = 100.0f;
  }

  static display_list draw(int k, float size) {
    RecordingCanvas canvas(1000, 1000);
    graph_drawing().canvas = &canvas;
    DRAW_SYMBOL(k, 5.0f, 5.0f, size);
    graph_drawing().canvas = nullptr;
    return canvas.calls();
  }

  // The calls as letters: l each run of a polyline, w width, o circle,
  // p polygon, W white, C the current colour.
  static std::string shape_of(const display_list& list) {
    std::string text;
    for (const draw_call& call : list) {
      switch (call.kind) {
        case draw_call::kPolyline: text.append(polyline_runs(call).size(), 'l'); break;
        case draw_call::kLineWidth: text += 'w'; break;
        case draw_call::kFillCircle: text += 'o'; break;
        case draw_call::kFillPolygon: text += 'p'; break;
        case draw_call::kColour: text += call.colour == kWhite ? 'W' : 'C'; break;
        default: text += '?';
      }
    }
    return text;
  }

  static std::vector<graph_point> page_points(const draw_call& call) {
    std::vector<graph_point> points;
    for (const graph_point& p : call.points) points.push_back({p.x / kGain, p.y / kGain});
    return points;
  }
};

TEST_F(PlotSymbolsTest, EveryNumberDrawsItsShapeAndItsWhiteParts) {
  const struct {
    int k;
    const char* calls;
  } cases[] = {
      {0, ""},         {1, "oC"},       {2, "oWoC"},     {3, "pC"},     {4, "pWpC"},
      {5, "pC"},       {6, "pWpC"},     {7, "pC"},       {8, "pWpC"},   {9, "pC"},
      {10, "pWpC"},    {11, "wllC"},    {12, "wllC"},    {13, "wlllC"},
      {14, "oC"},      {15, "C"},       {-15, "WC"},     {-4, "WpC"},   {-2, "WoC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shape_of(draw(c.k, 0.3f)), c.calls) << "symbol " << c.k;
  }
}

TEST_F(PlotSymbolsTest, OpenTriangleOfSizePointThree) {
  const display_list list = draw(8, 0.3f);
  ASSERT_EQ(list[0].kind, draw_call::kFillPolygon);
  const std::vector<graph_point> outer = page_points(list[0]);
  const std::vector<graph_point> expected_outer = {{5, 5.15}, {5.15, 4.85}, {4.85, 4.85}, {5, 5.15}};
  const std::vector<graph_point> inner = page_points(list[2]);
  const std::vector<graph_point> expected_inner = {{5, 5.07929}, {5.1, 4.87929}, {4.9, 4.87929}, {5, 5.07929}};
  ASSERT_EQ(outer.size(), expected_outer.size());
  ASSERT_EQ(inner.size(), expected_inner.size());
  for (std::size_t i = 0; i < outer.size(); ++i) {
    EXPECT_NEAR(outer[i].x, expected_outer[i].x, 1e-5);
    EXPECT_NEAR(outer[i].y, expected_outer[i].y, 1e-5);
    EXPECT_NEAR(inner[i].x, expected_inner[i].x, 1e-5);
    EXPECT_NEAR(inner[i].y, expected_inner[i].y, 1e-5);
  }
}

TEST_F(PlotSymbolsTest, BlanksGrowAndStrokesAreASixthOfTheSizeWide) {
  const display_list disc = draw(-1, 0.05f);
  EXPECT_NEAR(disc[1].radius, 0.085 * kGain, 1e-7);

  const display_list plus = draw(-11, 0.3f);
  // White strokes 0.3 long and 2 * (0.025 + 0.07) = 0.19 wide.
  EXPECT_EQ(plus[1].width, screen_line_width(0.19f));
  EXPECT_NEAR(std::fabs(plus[2].points[1].y - plus[2].points[0].y) / kGain, 0.3, 1e-5);

  const display_list cross = draw(12, 0.3f);
  EXPECT_EQ(cross[0].width, screen_line_width(0.05f));
  EXPECT_NEAR(cross[1].points[0].x / kGain, 5.0 - 0.707107 * 0.15, 1e-5);
}

// A pen size becomes the nearest whole number of pixels, at least one: at 100
// pixels an inch 0.025 is 3 pixels on the screen and 0.024 is 2, and ten times
// as many on paper.
TEST_F(PlotSymbolsTest, APenSizeRoundsToTheNearestPixel) {
  EXPECT_EQ(screen_line_width(0.025f), 3);
  EXPECT_EQ(screen_line_width(0.024f), 2);
  EXPECT_EQ(screen_line_width(0.001f), 1);
  EXPECT_EQ(hardcopy_line_width(0.0026f), 3);
  EXPECT_EQ(hardcopy_line_width(0.0024f), 2);
}

}  // namespace
}  // namespace tervalix::testing_graphics
