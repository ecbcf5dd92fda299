// Residual tests: the three-pulse fixture's listing (golden file, runs and
// autocorrelations against statsmodels), the size thresholds, sign classes,
// zero variance and points without a usable DY.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "model/core/residual_tests.h"
#include "model_fixture.h"
#include "support/reference_values.h"

namespace tervalix {
namespace {

using model_testing::number_after;
using model_testing::scratch_listing;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(FitResidualTests, ThreePulseFixtureListing) {
  auto [record, points] = model_testing::three_pulse_fixture();
  scratch_listing listing;
  std::string summary = "old";
  ASSERT_EQ(FIT_RESIDUAL_TESTS(listing.path, record, points, summary), 0);
  model_testing::expect_golden("residual_tests.txt", listing.text());

  const auto reference = model_testing::fixture_statistics();
  const auto lines = listing.lines();
  EXPECT_EQ(number_after(lines, "The Actual Number of Runs", "was "), reference.at("runs"));
  EXPECT_NEAR(number_after(lines, "and the Expected Number of Runs", "was "), reference.at("runs_mean"), 0.005);
  EXPECT_NEAR(number_after(lines, "and the Expected Number of Runs", "+/- "), reference.at("runs_sd"), 0.005);
  // Each lag line: lag, mark, r, SE, P, 1-P; r and P printed to 4 decimals.
  int lag = 0;
  for (const std::string& line : lines) {
    if (line.size() < 40 || line.find("LAG") != std::string::npos) continue;
    std::istringstream words(line.substr(0, 13));
    int k;
    if (!(words >> k)) continue;
    ++lag;
    EXPECT_EQ(k, lag);
    const double r = std::stod(line.substr(18, 6));
    const double P = std::stod(line.substr(48, 6));
    EXPECT_NEAR(r, reference.at("acf_" + std::to_string(k)), 6e-5) << line;
    EXPECT_NEAR(P, reference.at("acf_p_" + std::to_string(k)), 6e-5) << line;
    EXPECT_EQ(line[13] == '*', reference.at("acf_p_" + std::to_string(k)) < 0.025) << line;
  }
  EXPECT_EQ(lag, 15);
  EXPECT_EQ(summary,
            "Z-score for too few residual runs = 2.409  (P=0.9920).\r"
            "20.% of first 15 residual autocorrelations are significantly non-zero (P<0.025).");
}

// The listing lines of the two tests for residuals R.
std::vector<std::string> report(const std::vector<float>& R, std::string& summary) {
  std::ostringstream listing;
  summary.clear();
  FIT_RUNS_TEST(R, summary, listing);
  FIT_RESIDUAL_AUTOCORRELATION("Weighted  ", R, summary, listing);
  return lines_of(listing.str());
}

int count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

TEST(FitResidualTests, SizeThresholds) {
  struct row { int n; std::size_t lines; };
  // runs: blank + 2 + Z lines; autocorrelation: blank + title + columns + lags
  for (const row& r : {row{5, 0}, row{6, 4}, row{9, 4}, row{10, 14}, row{25, 22}}) {
    std::vector<float> R(r.n);
    for (int i = 0; i < r.n; ++i) R[i] = std::sin(1.7f * i) + 0.1f;
    std::string summary;
    const auto lines = report(R, summary);
    EXPECT_EQ(lines.size(), r.lines) << "n = " << r.n;
  }
}

TEST(FitResidualTests, SignClassesAndRunsEqualToExpectation) {
  // Zeros count as positive: + + - - - + is three runs, below mu = 4.
  std::string summary;
  const auto lines = report({0.0f, 1.0f, -1.0f, -2.0f, -0.5f, 0.0f}, summary);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "The Actual Number of Runs for the Residuals was 3");
  EXPECT_EQ(count_starting(lines, "Z-score for too Few"), 1);
  // + + - - + - is four runs, equal to mu: both Z lines with the same z
  // (0.5 / sqrt(18 * 12 / (36 * 5)) and its normal probability, from scipy).
  std::string even;
  const auto equal = report({0.0f, 1.0f, -1.0f, -2.0f, 0.0f, -0.5f}, even);
  ASSERT_EQ(equal.size(), 5u);
  EXPECT_EQ(equal[1], "The Actual Number of Runs for the Residuals was 4");
  EXPECT_EQ(equal[2], "and the Expected Number of Runs was 4.00 +/- 1.10");
  EXPECT_EQ(equal[3], "Z-score for too many runs = 0.4564  (P=0.6760).");
  EXPECT_EQ(equal[4], "Z-score for too Few runs = 0.4564  (P=0.6760).");

