// The deconvolution core alone: Gold's method on the razevir pulse train with
// the Gaussian-exponential kernel against numpy's version of the same
// iterations, Deconv's fit of a one-pulse series against scipy's
// least-squares optimum (both made for the deconvolution suite), and
// Quillotan's automatic analysis of a four-pulse series with its listing
// held as text and a generator of its own; and a Calculate whose triage
// returns its question and goes on with the answer given, and the failures
// a Calculate leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "deconv/core/deconv_calculation.h"
#include "deconv/core/deconv_fit.h"
#include "deconv/core/deconv_model.h"
#include "deconv/core/deconv_report.h"
#include "deconv/core/fit_outputs.h"
#include "deconv/core/gold_method.h"
#include "deconv/core/gold_reference.h"
#include "deconv/core/peak_triage.h"
#include "deconv/core/quillotan_cycle.h"
#include "numeric_text/random.h"
#include "support/reference_values.h"

namespace tervalix::deconv_core_test {

using gold_testing::expect_close_series;
using gold_testing::pulse_train;
using gold_testing::reference;
using testing_support::numbers_of;

TEST(DeconvCore, GoldDeconvolutionOfThePulseTrainAgreesWithNumpy) {
  gold_state s;
  s.shape_choice = kGoldGaussianExponential;
  s.sec_sd = 8.0f;
  s.half_life = 45.0f;
  GOLD_LOAD_SERIES(s, pulse_train());
  BUILD_GOLD_KERNEL(s);
  int main_iterations = 0, error_iterations = 0;
  GOLD_DECONVOLVE(s, [&](int iteration, double) { main_iterations = iteration; });
  ASSERT_EQ(s.plot_stage, kGoldConverged);
  GOLD_DECONVOLVE_ERRORS(s, [&](int iteration, double) { error_iterations = iteration; });
  EXPECT_EQ(s.plot_stage, kGoldUncertainties);
  EXPECT_EQ(s.k_lo(), reference("shape3_window").at(0));
  EXPECT_EQ(s.k_hi(), reference("shape3_window").at(1));
  EXPECT_EQ(main_iterations, reference("shape3_iterations").at(0));
  EXPECT_EQ(error_iterations, reference("shape3_iterations").at(1));
  expect_close_series(s.calc_sec, reference("shape3_sec"), "secretion");
  expect_close_series(s.calc_conc, reference("shape3_conc"), "model");
  expect_close_series(s.calc_dy, reference("shape3_dy"), "uncertainty");
}

// The one-pulse series (time, concentration, uncertainty a line) under a
// model of one half-life started from basal 0.04, C0 2.5, SD 5, half-life
// 60 and a pulse at 205 of log height 0.3, every parameter fitted; as the
// driver's refresh leaves it.
void load_one_pulse_series(std::istream& in, deconv_work& m) {
  m.record.FILENAME = "razevir.dat";
  m.record.INTEGER(1) = 1;
  m.record.INTEGER(2) = 4;
  m.record.INTEGER(3) = 1;
  m.record.INTEGER(4) = 5;
  const double start[] = {0.04, 2.5, 5.0, 60.0, 205.0, 0.3};
  for (int k = 1; k <= 6; ++k) {
    m.record.ANSWER(k) = start[k - 1];
    m.record.FIT_FLAG(k) = 1;
  }
  for (float x, y, dy; in >> x >> y >> dy;) {
    data_point p;
    p.X = x;
    p.Y = y;
    p.DY = dy;
    p.REPS = 1;
    m.points.push_back(p);
  }
  m.record.NUMBER_OF_POINTS = static_cast<int>(m.points.size());
  m.quick = make_quick_arrays(m.points);
  m.grid_rows = pulse_model_parameter_count(m.record);
  deconv_work& work = m;
  evaluate_working_model(work);
}

TEST(DeconvCore, FitOfAOnePulseSeriesReachesScipysOptimum) {
  std::ifstream in(std::string(TERVALIX_SOURCE_DIR) + "/tests/deconv/reference/one_pulse_series.txt");
  numbers_of(in, 6);  // the true parameters
  const std::vector<double> optimum = numbers_of(in, 7);
  deconv_work m;
  load_one_pulse_series(in, m);
  ASSERT_EQ(m.points.size(), 61u);
  random_generator random(4711);
  deconv_work& work = m;
  deconv_fit fit = prepare_deconv_fit(work, random);
  ASSERT_EQ(fit.refusal, fit_refusal::kNone);
  run_deconv_fit(fit, work, {});
  std::string listing;
  const deconv_fit_outcome outcome = conclude_deconv_fit(fit, work, {}, listing);
  EXPECT_EQ(outcome.kind, fit_outcome_kind::kFitted);
  EXPECT_EQ(outcome.flag_chars.substr(0, 7), "YYYYYYN");
  for (int k = 1; k <= 6; ++k) {
    EXPECT_NEAR(m.record.ANSWER(k), optimum[k - 1], 2e-3 * std::fabs(optimum[k - 1]) + 2e-3) << k;
  }
  EXPECT_NEAR(m.rms_weighted, optimum[6], 1e-3 * optimum[6]);
  EXPECT_NE(listing.find("razevir.dat"), std::string::npos) << listing;
  // The answer file's text: a line a parameter, each fitted, then the variance.
  const std::string answers = deconv_answer_text(work, outcome.flag_chars);
  std::istringstream lines(answers);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    if (count < 6) {
      EXPECT_EQ(line.substr(17, 1), "Y") << line;
    }
  }
  EXPECT_EQ(count, 7);
}

