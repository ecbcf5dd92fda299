// The fitting engine's methods: Levenberg-Marquardt on the synthetic
// signal-response case against scipy, its checks, its failures and their
// words; Nelder-Mead against scipy's minima; the seeded particle swarm; fits
// that run at once; the objectives and the Cholesky solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <thread>

#include "fit_problem_arrays.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/questions.h"
#include "numeric_text/random.h"
#include "sigresp/core/fit_report.h"
#include "sigresp/fit_engine.h"
#include "sigresp/tambrel_fields.h"
#include "sigresp_fixture.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using namespace sigresp_testing;

const int kSlope = kSrInputOffset[1] + kSrSlope;

std::string asked() {
  std::string all;
  for (const std::string& text : asked_questions()) all += text + "|";
  return all;
}

// The synthetic case laid out in s with slope, basal, half-life and C(0)
// fitted from their start values, as the estimate command sets the fit up.
fit_problem synthetic_fit(sr_state& s, analysis_context& context, fit_state& fit, const std::vector<double>& response,
                          double DY, std::vector<int> fitted) {
  const auto ref = reference();
  s = synthetic_state(column(ref.at("input"), 0), column(ref.at("input"), 1), response, DY);
  set_elimination_case(s, 1.0, 1.0, 30.0, 10.0);
  SR_PARAMETERS& table = s.parameters;
  for (int k = 1; k <= kSrSlots; ++k) table.constrained_value[k] = table.value[k];
  for (int k : fitted) {
    table.fit_flag[k] = 1;
    EXPECT_TRUE(constrained_from_model_value(table.constraint_type[k], table.value[k], 0, 0,
                                             table.constrained_value[k]));
  }
  fit.display = dialog_fit_display(context, {});
  fit_problem problem = tambrel_fit_problem(s, context, 0);
  problem.progress = [] {};
  count_fit_problem(fit, problem);
  // The derivatives by basal and C(0) differ by a constant and an
  // exponential, which the centred correlation does not tell apart: these
  // fits run at the highest limit the dialog allows.
  fit.settings.cc_limit = 1.0;
  return problem;
}

TEST(MarquardtFit, RecoversTheNoiseFreeTruth) {
  const auto clean = column(reference().at("clean"), 0);
  analysis_context context;
  sr_state s;
  fit_state fit;
  fit_problem problem = synthetic_fit(s, context, fit, clean, 1.0, {kSlope, kSrBasal, kSrHalfLife, kSrC0});
  fit_outcome outcome;
  MARQUARDT_FIT(fit, problem, outcome, 0);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.abort, 0);
  const SR_PARAMETERS& table = s.parameters;
  EXPECT_NEAR(table.value[kSlope], 2.0, 1e-6);
  EXPECT_NEAR(table.value[kSrBasal], 1.5, 1e-6);
  EXPECT_NEAR(table.value[kSrHalfLife], 45.0, 1e-6);
  EXPECT_NEAR(table.value[kSrC0], 20.0, 1e-6);
  EXPECT_EQ(fit.settings.lines[0].substr(0, 5), "After");
}

