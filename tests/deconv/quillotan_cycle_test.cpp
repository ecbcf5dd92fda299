// The automatic Quillotan analysis run by the DECON_automatic command in the
// driver's own loop: the pulses it finds in the seeded synthetic series of
// tests/reference/quillotan_series.py, the command block it records and the
// replay of that block, the repeat of a series without events, the repeat
// without outlying end points, and the argument lines it refuses; and the
// analysis run without a dialog on a working model of its own, seen through
// its display hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "data/data_store.h"
#include "deconv/core/deconv_model.h"
#include "deconv/core/quillotan_cycle.h"
#include "deconv/deconv_driver.h"
#include "deconv/deconv_fit_files.h"
#include "deconv/deconv_state.h"
#include "deconv/pulse_test_questions.h"
#include "deconv_work_fixture.h"
#include "model/core/pulse_model.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/questions.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "session/termination.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

constexpr double kTrueHalfLife = 45.0;
const std::vector<double> kTruePositions{95.0, 255.0, 400.0, 560.0};
constexpr double kSamplingInterval = 10.0;
const std::string kArguments = "0.05\n1\n0.05\n1\n4\n1\n1\n45\n";

// scipy's weighted least-squares optimum of the four-pulse model for the
// 72 samples: basal, C0, SD, half-life, then position and log height of
// each pulse.
std::vector<double> scipy_optimum() {
  std::ifstream in(std::string(TERVALIX_TEST_DIR) + "/reference/quillotan_72_optimum.txt");
  std::vector<double> values;
  for (double v = 0.0; in >> v;) values.push_back(v);
  values.pop_back();  // the RMS weighted residual
  return values;
}

std::vector<double> pulse_positions(const data_set_record& r) {
  std::vector<double> positions;
  for (int p = 0; p < r.INTEGER(3); ++p) positions.push_back(r.ANSWER(r.INTEGER(4) + 2 * p));
  return positions;
}

