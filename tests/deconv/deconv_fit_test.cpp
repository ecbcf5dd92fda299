// The deconvolution fit: recovering a synthetic pulse, the selections and
// data it refuses, cancel, failed evaluations, and the listing and answer
// file it rewrites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <fstream>
#include <sstream>

#include "deconv/deconv_fit_files.h"
#include "deconv/parameter_set.h"
#include "deconv_work_fixture.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/random.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using deconv_testing::data_from_model;
using deconv_testing::model_of_samples;
using deconv_testing::numbers_of;
using deconv_testing::one_half_life_model;
using deconv_testing::recording_display;
using deconv_testing::working_model;
using testing_support::contains;
using testing_support::read_lines;
using testing_support::scratch_root;

class DeconvFit : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_random(4711);
  }
  deconv_fit_outcome fit(working_model& m, recording_display& shown, int& abort, int& evaluations) {
    deconv_work& work = m;
    return FIT_DECONVOLUTION(work, shown.display(), answers, listing, abort, evaluations, program_generator());
  }
  working_model calculate_reference_series(const std::string& name, int parameters, int half_lives,
                                           std::vector<double>& optimum);
  scratch_root root;
  std::string answers = root.file("razevir.bst");
  std::string listing = root.file("LIST_razevir.lst");
};

// The series of tests/reference/deconv_one_pulse_series.py: its true
// parameters, scipy's least-squares optimum with its RMS weighted residual,
// and its samples.
working_model one_pulse_series(std::vector<double>& truth, std::vector<double>* optimum = nullptr) {
  std::ifstream in(std::string(TERVALIX_TEST_DIR) + "/reference/one_pulse_series.txt");
  truth = numbers_of(in, 6);
  const std::vector<double> best = numbers_of(in, 7);
  if (optimum) *optimum = best;
  // Start away from the truth, as a user would after placing the pulse by eye.
  return model_of_samples(in, {0.04, 2.5, 5.0, 60.0, 205.0, 0.3});
}

TEST_F(DeconvFit, RecoversTheHalfLifeAndPositionOfASyntheticPulse) {
  std::vector<double> truth, optimum;
  working_model m = one_pulse_series(truth, &optimum);
  ASSERT_EQ(m.points.size(), 61u);
  const double start_rms = m.rms_weighted;
  recording_display shown;
  int abort = 0, evaluations = -1;
  const deconv_fit_outcome outcome = fit(m, shown, abort, evaluations);
  EXPECT_EQ(outcome.kind, fit_outcome_kind::kFitted);
  EXPECT_TRUE(outcome.files_written);
  EXPECT_EQ(abort, 0);
  EXPECT_GT(evaluations, 0);
  EXPECT_NEAR(m.record.ANSWER(4), truth[3], 0.02 * truth[3]);  // half-life within 2 %
  EXPECT_NEAR(m.record.ANSWER(5), truth[4], 5.0);              // position within half a sampling interval
  EXPECT_LT(m.rms_weighted, start_rms);
  // The least-squares optimum of an independent fit of the same samples.
  for (int k = 1; k <= 6; ++k) {
    EXPECT_NEAR(m.record.ANSWER(k), optimum[k - 1], 2e-3 * std::fabs(optimum[k - 1]) + 2e-3) << k;
  }
  EXPECT_NEAR(m.rms_weighted, optimum[6], 1e-3 * optimum[6]);
  EXPECT_FLOAT_EQ(m.record.REAL(2), static_cast<float>(m.rms_weighted * m.rms_weighted));
  EXPECT_EQ(m.model_error_flag, 0);
  // The record's model is the one evaluated into the points.
  std::vector<data_point> check = m.points;
  int error = 0;
  PULSE_MODEL_CURVE(check, m.record, error);
  for (std::size_t i = 0; i < check.size(); ++i) EXPECT_EQ(check[i].FX1, m.points[i].FX1);

  const std::vector<std::string> bst = read_lines(answers);
  ASSERT_EQ(bst.size(), 7u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(bst[static_cast<std::size_t>(k)].substr(17, 1), "Y") << bst[k];
  EXPECT_NE(bst[6].find("variance"), std::string::npos);
  // The written values and the variance (the mean square of the weighted
  // residuals over all points) against scipy's optimum.
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(std::stod(bst[static_cast<std::size_t>(k)].substr(0, 16)), optimum[k],
                2e-3 * std::fabs(optimum[k]) + 2e-3) << bst[k];
  }
  const double variance = optimum[6] * optimum[6];
  EXPECT_NEAR(std::stod(bst[6].substr(0, 16)), variance, 2.5e-3 * variance) << bst[6];
  const std::vector<std::string> lines = read_lines(listing);
  const std::string results = " Results of the Deconvolution Parameter Estimation, Variance = ";
  const auto written = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(results, 0) == 0;
  });
  ASSERT_NE(written, lines.end());
  EXPECT_NEAR(std::stod(written->substr(results.size())), variance, 2.5e-3 * variance) << *written;
  // Then each parameter's line: its label, value and fit flag.
  ASSERT_LT(written + 6, lines.end());
  for (int k = 1; k <= 6; ++k) {
    const std::string& line = *(written + k);
    EXPECT_NEAR(std::stod(line.substr(20, 15)), optimum[k - 1], 2e-3 * std::fabs(optimum[k - 1]) + 2e-3) << line;
  }
  EXPECT_EQ(lines[0], " razevir.dat");
  EXPECT_EQ(lines[1], " Initial Estimate of Deconvolution Parameters");
  EXPECT_TRUE(contains(lines, ""));
  EXPECT_EQ(outcome.flag_chars.substr(0, 8), "YYYYYYNN");
  // The progress field ends with the objective's calls and the minimiser's count.
  const std::vector<std::string> progress = shown.texts_of(fit_report::kProgress);
  ASSERT_FALSE(progress.empty());
  EXPECT_NE(progress.back().find(" -- " + std::to_string(evaluations)), std::string::npos) << progress.back();
  EXPECT_EQ(progress.front(), "1");
}