TEST(MarquardtFit, AgreesWithScipyOnNoisyData) {
  const auto ref = reference();
  analysis_context context;
  sr_state s;
  fit_state e;
  fit_problem problem =
      synthetic_fit(s, context, e, column(ref.at("noisy"), 0), 0.5, {kSlope, kSrBasal, kSrHalfLife, kSrC0});
  fit_outcome outcome;
  MARQUARDT_FIT(e, problem, outcome, 0);
  ASSERT_EQ(outcome.error, 0);
  const std::vector<double> lsq = ref.at("lsq").at(0), se = ref.at("se").at(0);
  const int slots[] = {kSlope, kSrBasal, kSrHalfLife, kSrC0};
  const SR_PARAMETERS& table = s.parameters;
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(table.constrained_value[slots[j]], lsq[j], 0.01 * se[j]) << j;
  // The report from the covariance mode: each value with its standard error,
  // then the lower triangle of the correlations, as curve_fit gives them.
  e.PprimeP.assign(16, 0.0);
  MARQUARDT_FIT(e, problem, outcome, 1);
  ASSERT_EQ(outcome.error, 0);
  EXPECT_EQ(e.settings.n, 145);
  std::ostringstream report;
  write_asymptotic_errors(&report, e, problem);
  std::istringstream lines(report.str());
  std::vector<std::string> written;
  for (std::string line; std::getline(lines, line);) written.push_back(line);
  const std::vector<double> correlation = ref.at("corr").at(0);
  // The engine holds the fitted parameters in slot order: slope, C(0), basal, half-life.
  const int reference_index[] = {0, 3, 1, 2};
  const auto at = [&](const char* heading) {
    return std::find(written.begin(), written.end(), heading) - written.begin() + 1;
  };
  const auto errors = at("Asymptotic Standard Errors of Constrained Values");
  const auto correlations = at("Correlation-Matrix of Constrained Values");
  ASSERT_LE(static_cast<std::size_t>(correlations + 4), written.size()) << report.str();
  for (int j = 0; j < 4; ++j) {
    const int a = reference_index[j];
    const std::string& line = written[static_cast<std::size_t>(errors + j)];
    ASSERT_EQ(line.substr(29, 5), " +/- ") << line;
    // Within the fit's agreement and the six digits written.
    EXPECT_NEAR(std::stod(line.substr(14, 15)), lsq[a], 0.01 * se[a] + 5e-6 * std::fabs(lsq[a])) << line;
    // They agree within 0.03 %; a degree of freedom more or fewer moves them 0.36 %.
    EXPECT_NEAR(std::stod(line.substr(34, 15)), se[a], 1e-3 * se[a]) << line;
    const std::string& row = written[static_cast<std::size_t>(correlations + j)];
    ASSERT_EQ(row.size(), 14u + 15u * static_cast<std::size_t>(j + 1)) << row;
    for (int m = 0; m <= j; ++m) {
      EXPECT_NEAR(std::stod(row.substr(14 + 15 * static_cast<std::size_t>(m), 15)),
                  correlation[static_cast<std::size_t>(4 * a + reference_index[m])], 0.01)
          << row;
    }
  }
}

TEST(MarquardtFit, RefusesCollinearParametersAndReturnsTheStart) {
  const auto clean = column(reference().at("clean"), 0);
  analysis_context context;
  sr_state s;
  fit_state fit;
  fit_problem problem = synthetic_fit(s, context, fit, clean, 1.0, {kSrInputOffset[1] + kSrY0, kSrBasal});
  const double start = problem.params[kSrBasal - 1];
  clear_question_record();
  queue_box_answer(kAnswerYes);
  fit_outcome outcome;
  MARQUARDT_FIT(fit, problem, outcome, 0);
  EXPECT_EQ(outcome.error, 1);
  EXPECT_EQ(asked(), "Fit to only one of these.|Very High Cross-Correlation Between\rA_Y0 and Basal Sec|");
  EXPECT_EQ(problem.params[kSrBasal - 1], start);
  clear_question_record();
}

// The synthetic case with its own analysis state, fitted without a dialog.
struct state_fit {
  analysis_context context;
  sr_state state;
  fit_state fit;
  fit_problem problem;
  fit_outcome outcome;

  state_fit(const std::vector<double>& response, double DY) {
    problem = synthetic_fit(state, context, fit, response, DY, {kSlope, kSrBasal, kSrHalfLife, kSrC0});
    fit.display = {};
  }
};

// Each fit keeps what it counts in its own state: a Levenberg-Marquardt fit
// with its covariance and a Nelder-Mead fit give the same bits whether they
// run one after the other or at once.
TEST(FitMethods, TwoFitsRunAtOnceAsOneAfterTheOther) {
  const auto ref = reference();
  const auto clean = column(ref.at("clean"), 0), noisy = column(ref.at("noisy"), 0);
  auto marquardt = [](state_fit& f) {
    MARQUARDT_FIT(f.fit, f.problem, f.outcome, 0);
    f.fit.PprimeP.assign(16, 0.0);
    MARQUARDT_FIT(f.fit, f.problem, f.outcome, 1);
  };
  auto nelder_mead = [](state_fit& f) { NELDER_MEAD_FIT(f.fit, f.problem, f.outcome, OBJECTIVE_L2); };
  state_fit first_alone(noisy, 0.5), second_alone(clean, 1.0);
  marquardt(first_alone);
  nelder_mead(second_alone);
  state_fit first(noisy, 0.5), second(clean, 1.0);
  std::thread one([&] { marquardt(first); }), other([&] { nelder_mead(second); });
  one.join();
  other.join();
  for (const auto& [together, alone] : {std::pair{&first, &first_alone}, std::pair{&second, &second_alone}}) {
    EXPECT_EQ(together->outcome.error, alone->outcome.error);
    EXPECT_EQ(together->state.parameters.constrained_value, alone->state.parameters.constrained_value);
    EXPECT_EQ(together->outcome.best, alone->outcome.best);
    EXPECT_EQ(together->fit.evaluations, alone->fit.evaluations);
    EXPECT_EQ(together->fit.settings.lines, alone->fit.settings.lines);
    EXPECT_EQ(together->fit.PprimeP, alone->fit.PprimeP);
    EXPECT_EQ(together->fit.scale, alone->fit.scale);
  }
  EXPECT_EQ(first.outcome.error, 0);
  EXPECT_NE(first.state.parameters.constrained_value, second.state.parameters.constrained_value);
}

