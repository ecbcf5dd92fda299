// The cosine user fit's outcome: which LSFIT2 codes give results, a curve
// and stored parameters, the unit the fit takes for series of extreme
// magnitude, and the sides of the limits that the confidence region reaches
// well past.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/rhythm_reference.h"
#include "data/data_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "resources/dialog_fields.h"
#include "rhythm/core/cosine_fit.h"
#include "rhythm/core/lsfit2.h"
#include "rhythm/cosine/cosine_report.h"
#include "rhythm/rhythm_drivers.h"
#include "session/session_files.h"
#include "shell/algorithm_table.h"
#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

// A weak razevir rhythm, 24 hourly samples: 10 + 0.6 cos(2 pi (X - 8) / 24)
// with noise of SD 0.8 (numpy, seed 93), DY 0.8.
const std::vector<float> kWeakRhythm{10.5858f, 9.1948f,  10.9429f, 10.6607f, 10.7627f, 9.8392f, 9.5871f, 11.2516f,
                                     10.7731f, 11.3994f, 11.9064f, 10.9958f, 9.5221f,  9.7239f, 10.8876f, 10.9382f,
                                     10.6442f, 9.8544f,  8.8418f,  8.7705f,  9.4854f,  9.0708f, 10.6289f, 8.1462f};

// Hourly samples of the values with one DY.
std::vector<data_point> hourly(const std::vector<float>& y, float dy) {
  std::vector<data_point> points(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) {
    points[i].X = static_cast<float>(i);
    points[i].Y = y[i];
    points[i].DY = dy;
    points[i].REPS = 1;
  }
  return points;
}

// The strong 24-hour rhythm of the rhythm reference, DY 0.5.
std::vector<data_point> strong_rhythm() {
  const auto& y = rhythm_testing::reference("cos_y");
  return hourly(std::vector<float>(y.begin(), y.end()), 0.5f);
}

// Noise about a razevir level of 10 every 10 minutes, with uncertainties
// from 0.5 to 1.5: 30 samples and 20 samples (Y, DY).
const std::vector<std::pair<float, float>> kNoise30{
    {9.97564888f, 0.744548798f}, {9.76635551f, 1.06914115f}, {12.8813934f, 1.34962988f}, {10.9765778f, 0.788612604f},
    {9.25605106f, 1.13554788f},  {8.98463726f, 1.12214172f}, {10.7905245f, 0.892383039f}, {10.1227245f, 1.02098906f},
    {8.71302795f, 1.438748f},    {10.8336058f, 0.924556375f}, {10.2515345f, 1.4708885f}, {8.65615177f, 0.987269223f},
    {11.0357084f, 1.27435267f},  {10.4962111f, 1.04645228f}, {11.1668577f, 0.861202896f}, {10.3376741f, 1.24816155f},
    {9.94092655f, 0.661432445f}, {11.6071329f, 1.45970237f}, {10.3449688f, 0.99969548f}, {10.8901491f, 0.561433256f},
    {8.19478416f, 0.613772333f}, {8.95163345f, 0.718111932f}, {9.7233181f, 0.535620332f}, {9.80225277f, 1.25337183f},
    {9.90772438f, 0.831871033f}, {11.2937794f, 0.830024838f}, {8.2469244f, 1.12645674f}, {9.71218395f, 0.635599852f},
    {9.83516598f, 1.2611779f},   {11.0045118f, 0.515350699f}};
const std::vector<std::pair<float, float>> kNoise20{
    {10.9890966f, 0.641831875f}, {11.2196932f, 0.58275187f}, {8.13784885f, 0.840681076f}, {10.1098804f, 1.36687756f},
    {13.7209444f, 1.49442208f},  {12.6913786f, 0.977425635f}, {11.305232f, 0.886478603f}, {10.5876713f, 1.36785638f},
    {7.41723967f, 1.31748343f},  {10.8857765f, 1.02316988f}, {13.3285503f, 1.48285747f}, {10.353796f, 0.674400747f},
    {9.38804054f, 1.23439181f},  {8.18483353f, 0.631702483f}, {9.76176834f, 1.29333293f}, {12.5073013f, 1.47821391f},
    {10.1438046f, 1.40796375f},  {8.35509777f, 0.966704428f}, {9.51958179f, 0.681243241f}, {8.17905521f, 0.726997256f}};

