// Curve drawing: pieces of long series, entry checks, clipping (compared with
// a plain walk of the samples), dashes, dots and smoothing, and that any input
// ends quickly with only finite coordinates on the canvas.
#include <algorithm>
#include <cmath>
#include <random>

#include "graphics/curve_drawing.h"
#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "graphics_fixture.h"

namespace tervalix::testing_graphics {
namespace {

// Window 2..10 in both directions; a data value v lies at page 2 + v.
const std::string kFrame =
    "ALLOCATE\n12.3 11\nWINDOW\n2 10 2 10\nAXIS X NO_LINES\n0 8 8 0\nAXIS Y NO_LINES\n0 8 8 0\n";

class CurveDrawingTest : public GraphicsTest {
 protected:
  // Draws the points with the frame's plot state onto a fresh canvas.
  display_list draw_points(const std::vector<float>& x, const std::vector<float>& y, int style,
                           const std::string& line = "CURVE ") {
    RecordingCanvas canvas(1230, 1100);
    graph_drawing().canvas = &canvas;
    draw_curve_points(x, y, line, style);
    graph_drawing().canvas = nullptr;
    return canvas.calls();
  }

  void SetUp() override {
    GraphicsTest::SetUp();
    draw_graph(kFrame + "close\n", 1230, 1100);
  }

  static std::string curve_graph(int n, int style) {
    std::string graph = kFrame + "CURVE\n" + std::to_string(n) + " " + std::to_string(style) + "\n";
    for (int i = 0; i < n; ++i) graph += std::to_string(8.0 * i / (n - 1)) + " 4\n";
    return graph + "VECTOR\n0 0 1 1\nclose\n";
  }

  static std::vector<double> dot_positions(const display_list& list) {
    std::vector<double> x;
    for (const draw_call& call : list)
      if (call.kind == draw_call::kFillCircle) x.push_back(page_x(call.x1));
    return x;
  }
};

TEST_F(CurveDrawingTest, LongSeriesAreDrawnInPiecesWithoutJoins) {
  // 5000 points: four pieces of 1250 points, three gaps.
  auto lines = lines_of(draw_graph(curve_graph(5000, 1), 1230, 1100));
  ASSERT_EQ(lines.size(), 4u * 1249u + 1u);
  for (std::size_t piece = 1; piece < 4; ++piece) {
    const page_line& before = lines[piece * 1249 - 1];
    const page_line& after = lines[piece * 1249];
    EXPECT_LT(before.x2, after.x1) << "no segment joins piece " << piece << " to the next";
  }
  // 2003 points: 1001 and 1002.
  EXPECT_EQ(lines_of(draw_graph(curve_graph(2003, 1), 1230, 1100)).size(), 1000u + 1001u + 1u);
}

TEST_F(CurveDrawingTest, CurvesThatCannotBeDrawnLeaveTheirLinesToBePassedOver) {
  for (const char* count : {"1 1", "0 1", "3 6", "3 0", "-5 1"}) {
    const auto lines =
        lines_of(draw_graph(kFrame + "CURVE\n" + count + "\n1 1\n2 2\n3 3\nVECTOR\n0 0 1 1\nclose\n", 1230, 1100));
    ASSERT_EQ(lines.size(), 1u) << count;
    EXPECT_NEAR(lines[0].x2, 1.0, 1e-4) << count;
  }
  // An unreadable point line ends that curve undrawn; the graph goes on.
  const auto lines = lines_of(draw_graph(kFrame + "CURVE\n3 1\n1 1\n2 x\n3 3\nVECTOR\n0 0 1 1\nclose\n", 1230, 1100));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].x2, 1.0, 1e-4);
}

