// The single cosine computation: the period scan against weighted linear
// least squares, the user fit, the normalisation, the subtraction, and the
// guards on the reference fit and on series that start late in the day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/rhythm_reference.h"
#include "graphics/graph_options.h"
#include "rhythm/core/cosine_fit.h"
#include "rhythm/core/lsfit2.h"
#include "rhythm/cosine/cosine_report.h"
#include "rhythm/rhythm_drivers.h"
#include "support/golden_file.h"

namespace tervalix {
namespace {

using rhythm_testing::reference;

std::vector<data_point> hourly_series(float start = 0.0f) {
  std::vector<data_point> points;
  const auto& y = reference("cos_y");
  for (std::size_t i = 0; i < y.size(); ++i) {
    data_point p;
    p.X = start + static_cast<float>(i);
    p.Y = static_cast<float>(y[i]);
    p.DY = 0.5f;
    p.REPS = 1;
    points.push_back(p);
  }
  return points;
}

TEST(CosineScan, EveryTrialMatchesWeightedLinearLeastSquares) {
  cosine_fit_state s;
  cosine_initial_analysis(s, hourly_series());
  const auto& expected = reference("cos_scan");
  ASSERT_EQ(s.scan.size() * 2, expected.size());
  for (std::size_t r = 0; r < s.scan.size(); ++r) {
    EXPECT_FLOAT_EQ(s.scan[r].period, static_cast<float>(expected[2 * r]));
    EXPECT_NEAR(s.scan[r].percent, expected[2 * r + 1], 1e-4) << "period " << s.scan[r].period;
  }
  double best = 0.0;
  ASSERT_TRUE(best_scan_period(s, best));
  EXPECT_EQ(best, 24.0);
  // Starting estimates: period the series' span, amplitude the RMS deviation.
  EXPECT_EQ(s.grid_values[kPeriod - 1], 48.0);
  EXPECT_NEAR(s.grid_values[kAmplitude - 1], reference("cos_rms").at(0), 1e-6);
  EXPECT_EQ(s.grid_flags, (cosine_flags{0, 1, 1, 1, 0}));
}

// razevir samples from 480 minutes, every 10 minutes or (uneven) near that,
// a daily rhythm with bursts, each with its own DY.
std::vector<data_point> rhythm_series(int count, bool uneven) {
  std::vector<data_point> points;
  for (int i = 0; i < count; ++i) {
    const double t = 480.0 + 10.0 * i + (uneven ? 3.0 * std::sin(1.7 * i) : 0.0);
    data_point p;
    p.X = static_cast<float>(t);
    p.Y = static_cast<float>(8.0 + 2.5 * std::cos(6.283185307 * (t - 200.0) / 1440.0) +
                             3.0 * std::exp(-std::fmod(t, 97.0) / 12.0) + 0.4 * std::sin(12.9898 * i));
    p.DY = static_cast<float>(0.3 + 0.05 * (i % 7));
    p.REPS = 1;
    points.push_back(p);
  }
  return points;
}

// Each trial the way the fit was first written: from the grid's estimates
// with numerical partials, iterated until it converges or fails.
std::vector<cosine_scan_row> scan_from_grid_estimates(cosine_fit_state s) {
  std::vector<cosine_scan_row> rows;
  const lsfit_model model = [&s](std::span<const double> p, int i, int& iflag) { return COSINE_MODEL(p, s.x, i, iflag); };
  const cosine_flags flags{0, 1, 1, 1, 0};
  for (std::size_t j = 3; j < s.x.size(); ++j) {
    cosine_vector p{s.x[j] - s.x[0], s.grid_values[kAmplitude - 1], 0.0, s.grid_values[kMean - 1], 0.0};
    cosine_vector lower{}, upper{};
    double variance = 0.0;
    int error = 0;
    LSFIT2(model, {}, 0, cosine_labels(), flags, p, lower, upper, s.y, s.dy, s.fxs, nullptr, variance, error, kFitOnly,
           0.682, 0);
    if (error == 0)
      rows.push_back({static_cast<float>(p[0]), static_cast<float>(std::min(100.0 * variance / s.reference_variance, 100.0))});
  }
  return rows;
}

// Uneven times take every cosine afresh; equally spaced ones rotate from
// one sample to the next over runs that 150 samples fill several times.
TEST(CosineScan, TrialsStartedAtTheLinearSolutionEndWhereTheGridStartEnds) {
  for (const auto& [count, uneven] : {std::pair{90, true}, std::pair{150, false}}) {
    cosine_fit_state s;
    cosine_initial_analysis(s, rhythm_series(count, uneven));
    const std::vector<cosine_scan_row> expected = scan_from_grid_estimates(s);
    ASSERT_EQ(s.scan.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
      EXPECT_EQ(s.scan[r].period, expected[r].period);
      EXPECT_NEAR(s.scan[r].percent, expected[r].percent, 1e-5 * expected[r].percent)
          << count << " samples, period " << expected[r].period;
    }
  }
}

TEST(CosinePartials, MatchCentralDifferencesOfTheModel) {
  const std::vector<double> x{0.0, 37.5, 480.0, 1300.0};
  for (const cosine_vector& p : {cosine_vector{1440.0, 2.5, 200.0, 8.0, 0.001}, cosine_vector{60.0, -1.0, 7.0, 0.0, -0.5}}) {
    for (int i = 1; i <= static_cast<int>(x.size()); ++i) {
      int iflag = 0;
      std::array<double, kCosineParameters> analytic{};
      cosine_partials(p, x, i, analytic, iflag);
      ASSERT_EQ(iflag, 0);
      for (int k = 0; k < kCosineParameters; ++k) {
        const double h = 1e-6 * std::max(1.0, std::fabs(p[k]));
        cosine_vector up = p, down = p;
        up[k] += h;
        down[k] -= h;
        const double numeric = (COSINE_MODEL(up, x, i, iflag) - COSINE_MODEL(down, x, i, iflag)) / (2.0 * h);
        EXPECT_NEAR(analytic[k], numeric, 1e-6 * (1.0 + std::fabs(numeric))) << "point " << i << " parameter " << k + 1;
      }
    }
  }
  int iflag = 0;
  std::array<double, kCosineParameters> partials{};
  cosine_partials(cosine_vector{0.0, 1.0, 0.0, 0.0, 0.0}, x, 1, partials, iflag);
  EXPECT_EQ(iflag, 1);
}

TEST(CosineScan, PeriodsOfALateSeriesAreMeasuredFromItsFirstTime) {
  cosine_fit_state early, late;
  cosine_initial_analysis(early, hourly_series());
  cosine_initial_analysis(late, hourly_series(480.0f));
  ASSERT_EQ(late.scan.size(), early.scan.size());
  EXPECT_EQ(late.scan.front().period, 3.0f);
  EXPECT_EQ(late.scan.back().period, 48.0f);
  double best = 0.0;
  best_scan_period(late, best);
  EXPECT_EQ(best, 24.0);
}

TEST(CosineScan, ShortSeriesHaveOneTrialOrNone) {
  auto points = hourly_series();
  cosine_fit_state s;
  cosine_initial_analysis(s, std::span(points).first(4));
  EXPECT_EQ(s.scan.size(), 1u);
  cosine_initial_analysis(s, std::span(points).first(3));
  EXPECT_TRUE(s.scan.empty());
}

// The scan looks out before each trial period, so that a long series
// stops within one trial's fit; a look that throws stops it.
TEST(CosineScan, LooksOutBeforeEachTrialAndStopsWhenALookThrows) {
  const auto points = hourly_series();
  cosine_fit_state s;
  int looks = 0;
  cosine_initial_analysis(s, points, [&looks] { ++looks; });
  EXPECT_EQ(looks, static_cast<int>(points.size()) - 3);
  struct stopped {};
  EXPECT_THROW(cosine_initial_analysis(s, points, [] { throw stopped{}; }), stopped);
}

TEST(CosineScan, AFailedReferenceFitSkipsTheScan) {
  auto points = hourly_series();
  points[5].DY = 0.0f;
  cosine_fit_state s;
  cosine_initial_analysis(s, points);
  EXPECT_EQ(s.reference_error, 4);
  EXPECT_TRUE(s.scan.empty());
}

TEST(CosineUserFit, FitsTheBestPeriodWithTheDefaultFlags) {
  cosine_fit_state s;
  cosine_initial_analysis(s, hourly_series());
  best_scan_period(s, s.grid_values[kPeriod - 1]);
  ASSERT_EQ(cosine_user_fit(s), 0);
  EXPECT_TRUE(s.results_available);
  EXPECT_EQ(s.fit[kPeriod - 1], 24.0);
  EXPECT_NEAR(s.fit[kAmplitude - 1], 5.0, 0.05);
  EXPECT_NEAR(s.fit[kPhase - 1], 3.0, 0.05);
  EXPECT_NEAR(s.fit[kMean - 1], 10.0, 0.05);
  for (int k : {kAmplitude, kPhase, kMean}) {
    EXPECT_LT(s.lower[k - 1], s.fit[k - 1]);
    EXPECT_GT(s.upper[k - 1], s.fit[k - 1]);
  }
  const auto report = report_cosine_fit(s);
  ASSERT_EQ(report.lines.size(), 6u);
  EXPECT_EQ(report.lines[0], " Period     =      24.000");  // held: no limits
  EXPECT_EQ(report.lines[1].substr(0, 14), " Amplitude  = ");
  EXPECT_NE(report.lines[1].find(" ("), std::string::npos);
  EXPECT_NE(report.lines[5].find(" % variance remaining"), std::string::npos);
  EXPECT_LT(cosine_percent(s), 5.0);
}

// A held period's fit takes the samples' cosines once; it ends where the fit
// of the model at any period ends, limits and all.
TEST(CosineUserFit, AHeldPeriodFitsAsTheModelAtAnyPeriod) {
  for (const auto& [count, uneven] : {std::pair{90, true}, std::pair{150, false}}) {
    cosine_fit_state s;
    cosine_initial_analysis(s, rhythm_series(count, uneven));
    best_scan_period(s, s.grid_values[kPeriod - 1]);
    cosine_vector p = s.grid_values, lower{}, upper{};
    double variance = 0.0;
    int error = 0;
    const lsfit_model model = [&s](std::span<const double> q, int i, int& iflag) { return COSINE_MODEL(q, s.x, i, iflag); };
    LSFIT2(model, {}, 0, cosine_labels(), s.grid_flags, p, lower, upper, s.y, s.dy, s.fxs, nullptr, variance, error,
           kSearchedLimits, 0.682, 0);
    ASSERT_EQ(error, 0);
    const cosine_vector raw = p;
    normalise_cosine(p);
    normalise_cosine_limits(raw, p, lower, upper);
    ASSERT_EQ(cosine_user_fit(s), 0) << count;
    EXPECT_NEAR(s.fit_variance, variance, 1e-5 * variance) << count;
    for (int k = 0; k < kCosineParameters; ++k) {
      for (const auto& [ours, theirs] : {std::pair{s.fit[k], p[k]}, std::pair{s.lower[k], lower[k]}, std::pair{s.upper[k], upper[k]}})
        EXPECT_NEAR(ours, theirs, 1e-5 * std::fabs(theirs)) << count << " samples, parameter " << k + 1;
    }
  }
}

// A fit that lands on a negative amplitude is reported with the amplitude
// turned and the phase moved half a period: its limits turn and move with it.
TEST(CosineUserFit, LimitsFollowTheNormalisedValues) {
  cosine_fit_state s;
  cosine_initial_analysis(s, hourly_series());
  s.grid_values = {24.0, -5.0, 15.0 + 48.0, 10.0, 0.0};
  ASSERT_EQ(cosine_user_fit(s), 0);
  EXPECT_NEAR(s.fit[kAmplitude - 1], 5.0, 0.05);
  EXPECT_NEAR(s.fit[kPhase - 1], 3.0, 0.05);
  for (int k : {kAmplitude, kPhase, kMean}) {
    EXPECT_LT(s.lower[k - 1], s.fit[k - 1]) << k;
    EXPECT_GT(s.upper[k - 1], s.fit[k - 1]) << k;
    EXPECT_LT(s.upper[k - 1] - s.lower[k - 1], 1.0) << k;
  }
}

TEST(CosineUserFit, NothingFittedReportsTheErrorCode) {
  cosine_fit_state s;
  cosine_initial_analysis(s, hourly_series());
  s.grid_flags = {0, 0, 0, 0, 0};
  EXPECT_EQ(cosine_user_fit(s), 2);
  EXPECT_FALSE(s.results_available);
  const auto report = report_cosine_fit(s);
  EXPECT_EQ(report.line1001, " LSFIT2 return error code = 2");
  EXPECT_EQ(report.lines,
            (std::vector<std::string>{" LSFIT2 return error code = 2", " No parameter is marked to be fitted."}));
}

// Twenty points at 2 with DY 0.1: the mean meets every point, so the sum of
// squares is 0 before and after each step. The reference fit converges with
// variance 0. A cosine of amplitude 0 has no phase to fit, so each trial and
// the user fit stop at singular normal equations, and the report says so.
TEST(CosineScan, AConstantSeriesFitsItsMeanAndNamesWhyNoCosineFits) {
  std::vector<data_point> points;
  for (int i = 0; i < 20; ++i) {
    data_point p;
    p.X = static_cast<float>(i);
    p.Y = 2.0f;
    p.DY = 0.1f;
    p.REPS = 1;
    points.push_back(p);
  }
  cosine_fit_state s;
  cosine_initial_analysis(s, points);
  EXPECT_EQ(s.reference_error, 0);
  EXPECT_EQ(s.reference_variance, 0.0);
  EXPECT_EQ(s.grid_values[kMean - 1], 2.0);
  EXPECT_EQ(s.grid_values[kAmplitude - 1], 0.0);
  EXPECT_TRUE(s.scan.empty());
  s.grid_values[kPeriod - 1] = 24.0;
  EXPECT_EQ(cosine_user_fit(s), 7);
  EXPECT_EQ(report_cosine_fit(s).lines,
            (std::vector<std::string>{" LSFIT2 return error code = 7",
                                      " The fitted parameters cannot be told apart: their normal equations are "
                                      "singular."}));
}

TEST(CosineNormalise, PositiveAmplitudeAndPhaseWithinThePeriod) {
  struct normalise_case {
    cosine_vector in, out;
  };
  for (const auto& c : {normalise_case{{24, 5, -1, 0, 0}, {24, 5, 23, 0, 0}},
                        normalise_case{{24, -5, 1, 0, 0}, {24, 5, 13, 0, 0}},
                        normalise_case{{24, 5, 50, 0, 0}, {24, 5, 2, 0, 0}},
                        normalise_case{{24, 0, 7, 0, 0}, {24, 0, 7, 0, 0}}}) {
    cosine_vector p = c.in;
    normalise_cosine(p);
    for (int k = 0; k < kCosineParameters; ++k) EXPECT_DOUBLE_EQ(p[k], c.out[k]);
    EXPECT_FALSE(std::signbit(p[kAmplitude - 1]));
  }
}

TEST(CosineSubtract, RemovesTheGridCosineAndRenamesTheHandle) {
  auto points = hourly_series();
  data_set_record record;
  record.HANDLE = "razevir day 1";
  cosine_fit_state s;
  cosine_initial_analysis(s, points);
  s.grid_values = {24, 5, 3, 10, 0};
  cosine_subtract(s, record, points);
  EXPECT_EQ(record.HANDLE, " modified razevir day 1");
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(points[i].Y, reference("cos_y")[i] - 5 * std::cos(6.283185307 * (i - 3.0) / 24) - 10, 1e-5);
  cosine_subtract(s, record, points);
  EXPECT_EQ(record.HANDLE, " modified  modified razevir da");  // cut to 30 characters
}

TEST(CosineReport, ArgumentLinesAreValueAndFlag) {
  // The fixed form keeps the four blanks of its field before the flag.
  const command_declaration cosine = cosine_command_declaration();
  const std::vector<std::string> lines =
      argument_lines(cosine.heading, cosine.arguments, {24.0, 0, 0.001, 1, -2500000.0, 1, 0, 0, 0, 0});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "24.0000     F");
  EXPECT_EQ(lines[1], "1.000000E-03 T");
  EXPECT_EQ(lines[2], "-2.500000E+06 T");
}

}  // namespace
}  // namespace tervalix