// A point inserted into the series (REPS 0) stands in the time grid only:
// whatever its concentration, every sum of the fit (the simplex's RMS, the
// polish in double precision, the listed statistics) passes it by, and the
// fit ends where it ends with that point at its sampled value.
// A fit of a working model whose start draws from a generator of its own,
// seeded as given: how it ended, the model it left, its listing and count.
struct seeded_fit {
  fit_outcome_kind kind = fit_outcome_kind::kRefused;
  std::vector<double> answers;
  std::string listing;
  int evaluations = 0;
};
seeded_fit fit_seeded(deconv_work work, std::uint64_t seed) {
  random_generator random(seed);
  deconv_fit fit = prepare_deconv_fit(work, random);
  run_deconv_fit(fit, work, {});
  seeded_fit result;
  result.kind = conclude_deconv_fit(fit, work, {}, result.listing).kind;
  result.answers.assign(work.record.ANSWER_TABLE.begin(), work.record.ANSWER_TABLE.begin() + kAnswerRows);
  result.evaluations = fit.evaluations;
  return result;
}

// The grid's labels are the driver's: a driver that has not labelled its
// grid yet hands the fit the same model, which fits every fitted parameter
// and lists them by the model's own labels.
TEST_F(DeconvFit, TheGridsLabelsLeaveTheFitAsItIs) {
  std::vector<double> truth;
  const working_model m = one_pulse_series(truth);
  deconv_state labelled, unlabelled;
  take_working_state(labelled, m);
  take_working_state(unlabelled, m);
  labelled.labels = parameter_row_labels(m.record);
  const seeded_fit with = fit_seeded(working_state(labelled), 97);
  const seeded_fit without = fit_seeded(working_state(unlabelled), 97);
  EXPECT_EQ(without.kind, fit_outcome_kind::kFitted);
  EXPECT_EQ(without.answers, with.answers);
  EXPECT_EQ(without.evaluations, with.evaluations);
  EXPECT_EQ(without.listing, with.listing);
  EXPECT_NE(without.listing.find("HALF-LIFE(1)"), std::string::npos) << without.listing;
}

// The start draws from the generator the caller gives, never from the
// program's: generators seeded alike give one fit, another seed another
// start, and the program's generator is where it was.
TEST_F(DeconvFit, GeneratorsSeededAlikeGiveOneFitAndTheProgramsGeneratorIsLeftAlone) {
  std::vector<double> truth;
  const working_model m = one_pulse_series(truth);
  const random_state before = save_random_state();
  const seeded_fit first = fit_seeded(m, 97);
  const seeded_fit second = fit_seeded(m, 97);
  random_generator one(97), other(98);
  deconv_fit from_one = prepare_deconv_fit(m, one);
  deconv_fit from_other = prepare_deconv_fit(m, other);
  const random_state after = save_random_state();
  EXPECT_EQ(first.kind, fit_outcome_kind::kFitted);
  EXPECT_EQ(second.answers, first.answers);
  EXPECT_EQ(second.evaluations, first.evaluations);
  EXPECT_EQ(second.listing, first.listing);
  EXPECT_NE(from_one.start.P, from_other.start.P);
  EXPECT_TRUE(std::equal(std::begin(before.words), std::end(before.words), std::begin(after.words)));
}