long count_of(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

class QuillotanCycle : public testing_shell::driver_test {
 protected:
  // Reads the series into the store and selects Quillotan.
  void load(const std::string& series) {
    const std::string text = read_text(std::string(TERVALIX_TEST_DIR) + "/reference/" + series);
    load_text(series, text);
  }
  void load_text(const std::string& name, const std::string& text) {
    write_text(session.root / "data" / name, text);
    install_deconv_drivers();
    start("Quillotan", name);
  }

  // Runs the Quillotan driver over the command lines and leaves at their
  // end (the fits take the events queued while they run). The random
  // generator starts from the same seed for every replay.
  void replay(const std::string& lines) {
    write_text(session.root / "run.bat", lines + "Algorithm ApEn\n");
    ASSERT_TRUE(OPEN_COMMAND_FILE((session.root / "run.bat").string()));
    seed_random(7);
    set_selected_algorithm(algorithm_row_of("Quillotan"));
    DECONV_ANALYSIS(state, algorithm_row_of("Quillotan"), kQuillotanMode);
  }

  // The model the driver ended with (its working copy outlives the call).
  const data_set_record& final_model() const { return state.copy.record; }

  deconv_state state;

  // The last recorded DECON_Automatic block, keyword and argument lines.
  std::vector<std::string> recorded_block() const {
    const std::vector<std::string> history = session.command_lines();
    const auto start = std::find(history.rbegin(), history.rend(), "DECON_Automatic");
    if (start == history.rend()) return {};
    if (std::distance(start.base() - 1, history.end()) < 9) return {};
    return {start.base() - 1, start.base() + 8};
  }
};

TEST_F(QuillotanCycle, FindsTheFourPulsesAndTheHalfLifeAndItsRecordReplaysToTheSameModel) {
  load("quillotan_72.dat");
  replay("DECON_automatic\n" + kArguments);
  const data_set_record first = final_model();
  const std::vector<double> positions = pulse_positions(first);
  ASSERT_EQ(positions.size(), kTruePositions.size());
  for (std::size_t p = 0; p < positions.size(); ++p) {
    EXPECT_NEAR(positions[p], kTruePositions[p], kSamplingInterval) << p;
  }
  EXPECT_NEAR(first.ANSWER(4), kTrueHalfLife, 0.15 * kTrueHalfLife);
  // The final fit frees every parameter: it reaches the optimum scipy finds.
  const std::vector<double> optimum = scipy_optimum();
  ASSERT_EQ(optimum.size(), 12u);
  for (int k = 1; k <= 12; ++k) {
    const double tolerance = k <= 4 ? 0.01 * std::fabs(optimum[k - 1]) : k % 2 == 1 ? 0.5 : 0.02;
    EXPECT_NEAR(first.ANSWER(k), optimum[static_cast<std::size_t>(k - 1)], tolerance) << k;
  }
  EXPECT_EQ(first.COLUMN_TITLE[4], "CalcCon");
  EXPECT_EQ(first.COLUMN_TITLE[5], "CalcSec");

  const std::vector<std::string> log = session.log_lines();
  EXPECT_EQ(count_of(log, "Quillotan Command Executed"), 1);
  EXPECT_TRUE(contains(log, "Summary of Secretion Results:"));  // the listing, copied at the end
  const std::vector<std::string> block = recorded_block();
  EXPECT_EQ(block, (std::vector<std::string>{"DECON_Automatic", "        5.000000E-02", "    1",
                                              "        5.000000E-02", "    1", "         4.00000", "    1",
                                              "    1", "         45.0000"}));

  std::string lines;
  for (const std::string& line : block) lines += line + "\n";
  replay(lines);
  const data_set_record again = final_model();
  EXPECT_EQ(pulse_positions(again), positions);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(again.ANSWER(k), first.ANSWER(k)) << k;
  EXPECT_EQ(recorded_block(), block);
}

TEST_F(QuillotanCycle, ASeriesWithoutEventsIsAnalysedTwiceAndEndsWithoutPulses) {
  load("quillotan_flat.dat");
  replay("DECON_automatic\n" + kArguments);
  EXPECT_EQ(final_model().INTEGER(3), 0);
  const std::vector<std::string> log = session.log_lines();
  EXPECT_EQ(count_of(log, " No secretion events located!"), 1);
  EXPECT_EQ(count_of(log, " So repeat the analysis once!"), 1);
  EXPECT_EQ(count_of(log, "Quillotan Command Executed"), 1);
  EXPECT_EQ(count_of(log, "Autocorrelation Analysis for Weighted Residuals"), 2);  // the end of each run
}

// The weighted chi-square per point in use of the model against the points,
// and the model's concentration at the first point.
std::pair<double, double> chi2_per_point_and_first_concentration(const data_set_record& model,
                                                                  std::vector<data_point> points) {
  int error = 0;
  PULSE_MODEL_CURVE(points, model, error);
  EXPECT_EQ(error, 0);
  double chi2 = 0.0;
  int n = 0;
  for (const data_point& p : points) {
    if (p.REPS <= 0) continue;
    const double r = (static_cast<double>(p.Y) - p.FX1) / p.DY;
    chi2 += r * r;
    ++n;
  }
  return {chi2 / n, points.front().FX1};
}

// Series without pulses, flat and drifting, with their noise drawn at their
// known uncertainties (tests/reference/pulse_free_series.py; the noise of
// the flat one at 9.7 makes one pulse that holds at P = 0.05). A refused fit
// leaves the model it started from, which no fit produced; the SD of the
// pulses is freed only with a pulse, so that the cycle and its repeat fit
// what they free, and the model stored is the cycle's last fit, the one the
// listing copied into the log ends with. It fits the data: a chi-square per
// point near 1 and the concentration at the first sample within the noise.
class PulseFreeQuillotan : public QuillotanCycle, public testing::WithParamInterface<const char*> {};

TEST_P(PulseFreeQuillotan, StoresTheModelThatFitsTheSeries) {
  const std::string series = GetParam();
  load(series);
  replay("DECON_automatic\n" + kArguments + "STORE_RESULTS\n");
  const std::vector<std::string> log = session.log_lines();
  EXPECT_EQ(count_of(log, "Current Results Stored"), 1);
  data_set_record stored;
  std::vector<data_point> points;
  GET_DATA_SET_RECORD(stored, CURRENT_DATA_SET());
  GET_DATA_SET_POINTS(CURRENT_DATA_SET(), points);
  const auto [chi2, first] = chi2_per_point_and_first_concentration(stored, points);
  EXPECT_LT(chi2, 1.6);
  EXPECT_NEAR(first, points.front().Y, 3.0 * points.front().DY);
  const auto basal = std::find_if(log.rbegin(), log.rend(), [](const std::string& line) {
    return line.rfind("     BASAL SEC.", 0) == 0;
  });
  ASSERT_NE(basal, log.rend());
  EXPECT_NE(basal->find(trim(format_values("(1PG12.5)", stored.ANSWER(1)))), std::string::npos)
      << *basal << " against " << stored.ANSWER(1);
}

INSTANTIATE_TEST_SUITE_P(Series, PulseFreeQuillotan,
                         testing::Values("pulse_free_flat_2.dat", "pulse_free_rising.dat", "pulse_free_falling.dat",
                                         "pulse_free_flat_10.dat"));

Event quillotan_button() {
  Event event;
  event.kind = kEventPushButton;
  event.window = 118;
  event.value1 = event.value2 = 1051;
  return event;
}

// The button asks its questions first: Cancel starts nothing.
TEST_F(QuillotanCycle, TheButtonAsksBeforeItStartsAndCancelStartsNothing) {
  load("quillotan_flat.dat");
  queue_box_answer(kAnswerCancel);
  post_event(quillotan_button());
  set_selected_algorithm(algorithm_row_of("Quillotan"));
  EXPECT_THROW(DECONV_ANALYSIS(state, algorithm_row_of("Quillotan"), kQuillotanMode), testing_shell::session_ended);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "You have not used Prelumen");
  EXPECT_NE(final_model().COLUMN_TITLE[4], "CalcCon");  // the command did not run
  EXPECT_EQ(final_model().INTEGER(3), 0);
}

// Yes to the Prelumen question builds and fits Prelumen's model, which
// leaves nothing more to ask; the analysis then runs from that model. The
// fits take the events queued behind the button, so the session ends for
// want of events (and deletes its files): the driver's state tells the rest.
TEST_F(QuillotanCycle, TheButtonRunsTheAnalysisFromPrelumensModel) {
  load("quillotan_72.dat");
  queue_box_answer(kAnswerYes);
  post_event(quillotan_button());
  set_selected_algorithm(algorithm_row_of("Quillotan"));
  seed_random(7);
  EXPECT_THROW(DECONV_ANALYSIS(state, algorithm_row_of("Quillotan"), kQuillotanMode), testing_shell::session_ended);
  EXPECT_EQ(asked_questions().size(), 2u);  // the title and text of the Prelumen question
  EXPECT_EQ(final_model().COLUMN_TITLE[4], "CalcCon");
  const std::vector<double> positions = pulse_positions(final_model());
  ASSERT_EQ(positions.size(), kTruePositions.size());
  for (std::size_t p = 0; p < positions.size(); ++p) {
    EXPECT_NEAR(positions[p], kTruePositions[p], kSamplingInterval) << p;
  }
}