// A toy least-squares problem: CALC = residual functions of the parameters,
// Y = 0, SD = 1.
struct toy_problem : fit_problem_arrays {
  analysis_context context;
  fit_state fit;
  int calls = 0;

  toy_problem(int N, std::vector<double> start, std::function<void(const double*, double*)> f)
      : fit_problem_arrays(N, std::move(start)) {
    problem.model = [this, f](int, double* p, int, const double*, const double*, double* C, int&) {
      ++calls;
      f(p, C);
    };
    fit.display = dialog_fit_display(context, {});
    count_fit_problem(fit, problem);
  }
};

TEST(NelderMeadFit, ReachesScipyMinima) {
  const auto ref = reference();
  struct minimum {
    std::vector<double> start;
    std::function<void(const double*, double*)> residuals;
    std::vector<double> expected;
  };
  const minimum cases[] = {
      {{0.0, 0.0}, [](const double* p, double* C) { C[0] = p[0] - 3.0; C[1] = 2.0 * (p[1] + 1.0); },
       ref.at("nm_quadratic").at(0)},
      {{-1.2, 1.0}, [](const double* p, double* C) { C[0] = 10.0 * (p[1] - p[0] * p[0]); C[1] = 1.0 - p[0]; },
       ref.at("nm_rosenbrock").at(0)},
  };
  for (const minimum& m : cases) {
    toy_problem toy(2, m.start, m.residuals);
    toy.fit.settings.conv_limit = 1.0E-12;
    toy.fit.settings.max_iterations = 20000;
    fit_outcome outcome;
    NELDER_MEAD_FIT(toy.fit, toy.problem, outcome, OBJECTIVE_L2);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_NEAR(toy.params[0], m.expected[0], 1e-5);
    EXPECT_NEAR(toy.params[1], m.expected[1], 1e-5);
    EXPECT_LT(outcome.best, 1e-10);
  }
}

TEST(ParticleSwarmFit, SeededSearchIsNeverWorseThanItsStart) {
  for (std::uint64_t seed : {1u, 7u, 2026u}) {
    toy_problem toy(2, {0.0, 0.0}, [](const double* p, double* C) {
      C[0] = p[0] - 3.0;
      C[1] = 2.0 * (p[1] + 1.0);
    });
    toy.fit.settings.max_iterations = 200;
    random_generator random(seed);
    const random_state program_before = save_random_state();
    fit_outcome outcome;
    PARTICLE_SWARM_FIT(toy.fit, toy.problem, outcome, OBJECTIVE_L1, random);
    // The trials draw from the search's generator alone.
    const random_state program_after = save_random_state();
    EXPECT_TRUE(std::equal(std::begin(program_before.words), std::end(program_before.words),
                           std::begin(program_after.words)));
    EXPECT_LE(outcome.best, 5.0);  // L1 at the start: 3 + 2
    EXPECT_EQ(toy.calls, 201);     // 200 trials and the end step
    EXPECT_EQ(toy.fit.settings.lines[0].substr(0, 11), "After   201");
  }
}