namespace tervalix {
namespace {

// Twelve hourly points of the series, point 5 inserted by the conditioner.
TEST(CosineGraph, MatchesTheGoldenFilesBeforeAndAfterAFit) {
  auto points = hourly_series();
  points.resize(12);
  points[4].REPS = 0;
  data_set_record record;
  record.HANDLE = "razevir hourly";
  record.FILENAME = "/data/razevir_hourly.dat";
  record.FILETYPE = "CONCENTRATION";
  cosine_fit_state s;
  cosine_initial_analysis(s, points);
  const std::string folder = std::string(TERVALIX_TEST_DIR) + "/golden/";
  testing_support::expect_golden_file(folder + "cosine_scan.grf", cosine_graph(record, points, s));
  s.grid_values = {12, 4, 3, 10, 0};
  ASSERT_EQ(cosine_user_fit(s), 0);
  testing_support::expect_golden_file(folder + "cosine_fit.grf", cosine_graph(record, points, s));
}

// ---- The fit against scipy ----

// The correlation matrix of a fit's parameters, as the listing gives it (its
// lower triangle, a row a line after the parameter's name).
std::vector<std::vector<double>> listed_correlations(const std::string& listing, int count) {
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line) && line != " Correlation Matrix") {
  }
  std::vector<std::vector<double>> rows;
  for (int j = 0; j < count && std::getline(in, line); ++j) {
    std::istringstream values(line.substr(std::min<std::size_t>(13, line.size())));
    rows.emplace_back();
    for (double v; values >> v;) rows.back().push_back(v);
  }
  return rows;
}