// The first Cancel stops the basal fit, which the run goes on from; the
// second stops the first Calculate and with it the analysis.
TEST_F(QuillotanCycle, CancelDuringACalculateEndsTheAnalysisWithoutResidualTests) {
  load("quillotan_72.dat");
  Event cancel;
  cancel.kind = kEventPushButton;
  cancel.value1 = cancel.value2 = 2;
  post_event(cancel);
  post_event(cancel);
  replay("DECON_automatic\n" + kArguments);
  EXPECT_EQ(final_model().INTEGER(3), 0);
  const std::vector<std::string> log = session.log_lines();
  EXPECT_TRUE(contains(log, "Quillotan Command Executed"));
  EXPECT_FALSE(contains(log, "Autocorrelation Analysis for Weighted Residuals"));
}

// The half-life (0.1) and secretion SD are held far below the sampling
// interval, so that a pulse reaches no sample more than minutes after it,
// and a pulse must have a P below 0.001: the high last point stays above the
// curve. (With P 0.05, or three high points, the fit places a pulse within
// two minutes before the last point and keeps it.)
TEST_F(QuillotanCycle, AHighLastPointIsLeftOutOfARepeatAndGetsItsReplicatesBack) {
  std::vector<std::string> lines = read_lines(std::string(TERVALIX_TEST_DIR) + "/reference/quillotan_flat.dat");
  std::string& last = lines.back();
  const std::size_t blank = last.find(' ');
  last = std::to_string(std::stod(last.substr(0, blank)) + 3.0) + last.substr(blank);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  load_text("trailing.dat", text);
  replay("DECON_automatic\n0.001\n1\n0.05\n0\n0.5\n1\n0\n0.1\nSTORE_RESULTS\n");
  const std::vector<std::string> log = session.log_lines();
  EXPECT_EQ(count_of(log, " First/Last points are outliers !"), 1);
  EXPECT_EQ(count_of(log, " So, the analysis was repeated without them!"), 1);
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(1, points);
  EXPECT_TRUE(std::all_of(points.begin(), points.end(), [](const data_point& p) { return p.REPS == 2; }));
}

// A stage goes on while twice the parameters of the model (4 + nPk) do not
// exceed the valid points.
TEST(QuillotanStages, ParametersReachThePointsBeyondHalfTheirCount) {
  EXPECT_FALSE(quillotan_parameters_reach_points(0, 8));
  EXPECT_TRUE(quillotan_parameters_reach_points(0, 7));
  EXPECT_FALSE(quillotan_parameters_reach_points(3, 14));
  EXPECT_TRUE(quillotan_parameters_reach_points(3, 13));
}

// A pulse-free series of 12 hours every 20 minutes on a drifting basal
// secretion: freed, the half-life ran to about 21 500 minutes and the basal
// secretion below 0, the drift taken for concentration that never decays.
TEST_F(QuillotanCycle, TheSdAndTheEliminationOnceFreedStayWithinTheirPhysicalLimits) {
  load("quillotan_drift_37.dat");
  replay("DECON_automatic\n0.05\n1\n0.02\n1\n5\n1\n1\n50\n");
  const data_set_record& r = final_model();
  EXPECT_GE(r.ANSWER(1), 0.0);
  EXPECT_LE(r.ANSWER(4), 720.0);
  EXPECT_LE(r.ANSWER(3), r.ANSWER(4));
}

// Each limit on both sides: a series of 10 points over 90 minutes, one or
// two half-lives; the fit flags of P(1..6) are set before. The model before
// the fit held the same values, so that one beyond a limit goes to it.
TEST(QuillotanPhysicalLimits, BasalSdAndEliminationAreHeldAtTheirLimits) {
  std::vector<data_point> points(10);
  for (std::size_t i = 0; i < points.size(); ++i) points[i].X = 10.0f * static_cast<float>(i);
  struct limit_case {
    const char* name;
    std::vector<double> P;     // P(1..) up to the last elimination parameter
    std::vector<double> held;  // the values after, those held with flag 0
    std::vector<int> flags;
  };
  const std::vector<limit_case> cases{
      {"within", {0.1, 1.0, 5.0, 40.0}, {0.1, 1.0, 5.0, 40.0}, {1, 1, 1, 1}},
      {"basal 0", {0.0, -1.0, 5.0, 40.0}, {0.0, -1.0, 5.0, 40.0}, {1, 1, 1, 1}},
      {"negative basal", {-1e-6, 1.0, 5.0, 40.0}, {0.0, 1.0, 5.0, 40.0}, {0, 1, 1, 1}},
      {"SD at the half-life", {0.1, 1.0, 40.0, 40.0}, {0.1, 1.0, 40.0, 40.0}, {1, 1, 1, 1}},
      {"SD beyond the half-life", {0.1, 1.0, 40.5, 40.0}, {0.1, 1.0, 40.0, 40.0}, {1, 1, 0, 1}},
      {"half-life the span", {0.1, 1.0, 5.0, 90.0}, {0.1, 1.0, 5.0, 90.0}, {1, 1, 1, 1}},
      {"half-life beyond the span", {0.1, 1.0, 5.0, 20000.0}, {0.1, 1.0, 5.0, 90.0}, {1, 1, 1, 0}},
      {"two half-lives", {0.1, 1.0, 5.0, 20.0, 0.5, 80.0}, {0.1, 1.0, 5.0, 20.0, 0.5, 80.0}, {1, 1, 1, 1, 1, 1}},
      {"SD beyond the mean of two", {0.1, 1.0, 51.0, 20.0, 0.5, 80.0}, {0.1, 1.0, 50.0, 20.0, 0.5, 80.0},
       {1, 1, 0, 1, 1, 1}},
      {"fraction 1", {0.1, 1.0, 5.0, 20.0, 1.0, 80.0}, {0.1, 1.0, 5.0, 20.0, 1.0, 80.0}, {1, 1, 1, 1, 1, 1}},
      {"fraction above 1", {0.1, 1.0, 5.0, 20.0, 1.25, 80.0}, {0.1, 1.0, 5.0, 20.0, 1.0, 80.0}, {1, 1, 1, 1, 0, 1}},
      {"negative fraction", {0.1, 1.0, 5.0, 20.0, -0.25, 80.0}, {0.1, 1.0, 5.0, 20.0, 0.0, 80.0},
       {1, 1, 1, 1, 0, 1}},
  };
  for (const limit_case& c : cases) {
    data_set_record r;
    r.INTEGER(1) = c.P.size() == 4 ? 1 : 2;
    r.INTEGER(2) = 4;
    r.INTEGER(3) = 0;
    r.INTEGER(4) = 2 * r.INTEGER(1) + 3;
    for (std::size_t k = 0; k < c.P.size(); ++k) {
      r.ANSWER(static_cast<int>(k) + 1) = c.P[k];
      r.FIT_FLAG(static_cast<int>(k) + 1) = 1;
    }
    const bool any_held = std::find(c.flags.begin(), c.flags.end(), 0) != c.flags.end();
    const data_set_record before = r;
    EXPECT_EQ(hold_within_physical_limits(r, points, before), any_held) << c.name;
    for (std::size_t k = 0; k < c.P.size(); ++k) {
      EXPECT_DOUBLE_EQ(r.ANSWER(static_cast<int>(k) + 1), c.held[k]) << c.name << " P(" << k + 1 << ")";
      EXPECT_EQ(r.FIT_FLAG(static_cast<int>(k) + 1), c.flags[k]) << c.name << " P(" << k + 1 << ")";
    }
  }
}

