// The crosshair readout over a drawn graph: the values in the status bar, the
// window found under the pointer, and the marker lines drawn over the graph's
// image and removed again.
#include "graphics/crosshair.h"

#include <cmath>

#include "graphics_fixture.h"
#include "platform/graph_canvas.h"

namespace tervalix::testing_graphics {
namespace {

// A page of 12.3 by 11 on 1230 by 1100 pixels: 100 pixels per page unit.
constexpr int kWidth = 1230, kHeight = 1100;

class CrosshairTest : public GraphicsTest {
 protected:
  void TearDown() override {
    GraphicsTest::TearDown();
  }

  void show(const std::string& graph) {
    const display_list list = draw_graph(graph, kWidth, kHeight);
    show_graph_in_graph_area(1, kWidth, kHeight, [&list](Canvas& canvas) { replay_display_list(list, canvas); });
  }

  // Tracks the pointer at a page point.
  int track(double page_x, double page_y) {
    const int px = static_cast<int>(std::lround(page_x * 100.0));
    const int py = static_cast<int>(std::lround(kHeight - page_y * 100.0));
    window = -1;
    TRACK_CROSSHAIR(px, py, x_value, y_value, window);
    return window;
  }

  float x_value = -7.0f, y_value = -7.0f;
  int window = -1;
};

const std::string kBlank(7, ' ');

TEST_F(CrosshairTest, ShowsTheDataValuesUnderThePointer) {
  // x_min 0 and 2 page units per unit from x1 = 2, on both axes.
  show("ALLOCATE\n12.3 11\nWINDOW\n2 10 2 10\nAXIS X NO_LINES\n0 4 4 0\nAXIS Y NO_LINES\n0 4 4 0\nclose\n");
  EXPECT_EQ(track(3.25, 3.25), 1);
  EXPECT_EQ(status_text(1), "    0.62500    ");
  EXPECT_NEAR(x_value, 0.625f, 1e-5);
  EXPECT_NEAR(y_value, 0.625f, 1e-5);

  // The same position on a logarithmic axis.
  graph_page().window_table[0].y_log = 1;
  EXPECT_EQ(track(3.25, 3.25), 1);
  EXPECT_EQ(status_text(2), "     4.2170    ");
  EXPECT_NEAR(y_value, 4.2170f, 1e-4);

  // On the left edge the window is found, but x keeps its last value.
  EXPECT_EQ(track(2.0, 6.0), 1);
  EXPECT_EQ(status_text(1), kBlank);
  EXPECT_EQ(x_value, 0.625f);
  EXPECT_EQ(status_text(2), "     100.00    ");

  // Off every window: blanks and zeros.
  EXPECT_EQ(track(11.0, 3.25), 0);
  EXPECT_EQ(status_text(1), kBlank);
  EXPECT_EQ(status_text(2), kBlank);
  EXPECT_EQ(x_value, 0.0f);
  EXPECT_EQ(y_value, 0.0f);
}

TEST_F(CrosshairTest, TheLaterOfOverlappingWindowsWins) {
  show("ALLOCATE\n12.3 11\nWINDOW\n2 10 2 10\nWINDOW\n5 8 5 8\nWINDOW\n9 11 9 11\nclose\n");
  EXPECT_EQ(track(6, 6), 2);
  EXPECT_EQ(track(3, 3), 1);
  EXPECT_EQ(track(9.5, 9.5), 3);
}

TEST_F(CrosshairTest, MarkerLinesAreDrawnOverTheImageAndRemovedAgain) {
  show("ALLOCATE\n12.3 11\nWINDOW x_marker y_marker\n2 10 2 10\nWINDOW x_marker\n10.5 12 2 10\nclose\n");
  const std::uint32_t white = 0xFFFFFF;
  ASSERT_EQ(shown_graph_pixel(500, 50), white);
  track(5, 6);  // pixel column 500, row 500
  EXPECT_NE(shown_graph_pixel(500, 50), white);
  EXPECT_NE(shown_graph_pixel(50, 500), white);
  EXPECT_FLOAT_EQ(graph_page().last_marker_x, 500.0f / kWidth);

  track(11, 6);  // only a vertical line, at column 1100
  EXPECT_EQ(shown_graph_pixel(500, 50), white);
  EXPECT_EQ(shown_graph_pixel(50, 500), white);
  EXPECT_NE(shown_graph_pixel(1100, 50), white);
  EXPECT_LT(graph_page().last_marker_y, 0.0f);

  track(1, 1);
  EXPECT_EQ(shown_graph_pixel(1100, 50), white);
  EXPECT_LT(graph_page().last_marker_x, 0.0f);
}

TEST_F(CrosshairTest, BeforeAnyDrawingThereIsNoWindow) {
  EXPECT_EQ(track(5, 5), 0);
  EXPECT_EQ(status_text(1), kBlank);
}

// Every border of a window belongs to it: the pointer on the right, top or
// bottom border finds the window as on the left one, a pixel beyond finds none.
TEST_F(CrosshairTest, EveryBorderOfAWindowBelongsToIt) {
  show("ALLOCATE\n12.3 11\nWINDOW\n2 10 2 10\nAXIS X NO_LINES\n0 4 4 0\nAXIS Y NO_LINES\n0 4 4 0\nclose\n");
  const struct {
    double x, y;
    int window;
  } cases[] = {
      {2.0, 6.0, 1}, {10.0, 6.0, 1}, {6.0, 2.0, 1}, {6.0, 10.0, 1},
      {1.99, 6.0, 0}, {10.01, 6.0, 0}, {6.0, 1.99, 0}, {6.0, 10.01, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(track(c.x, c.y), c.window) << c.x << " " << c.y;
}

}  // namespace
}  // namespace tervalix::testing_graphics
