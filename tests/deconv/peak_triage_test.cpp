// Pulse triage: pulses outside the data's time range, nearly coincident
// pairs and pulses that an F test finds not significant, asked or decided
// automatically; and Deconv mode, which only sorts. Also how the driver
// words and tells the failures the analyses return among their log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "deconv/core/peak_triage.h"
#include "deconv/deconv_fit_files.h"
#include "deconv/pulse_test_questions.h"
#include "deconv_work_fixture.h"

namespace tervalix {
namespace {

using namespace deconv_testing;
using testing_support::contains;
using testing_support::read_lines;

class PeakTriage : public ::testing::Test {
 protected:
  // Points every 10 minutes from 0 to 300, concentrations of the given
  // pulses with noise.
  working_model model_with(const std::vector<pulse>& pulses,
                           const std::vector<pulse>& in_data) {
    working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0, pulses, 31, 10.0f);
    working_model truth = one_half_life_model(0.1, 2.0, 4.0, 40.0, in_data, 31, 10.0f);
    noisy_data_from(m, truth.record);
    m.refresh();
    return m;
  }
  // One triage call as the driver makes it: the log lines written, each
  // question asked and the call resumed with its answer.
  int triage(working_model& m, int pass_flag, const pulse_test_settings& settings) {
    deconv_work& work = m;
    pulse_triage state;
    std::optional<pulse_answer> answer;
    for (;;) {
      const triage_step step =
          TRIAGE_PEAKS(work, shown.display(), file_outputs(listing, ""), pass_flag, settings, state, answer);
      for (const std::string& line : step.log) context.log(line);
      if (!step.question) return step.result;
      answer = ask_pulse_question(context, *step.question);
    }
  }
  session_root session;
  analysis_context context;
  std::string listing = session.root.file("LIST_razevir.lst");
  recording_display shown;
  void SetUp() override { testing_support::write_text(listing, " razevir.dat\n"); }
};

TEST_F(PeakTriage, RemovesAPulseOutsideTheTimeRange) {
  working_model m = model_with({{350.0, 0.3}, {100.0, 0.5}}, {{100.0, 0.5}});
  EXPECT_EQ(triage(m, 1, kAutomatic), 1);
  EXPECT_EQ(m.positions(), std::vector<double>{100.0});
  EXPECT_EQ(m.grid_rows, 6);
  EXPECT_EQ(shown.rows_set, std::vector<int>{6});
  EXPECT_TRUE(asked_questions().empty());
  // Sorted first, the outside pulse was number 2.
  EXPECT_EQ(read_lines(listing).back(), " Peak    2 removed because it was outside the range of the data.");
  const std::vector<std::string> log = session.log_lines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "-10.0000 350.000 300.000");
  EXPECT_EQ(log[1], "Peak 2 was removed because it was outside the range of the data.");
  // The caller finds the model of the remaining pulse evaluated.
  std::vector<data_point> check = m.points;
  int error = 0;
  PULSE_MODEL_CURVE(check, m.record, error);
  EXPECT_EQ(check[12].FX1, m.points[12].FX1);
  EXPECT_FLOAT_EQ(m.record.REAL(2), static_cast<float>(m.rms_weighted * m.rms_weighted));
}

TEST_F(PeakTriage, TheTimeRangeReachesOneIntervalBeforeTheFirstSampleAndEndsAtTheLast) {
  const std::vector<std::pair<double, int>> cases = {
      {-10.0, 0}, {-10.001, 1}, {300.0, 0}, {300.001, 1}, {0.0, 0}};
  for (const auto& [position, removed] : cases) {
    working_model m = model_with({{100.0, 0.5}, {position, 0.2}}, {{100.0, 0.5}});
    EXPECT_EQ(triage(m, 1, kAutomatic), removed) << position;
    EXPECT_EQ(m.record.INTEGER(3), 2 - removed) << position;
  }
}

TEST_F(PeakTriage, AsksBeforeRemovingAnOutsidePulse) {
  struct answer_case {
    int answer;
    int pass_flag;
    int result;
  };
  for (const answer_case& c : {answer_case{kAnswerYes, 1, 1}, answer_case{kAnswerNo, 1, 0},
                               answer_case{kAnswerCancel, 0, 0}}) {
    clear_question_record();
    working_model m = model_with({{100.0, 0.5}, {-25.0, 0.2}, {150.0, 0.4}}, {{100.0, 0.5}, {150.0, 0.4}});
    queue_box_answer(c.answer);
    // After No the variance-of-fit test is not made before a fit.
    EXPECT_EQ(triage(m, c.pass_flag, kManual), c.result) << c.answer;
    ASSERT_EQ(asked_questions().size(), 2u);
    EXPECT_EQ(asked_questions()[0], "Peak Out of Range Query");
    EXPECT_EQ(asked_questions()[1], "Peak 1 is outside the range of the data.\rTime = -25.00\rShould it be removed?");
    EXPECT_EQ(m.record.INTEGER(3), 3 - c.result);
  }
}

