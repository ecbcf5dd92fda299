// Axes drawn onto the recording canvas: ranges, ticks, numbers and the
// power-of-ten label, for the worked examples of the axis rules.
#include "graphics/axes.h"

#include <algorithm>
#include <cmath>

#include "graphics/page.h"
#include "graphics_fixture.h"

namespace tervalix::testing_graphics {
namespace {

class AxesTest : public GraphicsTest {
 protected:
  display_list axis(const std::string& lines) {
    return draw_graph("ALLOCATE\n12.3 11\n" + lines + "close\n");
  }

  // Ticks of an X axis: vertical lines at the window's bottom edge, by their
  // length inside the window.
  static std::vector<double> tick_positions(const display_list& list, double inward_length) {
    std::vector<double> at;
    for (const page_line& l : lines_of(list))
      if (std::fabs(l.x1 - l.x2) < 1e-4 && std::fabs(l.y2 - l.y1 - inward_length) < 1e-4) at.push_back(l.x1);
    return at;
  }
  static double data_x(double page) {
    return (page - graph_page().window_x1) / graph_axes().x_axis.scale + graph_axes().x_axis.min;
  }
};

using words = std::vector<std::string>;

TEST_F(AxesTest, LinearAxisOverAChosenRange) {
  const display_list list = axis("AXIS X\n0 24 0 4\n");
  EXPECT_EQ(words_of(list), (words{"0", "4", "8", "12", "16", "20", "24", "28"}));
  EXPECT_FLOAT_EQ(graph_axes().x_axis.max, 28.0f);
  EXPECT_EQ(graph_axes().x_axis.intervals, 7);
  EXPECT_FLOAT_EQ(graph_axes().x_axis.scale, (graph_page().window_x2 - graph_page().window_x1) / 28.0f);
  EXPECT_EQ(tick_positions(list, 0.125).size(), 7u);  // the tick at the corner has no inward part
  const std::vector<double> minor = tick_positions(list, 0.6 * 0.125);
  ASSERT_EQ(minor.size(), 21u);
  EXPECT_NEAR(data_x(minor.front()), 1.0, 1e-4);
  EXPECT_NEAR(data_x(minor.back()), 27.0, 1e-4);
  for (const page_text& text : texts_of(list)) {
    EXPECT_NEAR(text.y, graph_page().window_y1 - 0.2, 1e-4);
    EXPECT_EQ(text.justify, 'C');
  }
}

TEST_F(AxesTest, LinearNumbersAreDividedByAPowerOfTen) {
  struct axis_case {
    std::string lines;
    words expected;
  };
  const axis_case cases[] = {
      {"AXIS X\n0 1440 0 0\n", {"x10", "3", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2", "1.4", "1.6"}},
      {"AXIS Y\n0 20000 4 0\n", {"x10", "4", "0.0", "0.5", "1.0", "1.5"}},
      {"AXIS Y\n0 1 0 0\n", {"0.00", "0.25", "0.50", "0.75", "1.00", "1.25"}},
      {"AXIS X\n-0.5 2 0 0\n", {"-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0", "2.5"}},
      {"AXIS X NO_LOW NO_HIGH\n0 1 4 0\n", {"0.25", "0.50", "0.75"}},
      {"AXIS X no_numbers\n0 10 5 0\n", {}},
      {"AXIS X\n0 0.05 5 0\n", {"x10", "-2", "0", "1", "2", "3", "4", "5"}},
  };
  for (const axis_case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(words_of(axis(c.lines)), c.expected);
  }
}

// Tambrel's residual panel stands on its secretion panel: the lower panel's
// power-of-ten label takes the place of its own top number, below the shared
// edge with its exponent, clear of the border and of the residual numbers
// above it.
TEST_F(AxesTest, AYPowerLabelStaysInsideItsPanelUnderAStackedPanel) {
  const double shared_edge = 4.85;
  const display_list list = draw_graph(
      "ALLOCATE\n17.3 11.0\n"
      "WINDOW BOX\n10.5 17. 4.85 6.5\nAXIS Y NO_LOW NO_HIGH\n-2.9457 2.9457 0 0\n"
      "WINDOW BOX\n10.5 17.0 0.85 4.85\nAXIS Y NO_LOW NO_HIGH\n0 8.083E-02 0 0\nclose\n");
  const std::vector<page_text> texts = texts_of(list);
  const auto label = std::find_if(texts.begin(), texts.end(), [](const page_text& t) { return t.text == "x10"; });
  ASSERT_NE(label, texts.end());
  EXPECT_LT(label->y, shared_edge);
  // The whole label, its raised exponent's letters included, stands below
  // the shared edge: none of it sits on the border.
  const double edge_row = (1.0 - page_to_kit_y(static_cast<float>(shared_edge))) * 800.0;
  int label_parts = 0;
  for (const draw_call& call : list) {
    const bool exponent = call.text == "-2" && call.style.justify == 'L';
    if (call.kind != draw_call::kText || (call.text != "x10" && !exponent)) continue;
    ++label_parts;
    EXPECT_GT(text_ink_box(call, 1000, 800).top, edge_row + 1.0) << call.text;
  }
  EXPECT_EQ(label_parts, 2);
  // Text is centred on its point; the raised exponent stands s/12 higher.
  const double character_height = 11.0 / 40.0;
  const double exponent_y = label->y + 1.0 / 12.0;
  for (const page_text& t : texts) {
    if (t.y > shared_edge) {
      EXPECT_GT(t.y - exponent_y, character_height) << t.text << " at " << t.y;
    }
  }
}

// Numbers of a window too narrow for all of them: every k-th is drawn, the
// fewest left out that keep them apart, 0 among them; a Y axis's power of
// ten ends before the axis line and the numbers beside it are left out.
TEST_F(AxesTest, NumbersTooCloseForTheirWidthAreThinnedAndThePowerOfTenKeptClear) {
  const display_list list = draw_graph(
      "ALLOCATE\n12.3 11\nWINDOW BOX\n3 5 2 3\nAXIS X\n-10 40 10 0\nAXIS Y\n0 0.02 10 0\nclose\n");
  std::vector<draw_call> x_numbers, y_numbers;
  std::vector<device_box> label;
  for (const draw_call& call : list) {
    if (call.kind != draw_call::kText) continue;
    if (call.style.justify == 'C') x_numbers.push_back(call);
    else if (call.text == "x10" || call.style.justify == 'L') label.push_back(text_ink_box(call, 1000, 800));
    else y_numbers.push_back(call);
  }
  words shown;
  for (const draw_call& number : x_numbers) shown.push_back(number.text);
  EXPECT_LT(shown.size(), 11u);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "0"), shown.end());
  for (std::size_t i = 1; i < x_numbers.size(); ++i)
    EXPECT_LT(text_ink_box(x_numbers[i - 1], 1000, 800).right, text_ink_box(x_numbers[i], 1000, 800).left)
        << x_numbers[i - 1].text << " and " << x_numbers[i].text;
  ASSERT_EQ(label.size(), 2u);
  const double axis_line = page_to_kit_x(3.0f) * 1000;
  EXPECT_LT(label[1].right, axis_line);
  ASSERT_FALSE(y_numbers.empty());
  for (const draw_call& number : y_numbers) {
    const device_box box = text_ink_box(number, 1000, 800);
    EXPECT_LT(box.right, axis_line);
    EXPECT_GT(box.top, std::max(label[0].bottom, label[1].bottom)) << number.text;
  }
}

TEST_F(AxesTest, LogarithmicAxisOverDecades) {
  const display_list list = axis("AXIS X LOG\n1 1000\n");
  EXPECT_EQ(words_of(list), (words{"1", "10", "100", "1000"}));
  EXPECT_NEAR(std::pow(10.0, graph_axes().x_axis.min), 0.9, 1e-5);
  EXPECT_NEAR(std::pow(10.0, graph_axes().x_axis.max), 2000, 1e-2);
  std::vector<double> major;
  for (double at : tick_positions(list, 0.125)) major.push_back(std::pow(10.0, data_x(at)));
  ASSERT_EQ(major.size(), 4u);
  EXPECT_NEAR(major[0], 1, 1e-4);
  EXPECT_NEAR(major[3], 1000, 1e-1);
  std::vector<double> minor;
  for (double at : tick_positions(list, 0.6 * 0.125)) minor.push_back(std::pow(10.0, data_x(at)));
  ASSERT_EQ(minor.size(), 12u);
  EXPECT_NEAR(minor.front(), 2, 1e-4);
  EXPECT_NEAR(minor[1], 4, 1e-4);
  EXPECT_NEAR(minor.back(), 800, 1e-2);
}

// An axis of three whole decades or less marks every value 2 to 9 of a
// decade, one of more every other value: 1 to 99 takes the decades 1 to 100,
// 1 to 100 reaches into a fourth.
TEST_F(AxesTest, ALogarithmicAxisOfThreeDecadesMarksEveryValue) {
  const struct {
    const char* range;
    std::vector<double> first_minor;
    std::size_t count;
  } rows[] = {{"1 99", {2, 3, 4}, 16}, {"1 100", {2, 4, 6}, 8}};
  for (const auto& r : rows) {
    const display_list list = axis(std::string("AXIS X LOG\n") + r.range + "\n");
    std::vector<double> minor;
    for (double at : tick_positions(list, 0.6 * 0.125)) minor.push_back(std::pow(10.0, data_x(at)));
    ASSERT_EQ(minor.size(), r.count) << r.range;
    for (std::size_t k = 0; k < r.first_minor.size(); ++k) EXPECT_NEAR(minor[k], r.first_minor[k], 1e-4) << r.range;
  }
}

TEST_F(AxesTest, LogarithmicNumbersPlainAndAsPowers) {
  struct axis_case {
    std::string lines;
    words expected;
  };
  const axis_case cases[] = {
      {"AXIS X LOG DECADE\n1 1000\n", {"0.1", "1", "10", "100", "1000", "10000"}},
      {"AXIS X LOG DECADE NO_LOW NO_HIGH\n1 1000\n", {"1", "10", "100", "1000"}},
      {"AXIS Y LOG\n0.001 10\n", {"0.001", "0.01", "0.1", "1", "10"}},
      {"AXIS X LOG\n0.001 10\n", {"10", "-3", "0.01", "0.1", "1", "10"}},
      {"AXIS X LOG POWERS\n1 100\n", {"10", "0", "10", "1", "10", "2"}},
      {"AXIS X LOG DECADE\n1e11 1e12\n", {"10", "11", "10", "12", "10", "13"}},
      {"axis y log no_decade\n1 1000\n", {"1", "10", "100", "1000"}},
  };
  for (const axis_case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(words_of(axis(c.lines)), c.expected);
  }
  EXPECT_EQ(graph_axes().y_axis.decade, 0);
  EXPECT_EQ(graph_axes().y_axis.log, 1);
}

TEST_F(AxesTest, AxisStateWindowTableAndUserCoordinates) {
  axis("AXIS X NO_LINES\n0 10 5 0\nAXIS Y\n0 20 4 0\n");
  EXPECT_FALSE(graph_axes().no_x_axis);
  EXPECT_FALSE(graph_axes().no_y_axis);
  EXPECT_EQ(graph_page().window_count, 0);
  EXPECT_FLOAT_EQ(USER_TO_PAGE('X', 5.0f), (graph_page().window_x1 + graph_page().window_x2) / 2);
  EXPECT_FLOAT_EQ(USER_TO_PAGE('Y', 20.0f), graph_page().window_y2);

  axis("WINDOW\n1 6 1 5\nAXIS X LOG\n1 100\n");
  EXPECT_FLOAT_EQ(USER_TO_PAGE('X', 0.0f), graph_page().window_x1 - 0.5f);
  EXPECT_EQ(graph_page().window_table[0].x_log, 1);
  EXPECT_FLOAT_EQ(graph_page().window_table[0].x_scale, graph_axes().x_axis.scale);
  EXPECT_FLOAT_EQ(graph_page().window_table[0].y_min, kNoAxisValue);
}

TEST_F(AxesTest, DegenerateReversedAndOversizedRangesEnd) {
  axis("AXIS X\n5 5 0 0\n");
  EXPECT_LT(graph_axes().x_axis.min, 5.0f);
  EXPECT_GE(graph_axes().x_axis.max, 5.06f);
  const char* ranges[] = {"AXIS X\n-1 -1 0 0\n", "AXIS X\n-1 -1 4 0\n", "AXIS X LOG\n5 5\n",
                          "AXIS X LOG\n-3 -1\n", "AXIS X\n10 0 0 0\n",  "AXIS X\n0 10 100000000 100000\n",
                          "AXIS X\n0 10 -3 2\n"};
  for (const char* range : ranges) {
    SCOPED_TRACE(range);
    axis(range);
    EXPECT_TRUE(std::isfinite(graph_axes().x_axis.scale));
    EXPECT_NE(graph_axes().x_axis.scale, 0.0f);
  }
  axis("AXIS X\n10 0 5 0\n");
  EXPECT_LT(graph_axes().x_axis.scale, 0.0f);
  // A reversed logarithmic range shows the decade from its first value.
  axis("AXIS X LOG\n100 1\n");
  EXPECT_FLOAT_EQ(graph_axes().x_axis.min, 2.0f);
  EXPECT_FLOAT_EQ(graph_axes().x_axis.max, 3.0f);
}

TEST_F(AxesTest, AnUnreadableRangeLineEndsTheDrawing) {
  axis("AXIS X\n0 ten 0 0\nWINDOW\n1 2 1 2\n");
  EXPECT_EQ(graph_page().window_count, 0);
}

TEST(AxisNumbers, TextsOfLinearAndLogarithmicNumbers) {
  EXPECT_EQ(axis_number_decimals(4.0f), 0);
  EXPECT_EQ(axis_number_decimals(0.2f), 1);
  EXPECT_EQ(axis_number_decimals(0.25f), 2);
  EXPECT_EQ(axis_number_decimals(0.125f), 3);
  EXPECT_EQ(linear_axis_number(28.0f, 0), "28");
  EXPECT_EQ(linear_axis_number(-1.0f, 1), "-1.0");
  EXPECT_EQ(linear_axis_number(0.1256f, 2), "0.12");
  EXPECT_EQ(log_axis_exponent(1.0e12f), "12");
  EXPECT_EQ(log_axis_exponent(1.0e-12f), "-12");
  EXPECT_EQ(log_axis_exponent(1.0f), "0");
  float factor = 0;
  int exponent = 0;
  const struct {
    float a, b;
    int exponent;
  } powers[] = {{0, 1440, 3}, {0, 0.05f, -2}, {0, 28, 0},   {0, 990, 0},
                {0, 0.1f, 0}, {0, 0, 0},      {-2e6f, 1, 6}};
  for (const auto& p : powers) {
    AXIS_POWER_OF_TEN(p.a, p.b, factor, exponent);
    EXPECT_EQ(exponent, p.exponent) << p.a << " " << p.b;
    EXPECT_FLOAT_EQ(factor, std::pow(10.0f, static_cast<float>(p.exponent)));
  }
}

}  // namespace
}  // namespace tervalix::testing_graphics
