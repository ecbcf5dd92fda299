// The Prelumen run on a working model: the full run on a synthetic razevir
// series with four pulses (tests/reference/prelumen_series.py), the
// estimates-only run, the failures S:1 to S:7 reached through chosen
// misfits with their boxes, log lines and exit settings, Cancel in the
// trial's fits, and the choice among the trials.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "deconv/core/prelumen_search.h"
#include "deconv/prelumen.h"
#include "deconv_work_fixture.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

using namespace deconv_testing;

std::string estimate_line(const std::string& name, double value) {
  return "Prelumen Estimated " + name + " =" + trim_right(DOUBLE_TO_TEXT(value));
}

// A misfit linear in the half-life factor, 1 at the crossing factor of
// HL0 = 3.5 dt; the call fail_at (from 1) fails.
struct chosen_misfit {
  double crossing = 1.0;
  int fail_at = 0;
  double hl0 = 35.0;
  int calls = 0;
  bool operator()(int, double, double half_life, double& misfit) {
    ++calls;
    misfit = half_life / hl0 / crossing;
    return calls != fail_at;
  }
};

class Prelumen : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::write_text(session.root.file("session.bat"), "");
    session_files().command_file = session.root.file("session.bat");
    model = prelumen_series(truth);
  }

  prelumen_result run(int mode, bool quiet = true, std::function<bool(int, double, double, double&)> misfit = {}) {
    request.mode = mode;
    request.quiet = quiet;
    request.answer_file = session.root.file("answer.bst");
    request.listing = session.root.file("listing.lst");
    request.misfit = std::move(misfit);
    prelumen_display display;
    display.fit = shown.display();
    display.show_half_life_count = [this](int count) { half_life_counts.push_back(count); };
    deconv_work& work = model;
    return PRELUMEN_INIT(context, work, display, request, abort, evaluations, triage);
  }

  // The flags of the parameters 1..np that are set.
  std::vector<int> flagged() const {
    std::vector<int> k;
    for (int i = 1; i <= kAnswerRows; ++i)
      if (model.record.FIT_FLAG(i) != 0) k.push_back(i);
    return k;
  }

  std::vector<std::string> commands() const { return testing_support::read_lines(session_files().command_file); }

  session_root session;
  analysis_context context;
  std::vector<double> truth;
  working_model model;
  prelumen_request request;
  recording_display shown;
  std::vector<int> half_life_counts;
  int abort = 7, evaluations = 0, triage = 5;
};