TEST_F(PeakTriage, CombinesANearlyCoincidentPairAtItsWeightedCentre) {
  working_model m = model_with({{100.0, 0.5}, {110.0, 0.5}, {250.0, 0.3}}, {{105.0, 0.8}, {250.0, 0.3}});
  m.record.FIT_FLAG(7) = 1;  // the flags stay with their rows
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(triage(m, 1, kManual), 1);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Peak Coincident Query");
  EXPECT_EQ(asked_questions()[1],
            "Peaks 1 and 2 appear to be nearly coincident.\rTime = 100.00 and 110.00\rShould they be combined?");
  EXPECT_EQ(m.positions(), (std::vector<double>{105.0, 250.0}));
  EXPECT_NEAR(m.record.ANSWER(6), 0.5 + std::log10(2.0), 1e-12);
  EXPECT_EQ(m.record.FIT_FLAG(7), 1);
  EXPECT_EQ(m.grid_rows, 8);
  EXPECT_EQ(read_lines(listing).back(), " Peak    2 removed because it was to close to peak    1");
  EXPECT_TRUE(contains(session.log_lines(), "Peaks 1 and 2 were combined because that were nearly coincident."));
}

TEST_F(PeakTriage, OnlyAGapBelowTwoIntervalsIsCoincidentAndOnlyTheFirstClosestPairIsOffered) {
  // A gap of exactly two intervals: nothing is asked (an unexpected
  // question fails the test).
  working_model apart = model_with({{100.0, 0.5}, {120.0, 0.5}}, {{100.0, 0.5}, {120.0, 0.5}});
  EXPECT_EQ(triage(apart, 1, kManual), 0);
  EXPECT_TRUE(asked_questions().empty());

  // Two equal smallest gaps: the earlier pair is offered; after No no other.
  working_model pairs = model_with({{100.0, 0.5}, {112.0, 0.5}, {200.0, 0.5}, {212.0, 0.5}},
                                   {{100.0, 0.5}, {112.0, 0.5}, {200.0, 0.5}, {212.0, 0.5}});
  queue_box_answer(kAnswerNo);
  EXPECT_EQ(triage(pairs, 1, kManual), 0);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_NE(asked_questions()[1].find("Peaks 1 and 2"), std::string::npos);

  // Automatic triage never combines.
  clear_question_record();
  working_model close = model_with({{100.0, 0.5}, {105.0, 0.5}}, {{100.0, 0.5}, {105.0, 0.5}});
  EXPECT_EQ(triage(close, 1, kAutomatic), 0);
  EXPECT_EQ(close.record.INTEGER(3), 2);
}

TEST_F(PeakTriage, RemovesASpuriousTinyPulseWhileTheRealOnesStay) {
  working_model m = model_with({{60.0, 0.6}, {130.0, -4.0}, {200.0, 0.5}}, {{60.0, 0.6}, {200.0, 0.5}});
  EXPECT_EQ(triage(m, 0, kAutomatic), 1);
  EXPECT_EQ(m.positions(), (std::vector<double>{60.0, 200.0}));
  EXPECT_EQ(m.grid_rows, 8);
  EXPECT_TRUE(contains(session.log_lines(), "Peak 2 has a P > 0.505 and was removed for being not significant!"));
  // The real pulses pass the next call.
  EXPECT_EQ(triage(m, 0, kAutomatic), 0);
  EXPECT_EQ(m.record.INTEGER(3), 2);

  // Inside the automatic cycle the removal is not logged; before a fit the
  // test is not made.
  working_model cycle = model_with({{60.0, 0.6}, {130.0, -4.0}, {200.0, 0.5}}, {{60.0, 0.6}, {200.0, 0.5}});
  const std::size_t logged = session.log_lines().size();
  EXPECT_EQ(triage(cycle, 1, kAutomatic), 0);
  pulse_test_settings in_cycle = kAutomatic;
  in_cycle.stage = 3;
  EXPECT_EQ(triage(cycle, 0, in_cycle), 1);
  EXPECT_EQ(session.log_lines().size(), logged);
}

