// The report writers of the signal-response analysis: the residual tests
// (their limits, texts and statsmodels' autocorrelations), the fit report's
// refusals and information criteria, and the graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "sigresp/core/fit_report.h"
#include "sigresp/core/sr_residual_tests.h"
#include "sigresp/sr_plot.h"
#include "sigresp_fixture.h"

namespace tervalix {
namespace {

using namespace sigresp_testing;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FitReport, RefusalsAndCountsKeepTheirLayout) {
  std::ostringstream listing;
  write_fit_refusal(&listing, "No fittable parameters specified!");
  FIT_SETTINGS s;
  s.n = 145;
  s.k = 4;
  write_fit_counts(&listing, s);
  EXPECT_EQ(listing.str(), "\nNo fittable parameters specified!\n\n\nNumber of Usable Data  Points =      145\n"
                           "Number of Paramters to Fit    =        4\n");
  write_fit_refusal(nullptr, "nothing is written without a listing");
}

// n ln(SSR / n) plus 2k, 2kn / (n - k - 1), k + k ln n and k ln n, computed
// by Python's math module for SSR = 2 and k = 3; with n = k + 1 the
// bias-corrected AIC has no value and its line stays blank.
TEST(FitReport, InformationCriteriaOfALeastSquaresFit) {
  struct row {
    int n;
    std::array<std::string, 4> lines;
  };
  const row rows[] = {
      {5, {"Akaike IC = 1.41855", "Bias-Corr AIC = 25.4185", "Bayesian IC = 3.24686", "Schwartz Bayesian = 0.246860"}},
      {4, {"Akaike IC = 3.22741", "", "Bayesian IC = 4.38629", "Schwartz Bayesian = 1.38629"}},
  };
  for (const row& r : rows) {
    FIT_SETTINGS s;
    s.criterion = "Least-Squares";
    s.n = r.n;
    s.k = 3;
    put_information_criteria(s, 2.0);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(s.lines[l + 2], fit_result_line(r.lines[l])) << r.n << " " << l;
  }
  FIT_SETTINGS other;
  other.criterion = "Min-Max";
  other.lines[2] = "left from an earlier fit";
  put_information_criteria(other, 2.0);
  EXPECT_EQ(other.lines[2], std::string(50, ' '));
}

std::vector<std::string> residual_tests(const std::vector<double>& r) {
  std::ostringstream listing;
  SR_RUNS_TEST(r, &listing);
  SR_RESIDUAL_ACF(r, &listing);
  return lines_of(listing.str());
}

std::vector<double> alternating(int n) {
  std::vector<double> r(n);
  for (int i = 0; i < n; ++i) r[i] = i % 2 ? -1.0 - 0.01 * i : 1.0 + 0.02 * i;
  return r;
}

TEST(ResidualTests, LimitsOfBothTests) {
  // 10 residuals: no runs test; heading (3 lines), 7 lags and the summary.
  EXPECT_EQ(residual_tests(alternating(10)).size(), 3u + 7u + 1u);
  const auto eleven = residual_tests(alternating(11));
  ASSERT_EQ(eleven.size(), 4u + 3u + 8u + 1u);
  EXPECT_EQ(eleven[1], "The Actual Number of Runs for the Residuals was 11");
  EXPECT_EQ(eleven[2], "and the Expected Number of Runs was 6.45 +/- 1.56");
  EXPECT_EQ(eleven[3].substr(0, 30), "Z-score For Too Many Runs = 2.");
  EXPECT_EQ(eleven.back(), " 88.% of first  8 residual autocorrelations are significantly non-zero (P<0.025).");
  EXPECT_TRUE(residual_tests(alternating(5)).empty());
  SR_RUNS_TEST(alternating(20), nullptr);
  SR_RESIDUAL_ACF(alternating(20), nullptr);
  const auto constant = residual_tests(std::vector<double>(12, 1.0));
  EXPECT_EQ(constant.back(), "          Autocovariance(0)=0, autocorelation cannot be calculated!");
  EXPECT_EQ(constant[3], "Z-score For Too Many Runs cannot be calculated: every residual has the same sign.");
}

// The runs' Z-scores move the count half a run towards the expected one, as
// statsmodels' runstest_1samp(cutoff=0, correction=True) does: six positive
// residuals then five negative (2 runs) and eleven alternating (11 runs),
// 6.45 expected of each.
TEST(ResidualTests, RunsZScoresAreCorrectedHalfARunTowardsTheExpectedCount) {
  std::vector<double> few(11, 1.0);
  std::fill(few.begin() + 6, few.end(), -1.0);
  const struct {
    std::vector<double> residuals;
    std::string line_start;
    double z;
  } rows[] = {
      {few, "Z-score For Too Few Runs = ", 2.536971519311148},
      {alternating(11), "Z-score For Too Many Runs = ", 2.5952927036631293},
  };
  for (const auto& r : rows) {
    const auto lines = residual_tests(r.residuals);
    ASSERT_GE(lines.size(), 4u);
    ASSERT_EQ(lines[3].rfind(r.line_start, 0), 0u) << lines[3];
    EXPECT_NEAR(std::stod(lines[3].substr(r.line_start.size())), r.z, 5e-4) << lines[3];
  }
}

TEST(ResidualTests, RunsOfManyResidualsDoNotOverflow) {
  const auto lines = residual_tests(alternating(100000));
  EXPECT_EQ(lines[2], "and the Expected Number of Runs was 50001.00 +/- 158.11");
}

// Each lag's autocorrelation, its standard error and its one-sided
// probability against statsmodels' autocorrelations and the terms of its
// Ljung-Box statistic, of which the listing's z = a / SE is the root.
TEST(ResidualTests, AutocorrelationsMatchStatsmodels) {
  const auto ref = reference();
  const std::vector<double> expected = ref.at("acf").at(0);
  const std::vector<double> se = ref.at("acf_se").at(0);
  const std::vector<double> p = ref.at("acf_p").at(0);
  std::vector<double> r;
  for (int i = 1; i <= 25; ++i) r.push_back(std::sin(0.7 * i) + 0.3 * std::cos(2.1 * i));
  const auto lines = residual_tests(r);
  int lag = 0;
  for (const std::string& line : lines) {
    if (line.size() < 30 || line.find("AUTOCORR") != std::string::npos || line.find('%') != std::string::npos ||
        line.compare(0, 8, "        ") != 0)
      continue;
    ++lag;
    EXPECT_EQ(std::stoi(line.substr(8, 5)), lag);
    EXPECT_NEAR(std::stod(line.substr(18, 6)), expected[lag - 1], 0.00006) << line;
    EXPECT_NEAR(std::stod(line.substr(33, 6)), se[lag - 1], 0.00006) << line;
    EXPECT_NEAR(std::stod(line.substr(48, 6)), p[lag - 1], 0.00006) << line;
    EXPECT_NEAR(std::stod(line.substr(63, 6)), 1.0 - p[lag - 1], 0.00006) << line;
    EXPECT_EQ(line[13] == '*', p[lag - 1] < 0.025) << line;
  }
  EXPECT_EQ(lag, 15);
}

TEST(SignalResponsePlot, PanelsRangesAndResiduals) {
  const auto ref = reference();
  const auto X = column(ref.at("input"), 0), A = column(ref.at("input"), 1);
  sr_state s = synthetic_state(X, A, column(ref.at("clean"), 0), 0.5);
  s.input_on[3] = 1;  // C drawn below A
  s.input_count[3] = s.input_count[1];
  put_series(s, 3, X, A, 1.0);
  s.series[1].record.HANDLE = "razevir A";
  s.series[3].record.HANDLE = "razevir C";
  s.series[sr_state::kResponse].record.HANDLE = "close razevir";
  set_elimination_case(s, 2.0, 1.5, 45.0, 20.0);
  s.parameters.value[kSrC0] = 19.0;
  const auto calc = response_model(s);
  std::copy(calc.begin(), calc.end(), s.raw_data.column(sr_state::kModelColumn));
  fill_sr_residuals(s);
  const auto lines = lines_of(sr_plot_text(s));
  EXPECT_EQ(lines[0], "ALLOCATE");
  EXPECT_EQ(lines[2], "#.NOT.CHECKED \"Show Unused Values\"");
  EXPECT_EQ(lines[17], "        721 1");
  EXPECT_EQ(lines.back(), "CLOSE");
  // Residual panel: the model lies above the data where C(0) still counts.
  const int residual_rows = 18 + 721 + 1 + 11;  // 0-based index of the first residual
  EXPECT_EQ(lines[residual_rows - 1], "  145 5");
  EXPECT_GT(s.residuals[0], 0.0);
  EXPECT_NEAR(std::stod(lines[residual_rows].substr(15, 15)), -s.residuals[0], 1e-4 * s.residuals[0]);
  // The handle that begins like a command is kept off the command column.
  EXPECT_NE(std::find(lines.begin(), lines.end(), " close razevir"), lines.end());
  // C is drawn first at the bottom with the time numbers, A above it.
  const auto window_c = std::find(lines.begin(), lines.end(), " 1. 6.   1.0   3.0");
  const auto window_a = std::find(lines.begin(), lines.end(), " 1. 6.   3.0   5.0");
  ASSERT_NE(window_c, lines.end());
  ASSERT_NE(window_a, lines.end());
  EXPECT_LT(window_c, window_a);
  EXPECT_EQ(*(window_c + 4), "    0.7   2.0 90. 0");
  EXPECT_EQ(*(window_c + 6), "AXIS X no_low no_high");
  EXPECT_EQ(*(window_a + 6), "AXIS X no_numbers");
}

}  // namespace
}  // namespace tervalix
