// The pulse-number significance test: refits without each pulse, the F test,
// the questions, the replacement of the driver's files, and the ways it
// stops (Cancel, a cancelled refit, a refused refit, a file that cannot be
// replaced) without leaving a temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "deconv/core/f_quantile.h"
#include "deconv/core/peak_significance.h"
#include "deconv/deconv_fit_files.h"
#include "deconv/pulse_test_questions.h"
#include "deconv_work_fixture.h"
#include "platform/files.h"
#include "numeric_text/random.h"
#include "session/termination.h"

namespace tervalix {
namespace {

using namespace deconv_testing;
using testing_support::contains;
using testing_support::file_names_in;
using testing_support::read_lines;


class PeakSignificance : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_random(99);
    testing_support::write_text(listing, " razevir.dat\n");
    testing_support::write_text(answers, "old\n");
  }
  // Two real pulses and a tiny one between them, whose positions and
  // heights are fitted; the data hold the real pulses with noise.
  working_model three_pulses() {
    working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0, {{60.0, 0.6}, {130.0, -4.0}, {200.0, 0.5}}, 31, 10.0f);
    working_model truth = one_half_life_model(0.1, 2.0, 4.0, 40.0, {{60.0, 0.6}, {200.0, 0.5}}, 31, 10.0f);
    noisy_data_from(m, truth.record);
    for (int k = 5; k <= 10; ++k) m.record.FIT_FLAG(k) = 1;
    m.refresh();
    return m;
  }
  // The test run to its end as the driver runs it: its notices written and
  // told, each question it returns answered (by the driver's message box
  // unless told otherwise) and the test called again with the answer.
  significance_outcome test_asking(deconv_work& work, const calculation_observer& display,
                                   const pulse_test_settings& settings,
                                   std::function<pulse_answer(const pulse_question&)> answer = {}) {
    if (!answer) answer = [this](const pulse_question& question) { return ask_pulse_question(context, question); };
    const fit_outputs files = file_outputs(listing, answers);
    std::shared_ptr<significance_test_state> state;
    significance_step step =
        TEST_PEAK_NUMBER_SIGNIFICANCE(work, display, files, abort, settings, program_generator(), state);
    write_notices(context, step.notices);
    while (step.question) {
      step = TEST_PEAK_NUMBER_SIGNIFICANCE(work, display, files, abort, settings, program_generator(), state,
                                           answer(*step.question));
      write_notices(context, step.notices);
    }
    EXPECT_FALSE(state);
    return step.outcome;
  }
  significance_outcome test(working_model& m, const pulse_test_settings& settings) {
    deconv_work& work = m;
    return test_asking(work, shown.display(), settings);
  }
  // How a test run ended: the model, the driver's files, the log and the
  // random generator's next number.
  struct triage_run {
    working_model model;
    std::string listing, answers;
    std::vector<std::string> log;
    double next_random = 0.0;
  };
  // Runs the test on m from seed 31. Manual triage answers as automatic
  // triage decides: question 1 Yes, question 2 Yes when its P exceeds 0.05.
  triage_run run_triage(working_model m, const pulse_test_settings& settings, calculation_observer display) {
    triage_run result{std::move(m), {}, {}, {}, 0.0};
    seed_random(31);
    testing_support::write_text(session.log, "");
    const auto as_automatic_triage = [](const pulse_question& question) {
      const std::string text = words_of(question).text;
      const std::size_t at = text.find("has a P = ");
      if (at == std::string::npos) return pulse_answer::kYes;
      return std::stof(text.substr(at + 10)) > 0.05f ? pulse_answer::kYes : pulse_answer::kNo;
    };
    deconv_work& work = result.model;
    EXPECT_EQ(test_asking(work, display, settings, as_automatic_triage), significance_outcome::kCompleted);
    result.listing = testing_support::read_text(listing);
    result.answers = testing_support::read_text(answers);
    result.log = session.log_lines();
    result.next_random = UNIFORM_RANDOM();
    return result;
  }
  // The same model to the bit, the same files and log, and the random
  // generator at the same place.
  void expect_same_ends(const triage_run& a, const triage_run& b) const {
    EXPECT_EQ(a.model.record.ANSWER_TABLE, b.model.record.ANSWER_TABLE);
    EXPECT_EQ(a.model.record.FIT_FLAG_TABLE, b.model.record.FIT_FLAG_TABLE);
    EXPECT_EQ(a.model.grid_rows, b.model.grid_rows);
    EXPECT_EQ(a.model.rms_weighted, b.model.rms_weighted);
    EXPECT_EQ(a.listing, b.listing);
    EXPECT_EQ(a.answers, b.answers);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.next_random, b.next_random);
    EXPECT_FALSE(temporary_files_left());
  }
  bool temporary_files_left() const {
    for (const std::string& name : file_names_in(TEMP_FOLDER()))
      if (name.starts_with("LIST2_") || name.starts_with("bst2_")) return true;
    return false;
  }
  session_root session;
  analysis_context context;
  std::string listing = session.root.file("LIST_razevir.lst");
  std::string answers = session.root.file("razevir.bst");
  recording_display shown;
  int abort = 0;
};