// A parameter beyond its limits goes back to its value before the fit when
// that was within them, to the limit when it was not.
TEST(QuillotanPhysicalLimits, AParameterGoesBackToItsValueBeforeTheFitWhenThatWasWithinItsLimits) {
  std::vector<data_point> points(10);
  for (std::size_t i = 0; i < points.size(); ++i) points[i].X = 10.0f * static_cast<float>(i);
  data_set_record r;
  r.INTEGER(1) = 1;
  r.INTEGER(2) = 4;
  r.INTEGER(4) = 5;
  data_set_record before = r;
  const std::vector<double> fitted{-0.01, 1.0, 60.0, 6251.0};
  const std::vector<double> earlier{0.04, 1.2, 5.0, 50.0};
  for (int k = 1; k <= 4; ++k) {
    r.ANSWER(k) = fitted[static_cast<std::size_t>(k - 1)];
    r.FIT_FLAG(k) = 1;
    before.ANSWER(k) = earlier[static_cast<std::size_t>(k - 1)];
  }
  const data_set_record fitted_record = r;
  std::vector<std::string> held;
  EXPECT_TRUE(hold_within_physical_limits(r, points, before, &held));
  EXPECT_EQ(held, (std::vector<std::string>{" BASAL SEC. fitted -1.000000E-02 passed its limit 0.00000",
                                             " HALF-LIFE(1) fitted 6251.00 passed its limit 90.0000",
                                             " SEC.SD. fitted 60.0000 passed its limit 50.0000"}));
  // A half-life may run beyond the span when asked: only the others are held.
  data_set_record long_kept = fitted_record;
  EXPECT_TRUE(hold_within_physical_limits(long_kept, points, before, nullptr, false));
  EXPECT_EQ(long_kept.ANSWER(4), 6251.0);
  EXPECT_EQ(long_kept.ANSWER(3), 60.0);  // below the mean half-life, now that long
  EXPECT_EQ(r.ANSWER(1), 0.04);
  EXPECT_EQ(r.ANSWER(2), 1.0);  // within its limits: as fitted and free
  EXPECT_EQ(r.ANSWER(3), 5.0);
  EXPECT_EQ(r.ANSWER(4), 50.0);
  EXPECT_EQ(r.FIT_FLAG(1) + r.FIT_FLAG(2) + r.FIT_FLAG(3) + r.FIT_FLAG(4), 1);
  // Before the fit the half-life was beyond the span already: the limit.
  before.ANSWER(4) = 100.0;
  r.ANSWER(4) = 6251.0;
  EXPECT_TRUE(hold_within_physical_limits(r, points, before));
  EXPECT_EQ(r.ANSWER(4), 90.0);
}