// A Calculate with manual triage of the one-pulse series with a second
// pulse held at 900, after the data's last time (600): it asks whether to
// remove that pulse, before the fit with Yes and No, after it with Cancel too.
// The significance test's questions are answered No.
class CalculateQuestions : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(TERVALIX_SOURCE_DIR) + "/tests/deconv/reference/one_pulse_series.txt");
    numbers_of(in, 6);
    numbers_of(in, 7);
    load_one_pulse_series(in, m);
    m.record.INTEGER(3) = 2;
    m.record.ANSWER(7) = 900.0;
    m.record.ANSWER(8) = 0.1;
    m.grid_rows = pulse_model_parameter_count(m.record);
    start = m;
  }
  // The Calculate from the start again.
  void restart() {
    m = start;
    c.triage = {};
    texts = {};
  }
  std::vector<double> positions() const {
    std::vector<double> at;
    const const_pulse_model_view model(m.record);
    for (int p = 1; p <= model.nPk(); ++p) at.push_back(model.position(p));
    return at;
  }
  // The log lines the Calculate left since they were last taken.
  std::vector<std::string> logged() {
    std::vector<std::string> lines;
    for (const calculation_notice& notice : c.notices) {
      EXPECT_EQ(notice.what, calculation_notice::kind::kLog) << notice.text;
      lines.push_back(notice.text);
    }
    c.notices.clear();
    return lines;
  }
  void expect_range_question(const std::optional<pulse_question>& asked, bool offer_cancel) {
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->kind, pulse_question_kind::kOutOfRange);
    EXPECT_EQ(asked->pulse, 2);
    EXPECT_EQ(asked->time, 900.0);
    EXPECT_EQ(asked->offer_cancel, offer_cancel);
  }
  deconv_work m, start;
  calculation_observer observer;
  fit_texts texts;
  fit_outputs files = texts.outputs();
  int abort = 0, evaluations = 0;
  random_generator random{5};
  calculation c{m, observer, files, {0, false, 0.05f, 0}, abort, evaluations, random, fit_depth::kCalculate};
};

TEST_F(CalculateQuestions, TriageBeforeTheFitReturnsItsQuestionAndRemovesThePulseOnYesOnly) {
  for (const pulse_answer answer : {pulse_answer::kYes, pulse_answer::kNo}) {
    SCOPED_TRACE(static_cast<int>(answer));
    restart();
    // The line that names the pulse comes before the question.
    expect_range_question(triage_before_fit(c), false);
    EXPECT_EQ(logged(), std::vector<std::string>{pulse_range_log_line(-10.0f, 900.0, 600.0f)});
    EXPECT_EQ(positions(), (std::vector<double>{205.0, 900.0}));

    EXPECT_FALSE(triage_before_fit(c, answer));
    if (answer == pulse_answer::kYes) {
      EXPECT_EQ(positions(), std::vector<double>{205.0});
      EXPECT_EQ(m.grid_rows, 6);
      EXPECT_EQ(logged(), std::vector<std::string>{pulse_outside_range_log_line(2)});
      EXPECT_EQ(text_file_lines(texts.listing).back(), " Peak    2 removed because it was outside the range of the data.");
    } else {
      EXPECT_EQ(positions(), (std::vector<double>{205.0, 900.0}));
      EXPECT_TRUE(logged().empty());
      EXPECT_TRUE(texts.listing.empty());
    }
  }
}

