// The signal-response model against an independent numpy transcription, its
// analytic cases, kernel tables, checks, constrained mapping, grid layout,
// parameters in use and response points in use.
#include <gtest/gtest.h>

#include <cmath>

#include "data/core/data_set.h"
#include "platform/questions.h"
#include "sigresp_fixture.h"

namespace tervalix {
namespace {

using namespace sigresp_testing;

TEST(SignalResponseModel, MatchesTheNumpyTranscription) {
  const auto ref = reference();
  const auto X = column(ref.at("input"), 0), A = column(ref.at("input"), 1);
  const auto clean = column(ref.at("clean"), 0);
  sr_state s = synthetic_state(X, A, clean, 1.0);
  EXPECT_EQ(s.n_grid, 721);
  set_elimination_case(s, 2.0, 1.5, 45.0, 20.0);
  const auto calc = response_model(s);
  for (std::size_t i = 0; i < clean.size(); ++i) EXPECT_NEAR(calc[i], clean[i], 1e-10 * std::fabs(clean[i])) << i;
}

// Constant input c, slope a, basal B, one exponential: the rectangle rule
// of a geometric series, plus one step more of C(0) decay per row.
TEST(SignalResponseModel, ConstantSecretionAndC0Decay) {
  std::vector<double> X, A, Y;
  for (int i = 0; i <= 100; ++i) {
    X.push_back(5.0 * i);
    A.push_back(3.0);
    Y.push_back(0.0);
  }
  sr_state s = synthetic_state(X, A, Y, 1.0);
  const double HL = 30.0, h = 1.0, k1 = 0.69314718 / HL;
  set_elimination_case(s, 2.0, 0.5, HL, 0.0);
  response_model(s);
  const double S = 2.0 * 3.0 + 0.5;
  for (int row : {1, 2, 10, 200}) {
    double expected = 0.0;
    for (int j = 0; j < row && -(j * h * k1) >= -14.0; ++j) expected += h * S * std::exp(-j * h * k1);
    EXPECT_NEAR(s.results(row, 18), expected, 1e-12 * expected) << row;
  }
  set_elimination_case(s, 0.0, 0.0, HL, 20.0);
  response_model(s);
  for (int row : {1, 2, 50, 400})
    EXPECT_NEAR(s.results(row, 18), 20.0 * std::exp(-0.69314718 * row * h / HL), 1e-12) << row;
}

// Constant secretion 1 (basal only) into two exponentials, half-lives 10
// and 100 with the second carrying 0.2: the late concentration is the
// rectangle rule of (0.8 x 10 + 0.2 x 100) / ln 2 = 40.4, and each row is
// the sum of the weights worked here term by term.
TEST(SignalResponseModel, TwoExponentialsWeighTheFirstByOneLessTheFraction) {
  std::vector<double> X, A, Y;
  for (int i = 0; i <= 600; ++i) {
    X.push_back(5.0 * i);
    A.push_back(0.0);
    Y.push_back(0.0);
  }
  sr_state s = synthetic_state(X, A, Y, 1.0, 2);
  set_elimination_case(s, 0.0, 1.0, 10.0, 0.0);
  s.parameters.value[kSrFraction2] = 0.2;
  s.parameters.value[kSrHalfLife2] = 100.0;
  response_model(s);
  const double h = 1.0, k1 = 0.69314718 / 10.0, k2 = 0.69314718 / 100.0;
  auto weight = [&](int j) {
    if (j == 0) return 1.0;
    double E = 0.0;
    if (-(j * h * k1) > -14.0) E += 0.8 * std::exp(-j * h * k1);
    if (-(j * h * k2) > -14.0) E += 0.2 * std::exp(-j * h * k2);
    return E;
  };
  for (int row : {1, 2, 30, 3000}) {
    double expected = 0.0;
    for (int j = 0; j < row; ++j) expected += h * weight(j);
    EXPECT_NEAR(s.results(row, 18), expected, 1e-10 * expected) << row;
  }
  EXPECT_NEAR(s.results(3000, 18), (0.8 * 10.0 + 0.2 * 100.0) / std::log(2.0), 0.6);
}

// Hill transforms with H 10, T 2 and slope 1 of a constant input 6: the
// rising form gives 10 x 6 / (2 + 6) = 7.5, the falling form 10 x 2 / 8.
TEST(SignalResponseModel, HillTransformsRiseAndFallWithTheInput) {
  std::vector<double> X, A;
  for (int i = 0; i <= 10; ++i) {
    X.push_back(i);
    A.push_back(6.0);
  }
  for (const auto& [transform, expected] : {std::pair{3, 7.5}, std::pair{4, 2.5}}) {
    sr_state s = synthetic_state(X, A, A, 1.0);
    s.transform[1] = transform;
    const int b = kSrInputOffset[1];
    s.parameters.value[b + kSrHighLimit] = 10.0;
    s.parameters.value[b + kSrThreshold] = 2.0;
    s.parameters.value[b + kSrHillSlope] = 1.0;
    response_model(s);
    for (int row : {1, s.n_grid}) EXPECT_DOUBLE_EQ(s.results(row, 4), expected) << transform;
  }
}

// Y {1, 3} with DY {1, 2}: the weighted mean is (1 + 3 / 4) / (1 + 1 / 4)
// = 1.4, and SSR0 = 0.4^2 + (1.6 / 2)^2 = 0.8.
TEST(ModelGrid, SsrOfTheWeightedMeanWeighsByTheSquaredUncertainty) {
  sr_state s = synthetic_state({0.0, 1.0}, {1.0, 1.0}, {1.0, 3.0}, 1.0);
  s.raw_data(2, sr_state::dy_column(sr_state::kResponse)) = 2.0;
  pick_response_points(s);
  ASSERT_EQ(s.n_used, 2);
  EXPECT_NEAR(s.ssr0, 0.8, 1e-14);
}

// Twenty grid steps of 0.2 for a kernel of the given spreading.
void lay_out_kernel(sr_state& s, int spreading) {
  s.dt = 1.0;
  s.step_size = 0.2;
  s.n_grid = 20;
  s.accum1.allocate(20);
  s.spreading = spreading;
}

// A spread of 2.5 grid steps.
TEST(SignalResponseModel, SquareAndTriangleKernels) {
  sr_state s;
  lay_out_kernel(s, 3);
  EXPECT_EQ(build_spreading_kernel(s, 0.5), 2);
  for (int j = -2; j <= 2; ++j) EXPECT_NEAR(s.accum1(j), 0.2, 1e-15) << j;
  EXPECT_EQ(s.accum1(3), 0.0);
  s.spreading = 2;
  EXPECT_EQ(build_spreading_kernel(s, 0.5), 2);
  EXPECT_NEAR(s.accum1(0), 1.0 / 2.6, 1e-15);
  EXPECT_NEAR(s.accum1(-1), 0.6 / 2.6, 1e-15);
  EXPECT_NEAR(s.accum1(2), 0.2 / 2.6, 1e-15);
  s.spreading = 1;
  EXPECT_EQ(build_spreading_kernel(s, 0.1), 0);  // shorter than a step: unchanged
  EXPECT_EQ(s.accum1(0), 1.0);
}

// A Gaussian of full width at half maximum w: SD w / 2.354, cut beyond four
// SDs (j = 8 of the 0.2 steps for w = 1), normalised to sum 1.
TEST(SignalResponseModel, GaussianKernelHasTheGivenHalfWidth) {
  sr_state s;
  lay_out_kernel(s, 1);
  ASSERT_EQ(build_spreading_kernel(s, 1.0), 8);
  const double sd = 1.0 / 2.354;
  double sum = 0.0;
  for (int j = -8; j <= 8; ++j) {
    sum += s.accum1(j);
    const double x = 0.2 * j;
    EXPECT_NEAR(s.accum1(j) / s.accum1(0), std::exp(-0.5 * (x / sd) * (x / sd)), 1e-12) << j;
  }
  EXPECT_NEAR(sum, 1.0, 1e-14);
  EXPECT_EQ(s.accum1(9), 0.0);
}

// Two constant inputs, 6 through a quadratic (slope 2, quadratic 0.5, Y0 2)
// and 3 through a line (slope 4, Y0 1): (0.5 x 4 + 2) x 4 = 16 and 8, added
// 24, or multiplied 16 x 2 = 32 (a later linear input of a product has its
// slope held at 1).
TEST(SignalResponseModel, QuadraticTransformAndTheTwoCombinations) {
  std::vector<double> X, A, B;
  for (int i = 0; i <= 10; ++i) {
    X.push_back(i);
    A.push_back(6.0);
    B.push_back(3.0);
  }
  for (const auto& [combination, expected] : {std::pair{1, 24.0}, std::pair{2, 32.0}}) {
    sr_state s = synthetic_state(X, A, A, 1.0, 0);
    put_series(s, 2, X, B, 1.0);
    s.input_on[2] = 1;
    s.transform[1] = 2;
    s.transform[2] = 1;
    s.input_count[2] = static_cast<int>(X.size());
    s.combination = combination;
    const int a = kSrInputOffset[1], b = kSrInputOffset[2];
    s.parameters.value[a + kSrSlope] = 2.0;
    s.parameters.value[a + kSrQuadratic] = 0.5;
    s.parameters.value[a + kSrY0] = 2.0;
    s.parameters.value[b + kSrSlope] = 4.0;
    s.parameters.value[b + kSrY0] = 1.0;
    s.parameters.value[kSrBasal] = 0.0;
    choose_parameters_in_use(s);
    response_model(s);
    EXPECT_DOUBLE_EQ(s.results(3, 4), 16.0) << combination;
    EXPECT_DOUBLE_EQ(s.results(3, 17), expected) << combination;
  }
}

TEST(SignalResponseModel, ChecksStopTheEvaluationWithTheirText) {
  const auto ref = reference();
  const auto X = column(ref.at("input"), 0), A = column(ref.at("input"), 1);
  struct check {
    int slot;
    double value;
    int n_exponentials;
    const char* text;
  };
  const check checks[] = {
      {kSrBasal, -0.1, 1, "The basal must not be less than zero."},
      {kSrHalfLife, 0.0, 1, "The half-life must be greater than zero."},
      {kSrHalfLife, 0.0, 2, "The first half-life must be greater than zero."},
      {kSrFraction2, 1.0, 2, "The fractional amplitude of second half-life must \rbe between zero and one."},
      {kSrFraction2, 0.0, 2, "The fractional amplitude of second half-life must \rbe between zero and one."},
      {kSrFraction2, 1.0E-9, 2, ""},
      {kSrFraction2, 0.999999, 2, ""},
      {kSrHalfLife2, -1.0, 2, "The second half-life must be greater than zero."},
      {kSrC0, -1.0, 1, "The C(0) must not be less than zero."},
      {kSrC0, -1.0, 0, ""},  // no elimination: C(0) is not used
      {kSrBasal, std::nan(""), 1, "The basal must not be less than zero."},
      {kSrInputOffset[3] + kSrHillSlope, 0.0, 1, ""},  // a linear input C not in use
  };
  for (const check& c : checks) {
    sr_state s = synthetic_state(X, A, A, 1.0, c.n_exponentials);
    s.parameters.value[c.slot] = c.value;
    std::vector<double> calc(s.n_f, -7.0);
    EXPECT_EQ(failure_text(evaluate_signal_response(s, s.n_f, X.data(), calc.data())), c.text) << c.slot;
    if (*c.text) {
      EXPECT_EQ(calc[0], -7.0);
    }
  }
  // A Hill input not in use still has its slope and threshold checked.
  sr_state s = synthetic_state(X, A, A, 1.0);
  s.transform[3] = 4;
  s.parameters.value[kSrInputOffset[3] + kSrHillSlope] = 0.0;
  std::vector<double> calc(s.n_f);
  EXPECT_EQ(failure_text(evaluate_signal_response(s, s.n_f, X.data(), calc.data())),
            "The Hill Slope must be greater than zero.");
  s.parameters.value[kSrInputOffset[3] + kSrHillSlope] = 2.0;
  s.parameters.value[kSrInputOffset[3] + kSrThreshold] = 0.0;
  EXPECT_EQ(failure_text(evaluate_signal_response(s, s.n_f, X.data(), calc.data())),
            "The Hill Threshold must be greater than zero.");
  // Delays and spreads are checked only while their maximum is on.
  s.transform[3] = 1;
  s.parameters.value[kSrMaxDelay] = 20.0;
  s.parameters.value[kSrInputOffset[1] + kSrDelay] = 25.0;
  EXPECT_EQ(failure_text(evaluate_signal_response(s, s.n_f, X.data(), calc.data())),
            "The delay must be less than the maximum delay.");
  s.parameters.value[kSrInputOffset[1] + kSrDelay] = 20.0;
  s.parameters.value[kSrMaxSpread] = 10.0;
  s.parameters.value[kSrInputOffset[2] + kSrSpread] = -1.0;
  EXPECT_EQ(failure_text(evaluate_signal_response(s, s.n_f, X.data(), calc.data())),
            "B_Spread greater than or equal to zero.");
}

// A delay d makes the input later by d: the delayed input at every grid time
// t is the input interpolated at t - d, for delays of whole grid steps and
// between them.
TEST(SignalResponseModel, ADelayShiftsTheInputLater) {
  std::vector<double> X, A;
  for (int i = 0; i <= 20; ++i) {
    X.push_back(5.0 * i);
    A.push_back(1.0 + (i * i) % 7 + 0.25 * i);
  }
  auto input_at = [&](double u) {
    std::size_t j = 1;
    while (j + 1 < X.size() && X[j] <= u) ++j;
    return A[j - 1] + (A[j] - A[j - 1]) * (u - X[j - 1]) / (X[j] - X[j - 1]);
  };
  analysis_context context;
  for (const double d : {5.0, 7.0, 7.3, 19.9}) {
    sr_state s = synthetic_state(X, A, A, 1.0);
    s.parameters.value[kSrMaxDelay] = 20.0;
    s.parameters.value[kSrInputOffset[1] + kSrDelay] = d;
    int status = 0;
    CREATE_NEW_MODEL(s, context, status);
    ASSERT_EQ(status, 0);
    ASSERT_DOUBLE_EQ(s.results(1, 1), 20.0);  // the grid starts a maximum delay after the first time
    response_model(s);
    for (int row = 1; row <= s.n_grid; ++row) {
      const double t = s.results(row, 1);
      EXPECT_NEAR(s.results(row, 2), input_at(t - d), 1e-12) << "delay " << d << " at " << t;
    }
  }
}

TEST(ConstrainedValues, MapWithoutOverflowAndBack) {
  for (double c : {-400.0, -1.0, 0.0, 2.5, 400.0, 1.0E308}) {
    for (int type = 1; type <= 4; ++type) {
      const double v = model_value_from_constrained(type, c, 10.0, 4.0, -9.0);
      EXPECT_TRUE(std::isfinite(v)) << type << " " << c;
      EXPECT_GE(v, 0.0);
    }
  }
  EXPECT_EQ(model_value_from_constrained(2, 400.0, 0, 0, 0), 1.0);
  EXPECT_EQ(model_value_from_constrained(3, 0.0, 10.0, 4.0, 0), 5.0);
  EXPECT_EQ(model_value_from_constrained(7, 1.0, 10.0, 4.0, -9.0), -9.0);
  struct round_trip {
    int type;
    double v;
    bool allowed;
  };
  const round_trip cases[] = {{1, 0.00001, true}, {1, 0.0, false},     {2, 0.00001, true}, {2, 0.99999, true},
                              {2, 1.0, false},    {3, 9.9999, true},    {3, 10.0, false},   {4, 0.00004, true},
                              {4, 0.00003, false}, {0, -5.0, true}};
  for (const round_trip& t : cases) {
    double c = 0.0;
    ASSERT_EQ(constrained_from_model_value(t.type, t.v, 10.0, 4.0, c), t.allowed) << t.type << " " << t.v;
    if (t.allowed) {
      EXPECT_NEAR(model_value_from_constrained(t.type, c, 10.0, 4.0, 0), t.v, 1e-12 * (1 + std::fabs(t.v)));
    }
  }
  double c = 0.0;
  EXPECT_FALSE(constrained_from_model_value(3, 0.0, 0.0, 4.0, c));  // no room below a maximum of 0
  // A fitted Max_Delay is mapped before the delays that scale with it.
  SR_PARAMETERS table;
  set_sr_parameter_defaults(table);
  table.fit_flag[kSrMaxDelay] = table.fit_flag[kSrInputOffset[1] + kSrDelay] = 1;
  std::vector<double> C(kSrSlots, 0.0);
  C[kSrMaxDelay - 1] = 1.0;
  map_constrained_values(table, kSrUsedSlots, C.data());
  EXPECT_DOUBLE_EQ(table.value[kSrMaxDelay], 10.0);
  EXPECT_DOUBLE_EQ(table.value[kSrInputOffset[1] + kSrDelay], 5.0);
}

TEST(ModelGrid, SizeAndRefusals) {
  EXPECT_EQ(sr_grid_points(0.0, 10.0, 1.0, 1.0, 0.2), 36);
  EXPECT_EQ(sr_grid_points(0.0, 10.0, 1.0, 1.0, 0.0), -1);
  EXPECT_EQ(sr_grid_points(0.0, 1.0E30, 0.0, 0.0, 1.0), kSrMaxGridPoints + 1);
  EXPECT_EQ(sr_grid_points(0.0, kSrMaxGridPoints - 1.0, 0.0, 0.0, 1.0), kSrMaxGridPoints);
  EXPECT_EQ(sr_grid_points(0.0, 1.0, 0.0, 0.0, 1.0), 2);
  EXPECT_LT(sr_grid_points(0.0, 0.5, 0.0, 0.0, 1.0), 2);
}

// A new model needs a grid of two points at least: a range of one step
// (0.2) gives two, a little less gives one and is refused with a box.
TEST(ModelGrid, ANewModelNeedsTwoGridPoints) {
  analysis_context context;
  for (const auto& [range, refused] : {std::pair{0.2, false}, std::pair{0.19, true}}) {
    std::vector<double> X, A;
    for (int i = 0; i <= 10; ++i) {
      X.push_back(i);
      A.push_back(1.0 + i);
    }
    sr_state s = synthetic_state(X, A, A, 1.0);
    s.parameters.value[kSrMaxDelay] = s.parameters.value[kSrMaxSpread] = 0.0;
    s.t_end = s.t_start + range;
    clear_question_record();
    if (refused) queue_box_answer(kAnswerYes);
    int status = 0;
    CREATE_NEW_MODEL(s, context, status);
    EXPECT_EQ(status, refused ? 1 : 0) << range;
    EXPECT_EQ(asked_questions().empty(), !refused) << range;
    if (!refused) {
      EXPECT_EQ(s.n_grid, 2);
    } else if (!asked_questions().empty()) {
      EXPECT_EQ(asked_questions()[0], "More data needed.");
    }
    clear_question_record();
  }
}

TEST(ModelGrid, WorkedGridAndResponsePointsInUse) {
  std::vector<double> X, A;
  for (int i = 0; i <= 10; ++i) {
    X.push_back(i);
    A.push_back(1.0 + i);
  }
  std::vector<double> FX = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 9.0, 9.2, 9.5, 10.0};
  sr_state s = synthetic_state(X, A, A, 1.0);
  s.parameters.value[kSrMaxDelay] = s.parameters.value[kSrMaxSpread] = 1.0;
  s.parameters.value[kSrInputOffset[1] + kSrDelay] = 0.5;
  put_series(s, sr_state::kResponse, FX, A, 1.0);
  s.raw_data(4, sr_state::reps_column(sr_state::kResponse)) = 0.0;   // inserted
  s.raw_data(5, sr_state::dy_column(sr_state::kResponse)) = 0.0;     // no weight
  s.raw_data(6, sr_state::y_column(sr_state::kResponse)) = kMissingValue;
  analysis_context context;
  int status = 0;
  CREATE_NEW_MODEL(s, context, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(s.n_grid, 36);
  EXPECT_DOUBLE_EQ(s.results(1, 1), 2.0);
  EXPECT_DOUBLE_EQ(s.results(36, 1), 9.0);
  // Times 2, 3, 7 and 9; 1 lies before the grid, 9.2 ends the scan.
  std::vector<int> rows(s.f_pointer.begin(), s.f_pointer.begin() + s.n_used);
  EXPECT_EQ(rows, (std::vector<int>{2, 3, 7, 8}));
  EXPECT_EQ(s.fit_use[4], 0.0);
  EXPECT_EQ(s.first_used, 2);
  // The missing value, as stored or as the nearest double, and values that
  // are no finite number are left out; the values next to the missing one
  // are values.
  const double widened = static_cast<double>(kMissingValue);
  const struct {
    double y;
    bool kept;
  } cases[] = {{widened, false},
               {-1.0E35, false},
               {-HUGE_VAL, false},
               {std::nan(""), false},
               {std::nextafter(kMissingValue, 0.0f), true},
               {std::nextafter(kMissingValue, -HUGE_VALF), true}};
  for (const auto& c : cases) {
    s.raw_data(7, sr_state::y_column(sr_state::kResponse)) = c.y;
    CREATE_NEW_MODEL(s, context, status);
    std::vector<int> kept(s.f_pointer.begin(), s.f_pointer.begin() + s.n_used);
    EXPECT_EQ(kept, c.kept ? (std::vector<int>{2, 3, 7, 8}) : (std::vector<int>{2, 3, 8})) << c.y;
    EXPECT_TRUE(std::isfinite(s.ssr0)) << c.y;
  }
  s.raw_data(7, sr_state::y_column(sr_state::kResponse)) = A[6];
  // With no point in use there is no range of rows to fit.
  for (int i = 1; i <= s.n_f; ++i) s.raw_data(i, sr_state::reps_column(sr_state::kResponse)) = 0.0;
  CREATE_NEW_MODEL(s, context, status);
  EXPECT_EQ(s.n_used, 0);
  EXPECT_EQ(s.first_used, 0);
  EXPECT_EQ(s.last_used, 0);
  EXPECT_EQ(s.ssr0, 1.0);
}

TEST(ParametersInUse, FollowInputsTransformsAndExponentials) {
  const auto ref = reference();
  const auto X = column(ref.at("input"), 0), A = column(ref.at("input"), 1);
  sr_state s = synthetic_state(X, A, A, 1.0, 2);
  s.input_on[2] = 1;
  s.parameters.value[kSrInputOffset[2] + kSrSlope] = 3.0;
  choose_parameters_in_use(s);
  auto names = [&] {
    std::vector<std::string> in_use;
    for (int r = 1; r <= s.n_in_use; ++r) in_use.push_back(s.parameters.name[s.parameters.grid_param[r]]);
    return in_use;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"A_Slope", "A_Y0", "B_Y0", "C(0)", "Basal Sec", "Half_Life_1",
                                               "Fraction_2", "Half_Life_2"}));
  EXPECT_EQ(s.parameters.value[kSrInputOffset[2] + kSrSlope], 1.0);
  s.combination = 1;
  s.transform[2] = 3;
  s.n_exponentials = 0;
  s.parameters.value[kSrMaxDelay] = 1.0;
  choose_parameters_in_use(s);
  EXPECT_EQ(names(), (std::vector<std::string>{"A_Delay", "A_Slope", "A_Y0", "B_Delay", "B_High_limit", "B_Slope",
                                               "B_Threshold", "C(0)", "Basal Conc"}));
}