TEST_F(PeakTriage, AsksAboutTheLeastSignificantPulseOnly) {
  working_model m = model_with({{60.0, 0.6}, {130.0, -4.0}, {200.0, 0.5}}, {{60.0, 0.6}, {200.0, 0.5}});
  const auto before = m.record.ANSWER_TABLE;
  queue_box_answer(kAnswerNo);
  EXPECT_EQ(triage(m, 0, kManual), 0);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Initial Variance-of-Fit Triage");
  EXPECT_EQ(asked_questions()[1],
            "Peak 2 has a P > 0.505 of not being significant!\rTime = 130.00\rShould it be removed?");
  EXPECT_EQ(m.record.ANSWER_TABLE, before);
  EXPECT_EQ(shown.rows_selected.back(), 8);  // the height row of pulse 2
}

// A series of tests/reference/triage_level_series.py (14 points, 8
// parameters) and the P of each of its two pulses.
working_model triage_series(const std::string& name, std::vector<double>& P) {
  std::ifstream in(std::string(TERVALIX_TEST_DIR) + "/reference/" + name);
  const std::vector<double> start = numbers_of(in, 8);
  P = numbers_of(in, 2);
  return model_of_samples(in, start);
}

// The P written in the question and the log line against scipy's F(2, nu2)
// level of the series whose small second pulse the F test judges; automatic
// triage removes it only at a triage P just below its P.
TEST_F(PeakTriage, TheWrittenProbabilityIsTheFTestsOfTheResidualSums) {
  std::vector<double> P;
  const working_model series = triage_series("triage_level_series.txt", P);
  ASSERT_EQ(series.points.size(), 14u);
  ASSERT_GT(P[1], 0.1);
  const auto written_P = [](const std::string& text) {
    const std::size_t at = text.find("P > ");
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + 4, 5));
  };

  working_model asked = series;
  queue_box_answer(kAnswerNo);
  EXPECT_EQ(triage(asked, 0, kManual), 0);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[1].substr(0, 7), "Peak 2 ");
  EXPECT_NEAR(written_P(asked_questions()[1]), P[1], 0.002) << asked_questions()[1];

  for (const double margin : {0.01, -0.01}) {
    SCOPED_TRACE(margin);
    working_model automatic = series;
    pulse_test_settings settings = kAutomatic;
    settings.triage_p = static_cast<float>(P[1] + margin);
    const std::size_t logged = session.log_lines().size();
    const int removed = margin > 0 ? 0 : 1;
    EXPECT_EQ(triage(automatic, 0, settings), removed);
    EXPECT_EQ(automatic.record.INTEGER(3), 2 - removed);
    const std::vector<std::string> log = session.log_lines();
    ASSERT_EQ(log.size(), logged + removed);
    if (removed) {
      EXPECT_NEAR(written_P(log.back()), P[1], 0.002) << log.back();
    }
  }
}

// A pulse whose level lies above 0.95 is significant: the second pulse of
// this series, at a level of 0.977 (P 0.023), is neither asked about nor
// removed, though an automatic triage P of 0.001 lies below its P.
TEST_F(PeakTriage, APulseAboveTheLevelOfNinetyFivePercentIsSignificant) {
  std::vector<double> P;
  const working_model series = triage_series("triage_level_between.txt", P);
  ASSERT_EQ(series.points.size(), 14u);
  ASSERT_GT(P[1], 0.015);
  ASSERT_LT(P[1], 0.045);
  working_model asked = series;
  EXPECT_EQ(triage(asked, 0, kManual), 0);
  EXPECT_TRUE(asked_questions().empty());
  working_model automatic = series;
  pulse_test_settings settings = kAutomatic;
  settings.triage_p = 0.001f;
  EXPECT_EQ(triage(automatic, 0, settings), 0);
  EXPECT_EQ(automatic.record.INTEGER(3), 2);
}

TEST_F(PeakTriage, APerfectFitKeepsEveryPulseThatShapesIt) {
  working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0, {{60.0, 0.6}, {200.0, 0.5}}, 31, 10.0f);
  data_from_model(m);
  m.refresh();
  int n = 0;
  ASSERT_EQ(weighted_residual_sum(m.points, n), 0.0);
  EXPECT_EQ(triage(m, 0, kAutomatic), 0);
  EXPECT_EQ(m.record.INTEGER(3), 2);
}