TEST_F(CurveDrawingTest, AMissingValueBreaksTheCurveAndKeepsTheSegmentsBesideIt) {
  const std::string points = "0 1\n1 2\n2 -1.0E35\n3 2\n4 3\n-1.0E35 4\n5 5\n6 5\n";
  const auto lines = lines_of(draw_graph(kFrame + "CURVE\n8 1\n" + points + "close\n", 1230, 1100));
  ASSERT_EQ(lines.size(), 3u);
  const double expected[][4] = {{2, 3, 3, 4}, {5, 4, 6, 5}, {7, 7, 8, 7}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i].x1, expected[i][0], 1e-4) << i;
    EXPECT_NEAR(lines[i].y1, expected[i][1], 1e-4) << i;
    EXPECT_NEAR(lines[i].x2, expected[i][2], 1e-4) << i;
    EXPECT_NEAR(lines[i].y2, expected[i][3], 1e-4) << i;
  }
  // Broken styles too draw only along the runs, never across a gap nor out
  // of the window.
  auto along_a_run = [](double from, double to) {
    for (double start : {2.0, 5.0, 7.0})
      if (std::min(from, to) >= start - 1e-4 && std::max(from, to) <= start + 1.0 + 1e-4) return true;
    return false;
  };
  for (int style = 2; style <= 5; ++style) {
    SCOPED_TRACE(style);
    const display_list list =
        draw_graph(kFrame + "CURVE\n8 " + std::to_string(style) + "\n" + points + "close\n", 1230, 1100);
    for (const page_line& line : lines_of(list)) {
      EXPECT_TRUE(along_a_run(line.x1, line.x2)) << line.x1 << " " << line.x2;
      EXPECT_TRUE(line.y1 >= 2.0 - 1e-4 && line.y2 >= 2.0 - 1e-4);
    }
    for (double x : dot_positions(list)) EXPECT_TRUE(along_a_run(x, x)) << x;
  }
}

// The clipping as a plain walk of the samples every w/10 in x from the left
// end, the reference the drawn segments are compared with.
bool reference_clip(double px, double py, double qx, double qy, double w, page_line& out) {
  auto inside = [](double x, double y) { return x >= 2 && x <= 10 && y >= 2 && y <= 10; };
  if (inside(px, py) && inside(qx, qy)) {
    out = {px, py, qx, qy};
    return true;
  }
  if (px > qx) {
    std::swap(px, qx);
    std::swap(py, qy);
  }
  const double s = (qy - py) / (qx - px), step = w / 10;
  const long count = static_cast<long>((qx - px + step) / step);
  bool in = inside(px, py);
  out = {px, py, qx, qy};
  for (long k = 1; k <= count; ++k) {
    const double u = px + (k - 1) * step, v = (u - px) * s + py;
    if (in && !inside(u, v)) {
      out.x2 = u;
      out.y2 = v;
      return true;
    }
    if (!in && inside(u, v)) {
      out.x1 = u;
      out.y1 = v;
      in = true;
    }
  }
  return in;
}

TEST_F(CurveDrawingTest, ClippingKeepsTheSamplesOfAPlainWalk) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-4.0f, 12.0f);
  int drawn = 0;
  for (int i = 0; i < 300; ++i) {
    const float x1 = value(random), y1 = value(random), x2 = value(random), y2 = value(random);
    if (std::fabs(x1 - x2) <= 0.01f / 9) continue;
    page_line expected{};
    const bool visible = reference_clip(x1 + 2.0f, y1 + 2.0f, x2 + 2.0f, y2 + 2.0f, 0.03f, expected);
    const auto lines = lines_of(draw_points({x1, x2}, {y1, y2}, 1));
    ASSERT_EQ(lines.size(), visible ? 1u : 0u) << x1 << " " << y1 << " " << x2 << " " << y2;
    if (!visible) continue;
    ++drawn;
    EXPECT_NEAR(lines[0].x1, expected.x1, 2e-4);
    EXPECT_NEAR(lines[0].y1, expected.y1, 2e-3);
    EXPECT_NEAR(lines[0].x2, expected.x2, 2e-4);
    EXPECT_NEAR(lines[0].y2, expected.y2, 2e-3);
  }
  EXPECT_GT(drawn, 100);
}

TEST_F(CurveDrawingTest, NearlyVerticalSegmentsAreCutInYAndRunUpwards) {
  const auto lines = lines_of(draw_points({4.0f, 4.001f}, {9.0f, -5.0f}, 1));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].y1, 2.0, 1e-5);
  EXPECT_NEAR(lines[0].y2, 10.0, 1e-5);
  EXPECT_TRUE(lines_of(draw_points({4.0f, 4.001f}, {-9.0f, -5.0f}, 1)).empty());
}