TEST_F(DeconvFit, AnInsertedPointChangesNoFittedValue) {
  std::vector<double> truth;
  std::vector<double> answers_of[2];
  double rms_of[2];
  for (int k = 0; k < 2; ++k) {
    working_model m = one_pulse_series(truth);
    m.points[30].REPS = 0;
    if (k == 1) m.points[30].Y = 500.0f;
    m.refresh();
    seed_random(4711);
    recording_display shown;
    int abort = 0, evaluations = 0;
    ASSERT_EQ(fit(m, shown, abort, evaluations).kind, fit_outcome_kind::kFitted) << k;
    for (int i = 1; i <= 6; ++i) answers_of[k].push_back(m.record.ANSWER(i));
    rms_of[k] = m.rms_weighted;
  }
  EXPECT_EQ(answers_of[0], answers_of[1]);
  EXPECT_EQ(rms_of[0], rms_of[1]);
}

TEST_F(DeconvFit, ListsTheStartAndTheResultsInFixedColumns) {
  working_model m = one_half_life_model(0.0, 2.0, 5.0, 40.0, {{50.0, 0.5}, {120.0, -15.0}}, 30, 10.0f);
  data_from_model(m);
  m.record.ANSWER(4) = 50.0;
  m.record.FIT_FLAG(4) = 1;
  m.refresh();
  recording_display shown;
  int abort = 0, evaluations = 0;
  ASSERT_EQ(fit(m, shown, abort, evaluations).kind, fit_outcome_kind::kFitted);
  const std::vector<std::string> lines = read_lines(listing);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], " razevir.dat");
  EXPECT_EQ(lines[2].substr(0, 24), " The Initial Variance = ");
  EXPECT_EQ(lines[2].size(), 24u + 15u);
  EXPECT_EQ(lines[3], "  Parameter(  4) {HALF-LIFE(1) } Initial Value =      50.000    ");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5].substr(0, 63), " Results of the Deconvolution Parameter Estimation, Variance = ");
  EXPECT_EQ(lines[5].size(), 63u + 15u);
  EXPECT_EQ(lines[6], "     BASAL SEC.          0.0000      N");
  EXPECT_EQ(lines[7], "     CONC (t=0)          2.0000      N");
  EXPECT_EQ(lines[9].substr(0, 20), "     HALF-LIFE(1)   ");
  EXPECT_NEAR(m.record.ANSWER(4), 40.0, 0.01);
  EXPECT_EQ(lines[9].substr(35), "  Y");
  EXPECT_EQ(lines[10], "     POSITION-1          50.000      N");
  EXPECT_EQ(lines[11], "     LogHEIGHT-1        0.50000      N");
  // The switched-off pulse stays in the answer file.
  const std::vector<std::string> bst = read_lines(answers);
  ASSERT_EQ(bst.size(), 9u);
  EXPECT_EQ(bst[7], "     -15.000     N  LogHEIGHT-2");

  // A second fit starts both files afresh.
  ASSERT_EQ(fit(m, shown, abort, evaluations).kind, fit_outcome_kind::kFitted);
  EXPECT_EQ(read_lines(listing).size(), 12u);
  EXPECT_EQ(read_lines(answers).size(), 9u);
}

// Each status a fit, the pulse tests or the automatic cycle show is worded
// by the driver, in the field of the fit's progress or of its quality.
TEST(DeconvFitStatus, EachStatusHasItsWordsAndItsField) {
  using what = fit_status::what;
  const struct {
    fit_status status;
    fit_report field;
    const char* words;
  } cases[] = {
      {{.is = what::kRefused, .refusal = fit_refusal::kConstantData}, fit_report::kProgress, "Constant Data"},
      {{.is = what::kTooManyIterations}, fit_report::kProgress, "Error too many iterations"},
      {{.is = what::kAborted}, fit_report::kProgress, "Aborted by the user"},
      {{.is = what::kBestResidual, .quality = {true, 1.25f}}, fit_report::kQuality, "RMS Weighted Residual = 1.25000"},
      {{.is = what::kQuality, .quality = {true, 0.5f, 12.25f}},
       fit_report::kQuality,
       "RMS Weighted Residual = 0.500000;     Res. Var. = 12.2500 %"},
      {{.is = what::kQuality}, fit_report::kQuality, "RMS Weighted Residual and Res. Var. undefined"},
      {{.is = what::kModelError}, fit_report::kQuality, "Error Reported by Decon"},
  };
  std::set<what> walked;
  for (const auto& c : cases) {
    walked.insert(c.status.is);
    EXPECT_EQ(shown_as(c.status), c.field) << c.words;
    EXPECT_EQ(words_of(c.status), c.words);
  }
  for (int k = 0; k <= static_cast<int>(what::kModelError); ++k)
    EXPECT_TRUE(walked.count(static_cast<what>(k))) << "status " << k << " is not walked";
}