// A delay may be anything from zero to the maximum delay and a spread from
// zero to the maximum spread, both ends included.
TEST(SignalResponseModel, DelaysAndSpreadsRunFromZeroToTheirMaximumBothIncluded) {
  const auto ref = reference();
  const auto X = column(ref.at("input"), 0), A = column(ref.at("input"), 1);
  const int delay = kSrInputOffset[1] + kSrDelay, spread = kSrInputOffset[2] + kSrSpread;
  const struct {
    int slot;
    double value;
    const char* text;
  } cases[] = {
      {delay, 0.0, ""},
      {delay, 20.0, ""},
      {delay, -1.0E-6, "The delay must be greater than or equal to zero."},
      {delay, 20.00001, "The delay must be less than the maximum delay."},
      {spread, 0.0, ""},
      {spread, 10.0, ""},
      {spread, -1.0E-6, "B_Spread greater than or equal to zero."},
      {spread, 10.00001, "B_Spread less than the maximum spread."},
  };
  for (const auto& c : cases) {
    sr_state s = synthetic_state(X, A, A, 1.0);
    s.parameters.value[kSrMaxDelay] = 20.0;
    s.parameters.value[kSrMaxSpread] = 10.0;
    s.parameters.value[c.slot] = c.value;
    std::vector<double> calc(s.n_f);
    EXPECT_EQ(failure_text(evaluate_signal_response(s, s.n_f, X.data(), calc.data())), c.text)
        << c.slot << " " << c.value;
  }
}

}  // namespace
}  // namespace tervalix