TEST_F(PeakSignificance, AutomaticTriageRemovesTheSpuriousPulseAndKeepsTheRealOnes) {
  working_model m = three_pulses();
  m.record.FIT_FLAG(9) = 0;  // the last pulse's position is held
  EXPECT_EQ(test(m, kAutomatic), significance_outcome::kCompleted);
  EXPECT_EQ(abort, 0);
  ASSERT_EQ(m.record.INTEGER(3), 2);
  EXPECT_EQ(m.grid_rows, 8);
  EXPECT_NEAR(m.positions()[0], 60.0, 2.0);
  EXPECT_EQ(m.positions()[1], 200.0);
  // The last pulse moved into the removed pulse's rows with its fit flags.
  EXPECT_EQ(m.record.FIT_FLAG(7), 0);
  EXPECT_EQ(m.record.FIT_FLAG(8), 1);
  EXPECT_TRUE(contains(session.log_lines(), "Peak 2 has a P > 0.505 and was removed for being not significant!"));
  // The driver's files are those of the refit that removed the pulse: it
  // still stands there switched off.
  const std::vector<std::string> bst = read_lines(answers);
  ASSERT_EQ(bst.size(), 11u);
  EXPECT_TRUE(contains(bst, "     -15.000     N  LogHEIGHT-2"));
  EXPECT_EQ(read_lines(listing)[1], " Initial Estimate of Deconvolution Parameters");
  EXPECT_FALSE(temporary_files_left());
  EXPECT_EQ(shown.texts_of(fit_report::kPulseTestProgress).back(), "        ");
  // Both tests after the removal counted 1/2 and 2/2.
  const std::vector<std::string> progress = shown.texts_of(fit_report::kPulseTestProgress);
  EXPECT_TRUE(contains(progress, "2/2"));
}

// The automatic search has fitted one pulse while two larger ones stand in
// the data: the residual variance of its fit is about 60, and the F test of
// the sums alone gives the pulse a P of about 0.36, though taking it away
// adds about 150 to a weighted residual sum of about 1700.
TEST_F(PeakSignificance, APulseIsJudgedAgainstTheUncertaintiesWhileOthersAreMissing) {
  working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0, {{60.0, 0.3}}, 31, 10.0f);
  const working_model truth =
      one_half_life_model(0.1, 2.0, 4.0, 40.0, {{60.0, 0.3}, {130.0, 0.6}, {200.0, 0.5}}, 31, 10.0f);
  noisy_data_from(m, truth.record);
  for (int k : {1, 2, 6}) m.record.FIT_FLAG(k) = 1;  // its position is held
  m.refresh();
  deconv_work& work = m;
  int evaluations = 0;
  FIT_DECONVOLUTION(work, shown.display(), answers, listing, abort, evaluations, context.random());
  m.refresh();
  EXPECT_EQ(test(m, kAutomatic), significance_outcome::kCompleted);
  ASSERT_EQ(m.record.INTEGER(3), 1);
  EXPECT_EQ(m.positions()[0], 60.0);
  EXPECT_TRUE(session.log_lines().empty());
}