TEST_F(Prelumen, AFullRunFindsThePulsesOfTheSyntheticSeries) {
  const prelumen_result r = run(0);
  ASSERT_EQ(r.status, prelumen_status::kDone);
  ASSERT_EQ(model.record.INTEGER(1), 1);
  ASSERT_EQ(model.record.INTEGER(4), 5);
  const std::vector<double> found = model.positions();
  ASSERT_EQ(found.size(), truth.size());
  for (std::size_t p = 0; p < found.size(); ++p) EXPECT_NEAR(found[p], truth[p], 10.0) << p;
  EXPECT_NEAR(model.record.ANSWER(4), 45.0, 0.5 * 45.0);
  // The settings every full run ends with.
  EXPECT_EQ(flagged(), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(triage, 1);
  EXPECT_EQ(abort, 0);
  EXPECT_EQ(model.grid_rows, 4 + 2 * static_cast<int>(found.size()));
  EXPECT_EQ(r.sd_estimate, model.record.ANSWER(3));
  EXPECT_EQ(r.half_life_estimate, model.record.ANSWER(4));
  EXPECT_EQ(half_life_counts, std::vector<int>(5, 1));
  EXPECT_EQ(session.log_lines(), (std::vector<std::string>{"Prelumen", estimate_line("SD", r.sd_estimate),
                                                           estimate_line("HL", r.half_life_estimate)}));
  EXPECT_EQ(commands(), std::vector<std::string>{"DECON_Prelumen"});
}

// The first SD runs out of halvings: the estimate is that of the second SD.
TEST_F(Prelumen, TheEstimatesAloneLeaveTheModelAndTheCountsAlone) {
  const data_set_record before = model.record;
  const int rows = model.grid_rows;
  int trials_seen = 0;
  const prelumen_result r = run(1, true, [&](int trial, double sd, double half_life, double& misfit) {
    trials_seen = std::max(trials_seen, trial);
    misfit = sd > 4.0 ? 2.0 : half_life / 35.0 / 0.3;  // 1 at 0.3 HL0 with the SD of 10/3
    return true;
  });
  EXPECT_EQ(r.status, prelumen_status::kDone);
  EXPECT_EQ(trials_seen, 1);
  EXPECT_EQ(r.sd_estimate, kPrelumenSdFactors[1] * 10.0);
  EXPECT_NEAR(r.half_life_estimate, 0.3 * 35.0, 1e-9);
  EXPECT_EQ(model.record.ANSWER_TABLE, before.ANSWER_TABLE);
  EXPECT_EQ(model.record.INTEGER_TABLE, before.INTEGER_TABLE);
  EXPECT_EQ(model.record.FIT_FLAG_TABLE, before.FIT_FLAG_TABLE);
  EXPECT_EQ(model.grid_rows, rows);
  EXPECT_EQ(triage, 5);
  EXPECT_EQ(session.log_lines(), (std::vector<std::string>{estimate_line("SD", r.sd_estimate),
                                                           estimate_line("HL", r.half_life_estimate)}));
  EXPECT_TRUE(commands().empty());
}

struct failure_case {
  int code;
  chosen_misfit misfit;
  int mode;
  bool quiet;
  std::string box;  // the text of the failure's box
};

// Each failure of the search ends the run with its box (unless quiet), its
// log line and the estimate lines of the model's SD and half-life. A full
// run still ends with its settings; the estimates alone touch nothing. The
// box's words are those of the failure the run met, quiet or not.
TEST_F(Prelumen, EachFailureEndsTheRunWithItsBoxAndLogLines) {
  const double far = std::ldexp(1.0, 101);
  const failure_case cases[] = {
      {1, {1.3, 1}, 0, false, "Gold Method Decoonvolution Error S:1"},
      {2, {far, 0}, 1, false, "Gold Method Convergence Error S:2"},
      {3, {40.0, 3}, 0, true, "Gold Method Decoonvolution Error S:3"},
      {4, {1.0 / far, 0}, 1, true, "Gold Method Convergence Error s:4"},
      {5, {0.2, 2}, 1, false, "Gold Method Deconvolution Error S:5"},
      {6, {std::ldexp(1.0, -100) * 1.5, 0}, 0, false, "Gold Method Convergence Error S:6"},
      {7, {0.3, 4}, 1, true, "Gold Method Decoonvolution Error S:7"},
  };
  const working_model start = model;
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.code);
    model = start;
    model.record.ANSWER(3) = 6.5;
    testing_support::write_text(session.log, "");
    clear_question_record();
    if (!c.quiet) queue_box_answer(kAnswerYes);
    const data_set_record before = model.record;
    chosen_misfit misfit = c.misfit;
    const prelumen_result r = run(c.mode, c.quiet, std::ref(misfit));
    EXPECT_EQ(r.status, prelumen_status::kFailed);
    EXPECT_EQ(r.failure, c.code);
    const box_words words = prelumen_failure_words(r.failure);
    EXPECT_EQ(words.title, "Prelumenialization Failed");
    EXPECT_EQ(words.text, c.box);
    const std::vector<std::string> box{"Prelumenialization Failed", c.box};
    EXPECT_EQ(asked_questions(), c.quiet ? std::vector<std::string>{} : box);
    const std::string log_line = "Gold Method Decoonvolution Error S:" + std::to_string(c.code);
    std::vector<std::string> log{log_line, estimate_line("SD", 6.5), estimate_line("HL", 50.0)};
    if (c.mode == 0) log.insert(log.begin(), "Prelumen");
    EXPECT_EQ(session.log_lines(), log);
    EXPECT_EQ(r.sd_estimate, 6.5);
    EXPECT_EQ(model.record.ANSWER_TABLE, before.ANSWER_TABLE);
    const std::vector<int> exit_flags{1, 3, 4};
    EXPECT_EQ(flagged(), c.mode == 0 ? exit_flags : std::vector<int>{});
  }
}

// Without two points apart in time, or without a counted point, there is
// nothing to deconvolve: the first deconvolution fails.
TEST_F(Prelumen, SeriesThatCannotBeDeconvolvedFailAtTheFirstDeconvolution) {
  const working_model start = model;
  for (int variant = 0; variant < 3; ++variant) {
    model = start;
    if (variant == 0) model.points.resize(1);
    if (variant == 1) model.points[1].X = model.points[0].X;
    if (variant == 2)
      for (data_point& p : model.points) p.REPS = 0;
    const prelumen_result r = run(1);
    EXPECT_EQ(r.status, prelumen_status::kFailed) << variant;
    EXPECT_EQ(r.failure, 1) << variant;
  }
}