struct refusal_case {
  const char* name;
  std::function<void(working_model&)> change;
  const char* progress;
  const char* listing_line;
  const char* reason;  // the listing's line after the refusal, "" for none
};

// Points 1..in_use in use, the others not.
void use_first_points(working_model& m, int in_use) {
  for (std::size_t i = 0; i < m.points.size(); ++i) m.points[i].REPS = static_cast<int>(i) < in_use ? 1 : 0;
}

// Every parameter of the one-pulse model fitted: six.
void fit_all_six(working_model& m) {
  for (int k = 1; k <= 6; ++k) m.record.FIT_FLAG(k) = 1;
}

TEST_F(DeconvFit, RefusesSelectionsAndDataItCannotFit) {
  const std::vector<refusal_case> cases = {
      {"no fitted parameter", [](working_model& m) { m.record.FIT_FLAG(4) = 0; }, "No Parameters Fit",
       " No Variable Parameters Specified, Fit Aborted", ""},
      {"SD without pulses",
       [](working_model& m) {
         m.record.INTEGER(3) = 0;
         m.record.FIT_FLAG(3) = 1;
       },
       "Invalid Parameter Selection", " Invalid Parameter Selection, Fit Aborted",
       " SEC.SD. is fitted, but the model has no pulse: the SD of the pulses can be fitted only with a pulse."},
      {"half-life with C0 just below 1E-5", [](working_model& m) { m.record.ANSWER(2) = 0.99e-5; },
       "Invalid Parameter Selection", " Invalid Parameter Selection, Fit Aborted",
       " HALF-LIFE(1) is fitted while CONC (t=0) is 0 (within 1.0E-5 of 0): give CONC (t=0) a start value other "
       "than 0, or do not fit HALF-LIFE(1)."},
      {"half-life with C0 just above -1E-5", [](working_model& m) { m.record.ANSWER(2) = -0.99e-5; },
       "Invalid Parameter Selection", " Invalid Parameter Selection, Fit Aborted",
       " HALF-LIFE(1) is fitted while CONC (t=0) is 0 (within 1.0E-5 of 0): give CONC (t=0) a start value other "
       "than 0, or do not fit HALF-LIFE(1)."},
      {"no point in use",
       [](working_model& m) {
         for (data_point& p : m.points) p.REPS = 0;
       },
       "No Data Points in Use", " No Data Points in Use, Fit Aborted", ""},
      {"constant series",
       [](working_model& m) {
         for (data_point& p : m.points) p.Y = 2.5f;
       },
       "Constant Data", " Constant Data, Fit Aborted", ""},
      {"six parameters, five points in use",
       [](working_model& m) {
         fit_all_six(m);
         use_first_points(m, 5);
       },
       "Too Many Parameters", " More Fitted Parameters than Points in Use, Fit Aborted",
       " 6 parameters are fitted to 5 points in use: a fit needs at least as many points in use as fitted "
       "parameters."},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    working_model m = one_half_life_model(0.1, 2.0, 5.0, 40.0, {{50.0, 0.5}}, 20, 10.0f);
    data_from_model(m);
    m.record.FIT_FLAG(4) = 1;
    c.change(m);
    m.refresh();
    const working_model before = m;
    recording_display shown;
    int abort = 7, evaluations = 33;
    const deconv_fit_outcome outcome = fit(m, shown, abort, evaluations);
    EXPECT_EQ(outcome.kind, fit_outcome_kind::kRefused);
    EXPECT_EQ(words_of(outcome.refusal), c.progress);
    EXPECT_EQ(abort, 7);
    EXPECT_EQ(evaluations, 33);
    EXPECT_EQ(m.record.ANSWER_TABLE, before.record.ANSWER_TABLE);
    EXPECT_EQ(m.rms_weighted, before.rms_weighted);
    EXPECT_EQ(shown.texts_of(fit_report::kProgress), std::vector<std::string>{c.progress});
    EXPECT_TRUE(shown.texts_of(fit_report::kQuality).empty());
    EXPECT_EQ(shown.polls, 0);
    EXPECT_EQ(" " + outcome.refusal_reason, c.reason[0] == '\0' ? std::string(" ") : std::string(c.reason));
    std::vector<std::string> lines = read_lines(listing);
    if (c.reason[0] != '\0') {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), c.reason);
      lines.pop_back();
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.listing_line);
    const std::vector<std::string> bst = read_lines(answers);
    ASSERT_EQ(bst.size(), static_cast<std::size_t>(m.grid_rows) + 1);
    EXPECT_EQ(bst[3].substr(17, 1), m.record.FIT_FLAG(4) == 1 ? "Y" : "N");
    for (const std::string& line : bst) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
  }
}