TEST(QuillotanEndPoints, TrailingOutliersAboveTheCurveAndAFirstOutlierBelowItAreExcluded) {
  struct end_case {
    const char* name;
    std::vector<float> residuals;  // Y - FX1
    std::vector<bool> outliers;
    std::vector<int> reps_after;
  };
  const std::vector<end_case> cases{
      {"three trailing above", {0, 0, 0, 5, 5, 5}, {false, false, false, true, true, true}, {2, 2, 2, 0, 0, 0}},
      {"fourth from the end is no outlier", {0, 0, 5, 5, 5, 5}, {false, false, false, true, true, true},
       {2, 2, 2, 0, 0, 0}},
      {"last below the curve stops the run", {0, 0, 0, 5, 5, -5}, {false, false, false, true, true, true},
       {2, 2, 2, 2, 2, 2}},
      {"first below", {-5, 0, 0, 0, 0, 0}, {true, false, false, false, false, false}, {0, 2, 2, 2, 2, 2}},
      {"first above stays", {5, 0, 0, 0, 0, 0}, {true, false, false, false, false, false}, {2, 2, 2, 2, 2, 2}},
      {"second is never excluded", {0, -5, 0, 0, 0, 0}, {false, true, false, false, false, false},
       {2, 2, 2, 2, 2, 2}},
  };
  for (const end_case& c : cases) {
    std::vector<data_point> points(c.residuals.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      points[i].FX1 = 10.0f;
      points[i].Y = 10.0f + c.residuals[i];
      points[i].REPS = 2;
    }
    const bool any = c.reps_after != std::vector<int>(points.size(), 2);
    EXPECT_EQ(exclude_outlying_end_points(points, c.outliers), any) << c.name;
    std::vector<int> reps;
    for (const data_point& p : points) reps.push_back(p.REPS);
    EXPECT_EQ(reps, c.reps_after) << c.name;
  }
}

// Each bad line refuses the command before anything changes: nothing is
// logged as executed or recorded, and no fit runs. The refusal ends the run
// as failed: the Clear after the arguments is never read, and the driver
// leaves by the event posted before.
TEST_F(QuillotanCycle, ReplayedArgumentsOutOfTheirRangeRefuseTheCommand) {
  load("quillotan_flat.dat");
  struct argument_case {
    const char* arguments;
    const char* refusal;
  };
  const std::vector<argument_case> cases{
      {"0.0008\n1\n0.05\n1\n4\n1\n1\n45",
       "DECON_automatic refused: argument line 1, triage P \"0.0008\" is not a number from 9E-04 to 0.45."},
      {"0.46\n1\n0.05\n1\n4\n1\n1\n45",
       "DECON_automatic refused: argument line 1, triage P \"0.46\" is not a number from 9E-04 to 0.45."},
      {"\n1\n0.05\n1\n4\n1\n1\n45",
       "DECON_automatic refused: argument line 1, triage P \"\" is not a number from 9E-04 to 0.45."},
      {"0.05\n2\n0.05\n1\n4\n1\n1\n45",
       "DECON_automatic refused: argument line 2, fit BASAL SEC. \"2\" is not a number from 0 to 1."},
      {"0.05\n1\nbasal\n1\n4\n1\n1\n45",
       "DECON_automatic refused: argument line 3, BASAL SEC. \"basal\" is not a number from -1E+30 to 1E+30."},
      {"0.05\n1\n0.05\n1\n0\n1\n1\n45",
       "DECON_automatic refused: argument line 5, SEC.SD. \"0\" is not a number above 0 up to 1E+06."},
      {"0.05\n1\n0.05\n1\n4\n1\n-1\n45",
       "DECON_automatic refused: argument line 7, fit the half-lives \"-1\" is not a number from 0 to 1."},
      {"0.05\n1\n0.05\n1\n4\n1\n1\n-45",
       "DECON_automatic refused: argument line 8, half-life \"-45\" is not a number above 0 up to 1E+06."},
      {"0.05\n1\n0.05\n1\n4\n2\n1\n45\n0.5\n0",
       "DECON_automatic refused: argument line 10, half-life \"0\" is not a number above 0 up to 1E+06."},
  };
  for (const argument_case& c : cases) {
    const long before = count_of(session.log_lines(), c.refusal);
    queue_box_answer(kAnswerYes);
    Event leave;
    leave.kind = kEventMenuSelect;
    leave.value1 = algorithm_item_id(algorithm_row_of("ApEn"));
    post_event(leave);
    replay(std::string("DECON_automatic\n") + c.arguments + "\nDECON_CLEAR\n");
    EXPECT_EQ(count_of(session.log_lines(), c.refusal), before + 1) << c.arguments;
    EXPECT_TRUE(run_failed()) << c.arguments;
  }
  EXPECT_FALSE(contains(session.log_lines(), "Clear Peaks"));
  EXPECT_FALSE(contains(session.log_lines(), "Quillotan Command Executed"));
  EXPECT_TRUE(recorded_block().empty());
  EXPECT_FALSE(contains(session.log_lines(), "Summary of Secretion Results:"));
  EXPECT_EQ(final_model().INTEGER(1), 1);  // the two half-lives of the last case were not taken
}

// Seven points leave no room for a pulse: the analysis only fits the
// model without pulses, and ends.
TEST_F(QuillotanCycle, TheLimitsOfTheTriagePAreAccepted) {
  std::string seven = "!HANDLE = razevir short\n";
  for (int i = 0; i < 7; ++i) {
    seven += std::to_string(3.0 + 0.1 * (i % 3)) + " 0.3 " + std::to_string(10 * i) + " 2 -1.E35 -1.E35 -1.E35\n";
  }
  load_text("seven.dat", seven);
  for (const char* p : {"0.0009", "0.45"}) {
    replay(std::string("DECON_automatic\n") + p + "\n1\n0.05\n1\n4\n1\n1\n45\n");
    EXPECT_EQ(recorded_block().at(1), trim_right(format_values("(1PG20.6)", std::stof(p)))) << p;
  }
  EXPECT_EQ(final_model().INTEGER(3), 0);
}