// The level of the increase of the sum judged against the data's
// uncertainties: a chi-square of 2 degrees of freedom, P(chi2 > 2 x) = e^-x.
float chi_square_level(double x) { return static_cast<float>(std::clamp(1.0 - std::exp(-x), 0.495, 0.9951)); }

TEST(PulseRemovalLevel, TheLargerOfTheFTestAndTheChiSquareOfTheSumsIncrease) {
  // A fit that holds (SS_with about nu2): the F test of the two sums.
  EXPECT_EQ(pulse_removal_level(30, 40.0, 25.0, 0.0), F_PROBABILITY(2, 30, pulse_removal_F(30, 40.0, 25.0)));
  // A fit with a residual variance of 10: the increase of 10 as a chi-square.
  EXPECT_EQ(pulse_removal_level(30, 310.0, 300.0, 0.0), chi_square_level(5.0));
  EXPECT_GT(pulse_removal_level(30, 310.0, 300.0, 0.0), 0.95f);
  EXPECT_LT(F_PROBABILITY(2, 30, pulse_removal_F(30, 310.0, 300.0)), 0.95f);
  // Residuals that follow each other: the increase counts (1 - rho)/(1 + rho)
  // of itself; a negative correlation counts as none.
  EXPECT_EQ(pulse_removal_level(30, 310.0, 300.0, 0.6), chi_square_level(1.25));
  EXPECT_EQ(pulse_removal_level(30, 310.0, 300.0, -0.5), chi_square_level(5.0));
  // The uncertainties are known whatever the number of points: at 25
  // degrees of freedom an increase just above 2 ln 20 (5.99) is significant
  // at 0.05, just below it not, where F(2, 25) would need 6.8.
  EXPECT_GT(pulse_removal_level(25, 56.1, 50.0, 0.0), 0.95f);
  EXPECT_LT(pulse_removal_level(25, 55.9, 50.0, 0.0), 0.95f);
  EXPECT_LT(F_PROBABILITY(2, 25, 3.05f), 0.95f);
  // A refit better than the fit, and no degree of freedom left: the F test's rules.
  EXPECT_EQ(pulse_removal_level(30, 290.0, 300.0, 0.0), F_PROBABILITY(2, 30, pulse_removal_F(30, 290.0, 300.0)));
  EXPECT_EQ(pulse_removal_level(0, 400.0, 300.0, 0.0), F_PROBABILITY(2, 0, pulse_removal_F(0, 400.0, 300.0)));
  // The test whose level is taken is named with each removal.
  bool by_uncertainties = false;
  pulse_removal_level(30, 310.0, 300.0, 0.0, &by_uncertainties);
  EXPECT_TRUE(by_uncertainties);
  pulse_removal_level(30, 40.0, 25.0, 0.0, &by_uncertainties);
  EXPECT_FALSE(by_uncertainties);
  by_uncertainties = true;
  pulse_removal_level(0, 400.0, 300.0, 0.0, &by_uncertainties);
  EXPECT_FALSE(by_uncertainties);
}