TEST_F(CalculateQuestions, TriageAfterTheFitReturnsItsQuestionAndTheCalculateEndsAsAnswered) {
  m.record.FIT_FLAG(7) = 0;
  m.record.FIT_FLAG(8) = 0;
  start = m;
  for (const pulse_answer answer : {pulse_answer::kYes, pulse_answer::kNo, pulse_answer::kCancel}) {
    SCOPED_TRACE(static_cast<int>(answer));
    restart();
    ASSERT_TRUE(triage_before_fit(c));
    ASSERT_FALSE(triage_before_fit(c, pulse_answer::kNo));
    logged();
    fit_outcome_kind ended = fit_outcome_kind::kRefused;
    const calculation_step asked = fit_and_test(c, ended);
    expect_range_question(asked.question, true);
    EXPECT_EQ(logged(), std::vector<std::string>{pulse_range_log_line(-10.0f, 900.0, 600.0f)});
    EXPECT_EQ(ended, fit_outcome_kind::kFitted);
    const std::string fitted_listing = texts.listing;

    calculation_step done = fit_and_test(c, ended, answer);
    if (answer == pulse_answer::kNo) {
      // The kept pulse changes nothing of the fit: the variance-of-fit test asks next.
      ASSERT_TRUE(done.question);
      EXPECT_EQ(done.question->kind, pulse_question_kind::kVarianceOfFit);
      EXPECT_EQ(done.question->pulse, 2);
      EXPECT_GT(done.question->P, 0.05f);
      EXPECT_TRUE(logged().empty());
      done = fit_and_test(c, ended, pulse_answer::kNo);
    }
    const std::vector<std::string> removed = answer == pulse_answer::kYes
                                                 ? std::vector<std::string>{pulse_outside_range_log_line(2)}
                                                 : std::vector<std::string>{};
    EXPECT_EQ(logged(), removed);
    // The significance test asks whether to test the fitted pulse only.
    ASSERT_TRUE(done.question);
    EXPECT_EQ(done.question->kind, pulse_question_kind::kTestSignificance);
    EXPECT_EQ(done.question->pulse, 1);
    EXPECT_EQ(done.question->time, positions()[0]);
    EXPECT_TRUE(c.significance);
    EXPECT_TRUE(logged().empty());
    done = fit_and_test(c, ended, pulse_answer::kNo);
    EXPECT_FALSE(done.question);
    EXPECT_FALSE(c.significance);
    EXPECT_EQ(done.end, calculation_end::kFinished);
    // The end copies the listing into the log.
    EXPECT_EQ(logged(), text_file_lines(texts.listing));
    if (answer == pulse_answer::kYes) {
      // Removed, and the model fitted again.
      ASSERT_EQ(positions().size(), 1u);
      EXPECT_NEAR(positions()[0], 213.0, 5.0);
    } else {
      // Kept, the fit stands.
      EXPECT_EQ(positions().size(), 2u);
      EXPECT_EQ(positions()[1], 900.0);
      EXPECT_EQ(texts.listing.substr(0, fitted_listing.size()), fitted_listing);
    }
  }
}

// The four-pulse razevir series of the deconvolution suite (72 samples every
// 10 minutes; pulses at 95, 255, 400 and 560, half-life 45), under a model
// of one half-life and no pulse from basal 0.02, SD 5 and half-life 50, as
// the driver's refresh leaves it.
void load_four_pulse_series(deconv_work& m) {
  std::ifstream in(std::string(TERVALIX_SOURCE_DIR) + "/tests/deconv/reference/quillotan_72.dat");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream fields(line);
    data_point p;
    fields >> p.Y >> p.DY >> p.X;
    p.REPS = 1;
    m.points.push_back(p);
  }
  m.record.FILENAME = "razevir.dat";
  m.record.NUMBER_OF_POINTS = static_cast<int>(m.points.size());
  set_default_pulse_model(m.record, m.points);
  m.record.ANSWER(1) = 0.02;
  m.record.ANSWER(3) = 5.0;
  m.record.ANSWER(4) = 50.0;
  m.quick = make_quick_arrays(m.points);
  m.grid_rows = pulse_model_parameter_count(m.record);
  deconv_work& work = m;
  evaluate_working_model(work);
}