// A stop ends the search at its best point, evaluated once more.
TEST(FitMethods, StopEndsAtTheBestPoint) {
  for (int method = 0; method < 3; ++method) {
    toy_problem toy(2, {1.0, 1.0}, [](const double* p, double* C) {
      C[0] = p[0] - 3.0;
      C[1] = p[1] + 1.0;
    });
    clear_events();
    post_event(testing_support::push_button_event(2));
    fit_outcome outcome;
    if (method == 0) PARTICLE_SWARM_FIT(toy.fit, toy.problem, outcome, OBJECTIVE_L2, program_generator());
    if (method == 1) NELDER_MEAD_FIT(toy.fit, toy.problem, outcome, OBJECTIVE_L2);
    if (method == 2) MARQUARDT_FIT(toy.fit, toy.problem, outcome, 0);
    EXPECT_EQ(outcome.abort, 1) << method;
    // The simplex has evaluated its start vertices before its first poll.
    const double best_x = method == 1 ? 1.0 + static_cast<double>(0.2f) : 1.0;
    EXPECT_EQ(toy.params, (std::vector<double>{best_x, 1.0})) << method;
    EXPECT_EQ(toy.CALC[0], best_x - 3.0) << method;
    EXPECT_DOUBLE_EQ(outcome.best, (best_x - 3.0) * (best_x - 3.0) + 4.0) << method;
  }
}