// The autocorrelations of the weighted residuals in use count from lag 1
// while they stay above 0, summed to S; rho = S / (1 + S).
TEST(PulseRemovalLevel, TheSerialCorrelationOfTheWeightedResidualsInUse) {
  struct correlation_case {
    const char* name;
    std::vector<float> residuals;
    int left_out;  // the point with REPS 0, or -1
    double rho;
  };
  const std::vector<correlation_case> cases{
      // lag 1: (1·1 + 1·(-1) + (-1)(-1)) / 4; lag 2 below 0 ends the sum
      {"a point left out", {1, 1, 7, -1, -1}, 2, 0.2},
      // lags 1 and 2: 5/8 and 2/8; lag 3 below 0 ends the sum
      {"two lags", {1, 1, 1, 1, -1, -1, -1, -1}, -1, (7.0 / 8.0) / (15.0 / 8.0)},
      {"lag 1 below 0", {1, -1, 1, -1}, -1, 0.0},
      {"no residual", {0, 0, 0}, -1, 0.0},
  };
  for (const correlation_case& c : cases) {
    std::vector<data_point> points(c.residuals.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      points[i].Y = 10.0f + 2.0f * c.residuals[i];
      points[i].FX1 = 10.0f;
      points[i].DY = 2.0f;
      points[i].REPS = static_cast<int>(i) == c.left_out ? 0 : 1;
    }
    EXPECT_NEAR(residual_serial_correlation(points), c.rho, 1e-12) << c.name;
  }
}

TEST_F(PeakSignificance, AsksBeforeAndAfterTheRefitWithTheSharesOfSecretion) {
  working_model m = three_pulses();
  const auto before = m.record.ANSWER_TABLE;
  queue_box_answer(kAnswerYes);     // test pulse 2, the smallest
  queue_box_answer(kAnswerNo);      // keep it
  queue_box_answer(kAnswerCancel);  // stop at the next
  EXPECT_EQ(test(m, kManual), significance_outcome::kStopped);
  const std::vector<std::string>& asked = asked_questions();
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[0], "Statistical Significance Test");
  EXPECT_EQ(asked[1],
            "Test for Statistical Significance of Peak Number 2?\rTime = 130.00\r"
            "It contains 0.001% of the Total Pulsatile Secretion");
  EXPECT_EQ(asked[2], "Significant Variance-of-Fit Reduction");
  EXPECT_EQ(asked[3],
            "Test for Statistical Significance of Peak Number 2.\rTime = 130.00\r"
            "It contains 0.001% of the Total Pulsatile Secretion \rand  has a P = 0.505 of not being "
            "significant!\rShould it be removed?");
  EXPECT_EQ(asked[5],
            "Test for Statistical Significance of Peak Number 3?\rTime = 200.00\r"
            "It contains 44.268% of the Total Pulsatile Secretion");
  // The model of the start is back; the driver's answer file is untouched.
  EXPECT_EQ(m.record.ANSWER_TABLE, before);
  EXPECT_EQ(m.record.INTEGER(3), 3);
  EXPECT_EQ(read_lines(answers), std::vector<std::string>{"old"});
  EXPECT_FALSE(temporary_files_left());
}

TEST_F(PeakSignificance, APulseHeldFixedIsNeverTested) {
  working_model m = three_pulses();
  m.record.FIT_FLAG(7) = 0;
  m.record.FIT_FLAG(8) = 0;
  EXPECT_EQ(test(m, kAutomatic), significance_outcome::kCompleted);
  EXPECT_EQ(m.record.INTEGER(3), 3);
  EXPECT_EQ(m.record.ANSWER(8), -4.0);
  EXPECT_EQ(read_lines(answers), std::vector<std::string>{"old"});
}

TEST_F(PeakSignificance, ARefusedRefitStopsTheTestAsAnError) {
  // Only the tiny pulse is fitted: without it nothing is left to fit.
  working_model m = three_pulses();
  for (int k = 5; k <= 10; ++k) m.record.FIT_FLAG(k) = k == 7 || k == 8;
  const auto before = m.record.ANSWER_TABLE;
  queue_box_answer(kAnswerYes);  // the message's OK
  EXPECT_EQ(test(m, kAutomatic), significance_outcome::kFailed);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[1],
            "Peak 2 could not be tested: the fit without it was refused\r(No Parameters Fit).\r"
            "The significance test was stopped.");
  EXPECT_EQ(m.record.ANSWER_TABLE, before);
  EXPECT_EQ(m.record.INTEGER(3), 3);
  EXPECT_EQ(m.record.FIT_FLAG(7), 1);
  EXPECT_FALSE(contains(session.log_lines(), "Peak 2 has a P > 0.505 and was removed for being not significant!"));
  EXPECT_FALSE(temporary_files_left());
}