TEST_F(CurveDrawingTest, DashesFillTheCurveWithAnOddCount) {
  // Length 1: three intervals of 1/3, dash, gap, dash.
  auto lines = lines_of(draw_points({1.0f, 2.0f}, {4.0f, 4.0f}, 2));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].x1, 3.0, 1e-5);
  EXPECT_NEAR(lines[0].x2, 3.0 + 1.0 / 3, 1e-5);
  EXPECT_NEAR(lines[1].x1, 3.0 + 2.0 / 3, 1e-5);
  EXPECT_NEAR(lines[1].x2, 4.0, 1e-5);
  // Length 0.7: one dash over the whole curve.
  EXPECT_EQ(lines_of(draw_points({1.0f, 1.7f}, {4.0f, 4.0f}, 2)).size(), 1u);
  // A vertical dashed line drawn either way: dashes from its start, none beyond its ends.
  for (const auto& y : {std::vector<float>{6.0f, 5.0f}, std::vector<float>{5.0f, 6.0f}}) {
    lines = lines_of(draw_points({4.0f, 4.0f}, y, 3));
    ASSERT_EQ(lines.size(), 3u);  // 5 intervals of 0.2
    EXPECT_NEAR(lines[0].y1, y[0] + 2.0, 1e-5);
    EXPECT_NEAR(std::fabs(lines[0].y2 - lines[0].y1), 0.2, 1e-5);
    for (const page_line& l : lines) EXPECT_TRUE(l.y2 >= 6.999 && l.y2 <= 8.001);
  }
}

TEST_F(CurveDrawingTest, DotsSitSymmetricallyAndCountTheLengthOutsideTheWindow) {
  // Pen 0.03 over length 1: eight dots every 0.125, the first 0.0625 from the start.
  const std::vector<double> dots = dot_positions(draw_points({1.0f, 2.0f}, {4.0f, 4.0f}, 5));
  ASSERT_EQ(dots.size(), 8u);
  for (std::size_t i = 0; i < dots.size(); ++i) EXPECT_NEAR(dots[i], 3.0625 + 0.125 * i, 1e-5);
  // A segment outside the window (page x 1 to 1.5) counts its length; the
  // next is clipped to start at its first sample inside (x 2.001).
  const std::vector<double> after = dot_positions(draw_points({-1.0f, -0.5f, 0.5f}, {4.0f, 4.0f, 4.0f}, 5));
  const double length = 0.5 + (2.5 - 2.001), d = length / 8;
  ASSERT_EQ(after.size(), 4u);
  EXPECT_NEAR(after[0], 2.001 + (d / 2 + 4 * d - 0.5), 1e-4);
}

TEST_F(CurveDrawingTest, SmoothingFitsASplineThroughThePoints) {
  // Two points: the straight line as 300 points.
  auto lines = lines_of(draw_points({1.0f, 3.0f}, {1.0f, 5.0f}, 1, "CURVE SMOOTH "));
  ASSERT_EQ(lines.size(), 299u);
  for (const page_line& l : lines) EXPECT_NEAR(l.y2 - 3.0, 2.0 * (l.x2 - 3.0), 1e-4);
  // Falling x draws the same curve as rising x; REVERSE alone changes nothing.
  const std::vector<float> x = {0.5f, 2.0f, 4.0f, 7.0f}, y = {1.0f, 3.0f, 2.0f, 6.0f};
  const std::vector<float> rx(x.rbegin(), x.rend()), ry(y.rbegin(), y.rend());
  const auto rising = lines_of(draw_points(x, y, 1, "CURVE SMOOTH "));
  const auto falling = lines_of(draw_points(rx, ry, 1, "CURVE SMOOTH "));
  ASSERT_EQ(rising.size(), falling.size());
  for (std::size_t i = 0; i < rising.size(); ++i) EXPECT_NEAR(rising[i].y2, falling[i].y2, 1e-5);
  EXPECT_EQ(lines_of(draw_points(x, y, 1, "CURVE REVERSE ")).size(), 3u);
  // SMOOTH REVERSE: x as the spline of y, from the smallest to the largest y.
  lines = lines_of(draw_points(y, x, 1, "CURVE SMOOTH REVERSE "));
  ASSERT_EQ(lines.size(), 299u);
  EXPECT_NEAR(lines.front().y1, 2.5, 1e-5);
  EXPECT_NEAR(lines.back().y2, 9.0, 1e-5);
  // Coincident abscissae give no spline, and the next smoothed curve is drawn normally.
  EXPECT_TRUE(lines_of(draw_points({2.0f, 2.0f, 2.0f}, {1.0f, 2.0f, 3.0f}, 1, "CURVE SMOOTH ")).empty());
  EXPECT_EQ(lines_of(draw_points(x, y, 1, "CURVE SMOOTH ")).size(), 299u);
}