// The selections next to those refused: a concentration at time 0 just
// outside the limit, only the basal secretion fitted at 0, and as many
// fitted parameters as points in use.
TEST_F(DeconvFit, AcceptsAConcentrationAtTimeZeroOutsideTheLimitOrOnlyBasalFitted) {
  const std::vector<std::pair<double, int>> cases = {{1.01e-5, 4}, {-1.01e-5, 4}, {0.0, 1}, {2.0, 0}};
  for (const auto& [C0, k] : cases) {
    working_model m = one_half_life_model(0.1, C0, 5.0, 40.0, {{50.0, 0.5}}, 20, 10.0f);
    data_from_model(m);
    if (k > 0) {
      m.record.FIT_FLAG(k) = 1;
    } else {
      fit_all_six(m);
      use_first_points(m, 6);
    }
    m.refresh();
    recording_display shown;
    int abort = 0, evaluations = 0;
    EXPECT_EQ(fit(m, shown, abort, evaluations).kind, fit_outcome_kind::kFitted) << C0 << " " << k;
    EXPECT_GT(shown.polls, 0);
  }
}

TEST_F(DeconvFit, ACancelKeepsTheBestSetSoFarAndListsNoResults) {
  std::vector<double> truth;
  working_model m = one_pulse_series(truth);
  const double start_rms = m.rms_weighted;
  recording_display shown;
  shown.cancel_at = 150;
  int abort = 0, evaluations = 0;
  const deconv_fit_outcome outcome = fit(m, shown, abort, evaluations);
  EXPECT_EQ(outcome.kind, fit_outcome_kind::kCancelled);
  EXPECT_EQ(abort, 1);
  EXPECT_EQ(shown.polls, 150);  // no call after the cancel
  EXPECT_LE(m.rms_weighted, start_rms);
  const std::vector<std::string> lines = read_lines(listing);
  EXPECT_EQ(lines.back(), " The calculation was aborted by the user");
  for (const std::string& line : lines) EXPECT_EQ(line.find("Results"), std::string::npos);
  // The answer file holds the values now in the record.
  const std::vector<std::string> bst = read_lines(answers);
  EXPECT_EQ(bst[3].substr(0, 16), format_values("(1P,G16.5)", static_cast<float>(m.record.ANSWER(4))));
}