// An answer file that cannot be kept leaves failures with what their boxes
// name: the fit's outputs not kept (the Calculate then has no whole result),
// the finished Calculate's answer file by its name; Deconv's end adds the
// pulse fitted outside the data's time range, with that range, before the
// listing's log lines.
TEST_F(CalculateQuestions, OutputsThatCannotBeKeptAndPulsesOutsideTheDataLeaveFailures) {
  files.answers_name = "ANS_razevir.bst";
  files.rewrite_answers = [](const std::string&) { return false; };
  fit_calculation_model(c);
  EXPECT_TRUE(c.outputs_failed);
  ASSERT_EQ(c.notices.size(), 1u);
  EXPECT_EQ(c.notices[0].what, calculation_notice::kind::kFailure);
  EXPECT_EQ(c.notices[0].failure.kind, calculation_failure_kind::kFitOutputsNotWritten);

  c.notices.clear();
  c.tests.mode = 1;
  m.record.FIT_FLAG(7) = 1;  // the pulse at 900 fitted
  finish_calculation(c, fit_outcome_kind::kFitted);
  ASSERT_GT(c.notices.size(), 2u);
  const calculation_failure& answers = c.notices[0].failure;
  EXPECT_EQ(answers.kind, calculation_failure_kind::kAnswerFileNotWritten);
  EXPECT_EQ(answers.file, "ANS_razevir.bst");
  const calculation_failure& outside = c.notices[1].failure;
  EXPECT_EQ(outside.kind, calculation_failure_kind::kPulsesOutsideData);
  EXPECT_EQ(outside.pulses, std::vector<int>{2});
  EXPECT_EQ(outside.from, -10.0);
  EXPECT_EQ(outside.to, 600.0);
  EXPECT_TRUE(std::all_of(c.notices.begin() + 2, c.notices.end(), [](const calculation_notice& n) {
    return n.what == calculation_notice::kind::kLog;
  }));
}

TEST(DeconvCore, QuillotanFindsTheFourPulsesWithItsListingAsTextAndAGeneratorOfItsOwn) {
  deconv_work m;
  load_four_pulse_series(m);
  ASSERT_EQ(m.points.size(), 72u);
  calculation_observer hooks;
  fit_texts texts;
  random_generator random(7);
  deconv_work& work = m;
  const quillotan_result result = run_quillotan(work, {0.05f, 1, 1, 1, true}, hooks, texts.outputs(), random);
  std::vector<std::string> logged;
  for (const calculation_notice& notice : result.notices) logged.push_back(notice.text);

  EXPECT_EQ(result.end, quillotan_end::kDone);
  EXPECT_TRUE(result.results);
  const pulse_model_view model(m.record);
  const double truth[] = {95.0, 255.0, 400.0, 560.0};
  ASSERT_EQ(model.nPk(), 4);
  for (int p = 1; p <= 4; ++p) EXPECT_NEAR(model.position(p), truth[p - 1], 10.0) << p;
  EXPECT_NEAR(model.half_life(1), 45.0, 0.15 * 45.0);
  // The listing ends with the residual tests, and the log ends with it.
  const std::vector<std::string> listing = text_file_lines(texts.listing);
  ASSERT_FALSE(listing.empty());
  EXPECT_NE(texts.listing.find("Autocorrelation Analysis for Weighted Residuals"), std::string::npos);
  ASSERT_GE(logged.size(), listing.size());
  EXPECT_TRUE(std::equal(listing.begin(), listing.end(), logged.end() - static_cast<long>(listing.size())));
  // The answer file: a line a parameter of the model, then the variance.
  EXPECT_EQ(static_cast<int>(std::count(texts.answers.begin(), texts.answers.end(), '\n')), m.grid_rows + 1);

  // An observer that takes the notices as they come gets the same lines, in
  // many hands, and leaves none in the result.
  deconv_work again;
  load_four_pulse_series(again);
  std::vector<std::vector<std::string>> handed;
  hooks.notices_ready = [&](std::vector<calculation_notice>& notices) {
    handed.emplace_back();
    for (const calculation_notice& notice : notices) handed.back().push_back(notice.text);
    notices.clear();
  };
  fit_texts texts_again;
  random_generator same(7);
  const quillotan_result taken = run_quillotan(again, {0.05f, 1, 1, 1, true}, hooks, texts_again.outputs(), same);
  EXPECT_TRUE(taken.notices.empty());
  EXPECT_GT(handed.size(), 1u);
  std::vector<std::string> all_handed;
  for (const std::vector<std::string>& hand : handed) all_handed.insert(all_handed.end(), hand.begin(), hand.end());
  EXPECT_EQ(all_handed, logged);
}

}  // namespace tervalix::deconv_core_test