// Trials 1 and 2 search with chosen misfits and go through their stage on
// the series; trial 3's first deconvolution fails. The run ends there: no
// choice is made, the model is the one trial 2 fitted.
TEST_F(Prelumen, AFailureInALaterTrialKeepsTheModelOfTheTrialBefore) {
  const prelumen_result r = run(0, true, [](int trial, double, double half_life, double& misfit) {
    misfit = half_life / 35.0 / 1.3;
    return trial < 3;
  });
  EXPECT_EQ(r.failure, 1);
  EXPECT_GT(model.record.INTEGER(3), 0);
  EXPECT_EQ(model.record.ANSWER(3), kPrelumenSdFactors[0] * 10.0);
  EXPECT_EQ(half_life_counts.size(), 2u);
  EXPECT_EQ(flagged(), (std::vector<int>{1, 3, 4}));
  const std::vector<std::string> log = session.log_lines();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1], "Gold Method Decoonvolution Error S:1");
  EXPECT_EQ(log[2], estimate_line("SD", 5.0));
}

// Cancel in the first or second fit of a trial ends the run with the
// settings of its end and the abort flag set; in the third it ends only that
// fit, and after the fifth trial the flag stays set.
TEST_F(Prelumen, CancelInATrialsFitsEndsTheRunOrOnlyTheFit) {
  const working_model start = model;
  for (int cancelled_fit : {1, 2, 3}) {
    SCOPED_TRACE(cancelled_fit);
    model = start;
    int fit = 0;
    shown = {};
    prelumen_display display;
    display.fit = shown.display();
    display.fit.model_changed = [&](const deconv_work&, model_shown what) {
      fit += what == model_shown::kFlags ? 1 : 0;
    };
    display.fit.cancel_requested = [&] { return (fit - 1) % 3 + 1 == cancelled_fit; };
    request.mode = 0;
    request.quiet = true;
    request.answer_file = session.root.file("answer.bst");
    request.listing = session.root.file("listing.lst");
    deconv_work& work = model;
    const prelumen_result r = PRELUMEN_INIT(context, work, display, request, abort, evaluations, triage);
    EXPECT_EQ(abort, 1);
    EXPECT_EQ(triage, 1);
    EXPECT_EQ(flagged(), (std::vector<int>{1, 3, 4}));
    if (cancelled_fit < 3) {
      EXPECT_EQ(r.status, prelumen_status::kCancelled);
      EXPECT_EQ(fit, cancelled_fit);
    } else {
      EXPECT_EQ(r.status, prelumen_status::kDone);
      EXPECT_EQ(fit, 15);
      EXPECT_GT(model.record.INTEGER(3), 0);
    }
  }
}

TEST(PrelumenChoice, TheSmallestScoreWinsAndALaterTrialWinsATie) {
  using scores = std::vector<std::optional<double>>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<scores, std::optional<std::size_t>> cases[] = {
      {{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
      {{5.0, 3.0, 3.0, std::nullopt, 4.0}, 2},
      {{2.0, 3.0, std::nullopt, 2.5, 2.0000001}, 0},
      {{nan, 7.0, nan, std::nullopt, 8.0}, 1},
      {{nan, std::nullopt, nan, std::nullopt, std::nullopt}, std::nullopt},
      {{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0}, 4},
  };
  for (const auto& [s, best] : cases) EXPECT_EQ(prelumen_best_trial(s), best);
}

// The smallest counted concentration is 100 (the smaller 40 is not
// counted): the trials take half, none, 99 %, a quarter and three quarters.
TEST(PrelumenTrials, EachTrialSubtractsItsShareOfTheSmallestCountedConcentration) {
  std::vector<data_point> points(3);
  const float Y[] = {150.0f, 100.0f, 40.0f};
  const int REPS[] = {1, 2, 0};
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].Y = Y[i];
    points[i].REPS = REPS[i];
  }
  const double expected[] = {50.0, 0.0, 99.0, 25.0, 75.0};
  for (int trial = 1; trial <= 5; ++trial)
    EXPECT_DOUBLE_EQ(prelumen_trial_baseline(points, trial), expected[trial - 1]) << trial;
  for (data_point& p : points) p.REPS = 0;
  EXPECT_EQ(prelumen_trial_baseline(points, 3), 0.0);
}

}  // namespace
}  // namespace tervalix