// The samples every 10 minutes, Y and DY times the factor in single precision.
std::vector<data_point> noise_series(const std::vector<std::pair<float, float>>& samples, double factor) {
  std::vector<data_point> points(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    points[i].X = 10.0f * static_cast<float>(i);
    points[i].Y = static_cast<float>(samples[i].first * factor);
    points[i].DY = static_cast<float>(samples[i].second * factor);
    points[i].REPS = 1;
  }
  return points;
}

// The user fit of the series from its best scan period (or the period
// given), with the flags.
cosine_fit_state user_fit(const std::vector<data_point>& points, cosine_flags flags, double period = 0.0) {
  cosine_fit_state s;
  cosine_initial_analysis(s, points);
  if (period != 0.0 || !best_scan_period(s, s.grid_values[kPeriod - 1])) s.grid_values[kPeriod - 1] = period;
  s.grid_flags = flags;
  cosine_user_fit(s);
  return s;
}

// Every LSFIT2 code but 0, positive or negative, leaves no results and no
// curve; code 0 gives both, whatever percent of the variance it leaves.
TEST(CosineOutcome, OnlyCodeZeroGivesResultsAndACurve) {
  std::vector<data_point> four = strong_rhythm();
  four.resize(4);
  struct outcome_case {
    const char* name;
    std::vector<data_point> points;
    cosine_flags flags;
    double period;  // 0: the best scan period
    int code;
    const char* cause;  // the listing's line after the code
  };
  const char* limits = "The confidence limits of the fit could not be found.";
  const std::vector<outcome_case> cases{
      {"four samples, four fitted: no degree of freedom", four, {0, 1, 1, 1, 1}, 12.0, -6, limits},
      {"four samples, four fitted: a pivot not above 0", four, {1, 1, 1, 1, 0}, 12.0, kCovarianceFailure, limits},
      {"four samples, four fitted: no smaller sum of squares", four, {0, 1, 1, 1, 1}, 24.0, 8,
       "Halving a step 100 times found no smaller sum of squares."},
      {"period and slope fitted: a limit search fails", noise_series(kNoise30, 1.0), {1, 1, 1, 1, 1}, 0.0, -5, limits},
      {"nothing fitted", hourly(kWeakRhythm, 0.8f), {0, 0, 0, 0, 0}, 24.0, 2, "No parameter is marked to be fitted."},
      {"a period below 0", hourly(kWeakRhythm, 0.8f), {1, 1, 1, 1, 0}, -1.0, 3,
       "The model cannot be evaluated at the starting values."},
      {"a weak rhythm", hourly(kWeakRhythm, 0.8f), {1, 1, 1, 1, 0}, 0.0, 0, ""},
      {"the period held at the span: more than 100 % left", noise_series(kNoise30, 1.0), {0, 1, 1, 1, 0}, 290.0, 0,
       ""},
  };
  for (const outcome_case& c : cases) {
    const cosine_fit_state s = user_fit(c.points, c.flags, c.period);
    EXPECT_EQ(s.error_code, c.code) << c.name;
    const bool success = c.code == 0;
    EXPECT_EQ(s.results_available, success) << c.name;
    EXPECT_EQ(s.fit_curve_shown, success) << c.name;
    const cosine_fit_report report = report_cosine_fit(s);
    EXPECT_EQ(report.line1001.rfind(success ? " Variance = " : " LSFIT2 return error code = ", 0), 0u) << c.name;
    if (!success) {
      EXPECT_EQ(report.lines, (std::vector<std::string>{report.line1001, " " + std::string(c.cause)})) << c.name;
    }
    EXPECT_EQ(cosine_graph(data_set_record(), c.points, s).find("COLOR RED\nCURVE\n") != std::string::npos, success)
        << c.name;
  }
  const cosine_fit_state above = user_fit(noise_series(kNoise30, 1.0), {0, 1, 1, 1, 0}, 290.0);
  EXPECT_GT(cosine_percent(above), 100.0);
  EXPECT_NE(report_cosine_fit(above).line1002.find(" % variance remaining"), std::string::npos);
}