TEST_F(PeakSignificance, ACancelledRefitStopsTheTestWithAbortSet) {
  working_model m = three_pulses();
  const auto before = m.record.ANSWER_TABLE;
  // Automatic triage runs its refits at once and polls while they run: the
  // first poll cancels them.
  shown.cancel_at = 1;
  EXPECT_EQ(test(m, kAutomatic), significance_outcome::kRefitCancelled);
  EXPECT_EQ(abort, 1);
  EXPECT_EQ(m.record.ANSWER_TABLE, before);
  EXPECT_EQ(m.record.INTEGER(3), 3);
  EXPECT_FALSE(temporary_files_left());
}

TEST_F(PeakSignificance, ACancelledRefitStopsManualTriageToo) {
  working_model m = three_pulses();
  const auto before = m.record.ANSWER_TABLE;
  queue_box_answer(kAnswerYes);  // test pulse 2
  shown.cancel_at = 30;          // an objective call of its refit
  EXPECT_EQ(test(m, kManual), significance_outcome::kRefitCancelled);
  EXPECT_EQ(abort, 1);
  EXPECT_EQ(m.record.ANSWER_TABLE, before);
  EXPECT_EQ(read_lines(answers), std::vector<std::string>{"old"});
  EXPECT_FALSE(temporary_files_left());
}

// Automatic triage runs the refits of a start at once; a manual triage that
// answers as the automatic one decides runs them one after the other. Both
// end with the same model to the bit, the same files and log, and the random
// generator at the same place.
TEST_F(PeakSignificance, RefitsRunAtOnceEndAsRefitsOneAfterTheOther) {
  auto series = [] {
    const std::vector<pulse> real{{60.0, 0.6}, {200.0, 0.5}, {400.0, 0.4}};
    working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0,
                                          {{60.0, 0.6}, {130.0, -4.0}, {200.0, 0.5}, {300.0, -3.0}, {400.0, 0.4}},
                                          61, 10.0f);
    const working_model truth = one_half_life_model(0.1, 2.0, 4.0, 40.0, real, 61, 10.0f);
    noisy_data_from(m, truth.record);
    for (int k = 1; k <= 14; ++k) m.record.FIT_FLAG(k) = k != 2;
    m.refresh();
    return m;
  };
  const triage_run at_once = run_triage(series(), kAutomatic, shown.display());
  const triage_run in_turn = run_triage(series(), kManual, shown.display());
  EXPECT_EQ(at_once.model.record.INTEGER(3), 3);
  EXPECT_EQ(at_once.log.size(), 4u);  // each removal and the test that decided it
  expect_same_ends(at_once, in_turn);
}

// Three real pulses far above the noise: each refit's start, polished alone,
// leaves a weighted sum that keeps its pulse by far, so no full refit runs
// (the polish of these nine parameters polls 120 to 560 times, the polish
// and a full refit after it 1100 to 2300); the test ends as manual triage's
// full refits end it.
TEST_F(PeakSignificance, APulseKeptByFarByItsPolishedRefitNeedsNoFullRefit) {
  auto series = [] {
    const std::vector<pulse> real{{60.0, 0.6}, {200.0, 0.5}, {400.0, 0.4}};
    working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0, real, 61, 10.0f);
    noisy_data_from(m, m.record);
    for (int k = 1; k <= 10; ++k) m.record.FIT_FLAG(k) = k != 2;
    m.refresh();
    return m;
  };
  std::mutex lock;
  std::array<int, 4> polls{};
  calculation_observer display = shown.display();
  display.refit_progress = [&](int rank, bool ended) {
    const std::lock_guard<std::mutex> hold(lock);
    if (!ended) ++polls[static_cast<std::size_t>(rank)];
  };
  const triage_run at_once = run_triage(series(), kAutomatic, display);
  const triage_run in_turn = run_triage(series(), kManual, shown.display());
  EXPECT_EQ(at_once.model.record.INTEGER(3), 3);
  EXPECT_TRUE(at_once.log.empty());
  for (int rank = 1; rank <= 3; ++rank) {
    EXPECT_GT(polls[static_cast<std::size_t>(rank)], 0) << rank;
    EXPECT_LT(polls[static_cast<std::size_t>(rank)], 800) << rank;
  }
  expect_same_ends(at_once, in_turn);
}