TEST_F(QuillotanCycle, TheDeconvAnalysisRefusesTheAutomaticCommand) {
  load("quillotan_flat.dat");
  queue_box_answer(kAnswerYes);
  write_text(session.root / "run.bat", "DECON_automatic\n" + kArguments + "Algorithm ApEn\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE((session.root / "run.bat").string()));
  set_selected_algorithm(algorithm_row_of("Deconv"));
  DECONV_ANALYSIS(state, algorithm_row_of("Deconv"), kDeconvMode);
  EXPECT_TRUE(contains(session.log_lines(),
                       "DECON_automatic: the automatic analysis runs in the Quillotan analysis only."));
  EXPECT_FALSE(contains(session.log_lines(), "Quillotan Command Executed"));
}

// The analysis without a dialog: a working model of its own, the settings
// and hooks that record what it shows and logs.
struct unattended_analysis : deconv_testing::session_root {
  deconv_testing::recording_display shown;
  std::vector<std::string> logged;
  std::vector<std::string> told;
  calculation_observer hooks = shown.display();
  quillotan_settings settings{0.05f, 1, 1, 1, true};
  fit_outputs files = file_outputs(root.file("run.lst"), root.file("run.bst"));

  // The log lines and the titles and texts of the boxes an analysis returned.
  quillotan_result record(quillotan_result result) {
    for (const calculation_notice& notice : result.notices) {
      if (notice.what == calculation_notice::kind::kLog) logged.push_back(notice.text);
      if (notice.what == calculation_notice::kind::kFailure) {
        const box_words words = words_of(notice.failure);
        told.insert(told.end(), {words.title, words.text});
      }
    }
    return result;
  }

  quillotan_result run(deconv_testing::working_model& m) {
    m.refresh();
    deconv_work& work = m;
    seed_random(7);
    return record(run_quillotan(work, settings, hooks, files, program_generator()));
  }
};

constexpr double kBasal = 0.02;
constexpr double kBaseline = kBasal * 45.0 / 0.6931471805599453;
const std::vector<deconv_testing::pulse> kTruePulses{{95.0, -0.3}, {255.0, -0.3}, {400.0, -0.3}, {560.0, -0.3}};

// 72 samples every 10 minutes of the four pulses on their basal secretion,
// the working model starting from basal 0.02, SD 5, half-life 50 and no pulse.
deconv_testing::working_model four_pulse_series() {
  using namespace deconv_testing;
  working_model m = one_half_life_model(kBasal, kBaseline, 5.0, 50.0, {}, 72, 10.0f);
  working_model truth = one_half_life_model(kBasal, kBaseline, 4.0, 45.0, kTruePulses, 72, 10.0f);
  noisy_data_from(m, truth.record);
  return m;
}

TEST(QuillotanWithoutDialog, FindsThePulsesAndShowsAndLogsThroughItsHooks) {
  unattended_analysis a;
  deconv_testing::working_model m = four_pulse_series();
  const quillotan_result result = a.run(m);
  EXPECT_EQ(result.end, quillotan_end::kDone);
  EXPECT_TRUE(result.results);
  const std::vector<double> found = pulse_positions(m.record);
  ASSERT_EQ(found.size(), kTruePulses.size());
  for (std::size_t p = 0; p < found.size(); ++p) EXPECT_NEAR(found[p], kTruePulses[p].position, 10.0) << p;
  EXPECT_NEAR(m.record.ANSWER(4), 45.0, 0.15 * 45.0);
  const std::vector<std::string> status = a.shown.texts_of(fit_report::kAutomaticStatus);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.front(), "0001");
  EXPECT_EQ(status.back(), "0003");
  EXPECT_TRUE(contains(a.logged, "Autocorrelation Analysis for Weighted Residuals"));  // the listing, at the end
  EXPECT_TRUE(a.told.empty());
  EXPECT_TRUE(std::all_of(m.points.begin(), m.points.end(), [](const data_point& p) { return p.REPS == 1; }));
}

// A series with nothing to fit, no point in use or every point in use at the
// same concentration, ends the analysis at its first Calculate with the
// reason logged and told in a box.
TEST(QuillotanWithoutDialog, ASeriesWithNothingToFitEndsWithTheReasonLoggedAndTold) {
  struct unfittable {
    const char* name;
    std::function<void(data_point&)> change;
    std::string reason;
  };
  const std::vector<unfittable> cases = {
      {"no point in use", [](data_point& p) { p.REPS = 0; },
       "No point of this data set is in use: there is nothing to fit."},
      {"one concentration", [](data_point& p) { p.Y = 5.0f; },
       "Every point in use has the same concentration: there is nothing to fit."},
  };
  for (const unfittable& c : cases) {
    SCOPED_TRACE(c.name);
    unattended_analysis a;
    deconv_testing::working_model m = four_pulse_series();
    for (data_point& p : m.points) c.change(p);
    EXPECT_EQ(a.run(m).end, quillotan_end::kNotFittable);
    EXPECT_TRUE(contains(a.logged, c.reason));
    EXPECT_EQ(a.told, (std::vector<std::string>{"Calculate", c.reason}));
  }
}