// Every failing LSFIT2 code the fit's listing line names by its cause; the
// negative codes of the confidence analysis share one.
TEST(CosineOutcome, EachFailingCodeIsListedWithItsCause) {
  const std::vector<std::pair<int, std::string>> causes{
      {2, "No parameter is marked to be fitted."},
      {3, "The model cannot be evaluated at the starting values."},
      {4, "Every DY must be above 0."},
      {5, "The fit did not converge in 100 iterations."},
      {6, "The model's derivatives cannot be evaluated."},
      {7, "The fitted parameters cannot be told apart: their normal equations are singular."},
      {8, "Halving a step 100 times found no smaller sum of squares."},
      {9, "The fit was cancelled."},
      {-3, "The confidence limits of the fit could not be found."},
      {kCovarianceFailure, "The confidence limits of the fit could not be found."},
  };
  for (const auto& [code, cause] : causes) {
    cosine_fit_state s;
    s.error_code = code;
    EXPECT_EQ(report_cosine_fit(s).lines.back(), " " + cause) << code;
  }
}

// A series is fitted as it comes up to magnitudes of 1E10, so that it gives
// what the series in any ordinary unit gives; far larger ones (1E30 x) are
// fitted in a unit of their size, where LSFIT2's absolute steps of 0.001
// still move the model, and give the answer of the series itself.
TEST(CosineUnit, OnlyAnExtremeMagnitudeTakesAUnitOfItsOwn) {
  struct unit_case {
    const char* name;
    const std::vector<std::pair<float, float>>* samples;
    cosine_flags flags;
    int code;
  };
  const std::vector<unit_case> cases{
      {"period and slope fitted", &kNoise30, {1, 1, 1, 1, 1}, -5},
      {"slope fitted", &kNoise20, {0, 1, 1, 1, 1}, 0},
  };
  for (const unit_case& c : cases) {
    const cosine_fit_state plain = user_fit(noise_series(*c.samples, 1.0), c.flags);
    ASSERT_EQ(plain.error_code, c.code) << c.name;
    // 1E9 x: largest magnitude 1.4E10, just above the plain limit.
    for (const double factor : {1.0E-30, 1.0E-8, 1.0E8, 1.0E9, 1.0E30}) {
      const cosine_fit_state s = user_fit(noise_series(*c.samples, factor), c.flags);
      EXPECT_EQ(s.unit == 1.0, factor < 1.0E9) << c.name << " x " << factor;
      EXPECT_EQ(s.error_code, c.code) << c.name << " x " << factor;
      for (int k = 1; k <= kCosineParameters; ++k) {
        const double unit = k == kPeriod || k == kPhase ? 1.0 : factor;
        const auto i = static_cast<std::size_t>(k - 1);
        EXPECT_NEAR(s.fit[i] / unit, plain.fit[i], 1e-5 * std::fabs(plain.fit[i]) + 1e-12) << c.name << " x " << factor << ", " << k;
      }
    }
  }
}

// The weak rhythm's period profile (the sum of squares with the period held
// and amplitude, phase and mean fitted) stays within the region, at most
// 1.23928 x its minimum, from about 13.9 h to beyond 2000 h (scipy: 1.0084
// at 50 h, 1.0243 at 1000 h, 1.5974 at 12 h): the box's upper period bounds
// nothing and is reported so, its lower one stays. The strong rhythm's
// region is the ellipse the box describes: every side stays.
TEST(CosineLimits, ASideTheRegionReachesWellPastIsNotBounded) {
  const cosine_fit_state weak = user_fit(hourly(kWeakRhythm, 0.8f), {1, 1, 1, 1, 0});
  ASSERT_EQ(weak.error_code, 0);
  EXPECT_NEAR(weak.fit[kPeriod - 1], 34.14, 0.01);
  EXPECT_EQ(weak.lower_open[kPeriod - 1], 0);
  EXPECT_EQ(weak.upper_open[kPeriod - 1], 1);
  const cosine_fit_report report = report_cosine_fit(weak);
  EXPECT_EQ(report.lines[0].substr(0, 46), " Period     =      34.142     (     20.678    ");
  EXPECT_EQ(report.lines[0].substr(46), " ,     not bounded)");
  EXPECT_EQ(report.lines[4], " Slope      =      0.0000");  // held: no limits

  const cosine_fit_state strong = user_fit(strong_rhythm(), {1, 1, 1, 1, 0});
  ASSERT_EQ(strong.error_code, 0);
  EXPECT_EQ(strong.lower_open, (cosine_flags{0, 0, 0, 0, 0}));
  EXPECT_EQ(strong.upper_open, (cosine_flags{0, 0, 0, 0, 0}));
  EXPECT_EQ(report_cosine_fit(strong).lines[0].find("not bounded"), std::string::npos);
}

