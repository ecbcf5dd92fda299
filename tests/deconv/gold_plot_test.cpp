// The Gold's-method graph at its stages: golden files for the data (stage
// 1), the kernel (stage 2) and the full graph (stage 5), and the rules
// that the golden files do not show on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "deconv/core/gold_method.h"
#include "deconv/gold/gold_plot.h"
#include "graphics/graph_options.h"
#include "support/golden_file.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

// Ten razevir samples every 15 minutes, the fourth one inserted (REPS 0).
std::vector<data_point> ten_points() {
  // Sample 3 is 5.0 but is flagged as inserted below. The values rise again at sample 6 (7.5), so
  // the series holds two peaks.
  const float y[] = {3.1f, 3.4f, 6.2f, 5.0f, 3.9f, 3.3f, 7.5f, 6.1f, 4.4f, 3.6f};
  std::vector<data_point> points(10);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The even spacing of 15 is also the lag step of the kernel, which is why the exponential test
    // expects its extra point at -15.
    points[i].X = 15.0f * static_cast<float>(i);
    points[i].Y = y[i];
    points[i].DY = 0.1f * y[i];
    points[i].REPS = i == 3 ? 0 : 2;
  }
  return points;
}

// The newline is dropped from each line, and one that ends the text adds no empty last line, so
// lines.back() can be compared with CLOSE. Trailing blanks stay and count in comparisons, as in
// "WINDOW BOX ".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The line after the first one that is exactly `line`.
std::string line_after(const std::vector<std::string>& lines, const std::string& line) {
  const auto found = std::find(lines.begin(), lines.end(), line);
  // A missing line, or one with nothing after it, gives an empty string, so the caller's
  // comparison fails instead of reading past the end.
  return found == lines.end() || found + 1 == lines.end() ? "" : *(found + 1);
}

// Reading stops at the first word that is not a number; what was read before it is returned.
std::vector<double> numbers(const std::string& line) {
  std::istringstream words(line);
  std::vector<double> values;
  double v = 0.0;
  while (words >> v) values.push_back(v);
  return values;
}

std::string golden(const std::string& name) { return std::string(TERVALIX_TEST_DIR) + "/golden/" + name; }

class GoldPlot : public ::testing::Test {
 protected:
  gold_state s;
  // Each test starts with the series loaded but no kernel built, so one that deconvolves has to
  // call BUILD_GOLD_KERNEL first.
  void SetUp() override {
    s.shape_choice = kGoldGaussianExponential;
    s.sec_sd = 10.0f;
    s.half_life = 40.0f;
    s.basal_conc = 1.0f;
    GOLD_LOAD_SERIES(s, ten_points());
  }
};

TEST_F(GoldPlot, StagesOneTwoAndFiveMatchTheirGoldenFiles) {
  // The same call is made at each stage: what is drawn depends on how far the state has been
  // taken.
  testing_support::expect_golden_file(golden("gold_stage1.grf"), gold_plot_text(s));
  BUILD_GOLD_KERNEL(s);
  testing_support::expect_golden_file(golden("gold_stage2.grf"), gold_plot_text(s));
  GOLD_DECONVOLVE(s, nullptr);
  // Without convergence the last golden file could not match, so the test ends here with the stage
  // as the reason.
  ASSERT_EQ(s.plot_stage, kGoldConverged);
  GOLD_DECONVOLVE_ERRORS(s, nullptr);
  testing_support::expect_golden_file(golden("gold_stage5.grf"), gold_plot_text(s));
}

TEST_F(GoldPlot, StagesAddTheirPanelsAndOptions) {
  const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  std::vector<std::string> lines = lines_of(gold_plot_text(s));
  EXPECT_TRUE(has(lines, "DELTA TIME"));
  EXPECT_FALSE(has(lines, "#CHECKED \"Show Calculated Concentration\""));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "WINDOW BOX "), 1);
  EXPECT_EQ(lines.back(), "CLOSE");

  BUILD_GOLD_KERNEL(s);
  GOLD_DECONVOLVE(s, nullptr);
  lines = lines_of(gold_plot_text(s));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "WINDOW BOX "), 4);
  EXPECT_TRUE(has(lines, "#CHECKED \"Show Calculated Concentration\""));
  // The errors have a computation of their own, GOLD_DECONVOLVE_ERRORS, which has not run here.
  EXPECT_FALSE(has(lines, "#CHECKED \"Show Deconvolved Errors\""));
  EXPECT_TRUE(has(lines, "AXIS X no_numbers"));
}

TEST_F(GoldPlot, MissingValuesBlockOnlyWithInsertedPoints) {
  const std::string with = gold_plot_text(s);
  EXPECT_NE(with.find("#CHECKED \"Show Missing Values\"\n"), std::string::npos);
  EXPECT_NE(with.find("COLOR Green\n"), std::string::npos);
  std::vector<data_point> points = ten_points();
  // Only the REPS of the inserted sample changes, from 0 to 1, so any difference in the text comes
  // from that flag.
  points[3].REPS = 1;
  GOLD_LOAD_SERIES(s, points);
  const std::string without = gold_plot_text(s);
  EXPECT_EQ(without.find("Show Missing Values"), std::string::npos);
  EXPECT_EQ(without.find("COLOR Green"), std::string::npos);
}

// The exponential starts at the lag before 0 with the value 0.
TEST_F(GoldPlot, ExponentialKernelCurveHasOneMorePoint) {
  // The shape has to be set before the kernel is built from it; the series loaded in SetUp stays
  // as it is.
  s.shape_choice = kGoldExponential;
  BUILD_GOLD_KERNEL(s);
  const std::vector<std::string> lines = lines_of(gold_plot_text(s));
  const auto curve = std::find(lines.begin(), lines.end(), "CURVE ");
  ASSERT_NE(curve, lines.end());
  // Both end lags count: lags 0 to 5 would make 6, and the curve would then have 7 points.
  const int kernel_lags = s.k_hi() - s.k_lo() + 1;
  // The count is right-aligned in ten columns after a leading blank, so 12 would follow nine
  // blanks in all.
  EXPECT_EQ(*(curve + 1), " " + std::string(10 - std::to_string(kernel_lags + 1).size(), ' ') +
                              std::to_string(kernel_lags + 1) + " 1");
  EXPECT_EQ(numbers(*(curve + 2)), (std::vector<double>{-15.0, 0.0}));
  EXPECT_EQ(numbers(*(curve + 3)), (std::vector<double>{0.0, 1.0}));
}

// A model that fits exactly still gets a residual axis of -0.01..0.01.
TEST_F(GoldPlot, ResidualAxisSpansAtLeastAHundredth) {
  s.shape_choice = kGoldGaussian;
  s.sec_sd = 1.0f;
  s.basal_conc = 0.0f;
  BUILD_GOLD_KERNEL(s);
  GOLD_DECONVOLVE(s, nullptr);
  // Copying the observed values over the calculated ones makes every residual exactly 0, so the
  // limits can only come from the minimum span.
  s.calc_conc = s.obs_conc;
  const std::vector<std::string> lines = lines_of(gold_plot_text(s));
  EXPECT_EQ(line_after(lines, "AXIS Y no_high no_low"), "   -1.000000E-02   1.000000E-02 0 0");
}

}  // namespace
}  // namespace tervalix