// The analysis through the driver's files, its fits drawing from the
// program's generator, and through texts, drawing from a generator of its
// own with the same seed: the same model to the bit, the same listing and
// answer file, log and status texts, and the two generators at the same
// place after; the program's generator untouched by the second.
TEST(QuillotanWithoutDialog, TheDriversFilesHoldWhatTheAnalysisHandsToTextsWithItsOwnGenerator) {
  unattended_analysis through_files;
  deconv_testing::working_model m = four_pulse_series();
  deconv_testing::working_model same = m;
  through_files.run(m);
  const random_state program_after = save_random_state();

  unattended_analysis through_texts;
  fit_texts texts;
  random_generator random(7);
  same.refresh();
  deconv_work& work = same;
  through_texts.record(run_quillotan(work, through_texts.settings, through_texts.hooks, texts.outputs(), random));

  EXPECT_EQ(m.record.ANSWER_TABLE, same.record.ANSWER_TABLE);
  EXPECT_EQ(m.record.FIT_FLAG_TABLE, same.record.FIT_FLAG_TABLE);
  EXPECT_EQ(m.record.INTEGER_TABLE, same.record.INTEGER_TABLE);
  EXPECT_EQ(read_text(through_files.root.file("run.lst")), texts.listing);
  EXPECT_EQ(read_text(through_files.root.file("run.bst")), texts.answers);
  EXPECT_EQ(through_files.logged, through_texts.logged);
  EXPECT_EQ(through_files.shown.texts_of(fit_report::kAutomaticStatus),
            through_texts.shown.texts_of(fit_report::kAutomaticStatus));
  EXPECT_TRUE(std::equal(std::begin(random.state.words), std::end(random.state.words),
                         std::begin(program_after.words)));
  const random_state program_now = save_random_state();
  EXPECT_TRUE(std::equal(std::begin(program_now.words), std::end(program_now.words), std::begin(program_after.words)));
}

// A first concentration at or below 0 gives the basal secretion no start of
// its own: the fit of the basal secretion alone starts from 0.01 and moves
// it, so that the search for pulses starts from a fitted basal secretion.
// The analysis is cancelled at its first Calculate.
TEST(QuillotanWithoutDialog, TheSearchStartsFromAFittedBasalSecretionWhenTheFirstConcentrationIsNotAbove0) {
  for (const float first : {0.0f, -0.2f}) {
    unattended_analysis a;
    deconv_testing::working_model m = four_pulse_series();
    m.points[0].Y = first;
    m.record.ANSWER(1) = 0.0;
    double basal_at_search = -1.0;
    a.hooks.progress = [&](fit_report kind, const std::string&) {
      if (kind == fit_report::kAutomaticStatus && basal_at_search < 0.0) basal_at_search = m.record.ANSWER(1);
    };
    a.hooks.cancel_requested = [&] { return basal_at_search >= 0.0; };
    EXPECT_EQ(a.run(m).end, quillotan_end::kCancelled) << first;
    EXPECT_GT(basal_at_search, 0.5 * kBasal) << first;
    EXPECT_LT(basal_at_search, 3.0 * kBasal) << first;
  }
}

// 12 hours of razevir every 20 minutes (the pulse benchmark grid's
// s20_two_hl, tuning seed 1): nine pulses, SD 5.8 minutes, half-lives 25.7
// and 95.8 minutes. The search from SD 5 and half-life 50 finds all nine;
// freed, the half-life runs to about 6000 minutes with a basal secretion
// below 0. Held at their limits (a half-life of 720, basal 0) the model
// keeps four pulses, at a variance of 1.6; held where they were, nine at
// 0.4, and the analysis goes on from there.
TEST(QuillotanWithoutDialog, AnEliminationRunningAwayIsHeldWhereTheModelFitsBetter) {
  const std::vector<std::pair<float, float>> samples{
      {3.9568f, 0.259639f},  {3.03468f, 0.246385f}, {3.19632f, 0.250449f}, {4.89106f, 0.414886f},
      {5.33481f, 0.365562f}, {4.5461f, 0.328892f},  {6.23849f, 0.465915f}, {6.23078f, 0.481769f},
      {5.09585f, 0.420176f}, {6.36854f, 0.522916f}, {6.12924f, 0.465135f}, {5.44666f, 0.41117f},
      {5.12867f, 0.37319f},  {5.98529f, 0.400444f}, {5.07958f, 0.375162f}, {4.64038f, 0.344735f},
      {4.90659f, 0.332112f}, {5.59537f, 0.437848f}, {5.01115f, 0.390652f}, {6.149f, 0.460496f},
      {5.79458f, 0.44592f},  {5.73829f, 0.395859f}, {6.53634f, 0.473443f}, {6.41315f, 0.47355f},
      {6.21712f, 0.417151f}, {5.54645f, 0.377279f}, {4.77898f, 0.347992f}, {4.62528f, 0.325689f},
      {4.21288f, 0.313985f}, {5.00976f, 0.363714f}, {4.8463f, 0.334414f},  {4.23653f, 0.311799f},
      {3.56511f, 0.294899f}, {4.00916f, 0.287446f}, {5.24908f, 0.428684f}, {5.24149f, 0.384834f},
      {5.21453f, 0.347172f}};
  const std::vector<double> true_positions{49.4, 117.9, 172.9, 255.0, 329.3, 377.3, 437.6, 569.3, 670.7};
  unattended_analysis a;
  deconv_testing::working_model m =
      deconv_testing::one_half_life_model(0.0, 0.0, 5.0, 50.0, {}, static_cast<int>(samples.size()), 20.0f);
  for (std::size_t i = 0; i < samples.size(); ++i) std::tie(m.points[i].Y, m.points[i].DY) = samples[i];
  set_default_pulse_model(m.record, m.points);
  m.record.ANSWER(1) = 0.02;
  m.record.ANSWER(3) = 5.0;
  EXPECT_EQ(a.run(m).end, quillotan_end::kDone);
  EXPECT_LT(m.record.ANSWER(4), 720.0);
  const std::vector<double> found = pulse_positions(m.record);
  for (double t : true_positions) {
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [t](double f) { return std::fabs(f - t) <= 40.0; })) << t;
  }
}