// Eight hourly samples, the period held at 24 h and amplitude, phase and
// mean fitted (k = 3, n = 8): the mean's profile is exact there, and the
// critical sum is 1.5630 x the minimum (scipy's F quantiles at (3, 5) and
// (5, 5); at (3, 4) and (4, 4) it would be 1.3269). Sides of the mean set at
// distances whose profile at 3 x lies 0.01 x the minimum on either side of
// the critical sum (tests/reference/cosine_open_limits.py).
TEST(CosineLimits, AMeanSideIsOpenExactlyWhereItsProfileStaysUnderTheCriticalSum) {
  const std::vector<float> y{9.90149211883545f,  9.95357608795166f,  10.990866661071777f, 10.129899978637695f,
                             9.245573997497559f, 10.416858673095703f, 10.935748100280762f, 11.545905113220215f};
  const cosine_fit_state fit = user_fit(hourly(y, 0.8f), {0, 1, 1, 1, 0}, 24.0);
  ASSERT_EQ(fit.error_code, 0);
  const std::size_t mean = kMean - 1;
  EXPECT_NEAR(fit.fit[mean], 11.94558589062757, 1e-5);
  EXPECT_NEAR(fit.fit_variance * 5, 3.3549254838865745, 1e-6);
  const struct {
    double distance;
    int open;
  } sides[] = {{0.7411438514776455, 1}, {0.7544261858909785, 0}};
  for (const auto& side : sides) {
    cosine_fit_state s = fit;
    s.lower[mean] = s.fit[mean] - side.distance;
    s.upper[mean] = s.fit[mean] + side.distance;
    cosine_open_limits(s);
    EXPECT_EQ(s.lower_open[mean], side.open) << side.distance;
    EXPECT_EQ(s.upper_open[mean], side.open) << side.distance;
  }
}

using testing_support::read_text;
using testing_support::write_text;

class CosineDriverOutcome : public testing_shell::driver_test {
 protected:
  void SetUp() override {
    driver_test::SetUp();
    install_rhythm_drivers();
  }

  // Reads the series, replays COSINE_CALCULATE with the argument lines and
  // checks the first result line, the stored REAL(24..29) and the curve:
  // stored and drawn exactly when the line gives the variance.
  void expect_outcome(const std::vector<data_point>& points, const std::string& arguments, const std::string& first_line) {
    std::string file = "!HANDLE = razevir outcome\n";
    for (const data_point& p : points)
      file += std::to_string(p.Y) + " " + std::to_string(p.DY) + " " + std::to_string(p.X) + " 1 -1.E35 -1.E35 -1.E35\n";
    write_text(session.root / "data" / "razevir_outcome.dat", file);
    start("Cosine", "razevir_outcome.dat");
    run(COSINE_ANALYSIS, algorithm_row_of("Cosine"), "COSINE_CALCULATE\n" + arguments);
    const bool success = first_line == " Variance = ";
    const std::string shown = get_field_text(ui::cosine_analysis::kResult1);
    EXPECT_EQ(shown.rfind(first_line, 0), 0u) << shown;
    data_set_record record;
    GET_DATA_SET_RECORD(record, 1);
    for (int slot = 24; slot <= 29; ++slot) EXPECT_EQ(is_missing(record.REAL(slot)), !success) << slot;
    if (success) {
      EXPECT_GT(record.REAL(29), 100.0f);
    }
    EXPECT_EQ(read_text(session_files().graphics_file).find("COLOR RED\nCURVE\n") != std::string::npos, success);
  }
};

// A negative code (no degree of freedom for the limits) stores nothing and
// draws no curve.
TEST_F(CosineDriverOutcome, ANegativeCodeStoresNothing) {
  std::vector<data_point> four = strong_rhythm();
  four.resize(4);
  expect_outcome(four, "12 F\n<default> T\n<default> T\n<default> T\n<default> T\n", " LSFIT2 return error code = -6");
}

// A fit with code 0 is stored at once, also when it leaves more than 100 %
// of the variance.
TEST_F(CosineDriverOutcome, ACodeZeroFitLeavingMoreThanAllTheVarianceIsStored) {
  expect_outcome(noise_series(kNoise30, 1.0), "290 F\n<default> T\n<default> T\n<default> T\n<default> F\n",
                 " Variance = ");
}

}  // namespace
}  // namespace tervalix