// Five pulses far apart (400 minutes; each reaches 136 minutes on either
// side), tested three times with the automatic cycle's memory: the first test
// refits every pulse, the second, on the same model, none, and the third only
// the pulse whose height changed.
TEST_F(PeakSignificance, TheCyclesMemoryRefitsOnlyThePulsesAChangeReaches) {
  working_model m = one_half_life_model(
      0.1, 2.0, 4.0, 40.0, {{100.0, 0.6}, {500.0, 0.5}, {900.0, 0.4}, {1300.0, 0.5}, {1700.0, 0.6}}, 191, 10.0f);
  noisy_data_from(m, m.record);
  for (int k = 5; k <= 14; ++k) m.record.FIT_FLAG(k) = 1;
  m.refresh();
  pulse_test_memory memory;
  pulse_test_settings settings = kAutomatic;
  settings.memory = &memory;
  std::mutex lock;
  std::vector<int> refitted;  // the ranks of the refits that ran
  calculation_observer display = shown.display();
  display.refit_progress = [&](int rank, bool ended) {
    const std::lock_guard<std::mutex> hold(lock);
    if (ended) refitted.push_back(rank);
  };
  const auto test_with_memory = [&] {
    refitted.clear();
    deconv_work& work = m;
    EXPECT_EQ(test_asking(work, display, settings), significance_outcome::kCompleted);
    EXPECT_EQ(m.record.INTEGER(3), 5);
    std::sort(refitted.begin(), refitted.end());
    return refitted;
  };
  EXPECT_EQ(test_with_memory(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(memory.kept.size(), 5u);
  EXPECT_EQ(test_with_memory(), std::vector<int>{});
  m.record.ANSWER(10) += 0.05;  // the pulse at 900, the smallest
  m.refresh();
  EXPECT_EQ(test_with_memory(), std::vector<int>{1});
  EXPECT_FALSE(temporary_files_left());
}

// The pulse at 900, after the data and held there, is taller than the real
// one at 300: the first refit of the start (without the smallest pulse) keeps
// its pulse, the second removes its own. The refits after it, held back until
// it has ended, stop at their first poll; the test ends as when every refit
// runs alone to its end.
TEST_F(PeakSignificance, RefitsAfterOneThatRemovesItsPulseStopAndAreNeverTaken) {
  auto series = [] {
    const std::vector<pulse> real{{60.0, 0.6}, {200.0, 0.5}, {300.0, 0.2}, {400.0, 0.4}};
    working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0,
                                          {{60.0, 0.6}, {200.0, 0.5}, {300.0, 0.2}, {400.0, 0.4}, {900.0, 0.3}},
                                          61, 10.0f);
    const working_model truth = one_half_life_model(0.1, 2.0, 4.0, 40.0, real, 61, 10.0f);
    noisy_data_from(m, truth.record);
    for (int k = 1; k <= 14; ++k) m.record.FIT_FLAG(k) = k != 2 && k != 13;
    m.refresh();
    return m;
  };
  // The polls of each refit of the first pass, by rank; a refit ranked
  // after the second waits at its polls until the second has ended.
  std::mutex lock;
  std::condition_variable second_ended;
  std::array<int, 6> polls{};
  int passes = 0;  // the first refit runs alone before the others of its pass
  bool second_done = false;
  calculation_observer display = shown.display();
  display.refit_progress = [&](int rank, bool ended) {
    std::unique_lock<std::mutex> hold(lock);
    if (ended) {
      if (rank == 1) ++passes;
      second_done = rank == 2 || (second_done && rank != 1);
      second_ended.notify_all();
      return;
    }
    if (passes == (rank == 1 ? 0 : 1)) ++polls[static_cast<std::size_t>(rank)];
    if (rank > 2) {
      EXPECT_TRUE(second_ended.wait_for(hold, std::chrono::seconds(60), [&] { return second_done; }));
    }
  };
  const triage_run at_once = run_triage(series(), kAutomatic, display);
  const triage_run in_turn = run_triage(series(), kManual, shown.display());
  EXPECT_EQ(at_once.log,
            (std::vector<std::string>{"Peak 5 has a P > 0.505 and was removed for being not significant!",
                                      "  (decided by the F test against the fit's residuals)"}));
  EXPECT_EQ(at_once.model.record.INTEGER(3), 4);
  EXPECT_GT(polls[1], 50);
  EXPECT_GT(polls[2], 50);
  EXPECT_EQ(polls[3], 1);
  EXPECT_EQ(polls[4], 1);
  EXPECT_EQ(polls[5], 1);
  expect_same_ends(at_once, in_turn);
}

TEST_F(PeakSignificance, AFileThatCannotBeReplacedStopsTheTestBeforeTheRemoval) {
  working_model m = three_pulses();
  answers = session.root.file("missing-folder/razevir.bst");
  queue_box_answer(kAnswerYes);  // the message's OK
  EXPECT_EQ(test(m, kAutomatic), significance_outcome::kFailed);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_NE(asked_questions()[1].find("could not replace"), std::string::npos);
  EXPECT_EQ(m.record.INTEGER(3), 3);
  EXPECT_EQ(m.grid_rows, 10);
  // The log names the file and the cause, and the run has failed.
  EXPECT_EQ(session.log_lines(), std::vector<std::string>{"WRITE FAILED " + answers + ": No such file or directory"});
  EXPECT_TRUE(run_failed());
  EXPECT_FALSE(temporary_files_left());
}

TEST_F(PeakSignificance, APerfectFitKeepsItsPulses) {
  working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0, {{60.0, 0.6}, {200.0, 0.5}}, 31, 10.0f);
  data_from_model(m);
  for (int k = 5; k <= 8; ++k) m.record.FIT_FLAG(k) = 1;
  m.refresh();
  EXPECT_EQ(test(m, kAutomatic), significance_outcome::kCompleted);
  EXPECT_EQ(m.record.INTEGER(3), 2);
  EXPECT_TRUE(std::isfinite(m.rms_weighted));
}

TEST_F(PeakSignificance, DeconvModeOnlyShowsTheModel) {
  working_model m = three_pulses();
  pulse_test_settings deconv = kManual;
  deconv.mode = 1;
  EXPECT_EQ(test(m, deconv), significance_outcome::kCompleted);
  EXPECT_EQ(shown.graphs, 1);
  EXPECT_EQ(shown.rows_set, std::vector<int>{10});
  EXPECT_EQ(shown.texts_of(fit_report::kPulseTestProgress), std::vector<std::string>{"        "});
  EXPECT_TRUE(asked_questions().empty());
  EXPECT_EQ(m.record.INTEGER(3), 3);

  // Without pulses nothing is shown at all.
  working_model none = one_half_life_model(0.1, 2.0, 4.0, 40.0, {}, 31, 10.0f);
  data_from_model(none);
  none.refresh();
  recording_display untouched;
  deconv_work& work = none;
  EXPECT_EQ(test_asking(work, untouched.display(), kAutomatic), significance_outcome::kCompleted);
  EXPECT_EQ(untouched.graphs, 0);
  EXPECT_TRUE(untouched.texts.empty());
}

}  // namespace
}  // namespace tervalix
