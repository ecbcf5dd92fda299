// The free-hand drawing commands on the recording canvas: BOX, ERASE, DOT,
// STRING, SYMBOL, TIC, VECTOR and the TEXT note lines, their number lines
// and their failures.
#include <cmath>

#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "graphics_fixture.h"

namespace tervalix::testing_graphics {
namespace {

// Draws short graphs and compares the recorded calls with positions worked out by hand. kPage
// opens a page, and kAxes adds a window whose axes shift data values by 2, so tests can tell page
// units from user units. lines_of() and texts_of() pick the lines and texts out of a recording;
// tests that need colours, fills or rotation go through the raw calls. Bad numbers are covered as
// well, since some commands are skipped on them and others stop the drawing.
constexpr const char* kPage = "ALLOCATE\n12.3 11\n";
// Data value v of either axis at page 2 + v.
constexpr const char* kAxes = "WINDOW\n2 10 2 10\nAXIS X NO_LINES\n0 8 8 0\nAXIS Y NO_LINES\n0 8 8 0\n";

class DrawingCommandsTest : public GraphicsTest {};

// The ends are compared in drawing order, so a line drawn backwards fails.
void expect_line(const page_line& line, double x1, double y1, double x2, double y2) {
  EXPECT_NEAR(line.x1, x1, 1e-4);
  EXPECT_NEAR(line.y1, y1, 1e-4);
  EXPECT_NEAR(line.x2, x2, 1e-4);
  EXPECT_NEAR(line.y2, y2, 1e-4);
}

TEST_F(DrawingCommandsTest, BoxAndVectorTakeTheirNumbersInTheirOwnOrders) {
  // BOX x1 x2 y1 y2 over two lines, sides in the order given; VECTOR x1 y1 x2 y2.
  const auto lines = lines_of(draw_graph(std::string(kPage) + "BOX\n3 1\n4 5\nVECTOR\n1 2 3 4\nclose\n"));
  ASSERT_EQ(lines.size(), 5u);
  // With x1 = 3, x2 = 1, y1 = 4 and y2 = 5 the outline starts at (3, 4), goes first along y1 and
  // closes where it began.
  expect_line(lines[0], 3, 4, 1, 4);
  expect_line(lines[1], 1, 4, 1, 5);
  expect_line(lines[2], 1, 5, 3, 5);
  expect_line(lines[3], 3, 5, 3, 4);
  expect_line(lines[4], 1, 2, 3, 4);
}

TEST_F(DrawingCommandsTest, UserValuesNeedTheirAxisAndCommandsNeedAllocate) {
  const auto lines = lines_of(draw_graph(
      "VECTOR USER-X\n1 1 2 2\n" + std::string(kPage) + "VECTOR USER-X USER-Y\n1 1 2 2\n" + kAxes +
      "VECTOR USER-X\n1 1 2 2\nVECTOR user-x user-y\n1 1 2 2\nclose\n"));
  // Four vectors give three lines because the one ahead of ALLOCATE draws nothing. In the second
  // line drawn, only x is shifted by 2, as USER-Y is not given.
  ASSERT_EQ(lines.size(), 3u);
  expect_line(lines[0], 1, 1, 2, 2);  // no AXIS yet: page units
  expect_line(lines[1], 3, 1, 4, 2);
  expect_line(lines[2], 3, 3, 4, 4);
}

TEST_F(DrawingCommandsTest, ABadSymbolLineIsPassedOverWhileABadBoxLineEndsTheDrawing) {
  const auto list = draw_graph(std::string(kPage) +
                               "SYMBOL\n1 x 2\nVECTOR\n0 0 1 1\nBOX\n1 2 x 4\nVECTOR\n0 0 2 2\nclose\n");
  const auto lines = lines_of(list);
  // The one line is the vector after the bad SYMBOL; the vector to (2, 2) follows the bad BOX and
  // is never reached.
  ASSERT_EQ(lines.size(), 1u);
  expect_line(lines[0], 0, 0, 1, 1);
  for (const draw_call& call : list) EXPECT_NE(call.kind, draw_call::kFillCircle);
}

TEST_F(DrawingCommandsTest, StringTextJustificationAndRotation) {
  const struct {
    std::string command, numbers, text_line;
    std::string text;
    char justify;
    // The fourth number is the text length: 0 drops trailing blanks but keeps leading ones, 4 cuts
    // "   AB" to "   A", 6 pads AB with blanks, and -1 still records a text, an empty one. The
    // line after the numbers is taken as text even if it reads CLOSE. RIGHT wins over LEFT, and
    // 450 degrees is a full turn more than 90.
    double rotation;
  } cases[] = {
      {"STRING", "1 1 0 0", "   AB   ", "   AB", 'C', 0},
      {"STRING", "1 1 0 4", "   AB   ", "   A", 'C', 0},
      {"STRING", "1 1 0 -1", "   AB   ", "", 'C', 0},
      {"STRING", "1 1 0 6", "AB", "AB    ", 'C', 0},
      {"STRING CENTER", "1 1 0 0", "CLOSE", "CLOSE", 'C', 0},
      {"STRING LEFT", "1 1 90 0", "T", "T", 'L', 90},
      {"STRING LEFT RIGHT", "1 1 450 0", "T", "T", 'R', 90},
      {"STRING VERTICAL", "1 1 0 0", "T", "T", 'C', 90},
  };
  for (const auto& c : cases) {
    const auto list =
        draw_graph(std::string(kPage) + "VECTOR\n0 0 1 1\n" + c.command + "\n" + c.numbers + "\n" + c.text_line + "\n");
    const auto texts = texts_of(list);
    ASSERT_EQ(texts.size(), 1u) << c.command << " " << c.numbers;
    EXPECT_EQ(texts[0].text, c.text) << c.command << " " << c.numbers;
    EXPECT_EQ(texts[0].justify, c.justify) << c.command;
    EXPECT_NEAR(texts[0].x, 1.0, 1e-4);
    EXPECT_NEAR(texts[0].y, 1.0, 1e-4);
    for (const draw_call& call : list) {
      if (call.kind == draw_call::kText) {
        EXPECT_NEAR(call.style.rotation, c.rotation, 1e-4) << c.command;
      }
    }
  }
}

TEST_F(DrawingCommandsTest, TextLinesStandAtTheTopLeftOfTheScreenOnly) {
  load_graph("TEXT\nTEXT   first note  \n" + std::string(kPage) + "TEXT second\nclose\n");
  const display_list screen = draw();
  std::vector<const draw_call*> texts;
  for (const draw_call& call : screen)
    if (call.kind == draw_call::kText) texts.push_back(&call);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "first note");
  EXPECT_NEAR(texts[0]->x1, 0.01, 1e-9);
  EXPECT_NEAR(texts[0]->y1, 1.0 - 2.0 / 35.0, 1e-9);  // the empty TEXT line counts
  EXPECT_NEAR(texts[1]->y1, 1.0 - 3.0 / 35.0, 1e-9);
  EXPECT_EQ(texts[0]->style.justify, 'L');
  // The same loaded graph is drawn again with a third argument of 1, and no notes appear.
  EXPECT_TRUE(texts_of(draw(1000, 800, 1)).empty());
}

TEST_F(DrawingCommandsTest, EraseFillsWhiteAndDotIsADiscOfThePenSize) {
  const auto list = draw_graph(std::string(kPage) + "COLOR RED\nERASE\n1 2 3 4\nPEN_SIZE\n0.2\nDOT\n5 6\nclose\n");
  std::vector<draw_call> kept;
  for (const draw_call& call : list)
    if (call.kind == draw_call::kColour || call.kind == draw_call::kFillRectangle || call.kind == draw_call::kFillCircle)
      kept.push_back(call);
  // Guards the indices below, which count back from the end: n is unsigned, so n - 4 would wrap on
  // a shorter list.
  ASSERT_GE(kept.size(), 4u);
  const std::size_t n = kept.size();
  EXPECT_EQ(kept[n - 4].colour, 0xFFFFFFu);
  EXPECT_EQ(kept[n - 3].kind, draw_call::kFillRectangle);
  EXPECT_NEAR(page_x(kept[n - 3].x1), 1.0, 1e-4);
  EXPECT_NEAR(page_y(kept[n - 3].y2), 4.0, 1e-4);
  // ERASE puts the pen colour back after its white fill, so the dot that follows is red again.
  EXPECT_EQ(kept[n - 2].colour, palette_rgb(31));
  EXPECT_EQ(kept[n - 1].kind, draw_call::kFillCircle);
  EXPECT_NEAR(page_x(kept[n - 1].x1), 5.0, 1e-4);
  // The pen size is the diameter: 0.2 gives a radius of 0.1 page units, scaled by x_gain to canvas
  // units.
  EXPECT_NEAR(kept[n - 1].radius, 0.1 * graph_page().x_gain, 1e-7);
}

TEST_F(DrawingCommandsTest, ValuesBeyondFloatNeverReachTheCanvas) {
  // Ten page units per data unit: 3.0E38 maps beyond the range of a float.
  const auto list = draw_graph(std::string(kPage) +
                               "WINDOW\n2 10 2 10\nAXIS X NO_LINES\n0 0.8 8 0\nAXIS Y NO_LINES\n0 0.8 8 0\n"
                               "SYMBOL USER-X\n1 3.0E38 1\nDOT USER-Y\n1 3.0E38\nERASE USER-X\n0 3.0E38 1 2\n"
                               "BOX USER-X\n0 3.0E38 1 2\nSTRING USER-X\n3.0E38 1 0 0\nT\n"
                               "VECTOR USER-X\n0 0 3.0E38 1\nVECTOR\n0 0 1 1\nclose\n");
  for (const draw_call& call : list) {
    EXPECT_TRUE(std::isfinite(call.x1) && std::isfinite(call.y1) && std::isfinite(call.x2) && std::isfinite(call.y2));
    EXPECT_NE(call.kind, draw_call::kFillCircle);
    EXPECT_NE(call.kind, draw_call::kText);
  }
  // 3.0E38 times 10 is 3.0E39, above the float limit of about 3.4E38. Three sides of the box touch
  // that x2 and are dropped; the side at x1 = 0 has two finite ends. The final vector shows that
  // these commands do not stop the drawing.
  EXPECT_EQ(lines_of(list).size(), 2u);  // the box side at x1 and the last vector
}

TEST_F(DrawingCommandsTest, TicOptionsSetTheTickStyle) {
  const struct {
    const char* line;
    bool in, out;
  } cases[] = {{"TIC", true, false}, {"TIC OUT", false, true}, {"TIC OUT CROSS", true, true}, {"TIC IN", true, false}};
  for (const auto& c : cases) {
    // Every case is a new graph, so a style set by the case before must not carry over; CROSS
    // after OUT turns both directions on.
    draw_graph(std::string(kPage) + c.line + "\n0.2 0.05\nclose\n");
    EXPECT_EQ(graph_drawing().tick_in, c.in) << c.line;
    EXPECT_EQ(graph_drawing().tick_out, c.out) << c.line;
    EXPECT_FLOAT_EQ(graph_drawing().tick_length, 0.2f);
    EXPECT_FLOAT_EQ(graph_drawing().tick_width, 0.05f);
  }
}

}  // namespace
}  // namespace tervalix::testing_graphics
