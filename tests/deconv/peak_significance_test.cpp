// The pulse-number significance test: refits without each pulse, the F test,
// the questions, the replacement of the driver's files, and the ways it
// stops (Cancel, a cancelled refit, a refused refit, a file that cannot be
// replaced) without leaving a temporary file.
#include <gtest/gtest.h>

#include <cmath>

#include "deconv/peak_significance.h"
#include "deconv_work_fixture.h"
#include "platform/files.h"
#include "session/random.h"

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
  significance_outcome test(working_model& m, const pulse_test_settings& settings) {
    deconv_work work = m.work();
    return TEST_PEAK_NUMBER_SIGNIFICANCE(work, shown.display(), listing, answers, abort, settings);
  }
  bool temporary_files_left() const {
    for (const std::string& name : file_names_in(TEMP_FOLDER()))
      if (name.starts_with("LIST2_") || name.starts_with("bst2_")) return true;
    return false;
  }
  session_root session;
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
  EXPECT_EQ(shown.texts_of(kPulseTestProgressField).back(), "        ");
  // Both tests after the removal counted 1/2 and 2/2.
  const std::vector<std::string> progress = shown.texts_of(kPulseTestProgressField);
  EXPECT_TRUE(contains(progress, "2/2"));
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
  struct run_result {
    working_model model;
    std::string listing, answers;
    std::vector<std::string> log;
    double next_random = 0.0;
  };
  auto run = [&](bool at_once) {
    run_result result{series(), {}, {}, {}, 0.0};
    seed_random(31);
    testing_support::write_text(session.log, "");
    deconv_display display = shown.display();
    // Question 1 is answered Yes; question 2 Yes when its P exceeds 0.05.
    display.ask = [](const std::string&, const std::string& text, bool) {
      const std::size_t at = text.find("has a P = ");
      if (at == std::string::npos) return static_cast<int>(kAnswerYes);
      return static_cast<int>(std::stof(text.substr(at + 10)) > 0.05f ? kAnswerYes : kAnswerNo);
    };
    deconv_work work = result.model.work();
    EXPECT_EQ(TEST_PEAK_NUMBER_SIGNIFICANCE(work, display, listing, answers, abort, at_once ? kAutomatic : kManual),
              significance_outcome::kCompleted);
    result.listing = testing_support::read_text(listing);
    result.answers = testing_support::read_text(answers);
    result.log = session.log_lines();
    result.next_random = UNIFORM_RANDOM();
    return result;
  };
  const run_result at_once = run(true);
  const run_result in_turn = run(false);
  EXPECT_EQ(at_once.model.record.INTEGER(3), 3);
  EXPECT_EQ(at_once.log.size(), 2u);
  EXPECT_EQ(at_once.model.record.ANSWER_TABLE, in_turn.model.record.ANSWER_TABLE);
  EXPECT_EQ(at_once.model.record.FIT_FLAG_TABLE, in_turn.model.record.FIT_FLAG_TABLE);
  EXPECT_EQ(at_once.model.grid_rows, in_turn.model.grid_rows);
  EXPECT_EQ(at_once.model.rms_weighted, in_turn.model.rms_weighted);
  EXPECT_EQ(at_once.listing, in_turn.listing);
  EXPECT_EQ(at_once.answers, in_turn.answers);
  EXPECT_EQ(at_once.log, in_turn.log);
  EXPECT_EQ(at_once.next_random, in_turn.next_random);
  EXPECT_FALSE(temporary_files_left());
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
  EXPECT_TRUE(session.log_lines().empty());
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
  EXPECT_EQ(shown.texts_of(kPulseTestProgressField), std::vector<std::string>{"        "});
  EXPECT_TRUE(asked_questions().empty());
  EXPECT_EQ(m.record.INTEGER(3), 3);

  // Without pulses nothing is shown at all.
  working_model none = one_half_life_model(0.1, 2.0, 4.0, 40.0, {}, 31, 10.0f);
  data_from_model(none);
  none.refresh();
  recording_display untouched;
  deconv_work work = none.work();
  EXPECT_EQ(TEST_PEAK_NUMBER_SIGNIFICANCE(work, untouched.display(), listing, answers, abort, kAutomatic),
            significance_outcome::kCompleted);
  EXPECT_EQ(untouched.graphs, 0);
  EXPECT_TRUE(untouched.texts.empty());
}

}  // namespace
}  // namespace tervalix