TEST_F(PeakTriage, DeconvModeAndAModelWithoutPulsesOnlySortOrDoNothing) {
  working_model m = model_with({{350.0, 0.3}, {100.0, 0.5}, {105.0, 0.5}}, {{100.0, 0.5}});
  pulse_test_settings deconv = kManual;
  deconv.mode = 1;
  EXPECT_EQ(triage(m, 0, deconv), 0);
  EXPECT_EQ(m.positions(), (std::vector<double>{100.0, 105.0, 350.0}));
  EXPECT_EQ(shown.graphs, 1);
  EXPECT_FALSE(shown.texts_of(fit_report::kQuality).empty());
  EXPECT_TRUE(asked_questions().empty());

  recording_display untouched;
  working_model none = model_with({}, {});
  deconv_work& work = none;
  pulse_triage state;
  const triage_step step = TRIAGE_PEAKS(work, untouched.display(), file_outputs(listing, ""), 0, kManual, state);
  EXPECT_EQ(step.result, 0);
  EXPECT_FALSE(step.question);
  EXPECT_TRUE(step.log.empty());
  EXPECT_EQ(untouched.graphs, 0);
  EXPECT_TRUE(untouched.rows_selected.empty());
}

// Every kind of failure the analyses return, worded by the driver (a kind
// missing from the table fails too), the boxes told and the log lines
// written in the notices' order.
TEST_F(PeakTriage, EveryFailureIsToldInItsOwnWordsInTheNoticesOrder) {
  using kind = calculation_failure_kind;
  struct failure_case {
    calculation_failure failure;
    std::string title, text;
  };
  const std::string why = "18 parameters are fitted to 4 points in use: a fit needs at least as many points in use "
                          "as fitted parameters.";
  const std::string flat = "Every point in use has the same concentration: there is nothing to fit.";
  const std::vector<failure_case> cases = {
      {{.kind = kind::kAnswerFileNotWritten, .file = "ANS_razevir.bst"},
       "Calculate", "The answer file could not be written:\rANS_razevir.bst"},
      {{.kind = kind::kFitOutputsNotWritten},
       "Calculate", "The listing or the answer file of the fit could not be written."},
      {{.kind = kind::kFitRefused, .refusal = fit_refusal::kTooManyParameters, .reason = why},
       "Calculate",
       "Too Many Parameters:\r" + why},
      {{.kind = kind::kPulsesOutsideData, .pulses = {2}, .from = 0.0, .to = 200.0},
       "Calculate",
       "Peak 2 was fitted outside the time range of the data (0.00 to 200.00):\rthe data do not determine it. "
       "Remove it or clear its fit flags."},
      {{.kind = kind::kPulsesOutsideData, .pulses = {2, 5}, .from = -10.0, .to = 1430.0},
       "Calculate",
       "Peaks 2, 5 were fitted outside the time range of the data (-10.00 to 1430.00):\rthe data do not determine "
       "them. Remove them or clear their fit flags."},
      {{.kind = kind::kNothingToFit, .reason = flat}, "Calculate", flat},
      {{.kind = kind::kRefitNotReplaced, .file = "LIST_razevir.lst"},
       "Statistical Significance Test",
       "The refit's results could not replace\rLIST_razevir.lst\rThe significance test was stopped."},
      {{.kind = kind::kRefitRefused, .refusal = fit_refusal::kNoParameters, .pulse = 3},
       "Statistical Significance Test",
       "Peak 3 could not be tested: the fit without it was refused\r(No Parameters Fit).\rThe significance test was "
       "stopped."},
  };
  std::set<kind> walked;
  for (const failure_case& c : cases) walked.insert(c.failure.kind);
  for (int k = 0; k <= static_cast<int>(kind::kRefitRefused); ++k)
    EXPECT_TRUE(walked.count(static_cast<kind>(k))) << "failure kind " << k << " is not walked";

  std::vector<calculation_notice> notices;
  std::vector<std::string> boxes, lines;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const box_words words = words_of(cases[i].failure);
    EXPECT_EQ(words.title, cases[i].title) << i;
    EXPECT_EQ(words.text, cases[i].text) << i;
    lines.push_back(" razevir line " + std::to_string(i));
    add_log_line(notices, lines.back());
    add_failure(notices, cases[i].failure);
    boxes.insert(boxes.end(), {cases[i].title, cases[i].text});
    queue_box_answer(kAnswerYes);  // the box's OK
  }
  write_notices(context, notices);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(asked_questions(), boxes);
  EXPECT_EQ(session.log_lines(), lines);
}

}  // namespace
}  // namespace tervalix