  // Twelve alternating residuals: only the line for too many runs, its z
  // corrected half a run towards the expected count (statsmodels and scipy,
  // tests/reference/runs_z_scores.py).
  std::vector<float> alternating(12);
  for (int i = 0; i < 12; ++i) alternating[i] = i % 2 == 0 ? 1.0f : -1.0f;
  const auto many = report(alternating, summary);
  EXPECT_EQ(many[2], "and the Expected Number of Runs was 7.00 +/- 1.65");
  EXPECT_EQ(count_starting(many, "Z-score for too many"), 1);
  EXPECT_EQ(count_starting(many, "Z-score for too Few"), 0);
  const std::vector<double> expected =
      testing_support::read_reference_values(TERVALIX_SOURCE_DIR "/tests/reference/runs_z_scores.txt")["alternating12"];
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(number_after(many, "The Actual Number of Runs", "was "), expected[0]);
  ASSERT_EQ(many[3].rfind("Z-score for too many runs = ", 0), 0u) << many[3];
  EXPECT_NEAR(number_after(many, "Z-score for too many", "= "), expected[3], 5e-4) << many[3];
  EXPECT_NEAR(number_after(many, "Z-score for too many", "(P="), expected[4], 5e-5) << many[3];
}

TEST(FitResidualTests, RunsOfLongSeriesDoNotOverflow) {
  // 2 pos neg (2 pos neg - N) is about 2.5E19 here.
  std::vector<float> alternating(99998);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 == 0 ? 1.0f : -1.0f;
  std::ostringstream listing;
  std::string summary;
  FIT_RUNS_TEST(alternating, summary, listing);
  const auto lines = lines_of(listing.str());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "The Actual Number of Runs for the Residuals was 99998");
  EXPECT_EQ(lines[2], "and the Expected Number of Runs was 50000.00 +/- 158.11");
}

TEST(FitResidualTests, OneSignAndEqualResiduals) {
  // All residuals equal and positive: sigma 0 makes z infinite (both lines,
  // P = 1), and the autocorrelation stops after its heading.
  std::string summary;
  const auto lines = report(std::vector<float>(12, 0.5f), summary);
  EXPECT_EQ(count_starting(lines, "Z-score for too"), 2);
  EXPECT_EQ(lines[3], "Z-score for too many runs = Infinity  (P=1.0000).");
  EXPECT_EQ(lines.back(), "          Autocovariance(0)=0, autocorelation cannot be calculated!");
  EXPECT_EQ(lines[lines.size() - 3], "Autocorrelation Analysis for Weighted Residuals");
  EXPECT_EQ(summary, "Z-score for too few residual runs = Infinity  (P=1.0000).");
}

TEST(FitResidualTests, PointsWithoutUsableDyAreLeftOut) {
  auto [record, points] = model_testing::three_pulse_fixture();
  points[4].DY = 0.0f;
  points[9].DY = kMissingValue;
  scratch_listing listing;
  std::string summary;
  ASSERT_EQ(FIT_RESIDUAL_TESTS(listing.path, record, points, summary), 0);
  const std::string text = listing.text();
  EXPECT_NE(text.find("\n     2 point(s) with zero or missing DY are left out of the residual tests.\n"),
            std::string::npos) << text;
  EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
  EXPECT_EQ(text.find("Infinity"), std::string::npos) << text;

  EXPECT_EQ(FIT_RESIDUAL_TESTS(listing.path + ".missing", record, points, summary), 1);
  record.NUMBER_OF_POINTS = static_cast<int>(points.size()) + 1;
  EXPECT_EQ(FIT_RESIDUAL_TESTS(listing.path, record, points, summary), 1);
}

}  // namespace
}  // namespace tervalix