TEST_F(DeconvFit, TheAnswerFileMarksEveryParameterNWhileTheFitRuns) {
  working_model m = one_half_life_model(0.1, 2.0, 5.0, 40.0, {{50.0, 0.5}}, 20, 10.0f);
  data_from_model(m);
  m.record.FIT_FLAG(4) = 1;
  m.record.FIT_FLAG(6) = 1;
  m.refresh();
  recording_display shown;
  std::vector<std::string> during;
  shown.on_poll = [&](int call) {
    if (call == 1) during = read_lines(answers);
  };
  int abort = 0, evaluations = 0;
  fit(m, shown, abort, evaluations);
  ASSERT_EQ(during.size(), 7u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(during[static_cast<std::size_t>(k)].substr(17, 1), "N");
  const std::vector<std::string> after = read_lines(answers);
  EXPECT_EQ(after[3].substr(17, 1), "Y");
  EXPECT_EQ(after[5].substr(17, 1), "Y");
  EXPECT_EQ(after[4].substr(17, 1), "N");
}

TEST_F(DeconvFit, AFitWhoseEveryTrialFailsKeepsTheStartValues) {
  // A fixed log height above 35 fails every evaluation of the model.
  working_model m = one_half_life_model(0.1, 2.0, 5.0, 40.0, {{50.0, 0.5}}, 20, 10.0f);
  data_from_model(m);
  m.refresh();
  m.record.ANSWER(6) = 36.0;
  m.record.FIT_FLAG(4) = 1;
  const auto start = m.record.ANSWER_TABLE;
  const double start_rms = m.rms_weighted;
  recording_display shown;
  int abort = 0, evaluations = 0;
  EXPECT_EQ(fit(m, shown, abort, evaluations).kind, fit_outcome_kind::kFitted);
  EXPECT_EQ(m.record.ANSWER_TABLE, start);
  EXPECT_EQ(m.model_error_flag, 0);
  EXPECT_EQ(m.rms_weighted, start_rms);
  EXPECT_TRUE(std::isfinite(m.record.REAL(2)));
}

// Twelve pulses with all their positions and heights: more than one search
// of the minimiser settles; its restarts end at the optimum. A fit whose
// last search took 10000 evaluations or more says that it did not converge.
TEST_F(DeconvFit, RestartsSettleTwelvePulsesAndTenThousandEvaluationsAreNotConverged) {
  std::vector<deconv_testing::pulse> pulses;
  for (int p = 0; p < 12; ++p) pulses.push_back({25.0 + 50.0 * p, 0.3 + 0.05 * (p % 3)});
  working_model m = one_half_life_model(0.1, 2.0, 4.0, 40.0, pulses, 61, 10.0f);
  data_from_model(m);
  const working_model exact = m;
  for (int k = 5; k <= 28; ++k) {
    m.record.ANSWER(k) += k % 2 == 1 ? 3.0 : -0.1;
    m.record.FIT_FLAG(k) = 1;
  }
  m.refresh();
  const working_model start = m;
  recording_display shown;
  int abort = 0, evaluations = 0;
  EXPECT_EQ(fit(m, shown, abort, evaluations).kind, fit_outcome_kind::kFitted);
  EXPECT_LT(evaluations, 10000);
  EXPECT_LT(m.rms_weighted, 1e-3);  // the data are the model's own
  for (int k = 5; k <= 28; ++k) EXPECT_NEAR(m.record.ANSWER(k), exact.record.ANSWER(k), 0.02) << k;

  for (int count : {9999, 10000}) {
    m = start;
    deconv_work& work = m;
    deconv_fit run = prepare_deconv_fit(work, program_generator());
    run_deconv_fit(run, work, shown.display());
    run.evaluations = count;
    const deconv_fit_outcome outcome = finish_deconv_fit(run, work, shown.display(), file_outputs(listing, answers));
    EXPECT_EQ(outcome.kind, count < 10000 ? fit_outcome_kind::kFitted : fit_outcome_kind::kNotConverged);
    EXPECT_EQ(read_lines(listing).back() == " The parameter estimation failed to converge!", count >= 10000);
  }
}

// A series of tests/reference/deconv_grid_fit_series.py (its start values,
// then scipy's optimum and its chi2, then the samples) fitted by the user's
// Calculate from its start, every parameter free; the fit ends at scipy's
// chi2 within 1.0E-4 of it. optimum receives scipy's values.
working_model DeconvFit::calculate_reference_series(const std::string& name, int parameters, int half_lives,
                                                   std::vector<double>& optimum) {
  std::ifstream in(std::string(TERVALIX_TEST_DIR) + "/reference/" + name);
  const std::vector<double> start = numbers_of(in, parameters);
  optimum = numbers_of(in, parameters + 1);
  working_model m = model_of_samples(in, start, half_lives);
  seed_random(7);
  deconv_work& work = m;
  recording_display shown;
  int abort = 0, evaluations = 0;
  const deconv_fit_outcome outcome = FIT_DECONVOLUTION(work, shown.display(), answers, listing, abort, evaluations,
                                                       program_generator(), fit_depth::kCalculate);
  EXPECT_EQ(outcome.kind, fit_outcome_kind::kFitted);
  const double chi2 = m.rms_weighted * m.rms_weighted * static_cast<double>(m.points.size());
  EXPECT_LT(chi2, optimum.back() * (1.0 + 1e-4));
  EXPECT_GT(chi2, optimum.back() * (1.0 - 1e-4));
  return m;
}

// Six pulses sampled every 20 minutes (tests/reference/
// deconv_grid_fit_series.py): the optimum lies along a long flat valley
// of the SD, the half-life and the basal secretion, where polishing steps
// each gain little. The user's Calculate ends at scipy's optimum; stopping
// at a step's gain of 1.0E-6, or differencing the single-precision model,
// ended 0.1 % above it.
TEST_F(DeconvFit, ACalculateEndsAtTheBottomOfAFlatValley) {
  std::vector<double> optimum;
  const working_model m = calculate_reference_series("flat_valley_series.txt", 16, 1, optimum);
  ASSERT_EQ(m.points.size(), 37u);
  EXPECT_NEAR(m.record.ANSWER(4), optimum[3], 0.01 * optimum[3]);  // the half-life
  // Along the valley the SD and the heights trade (a narrower pulse, a
  // higher one): the heights' ratios and the positions are what it fixes.
  for (int k = 5; k <= 16; k += 2) {
    EXPECT_NEAR(m.record.ANSWER(k), optimum[k - 1], 1.0) << k;  // positions within a minute
    EXPECT_NEAR(m.record.ANSWER(k + 1) - m.record.ANSWER(6), optimum[k] - optimum[5], 0.01) << k + 1;
  }
}

// Four pulses and two half-lives sampled every 10 minutes for 8 hours
// (tests/reference/deconv_grid_fit_series.py). From the start, the
// least-squares steps and the simplex's searches end 0.9 % above scipy's
// optimum, the first half-life held at 1.0 minute where the model's
// exponent reaches its limit; the user's Calculate takes a second path of
// steps from the start, which ends at scipy's optimum (a negative weight on
// the first half-life of 2.9 minutes: the fraction of the second is 13.3).
TEST_F(DeconvFit, ACalculateKeepsTheLowerOfTwoPathsFromTheStart) {
  std::vector<double> optimum;
  const working_model m = calculate_reference_series("two_paths_series.txt", 14, 2, optimum);
  ASSERT_EQ(m.points.size(), 49u);
  ASSERT_EQ(m.grid_rows, 14);
  for (int k : {4, 5, 6}) EXPECT_NEAR(m.record.ANSWER(k), optimum[k - 1], 0.01 * optimum[k - 1]) << k;
  for (int k = 7; k <= 14; k += 2) {
    EXPECT_NEAR(m.record.ANSWER(k), optimum[k - 1], 1.0) << k;  // positions within a minute
    EXPECT_NEAR(m.record.ANSWER(k + 1), optimum[k], 0.01) << k + 1;
  }
  // The optimum weighs the first component below 0 (FRACTION(2) 13.3); the
  // next Calculate takes the model as it stands.
  calculate_arguments again = model_arguments(m.record, m.grid_rows);
  EXPECT_GT(again.values[4], 1.0);
  EXPECT_TRUE(calculate_arguments_accepted(again));
}

// Pulses 200 minutes apart from 100 on, one half-life of 40 minutes and an SD
// of 4: a pulse reaches 3 * 40 + 4 * 4 = 136 minutes on either side. Eleven
// pulses make 26 parameters, more than a fit searches whole.
working_model far_pulses(int count) {
  std::vector<deconv_testing::pulse> pulses;
  for (int p = 0; p < count; ++p) pulses.push_back({100.0 + 200.0 * p, p % 2 == 0 ? 0.5 : 0.4});
  return one_half_life_model(0.1, 2.0, 4.0, 40.0, pulses, 20 * count + 21, 10.0f);
}

// The parameters a scope searches, in increasing order.
std::vector<int> searched_parameters(const std::vector<char>& scope) {
  std::vector<int> k;
  for (std::size_t i = 0; i < scope.size(); ++i) {
    if (scope[i] != 0) k.push_back(static_cast<int>(i));
  }
  return k;
}

void add_pulse(data_set_record& r, double position, double log_height) {
  const int p = ++r.INTEGER(3);
  r.ANSWER(r.INTEGER(4) + 2 * p - 2) = position;
  r.ANSWER(r.INTEGER(4) + 2 * p - 1) = log_height;
}

TEST(ChangedPulsesScope, SearchesThePulsesWithinReachOfAChangeWithTheSharedParameters) {
  const working_model before = far_pulses(11);
  struct scope_case {
    const char* change;
    std::function<void(data_set_record&)> apply;
    std::vector<int> searched;  // empty: every fitted parameter
    bool with_shape = true;
  };
  const std::vector<scope_case> cases{
      {"nothing", [](data_set_record&) {}, {1, 2, 3, 4}},
      {"the third pulse's height", [](data_set_record& r) { r.ANSWER(10) += 0.1; }, {1, 2, 3, 4, 9, 10}},
      {"the same, the shape held", [](data_set_record& r) { r.ANSWER(10) += 0.1; }, {1, 2, 9, 10}, false},
      {"a pulse between the fifth and the sixth", [](data_set_record& r) { add_pulse(r, 1000.0, 0.2); },
       {1, 2, 3, 4, 13, 14, 15, 16, 27, 28}},
      {"a pulse 130 minutes after the last", [](data_set_record& r) { add_pulse(r, 2230.0, 0.2); },
       {1, 2, 3, 4, 25, 26, 27, 28}},
      {"a pulse 140 minutes after the last", [](data_set_record& r) { add_pulse(r, 2240.0, 0.2); },
       {1, 2, 3, 4, 27, 28}},
      {"the last pulse taken away", [](data_set_record& r) { r.INTEGER(3) = 10; }, {}},
      {"the second pulse switched off", [](data_set_record& r) { r.ANSWER(8) = -15.0; }, {1, 2, 3, 4, 7, 8}},
      {"the SD", [](data_set_record& r) { r.ANSWER(3) = 4.5; }, {}},
      {"the half-life's fit flag", [](data_set_record& r) { r.FIT_FLAG(4) = 1; }, {}},
      {"the basal secretion", [](data_set_record& r) { r.ANSWER(1) = 0.11; }, {}},
      {"every pulse's height",
       [](data_set_record& r) {
         for (int k = 6; k <= 26; k += 2) r.ANSWER(k) -= 0.1;
       },
       {}},
  };
  for (const scope_case& c : cases) {
    data_set_record after = before.record;
    c.apply(after);
    EXPECT_EQ(searched_parameters(changed_pulses_scope(before.record, after, c.with_shape)), c.searched) << c.change;
  }
  // Ten pulses make 24 parameters, which a fit searches whole.
  const working_model ten = far_pulses(10);
  data_set_record changed = ten.record;
  changed.ANSWER(10) += 0.1;
  EXPECT_TRUE(changed_pulses_scope(ten.record, changed).empty());
}

// A pulse added where the fitted model misses one: the searches move it, its
// neighbours within reach and the basal secretion, the polish after them
// every fitted parameter, the half-life and the far pulses too, to where a
// fit of every parameter ends.
TEST_F(DeconvFit, AFitSearchingAroundAnAddedPulseEndsWhereAFitOfEveryParameterEnds) {
  working_model truth = far_pulses(11);
  add_pulse(truth.record, 1000.0, 0.3);
  working_model before = far_pulses(11);
  deconv_testing::noisy_data_from(before, truth.record);
  before.record.ANSWER(4) = 37.0;  // the half-life as a fit in the first stage held it
  working_model added = before;
  add_pulse(added.record, 990.0, 0.0);
  for (int k = 1; k <= 28; ++k) added.record.FIT_FLAG(k) = 1;
  before.record.FIT_FLAG_TABLE = added.record.FIT_FLAG_TABLE;
  added.refresh();
  const std::vector<char> scope = changed_pulses_scope(before.record, added.record, false);
  ASSERT_EQ(searched_parameters(scope), (std::vector<int>{1, 2, 13, 14, 15, 16, 27, 28}));
  working_model everything = added;
  int abort = 0, evaluations = 0;
  deconv_work& local = added;
  recording_display shown;
  FIT_DECONVOLUTION(local, shown.display(), answers, listing, abort, evaluations, program_generator(),
                    fit_depth::kCycle, scope);
  deconv_work& whole = everything;
  FIT_DECONVOLUTION(whole, shown.display(), answers, listing, abort, evaluations, program_generator(),
                    fit_depth::kCycle);
  EXPECT_NEAR(added.record.ANSWER(4), 40.0, 1.0);
  EXPECT_NEAR(added.record.ANSWER(27), 1000.0, 3.0);
  EXPECT_NEAR(added.record.ANSWER(4), everything.record.ANSWER(4), 0.05);
  EXPECT_NEAR(added.rms_weighted, everything.rms_weighted, 1.0E-3 * everything.rms_weighted);
  // The answer file marks every fitted parameter, the held ones too.
  for (const std::string& line : read_lines(answers)) {
    if (line.find("variance") == std::string::npos) {
      EXPECT_NE(line.find(" Y "), std::string::npos) << line;
    }
  }
}

TEST_F(DeconvFit, PlotAsYouFitRedrawsEveryTwoHundredCalls) {
  std::vector<double> truth;
  working_model m = one_pulse_series(truth);
  recording_display shown;
  shown.plot = true;
  shown.cancel_at = 450;
  int abort = 0, evaluations = 0;
  fit(m, shown, abort, evaluations);
  // Calls 1, 201 and 401; the values go to the grid before and after the
  // minimisation as well.
  EXPECT_EQ(shown.graphs, 3);
  EXPECT_EQ(shown.value_puts, 3 + 2);
  std::vector<std::string> counts = shown.texts_of(fit_report::kProgress);
  counts.pop_back();
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "201", "401"}));
  // The quality field changes on display calls that improve the best value
  // (always the first), then shows the fitted model's statistics.
  const std::vector<std::string> quality = shown.texts_of(fit_report::kQuality);
  ASSERT_GE(quality.size(), 2u);
  ASSERT_LE(quality.size(), 4u);
  EXPECT_TRUE(quality.front().starts_with("RMS Weighted Residual = "));
  EXPECT_EQ(quality.front().find("Res. Var."), std::string::npos);
  EXPECT_NE(quality.back().find(";     Res. Var. = "), std::string::npos);

  // Turned off during the fit: no graph from then on.
  working_model again = one_pulse_series(truth);
  recording_display later;
  later.plot = true;
  later.cancel_at = 450;
  later.on_poll = [&](int call) {
    if (call == 100) later.plot = false;
  };
  fit(again, later, abort, evaluations);
  EXPECT_EQ(later.graphs, 1);
}

}  // namespace
}  // namespace tervalix