// The hourly series fitted with its period free, against scipy's curve_fit
// (rhythm_reference.py): the fit, the correlation matrix of period,
// amplitude, phase and mean, and the confidence limits sought where the sum
// of squares reaches its critical ratio along the eigenvectors of that
// matrix and the parameters' axes (within 0.5 % of each half-width: the
// critical ratio comes from the program's approximate F quantile). The
// analysis's fit takes numerical partials; LSFIT2 with the analytic ones
// ends alike.
TEST(CosineAgainstScipy, CorrelationMatrixAndLimitsOfAFitWithItsPeriodFree) {
  cosine_fit_state s;
  cosine_initial_analysis(s, hourly_series());
  ASSERT_TRUE(best_scan_period(s, s.grid_values[kPeriod - 1]));
  s.grid_flags = {1, 1, 1, 1, 0};
  const cosine_vector start = s.grid_values;
  ASSERT_EQ(cosine_user_fit(s), 0);
  const auto& fit = reference("cos_user_fit");
  const auto& lower = reference("cos_user_lower");
  const auto& upper = reference("cos_user_upper");
  const auto& correlation = reference("cos_user_corr");
  auto expect_fit_and_limits = [&](const cosine_vector& p, const cosine_vector& low, const cosine_vector& high,
                                   const char* by) {
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(p[k], fit[k], 1e-5 * std::fabs(fit[k])) << by << ", parameter " << k + 1;
      EXPECT_NEAR(low[k], lower[k], 0.005 * (fit[k] - lower[k])) << by << ", parameter " << k + 1;
      EXPECT_NEAR(high[k], upper[k], 0.005 * (upper[k] - fit[k])) << by << ", parameter " << k + 1;
    }
  };
  expect_fit_and_limits(s.fit, s.lower, s.upper, "the analysis");

  const lsfit_model model = [&s](std::span<const double> q, int i, int& iflag) { return COSINE_MODEL(q, s.x, i, iflag); };
  const lsfit_derivatives partials = [&s](std::span<const double> q, std::span<const int>, int i, std::span<double> d,
                                          int& iflag) { cosine_partials(q, s.x, i, d, iflag); };
  for (const int ideriv : {0, 1}) {
    const char* by = ideriv == 0 ? "numerical partials" : "analytic partials";
    cosine_vector p = start, low{}, high{};
    double variance = 0.0;
    int error = -1;
    std::ostringstream listing;
    LSFIT2(model, partials, ideriv, cosine_labels(), s.grid_flags, p, low, high, s.y, s.dy, s.fxs, &listing, variance,
           error, kSearchedLimits, 0.682, 0);
    ASSERT_EQ(error, 0) << by;
    expect_fit_and_limits(p, low, high, by);
    const std::vector<std::vector<double>> rows = listed_correlations(listing.str(), 4);
    ASSERT_EQ(rows.size(), 4u) << by << "\n" << listing.str();
    for (std::size_t j = 0; j < 4; ++j) {
      ASSERT_EQ(rows[j].size(), j + 1) << by;
      for (std::size_t k = 0; k <= j; ++k)
        EXPECT_NEAR(rows[j][k], correlation[4 * j + k], 1e-4) << by << ", row " << j + 1 << " column " << k + 1;
    }
  }
}

}  // namespace
}  // namespace tervalix