// No parameter changes the model: no damping makes the matrix factorable.
TEST(MarquardtFit, UnfactorableMatrixIsAnError) {
  toy_problem toy(3, {1.0, 2.0}, [](const double*, double* C) { C[0] = C[1] = C[2] = 1.0; });
  clear_question_record();
  queue_box_answer(kAnswerYes);
  fit_outcome outcome;
  MARQUARDT_FIT(toy.fit, toy.problem, outcome, 0);
  EXPECT_EQ(outcome.error, 1);
  EXPECT_EQ(toy.params, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(asked(), "Results are questionable|Could not factor the information matrix;\rno step could be taken.|");
  clear_question_record();
}

// Each failure the Levenberg-Marquardt method hands its display is worded by
// the dialog's front and told in a box with its title and text, the names
// the failure carries in their places.
TEST(FitFailureWords, EveryKindIsToldWithItsTitleAndText) {
  using kind = fit_failure_kind;
  const struct {
    fit_failure failure;
    std::string title;
    std::string text;
  } cases[] = {
      {{kind::kHighCrossCorrelation, "A_Y0", "Basal Sec"},
       "Fit to only one of these.",
       "Very High Cross-Correlation Between\rA_Y0 and Basal Sec"},
      {{kind::kHighDerivativeRange, "A_Slope", "C(0)"},
       "Do Not Fit To C(0)",
       "Very High Range of Derivatives\rA_Slope >>> C(0)"},
      {{kind::kMatrixNotFactored, "", ""},
       "Results are questionable",
       "Could not factor the information matrix;\rno step could be taken."},
      {{kind::kMatrixNotInverted, "HL", ""},
       "Results are questionable",
       "Could not invert the information matrix,\rdifficulty with column HL"},
  };
  analysis_context context;
  const fit_display display = dialog_fit_display(context, {});
  for (const auto& c : cases) {
    const box_words words = words_of(c.failure);
    EXPECT_EQ(words.title, c.title) << c.text;
    EXPECT_EQ(words.text, c.text) << c.title;
    clear_question_record();
    queue_box_answer(kAnswerYes);
    display.failed(c.failure);
    EXPECT_EQ(asked(), c.title + "|" + c.text + "|");
  }
  clear_question_record();
}

// Parameters that move separate points have derivative columns whose
// centred cross-product is exactly 0: a limit of 0 is not exceeded, a limit
// below it is.
TEST(MarquardtFit, ACorrelationEqualToTheLimitIsNotRefused) {
  for (const auto& [limit, refused] : {std::pair{0.0, false}, std::pair{-1.0E-300, true}}) {
    toy_problem toy(4, {1.0, 2.0}, [](const double* p, double* C) {
      C[0] = p[0];
      C[1] = -p[0];
      C[2] = p[1];
      C[3] = -p[1];
    });
    toy.fit.settings.cc_limit = limit;
    clear_question_record();
    if (refused) queue_box_answer(kAnswerYes);
    fit_outcome outcome;
    MARQUARDT_FIT(toy.fit, toy.problem, outcome, 0);
    EXPECT_EQ(outcome.error, refused ? 1 : 0) << limit;
    EXPECT_EQ(asked(), refused ? "Fit to only one of these.|Very High Cross-Correlation Between\rp and p|" : "") << limit;
    clear_question_record();
  }
}

// Each residual weighs by its inverse squared uncertainty: a straight line
// through four points of unequal uncertainty ends at the weighted
// least-squares line of the normal equations.
TEST(MarquardtFit, WeighsEachResidualByItsUncertainty) {
  const double x[] = {1, 2, 3, 4}, y[] = {1.0, 2.5, 2.0, 5.0}, sd[] = {0.2, 1.0, 3.0, 0.5};
  toy_problem toy(4, {0.0, 0.0}, [&x](const double* p, double* C) {
    for (int i = 0; i < 4; ++i) C[i] = p[0] + p[1] * x[i];
  });
  double S = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
  for (int i = 0; i < 4; ++i) {
    toy.Y[i] = y[i];
    toy.SD[i] = sd[i];
    const double w = 1.0 / (sd[i] * sd[i]);
    S += w;
    Sx += w * x[i];
    Sy += w * y[i];
    Sxx += w * x[i] * x[i];
    Sxy += w * x[i] * y[i];
  }
  const double slope = (S * Sxy - Sx * Sy) / (S * Sxx - Sx * Sx), intercept = (Sy - slope * Sx) / S;
  fit_outcome outcome;
  MARQUARDT_FIT(toy.fit, toy.problem, outcome, 0);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_NEAR(toy.params[0], intercept, 1e-6);
  EXPECT_NEAR(toy.params[1], slope, 1e-6);
}

// A fit from the dialog may fit as many parameters as there are values in
// use, not one more: a line through two points is fitted, three parameters
// on two points are refused with a box.
TEST(RunFit, RefusesMoreFittedParametersThanValues) {
  ASSERT_TRUE(load_dialog(tambrel::kDialog));
  PUT_FIT_OPTIONS(tambrel::kFitFields);
  put_field_double(tambrel::kCcLimit, 1.0);  // the derivatives at two points are always correlated
  for (const int parameters : {2, 3}) {
    toy_problem toy(2, std::vector<double>(static_cast<std::size_t>(parameters), 0.0), [](const double* p, double* C) {
      C[0] = p[0] + p[1];
      C[1] = p[0] + 2.0 * p[1];
    });
    toy.Y = {1.0, 3.0};
    clear_question_record();
    if (parameters == 3) queue_box_answer(kAnswerYes);
    fit_outcome outcome;
    RUN_FIT(toy.context, tambrel::kFitFields, toy.fit, toy.problem, outcome, nullptr);
    EXPECT_EQ(outcome.error, parameters == 3 ? 1 : 0) << parameters;
    EXPECT_EQ(asked(), parameters == 3 ? "Too many fittable parameters!|You are fitting to too many parameters!|" : "")
        << parameters;
    if (parameters == 2) {
      EXPECT_NEAR(toy.params[1], 2.0, 1e-6);
    }
    clear_question_record();
  }
  unload_dialog();
}

// With every change within the limit, a fit ends after the convergence
// cycles: Levenberg-Marquardt after that many iterations (one status line
// each), a simplex converged at its start after one pass fewer (its first
// ranking is the first cycle).
TEST(FitMethods, ConvergenceCyclesCountTheConvergedSteps) {
  for (int cycles : {1, 2, 3}) {
    for (const bool simplex : {false, true}) {
      toy_problem toy(2, {-1.2, 1.0}, [](const double* p, double* C) {
        C[0] = 10.0 * (p[1] - p[0] * p[0]);
        C[1] = 1.0 - p[0];
      });
      toy.fit.settings.conv_limit = 1.0E300;
      toy.fit.settings.conv_cycles = cycles;
      toy.fit.settings.cc_limit = 1.0;  // the valley's derivatives are nearly collinear
      int shown = 0;
      toy.fit.display.show_status = [&shown](const std::string&) { ++shown; };
      fit_outcome outcome;
      if (simplex) {
        NELDER_MEAD_FIT(toy.fit, toy.problem, outcome, OBJECTIVE_L2);
      } else {
        MARQUARDT_FIT(toy.fit, toy.problem, outcome, 0);
      }
      EXPECT_EQ(outcome.error, 0);
      EXPECT_EQ(shown, simplex ? cycles - 1 : cycles) << (simplex ? "simplex, " : "") << cycles << " cycles";
    }
  }
}

// Derivative columns x and s ((x - 3)^2 - 2) over x = 1..5 are uncorrelated,
// their squared sums 55 and 14 s^2. The smallest diagonal of the information
// matrix may lie 1/range^4 below the largest (the range at the dialog's least,
// 1000): 10^-11.9 of it is fitted, 10^-12.1 is refused and the fit stays at
// its start.
TEST(MarquardtFit, TheDerivativeRangeIsRefusedOnlyBeyondItsLimit) {
  for (const auto& [log_ratio, refused] : {std::pair{-11.9, false}, std::pair{-12.1, true}}) {
    const double s = std::sqrt(std::pow(10.0, log_ratio) * 55.0 / 14.0);
    toy_problem toy(5, {1.0, 1.0}, [s](const double* p, double* C) {
      for (int i = 0; i < 5; ++i) {
        const double x = i + 1.0;
        C[i] = p[0] * x + p[1] * s * ((x - 3.0) * (x - 3.0) - 2.0);
      }
    });
    toy.fit.settings.derivative_range = 1000.0;
    clear_question_record();
    if (refused) queue_box_answer(kAnswerYes);
    fit_outcome outcome;
    MARQUARDT_FIT(toy.fit, toy.problem, outcome, 0);
    EXPECT_EQ(outcome.error, refused ? 1 : 0) << log_ratio;
    EXPECT_EQ(asked(), refused ? "Do Not Fit To p|Very High Range of Derivatives\rp >>> p|" : "") << log_ratio;
    if (refused) {
      EXPECT_EQ(toy.params, (std::vector<double>{1.0, 1.0}));
    } else {
      EXPECT_NEAR(toy.params[0], 0.0, 1e-9);
    }
    clear_question_record();
  }
}

// The covariance of exp(p x) fitted exactly to exp(x) at x = 1..5 is
// 1 / sum (x e^x)^2. A step that moves the objective much (as any step does
// from a perfect fit) is shrunk tenfold, and the five-point derivatives are
// then exact to 1E-8; unshrunk they would be off by 1E-4.
TEST(MarquardtFit, CovarianceAtAPerfectFitUsesTheShrunkenStep) {
  toy_problem toy(5, {1.0}, [](const double* p, double* C) {
    for (int i = 0; i < 5; ++i) C[i] = std::exp(p[0] * (i + 1.0)) - std::exp(i + 1.0);
  });
  double information = 0.0;
  for (int i = 1; i <= 5; ++i) information += std::pow(i * std::exp(i), 2);
  toy.fit.PprimeP.assign(1, 0.0);
  fit_outcome outcome;
  MARQUARDT_FIT(toy.fit, toy.problem, outcome, 1);
  ASSERT_EQ(outcome.error, 0);
  EXPECT_NEAR(toy.fit.PprimeP[0] * information, 1.0, 1e-6);
}

TEST(FitObjectives, UseWeightsAndCriteria) {
  toy_problem toy(3, {0.0}, [](const double*, double*) {});
  toy.Y = {1.0, -2.0, 3.0};
  toy.SD = {1.0, 2.0, 0.5};
  toy.USE = {0.5, 0.4, 1.0};
  EXPECT_DOUBLE_EQ(OBJECTIVE_L1(toy.problem), 1.0 + 6.0);
  EXPECT_DOUBLE_EQ(OBJECTIVE_L2(toy.problem), 1.0 + 36.0);
  EXPECT_DOUBLE_EQ(OBJECTIVE_MINMAX(toy.problem), 6.0);
}

TEST(InfoMatrixCholesky, SolvesAndKeepsGoingPastNegativePivots) {
  const double A[] = {4.0, 2.0, 2.0, 3.0};  // column storage
  const double rhs[] = {2.0, 1.0};
  double sol[2], fact[4], work[2];
  int ok = 1;
  INFO_MATRIX_CHOLESKY(A, sol, rhs, 2, ok, fact, work);
  EXPECT_EQ(ok, 1);
  EXPECT_NEAR(sol[0], 0.5, 1e-15);
  EXPECT_NEAR(sol[1], 0.0, 1e-15);
  const double indefinite[] = {1.0, 2.0, 2.0, 1.0};
  INFO_MATRIX_CHOLESKY(indefinite, sol, rhs, 2, ok, fact, work);
  EXPECT_EQ(ok, 1);
  const double singular[] = {1.0, 1.0, 1.0, 1.0};
  INFO_MATRIX_CHOLESKY(singular, sol, rhs, 2, ok, fact, work);
  EXPECT_EQ(ok, 0);
}

}  // namespace
}  // namespace tervalix