TEST_F(CurveDrawingTest, ASegmentToAPointFarOutsideKeepsItsPartInsideTheWindow) {
  for (const float far : {-1.0e30f, 1.0e30f}) {
    const auto lines = lines_of(draw_points({5.0f, far}, {5.0f, 5.0f}, 1));
    ASSERT_EQ(lines.size(), 1u) << far;
    const page_line& l = lines[0];
    // Walked from its left end: from the first sample inside, or from the point inside.
    EXPECT_NEAR(far < 0 ? l.x2 : l.x1, 7.0, 1e-5);
    EXPECT_NEAR(far < 0 ? l.x1 : l.x2, far < 0 ? 2.0 : 10.0, 0.0031);
    EXPECT_NEAR(l.y1, 7.0, 1e-5);
    EXPECT_NEAR(l.y2, 7.0, 1e-5);
  }
}

TEST_F(CurveDrawingTest, PointsFarOutsideOrBeyondFloatEndQuicklyWithFiniteCalls) {
  for (int style = 1; style <= 5; ++style) {
    for (const float far : {1.0e30f, -1.0e35f, 3.0e38f, INFINITY, NAN}) {
      const display_list list = draw_points({1.0f, 3.0f, far, 4.0f, 5.0f}, {1.0f, far, 3.0f, 2.0f, -far}, style);
      for (const draw_call& call : list) {
        EXPECT_TRUE(std::isfinite(call.x1) && std::isfinite(call.y1) && std::isfinite(call.radius))
            << "style " << style << " value " << far;
        if (call.kind == draw_call::kFillCircle) {
          EXPECT_TRUE(page_x(call.x1) > 1.99 && page_x(call.x1) < 10.2) << style << " " << far;
        }
        for (const graph_point& point : call.points)
          EXPECT_TRUE(page_x(point.x) > 1.99 && page_x(point.x) < 10.2) << style << " " << far;
      }
    }
  }
}

TEST_F(CurveDrawingTest, DashesOfASteepSegmentAreDrawnOnlyNearTheDrawable) {
  // Clipped by its samples, the segment ends one sample step right of the
  // window, some 1e13 page units up: of its million dashes only those that
  // reach near the drawable are recorded.
  for (const int style : {2, 3, 4}) {
    const display_list list = draw_points({4.0f, 4.0f + 1.0e-4f, 8.0f}, {4.0f, 4.0f, 2.2e16f}, style);
    EXPECT_LT(list.size(), 2000u) << style;
  }
}

// Each broken curve takes its dashes or dots from one budget of the whole
// drawing: four dotted diagonals of a tall page would make some 22 700 dots
// each; the first two get them, the others, past the budget, are drawn solid.
TEST_F(CurveDrawingTest, BrokenCurvesShareOneBudgetOfTheDrawingAndArePastItDrawnSolid) {
  std::string graph = "ALLOCATE\n14.3 2750\nWINDOW\n1 13 1 2725\nAXIS X NO_LINES\n0 8 8 0\nAXIS Y NO_LINES\n0 8 8 0\n";
  for (int curve = 0; curve < 4; ++curve) graph += "CURVE\n2 5\n0 0\n8 8\n";
  const display_list list = draw_graph(graph + "close\n", 1000, 800);
  const auto circles = std::count_if(list.begin(), list.end(),
                                     [](const draw_call& call) { return call.kind == draw_call::kFillCircle; });
  EXPECT_GT(circles, 37500);
  EXPECT_LE(circles, static_cast<long>(kPatternStopsPerDrawing));
  EXPECT_EQ(lines_of(list).size(), 2u);
  // The next drawing has the whole budget again.
  EXPECT_EQ(draw(1000, 800), list);
}

}  // namespace
}  // namespace tervalix::testing_graphics