// A series without pulses, flat or drifting at a basal secretion, with the
// SD and half-life freed: the cycle and its repeat free the SD of the pulses
// only with a pulse to fit it by, so no fit of theirs is refused ("SEC.SD.
// is fitted, but the model has no pulse" left the unfitted start), and the
// analysis ends with results.
TEST(QuillotanWithoutDialog, APulseFreeSeriesHasNoFitRefused) {
  struct level_case {
    const char* name;
    double basal, C0;
  };
  for (const level_case& c : {level_case{"flat", kBasal, kBaseline}, level_case{"rising", kBasal, 0.5 * kBaseline},
                              level_case{"falling", kBasal, 2.0 * kBaseline}}) {
    unattended_analysis a;
    deconv_testing::working_model m = deconv_testing::one_half_life_model(kBasal, kBaseline, 5.0, 50.0, {}, 48, 15.0f);
    const deconv_testing::working_model truth =
        deconv_testing::one_half_life_model(c.basal, c.C0, 5.0, 45.0, {}, 48, 15.0f);
    deconv_testing::noisy_data_from(m, truth.record);
    const quillotan_result result = a.run(m);
    const std::vector<std::string> progress = a.shown.texts_of(fit_report::kProgress);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), "Invalid Parameter Selection"), 0) << c.name;
    EXPECT_TRUE(result.results) << c.name;
  }
}

// Sixteen hours every 8 minutes without a pulse, the basal level drifting up
// or down by 40 % (CV 5 %, the noise drawn from a seeded Mersenne twister by
// Box-Muller, so that it is the same everywhere). Where the significance test
// or triage takes away the last pulse a Calculate found, the refit that
// follows frees no SD of pulses: before, it was refused (SEC.SD. fitted, no
// pulse) and the analysis went on from the model it started from.
TEST(QuillotanWithoutDialog, TheRefitAfterTheLastPulseIsTakenAwayIsNotRefused) {
  struct drift_case {
    const char* name;
    unsigned seed;
    double from, to;  // the level at the first and the last sample, over the steady one
  };
  for (const drift_case& c : {drift_case{"up", 2, 1.0, 1.4}, drift_case{"down", 1, 1.3, 0.9}}) {
    std::mt19937 gen(c.seed);
    const auto uniform = [&gen] { return (static_cast<double>(gen()) + 0.5) / 4294967296.0; };
    unattended_analysis a;
    deconv_testing::working_model m = deconv_testing::one_half_life_model(kBasal, kBaseline, 5.0, 50.0, {}, 121, 8.0f);
    for (data_point& p : m.points) {
      const double level = kBaseline * (c.from + (c.to - c.from) * p.X / 960.0);
      const double z = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * std::numbers::pi * uniform());
      p.DY = static_cast<float>(0.05 * level);
      p.Y = static_cast<float>(level + z * p.DY);
    }
    const quillotan_result result = a.run(m);
    const std::vector<std::string> progress = a.shown.texts_of(fit_report::kProgress);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), "Invalid Parameter Selection"), 0) << c.name;
    EXPECT_EQ(result.end, quillotan_end::kDone) << c.name;
    EXPECT_TRUE(result.results) << c.name;
  }
}

// Six hours of razevir every 5 minutes on a drifting basal secretion, no
// pulse, samples missing (REPS 0), from SD 5 and half-life 50. The
// Calculate that frees the SD and the half-life takes away the two pulses
// found and runs the half-life past the span; every Calculate with it held
// is refused (the SD is fitted with no pulse left), which leaves the last
// fit, the model the hold was made from. Held again, that repeated without
// end and without a poll for Cancel; the analysis goes on from it instead.
TEST(QuillotanWithoutDialog, AHoldWhoseCalculatesAreAllRefusedIsNotMadeAgain) {
  std::vector<std::array<float, 4>> samples;  // Y, DY, X, REPS
  for (const std::string& line :
       read_lines(std::string(TERVALIX_TEST_DIR) + "/reference/quillotan_drift_gaps.dat")) {
    std::array<float, 4> s{};
    if (!line.starts_with("!") && std::sscanf(line.c_str(), "%f %f %f %f", &s[0], &s[1], &s[2], &s[3]) == 4)
      samples.push_back(s);
  }
  ASSERT_EQ(samples.size(), 73u);
  unattended_analysis a;
  deconv_testing::working_model m =
      deconv_testing::one_half_life_model(0.0, 0.0, 5.0, 50.0, {}, static_cast<int>(samples.size()), 5.0f);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    data_point& p = m.points[i];
    std::tie(p.Y, p.DY, p.X) = std::tuple(samples[i][0], samples[i][1], samples[i][2]);
    p.REPS = static_cast<int>(samples[i][3]);
  }
  set_default_pulse_model(m.record, m.points);
  m.record.ANSWER(1) = 0.02;
  m.record.ANSWER(3) = 5.0;
  EXPECT_EQ(a.run(m).end, quillotan_end::kDone);
}

// A model takes another pulse while the answer table holds its two rows.
TEST(QuillotanStages, APulseIsAddedWhileTheAnswerTableHoldsItsTwoRows) {
  for (const int half_lives : {1, 2}) {
    data_set_record r;
    r.INTEGER(1) = half_lives;
    r.INTEGER(2) = 4;
    r.INTEGER(4) = 2 * half_lives + 3;
    r.INTEGER(3) = (kAnswerRows - 2 - r.INTEGER(4) + 1) / 2;  // two rows left
    EXPECT_EQ(pulse_model_parameter_count(r), kAnswerRows - 2) << half_lives;
    EXPECT_TRUE(quillotan_room_for_a_pulse(r)) << half_lives;
    r.INTEGER(3) += 1;
    EXPECT_FALSE(quillotan_room_for_a_pulse(r)) << half_lives;
  }
}

}  // namespace
}  // namespace tervalix

