// The pulse secretion model: worked values, cut-offs and error flags, bad
// records, single-precision factors against gfortran, and agreement with the
// convolution integrated numerically.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "model/core/pulse_model.h"
#include "model_fixture.h"

namespace tervalix {
namespace {

using model_testing::pulse_record;
using model_testing::points_at;
using model_testing::pulse;

TEST(GaussIntegral, AbramowitzStegunValues) {
  struct row { double z; double expected; };
  for (const row& r : {row{0.0, 0.88622693}, row{1.0, 1.6330513}, row{12.0, 1.77245386}, row{-12.0, 0.0},
                       row{-1.0, 1.77245386 - 1.6330513}}) {
    EXPECT_NEAR(GAUSS_INTEGRAL(r.z), r.expected, 1e-7) << "z = " << r.z;
  }
  EXPECT_EQ(GAUSS_INTEGRAL(12.0), 1.77245386);
  EXPECT_EQ(GAUSS_INTEGRAL(-12.0), 0.0);
}

TEST(PulseModelCurve, WorkedExampleOneComponent) {
  data_set_record record = pulse_record(0.5, 2.0, 5.0, {60.0}, {}, {{100.0, 1.0}}, 2);
  auto points = points_at({0.0f, 110.0f});
  int error = -1;
  PULSE_MODEL_CURVE(points, record, error);
  EXPECT_EQ(error, 0);
  EXPECT_NEAR(points[0].FX1, 45.28085f, 45.28085 * 1e-6);
  EXPECT_NEAR(points[1].FX1, 152.7721f, 152.7721 * 1e-6);
  int burst_error = 0;
  EXPECT_NEAR(10.0 * BURST_CONTRIBUTION(0.0, 110.0, 110.0, 5.0, 100.0, 60.0, burst_error), 108.9300, 108.93 * 1e-6);
  EXPECT_EQ(burst_error, 0);
}

TEST(PulseModelCurve, BasalAndDecayWithoutPulses) {
  // nHL = 0 (a fresh data set): everything 0.
  data_set_record fresh = pulse_record(1.0, 1.0, 5.0, {}, {}, {}, 2);
  auto points = points_at({-5.0f, 50.0f});
  int error = -1;
  PULSE_MODEL_CURVE(points, fresh, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(points[0].FX1, 0.0f);
  EXPECT_EQ(points[1].FX1, 0.0f);

  // The basal steady state is present at all times, also before time 0.
  data_set_record basal = pulse_record(1.0, 0.0, 5.0, {10.0}, {}, {}, 2);
  points = points_at({50.0f, -100.0f});
  PULSE_MODEL_CURVE(points, basal, error);
  EXPECT_EQ(error, 0);
  EXPECT_FLOAT_EQ(points[0].FX1, 14.4269504f);
  EXPECT_FLOAT_EQ(points[1].FX1, 14.4269504f);

  // Two components: sum of f_i (P1 HL_i / ln 2 + P2 exp(-k_i t)).
  data_set_record two = pulse_record(0.3, 4.0, 5.0, {3.0, 40.0}, {0.25}, {}, 1);
  points = points_at({12.0f});
  PULSE_MODEL_CURVE(points, two, error);
  const double expected = 0.75 * (0.3 * 3.0 / std::log(2.0) + 4.0 * std::exp(-std::log(2.0) / 3.0 * 12.0)) +
                          0.25 * (0.3 * 40.0 / std::log(2.0) + 4.0 * std::exp(-std::log(2.0) / 40.0 * 12.0));
  EXPECT_NEAR(points[0].FX1, expected, expected * 1e-6);
}

TEST(PulseModelCurve, PulseCutOffs) {
  // Pulse at 100, SD 5: nothing at or before time 0, nothing before 100 - 30.
  data_set_record record = pulse_record(0.0, 0.0, 5.0, {60.0}, {}, {{100.0, 1.0}}, 4);
  auto points = points_at({-20.0f, 0.0f, 69.9f, 70.0f});
  points[3].REPS = 0;  // inserted points are evaluated like the others
  int error = -1;
  PULSE_MODEL_CURVE(points, record, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(points[0].FX1, 0.0f);
  EXPECT_EQ(points[1].FX1, 0.0f);
  EXPECT_EQ(points[2].FX1, 0.0f);
  EXPECT_GT(points[3].FX1, 0.0f);

  // A pulse centred before time 0 contributes its tail after time 0 only.
  data_set_record early = pulse_record(0.0, 0.0, 5.0, {60.0}, {}, {{-5.0, 1.0}}, 2);
  points = points_at({0.0f, 20.0f});
  PULSE_MODEL_CURVE(points, early, error);
  EXPECT_EQ(points[0].FX1, 0.0f);
  const double tail = 10.0 * 5.0 * std::sqrt(M_PI / 2.0) * std::erfc(5.0 / (5.0 * std::sqrt(2.0)));
  EXPECT_GT(points[1].FX1, 0.0f);
  EXPECT_LT(points[1].FX1, tail);  // no more than the tail's whole secretion

  // At time 0 the pulse gives 0 before its exponent is looked at: with HL 0.5
  // the exponent there would be 58.7, above the limit of 40.
  data_set_record steep = pulse_record(0.0, 0.0, 5.0, {0.5}, {}, {{25.0, 0.0}}, 2);
  points = points_at({0.0f, 20.0f});
  PULSE_MODEL_CURVE(points, steep, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(points[0].FX1, 0.0f);
  EXPECT_GT(points[1].FX1, 0.0f);
}

// The height 10^L and the decay factor exp(-k t) are single precision: their
// bits come from tests/reference/pulse_model_single.f90 (a gfortran REAL
// program calling the C library's powf and expf).
TEST(PulseModelCurve, HeightAndDecayFactorAreSinglePrecision) {
  const float height = std::bit_cast<float>(0x43FA97F9u);  // 10^2.7
  const float decay = std::bit_cast<float>(0x363504F0u);   // HL 3 at t = 55.5
  data_set_record pulse_only = pulse_record(0.0, 0.0, 5.0, {60.0}, {}, {{10.0, 2.7}}, 1);
  auto points = points_at({12.0f});
  int error = -1;
  PULSE_MODEL_CURVE(points, pulse_only, error);
  EXPECT_EQ(error, 0);
  const double burst = BURST_CONTRIBUTION(0.0, 12.0, 12.0, 5.0, 10.0, 60.0, error);
  EXPECT_EQ(points[0].FX1, static_cast<float>(height * burst));

  data_set_record decay_only = pulse_record(0.0, 1.0, 5.0, {3.0}, {}, {}, 1);
  points = points_at({55.5f});
  PULSE_MODEL_CURVE(points, decay_only, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(points[0].FX1, decay);
}

TEST(PulseModelCurve, LogHeightLimits) {
  struct row { double log_height; int error; bool contributes; };
  for (const row& r : {row{-35.0, 0, false}, row{-34.9, 0, true}, row{35.0, 0, true}, row{35.0001, 1, false}}) {
    data_set_record record = pulse_record(0.0, 0.0, 5.0, {60.0}, {}, {{10.0, r.log_height}}, 1);
    auto points = points_at({12.0f});
    points[0].FX1 = -7.0f;
    int error = -1;
    PULSE_MODEL_CURVE(points, record, error);
    EXPECT_EQ(error, r.error) << r.log_height;
    if (r.error == 1) {
      EXPECT_EQ(points[0].FX1, -7.0f);
    } else {
      EXPECT_EQ(points[0].FX1 > 0.0f, r.contributes) << r.log_height;
    }
  }
}

TEST(PulseModelCurve, ErrorKeepsFailingAndLaterPoints) {
  // HL 1: e = -k t = 40.2 at t = -58 is out of range.
  data_set_record record = pulse_record(1.0, 1.0, 5.0, {1.0}, {}, {}, 3);
  auto points = points_at({-50.0f, -58.0f, 10.0f});
  for (auto& p : points) p.FX1 = -1.0f;
  int error = 0;
  PULSE_MODEL_CURVE(points, record, error);
  EXPECT_EQ(error, 1);
  EXPECT_NE(points[0].FX1, -1.0f);
  EXPECT_EQ(points[1].FX1, -1.0f);
  EXPECT_EQ(points[2].FX1, -1.0f);

  // The burst exponent a^2 - k (t - T) above 40: SD 20, HL 2, 50 before T.
  data_set_record wide = pulse_record(0.0, 0.0, 20.0, {2.0}, {}, {{100.0, 0.0}}, 1);
  points = points_at({50.0f});
  PULSE_MODEL_CURVE(points, wide, error);
  EXPECT_EQ(error, 1);
}

// The model point by point, each point's terms summed in the order of the
// formula: per component the basal level, the decay of the concentration at
// time 0, then every pulse. Returns the failing point's index, or n.
int point_by_point(std::vector<data_point>& points, const data_set_record& r) {
  const int nHL = r.INTEGER(1), kHL = r.INTEGER(2), nPk = r.INTEGER(3), kPk = r.INTEGER(4);
  std::vector<float> f(nHL, 1.0f);
  for (int i = 2; i <= nHL; ++i) {
    f[i - 1] = static_cast<float>(r.ANSWER(kHL + 2 * i - 3));
    f[0] -= f[i - 1];
  }
  const double ln2 = 0.69314718;
  for (std::size_t j = 0; j < points.size(); ++j) {
    const double t = points[j].X;
    double C = 0.0;
    for (int i = 1; i <= nHL; ++i) {
      const double HL = r.ANSWER(kHL + 2 * i - 2);
      C += f[i - 1] * r.ANSWER(1) * HL * 1.44269504;
      const float e = static_cast<float>(-(ln2 / HL) * t);
      if (e > 40.0f) return static_cast<int>(j);
      if (e > -40.0f) C += f[i - 1] * r.ANSWER(2) * std::exp(e);
      for (int p = 1; p <= nPk; ++p) {
        const double log_height = r.ANSWER(kPk + 2 * p - 1);
        if (log_height > 35.0) return static_cast<int>(j);
        if (log_height <= -35.0) continue;
        int error = 0;
        const double burst = BURST_CONTRIBUTION(0.0, t, t, r.ANSWER(3), r.ANSWER(kPk + 2 * p - 2), HL, error);
        if (error != 0) return static_cast<int>(j);
        C += f[i - 1] * std::pow(10.0f, static_cast<float>(log_height)) * burst;
      }
    }
    points[j].FX1 = static_cast<float>(C);
  }
  return static_cast<int>(points.size());
}

// Past z = 6 the model takes 2 - erfc(z) as 2: the difference rounds to 2
// exactly there.
TEST(PulseModelCurve, ErfcIsNegligibleAgainstTwoFromSixOn) {
  for (double z = 6.0; z < 30.0; z += 0.001) ASSERT_EQ(2.0 - std::erfc(z), 2.0) << z;
  EXPECT_NE(2.0 - std::erfc(5.5), 2.0);
}

// The secretion counted before time 0 is left out where its exponent is
// below -746: exp is exactly 0 there (below -745.13 even without subnormals
// flushed to zero).
TEST(PulseModelCurve, ExpIsZeroBelowItsUnderflowBound) {
  for (double x = -746.0; x > -2000.0; x -= 0.01) ASSERT_EQ(std::exp(x), 0.0) << x;
  EXPECT_EQ(std::exp(-std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_GT(std::exp(-708.0), 0.0);
}

// The model takes a burst's e^E from factors shared over its points (within
// about 1E-14 of e^E); rounded to single precision, its values have the same
// bits as the point-by-point evaluation on these series. Cases in turn share
// half-lives, so that tables kept from one evaluation meet the next.
TEST(PulseModelCurve, SameBitsAsPointByPointWhateverTheOrderOfTimes) {
  struct model_case {
    const char* what;
    data_set_record record;
    std::vector<float> times;
  };
  std::vector<float> rising, later, shuffled, with_negative;
  for (int j = 0; j < 288; ++j) rising.push_back(5.0f * static_cast<float>(j));
  later = rising;
  for (float& t : later) t += 2.5f;
  shuffled = rising;
  for (std::size_t j = 0; j < shuffled.size(); ++j) std::swap(shuffled[j], shuffled[(j * 97) % shuffled.size()]);
  with_negative = rising;
  with_negative[200] = -2000.0f;  // e = 40.2 and more: the point fails
  const std::vector<pulse> pulses{{-30.0, 0.3}, {0.0, -0.5}, {95.0, 0.0}, {400.0, 1.2}, {700.0, -36.0},
                                  {1000.0, 0.1}, {1435.0, -0.2}, {1600.0, 0.4}};
  const std::vector<model_case> cases{
      {"one component", pulse_record(0.05, 2.0, 4.0, {45.0}, {}, pulses, 288), rising},
      {"the same half-life at other times", pulse_record(0.05, 2.0, 4.0, {45.0}, {}, pulses, 288), later},
      {"the same half-life at the first times", pulse_record(0.05, 1.0, 6.0, {45.0}, {}, pulses, 288), rising},
      {"three components", pulse_record(0.05, 2.0, 7.0, {3.0, 45.0, 200.0}, {0.3, 0.2}, pulses, 288), rising},
      {"times out of order", pulse_record(0.05, 2.0, 4.0, {45.0, 120.0}, {0.4}, pulses, 288), shuffled},
      {"a short half-life, so that pulses end within the series", pulse_record(0.05, 2.0, 4.0, {2.0}, {}, pulses, 288), rising},
      {"a pulse whose burst is over before the first time",
       pulse_record(0.05, 2.0, 4.0, {2.0}, {}, {{-300.0, 0.2}, {95.0, 0.0}}, 288), rising},
      {"a failing time", pulse_record(0.05, 2.0, 4.0, {45.0}, {}, pulses, 288), with_negative},
      {"a wide pulse that fails before its position", pulse_record(0.05, 2.0, 30.0, {2.0}, {}, pulses, 288), rising},
      {"a log height above 35", pulse_record(0.05, 2.0, 4.0, {45.0}, {}, {{95.0, 0.0}, {300.0, 35.5}}, 288), rising},
      {"a pulse without SD", pulse_record(0.05, 2.0, 0.0, {45.0}, {}, pulses, 288), rising},
      // z_lo^2 about 696 and 715: e^(-z_lo^2) a normal number or not.
      {"pulses either side of where the secretion before time 0 is factored",
       pulse_record(0.05, 2.0, 4.0, {45.0}, {}, {{149.0, 0.2}, {151.0, 0.2}}, 288), rising},
  };
  for (const model_case& c : cases) {
    std::vector<data_point> points = points_at(c.times), expected = points_at(c.times);
    for (std::size_t j = 0; j < points.size(); ++j) points[j].FX1 = expected[j].FX1 = -7.0f - static_cast<float>(j);
    const int failing = point_by_point(expected, c.record);
    int error = -1;
    PULSE_MODEL_CURVE(points, c.record, error);
    EXPECT_EQ(error, failing < static_cast<int>(points.size()) ? 1 : 0) << c.what;
    for (std::size_t j = 0; j < points.size(); ++j) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(points[j].FX1), std::bit_cast<std::uint32_t>(expected[j].FX1))
          << c.what << ", point " << j;
    }
  }
}

// Over random models (one to three components, half-lives of 2 to 300
// minutes, SDs of 1 to 25, up to 16 pulses in and around a day sampled every
// 2 to 20 minutes) every value is within one unit in the last place of the
// point-by-point evaluation's.
TEST(PulseModelCurve, WithinOneUnitInTheLastPlaceOfPointByPointOverRandomModels) {
  std::mt19937 random(20261215);
  const auto uniform = [&random](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  for (int trial = 0; trial < 300; ++trial) {
    const double step = uniform(2.0, 20.0);
    std::vector<float> times;
    for (int j = 0; j * step <= 1440.0; ++j) times.push_back(static_cast<float>(j * step));
    std::vector<double> half_lives{uniform(2.0, 300.0)}, fractions;
    for (int i = 1; i <= trial % 3; ++i) {
      half_lives.push_back(uniform(2.0, 300.0));
      fractions.push_back(uniform(0.05, 0.4));
    }
    std::vector<pulse> pulses;
    for (int p = 0; p <= trial % 16; ++p) pulses.push_back({uniform(-100.0, 1500.0), uniform(-1.5, 1.5)});
    const int n = static_cast<int>(times.size());
    const data_set_record record =
        pulse_record(uniform(0.0, 0.1), uniform(0.0, 5.0), uniform(1.0, 25.0), half_lives, fractions, pulses, n);
    std::vector<data_point> points = points_at(times), expected = points_at(times);
    const int failing = point_by_point(expected, record);
    int error = -1;
    PULSE_MODEL_CURVE(points, record, error);
    ASSERT_EQ(error, failing < n ? 1 : 0) << "trial " << trial;
    for (int j = 0; j < failing; ++j) {
      const auto ulps = std::bit_cast<std::int32_t>(points[j].FX1) - std::bit_cast<std::int32_t>(expected[j].FX1);
      ASSERT_LE(std::abs(ulps), 1) << "trial " << trial << ", point " << j << ": " << points[j].FX1 << " against "
                                   << expected[j].FX1;
    }
  }
}

TEST(PulseModelCurve, UnusableRecordsAreErrorsNotReads) {
  auto bad = [](auto change) {
    data_set_record record = pulse_record(0.5, 1.0, 5.0, {30.0}, {}, {{10.0, 1.0}}, 2);
    change(record);
    return record;
  };
  const data_set_record records[] = {
      bad([](data_set_record& r) { r.INTEGER(1) = 4; }),               // four components
      bad([](data_set_record& r) { r.INTEGER(2) = 0; }),               // half-life index 0
      bad([](data_set_record& r) { r.INTEGER(2) = 199; r.INTEGER(1) = 2; }),  // HALF-LIFE(2) at 201
      bad([](data_set_record& r) { r.INTEGER(3) = 98; }),              // last pulse height at 200 is fine ...
      bad([](data_set_record& r) { r.INTEGER(3) = 99; }),              // ... at 202 it is not
      bad([](data_set_record& r) { r.INTEGER(4) = -3; }),
      bad([](data_set_record& r) { r.NUMBER_OF_POINTS = 3; }),         // more points than held
      bad([](data_set_record& r) { r.ANSWER(3) = 0.0; }),              // SD 0 with a pulse
      bad([](data_set_record& r) { r.ANSWER(4) = -30.0; }),            // negative half-life
  };
  const int expected_error[] = {1, 1, 1, 0, 1, 1, 1, 1, 1};
  for (std::size_t c = 0; c < std::size(records); ++c) {
    auto points = points_at({5.0f, 20.0f});
    points[0].FX1 = points[1].FX1 = -2.0f;
    int error = -1;
    PULSE_MODEL_CURVE(points, records[c], error);
    EXPECT_EQ(error, expected_error[c]) << "case " << c;
    if (expected_error[c] == 1) {
      EXPECT_EQ(points[1].FX1, -2.0f) << "case " << c;
    }
  }
  data_set_record layout_bad = bad([](data_set_record& r) { r.INTEGER(3) = 99; });
  auto points = points_at({5.0f, 20.0f});
  EXPECT_EQ(SECRETION_RATE_AT_DATA(points, layout_bad), 1);
  EXPECT_EQ(points[0].FX2, kMissingValue);
}

TEST(PulseModelCurve, AgreesWithNumericalConvolutionAndInDoubleCloser) {
  // Rows from tests/reference/pulse_model_reference.py (scipy quad).
  std::ifstream in(model_testing::test_file("reference/quad_concentrations.csv"));
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    double P1, P2, SD, HL[3], F[2], T[2], L[2], t, expected;
    int nHL, nPk;
    words >> P1 >> P2 >> SD >> nHL >> HL[0] >> F[0] >> HL[1] >> F[1] >> HL[2] >> nPk >> T[0] >> L[0] >> T[1] >> L[1] >>
        t >> expected;
    std::vector<double> half_lives(HL, HL + nHL);
    std::vector<double> fractions(F, F + std::max(nHL - 1, 0));
    std::vector<model_testing::pulse> pulses;
    for (int p = 0; p < nPk; ++p) pulses.push_back({T[p], L[p]});
    data_set_record record = pulse_record(P1, P2, SD, half_lives, fractions, pulses, 1);
    auto points = points_at({static_cast<float>(t)});
    int error = -1;
    PULSE_MODEL_CURVE(points, record, error);
    EXPECT_EQ(error, 0) << line;
    EXPECT_NEAR(points[0].FX1, expected, 1e-5 * std::fabs(expected)) << line;
    // In double precision throughout (a fit's polish), closer: the model's own
    // constants (ln 2 to eight digits) leave some 2E-8.
    pulse_model_layout layout;
    ASSERT_TRUE(read_pulse_model_layout(record, layout));
    std::vector<double> C;
    pulse_model_in_double(pulse_model_times(std::vector<double>{t}), layout, record, C, error);
    EXPECT_EQ(error, 0) << line;
    EXPECT_NEAR(C.at(0), expected, 1e-7 * std::fabs(expected)) << line;
    ++rows;
  }
  EXPECT_GT(rows, 30);
}

// A fit's polish evaluates the model in double precision again and again,
// changing one parameter at a time: each value, and each error flag, is the
// same to the bit as an evaluation on a thread that evaluated nothing before
// (whatever the evaluation keeps from one call to the next, that thread does
// not have it).
TEST(PulseModelInDouble, SameBitsAsAFreshEvaluationAfterAnyChange) {
  struct step {
    const char* what;
    std::function<void(data_set_record&)> change;
  };
  const auto evaluate = [](const pulse_model_times& times, const data_set_record& record, std::vector<double>& C) {
    pulse_model_layout layout;
    EXPECT_TRUE(read_pulse_model_layout(record, layout));
    int error = -1;
    pulse_model_in_double(times, layout, record, C, error);
    return error;
  };
  const auto check = [&](const std::vector<double>& t, data_set_record record, const std::vector<step>& steps) {
    const pulse_model_times times(t);
    for (const step& s : steps) {
      s.change(record);
      std::vector<double> C, fresh_C;
      const int error = evaluate(times, record, C);
      int fresh_error = -1;
      std::thread([&] { fresh_error = evaluate(pulse_model_times(t), record, fresh_C); }).join();
      ASSERT_EQ(error, fresh_error) << s.what;
      if (error != 0) continue;
      ASSERT_EQ(C.size(), fresh_C.size()) << s.what;
      for (std::size_t j = 0; j < C.size(); ++j) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(C[j]), std::bit_cast<std::uint64_t>(fresh_C[j]))
            << s.what << ", point " << j;
      }
    }
  };
  // Pulse k's position (k from 0) is ANSWER(5 + 2k) with one component,
  // ANSWER(7 + 2k) with two; its log height the next.
  const auto set = [](int index, double value) { return [=](data_set_record& r) { r.ANSWER(index) = value; }; };
  const auto nothing = [](data_set_record&) {};
  std::vector<double> day;
  for (int j = 0; j <= 144; ++j) day.push_back(10.0 * j);
  const std::vector<pulse> pulses{{-20.0, 0.2}, {95.0, 0.5}, {300.0, 1.1}, {302.0, 0.3}, {800.0, -0.4}, {1435.0, 0.8}};
  check(day, pulse_record(0.05, 2.0, 5.0, {45.0}, {}, pulses, 145),
        {{"the first evaluation", nothing},
         {"the same again", nothing},
         {"one position moved", set(7, 95.0 + 6.0E-6)},
         {"that pulse back and another's log height", [&](data_set_record& r) {
            r.ANSWER(7) = 95.0;
            r.ANSWER(14) = -0.41;
          }},
         {"the basal secretion", set(1, 0.051)},
         {"the concentration at time 0", set(2, 1.9)},
         {"the SD", set(3, 5.1)},
         {"the half-life", set(4, 44.0)},
         {"a pulse left out by its log height", set(10, -36.0)},
         {"that pulse in again", set(10, 0.5)},
         {"the last pulse moved past the series", set(15, 2000.0)}});
  check(day, pulse_record(0.05, 2.0, 5.0, {20.0, 90.0}, {0.4}, pulses, 145),
        {{"two components", nothing},
         {"one position moved", set(13, 300.5)},
         {"the fraction", set(5, 0.41)},
         {"the second half-life", set(6, 95.0)},
         {"a log height", set(16, 0.0)}});
  // Half-life 1 and SD 10: the burst's exponent passes 40 at the points from
  // 60 to 23 minutes before a pulse, so a pulse at 80 fails where one at
  // -100 does not.
  std::vector<double> minutes;
  for (int j = 0; j <= 100; ++j) minutes.push_back(j);
  check(minutes, pulse_record(0.05, 2.0, 10.0, {1.0}, {}, {{-100.0, 0.1}, {-120.0, 0.2}}, 101),
        {{"no failing pulse", nothing},
         {"a pulse moved to where it fails", set(7, 80.0)},
         {"back again", set(7, -100.0)},
         {"the other moved", set(5, -101.0)}});
}

// A fit's polish differences one pulse's terms alone in place of the whole
// model: moved in its position or log height, the model changes by what
// that pulse's terms change, and not at all outside the points they cover.
// With two components each adds its share; a pulse the model cannot
// evaluate, or times that do not rise, leave the terms untouched.
TEST(PulseTermsInDouble, APulsesTermsChangeAsTheWholeModel) {
  std::vector<double> t;
  for (int j = 0; j <= 144; ++j) t.push_back(10.0 * j);
  const pulse_model_times times(t);
  const std::vector<pulse> pulses{{95.0, 0.5}, {300.0, 1.1}, {302.0, 0.3}, {800.0, -0.4}, {1435.0, 0.8}};
  struct move {
    int index;  // the parameter moved, of pulse 2
    double by;
  };
  for (const auto& [fractions, half_lives] :
       {std::pair{std::vector<double>{}, std::vector<double>{45.0}},
        std::pair{std::vector<double>{0.4}, std::vector<double>{20.0, 90.0}}}) {
    data_set_record record = pulse_record(0.05, 2.0, 5.0, half_lives, fractions, pulses, 145);
    pulse_model_layout layout;
    ASSERT_TRUE(read_pulse_model_layout(record, layout));
    for (const move m : {move{layout.position_index(2), 0.01}, move{layout.log_height_index(2), -0.001}}) {
      std::vector<double> C0, C1, D0(t.size()), D1(t.size());
      int error = -1, first0 = 0, last0 = 0, first1 = 0, last1 = 0;
      pulse_model_in_double(times, layout, record, C0, error);
      ASSERT_TRUE(pulse_terms_in_double(times, layout, record, 2, D0, first0, last0));
      data_set_record moved = record;
      moved.ANSWER(m.index) += m.by;
      pulse_model_in_double(times, layout, moved, C1, error);
      ASSERT_EQ(error, 0);
      ASSERT_TRUE(pulse_terms_in_double(times, layout, moved, 2, D1, first1, last1));
      const int first = std::min(first0, first1), last = std::max(last0, last1);
      EXPECT_EQ(first, 27);  // six SDs before 300 minutes
      for (int j = 0; j < static_cast<int>(t.size()); ++j) {
        const double scale = std::fabs(C0[static_cast<std::size_t>(j)]);
        EXPECT_NEAR(C1[j] - C0[j], D1[j] - D0[j], 1e-13 * scale) << "parameter " << m.index << ", point " << j;
        if (j < first || j >= last) {
          EXPECT_EQ(C1[j] - C0[j], 0.0) << j;
          EXPECT_EQ(D0[j], 0.0) << j;
        }
      }
    }
  }
  data_set_record too_high = pulse_record(0.05, 2.0, 5.0, {45.0}, {}, {{95.0, 36.0}}, 145);
  data_set_record fine = pulse_record(0.05, 2.0, 5.0, {45.0}, {}, {{95.0, 0.5}}, 145);
  pulse_model_layout layout;
  ASSERT_TRUE(read_pulse_model_layout(fine, layout));
  std::vector<double> D(t.size());
  int first = -1, last = -1;
  EXPECT_FALSE(pulse_terms_in_double(times, layout, too_high, 1, D, first, last));
  // Half-life 1 and SD 10: the second component's burst passes an exponent
  // of 40 before a pulse at 80 minutes, after the first component's terms.
  std::vector<double> minutes;
  for (int j = 0; j <= 100; ++j) minutes.push_back(j);
  data_set_record failing = pulse_record(0.05, 2.0, 10.0, {45.0, 1.0}, {0.5}, {{80.0, 0.1}}, 101);
  ASSERT_TRUE(read_pulse_model_layout(failing, layout));
  std::vector<double> M(minutes.size());
  EXPECT_FALSE(pulse_terms_in_double(pulse_model_times(minutes), layout, failing, 1, M, first, last));
  EXPECT_EQ(M, std::vector<double>(minutes.size(), 0.0));
  ASSERT_TRUE(read_pulse_model_layout(fine, layout));
  std::vector<double> falling(t.rbegin(), t.rend());
  EXPECT_FALSE(pulse_terms_in_double(pulse_model_times(falling), layout, fine, 1, D, first, last));
  EXPECT_EQ(D, std::vector<double>(t.size(), 0.0));
}

// Each point of the model in double precision sums its basal and start
// terms, then every pulse's terms in the pulses' order, to the bit (pulses
// are added four at a time where they lie close together, one at a time
// where they lie apart): the same sum formed here from the model without
// its pulses and each pulse's terms in turn.
TEST(PulseModelInDouble, EachPointSumsThePulsesInTheirOrder) {
  std::vector<double> t;
  for (int j = 0; j <= 287; ++j) t.push_back(5.0 * j);
  const pulse_model_times times(t);
  // Eleven pulses: two groups of four and three left over; far apart they
  // reach few points with a short half-life.
  const std::vector<pulse> pulses{{20.0, 0.5},  {60.0, 1.1},   {62.0, 0.3},  {140.0, -0.4}, {400.0, 0.8},
                                  {410.0, 0.2}, {900.0, 0.6},  {1300.0, 0.1}, {1320.0, 0.9}, {1330.0, -0.2},
                                  {1400.0, 0.4}};
  for (const double half_life : {45.0, 4.0}) {
    data_set_record record = pulse_record(0.05, 2.0, 5.0, {half_life}, {}, pulses, 288);
    pulse_model_layout layout;
    ASSERT_TRUE(read_pulse_model_layout(record, layout));
    std::vector<double> C;
    int error = -1;
    pulse_model_in_double(times, layout, record, C, error);
    ASSERT_EQ(error, 0);
    data_set_record without_pulses = record;
    for (int p = 1; p <= layout.nPk; ++p) without_pulses.ANSWER(layout.log_height_index(p)) = -36.0;
    std::vector<double> expected;
    pulse_model_in_double(times, layout, without_pulses, expected, error);
    ASSERT_EQ(error, 0);
    for (int p = 1; p <= layout.nPk; ++p) {
      std::vector<double> D(t.size(), 0.0);
      int first = 0, last = 0;
      ASSERT_TRUE(pulse_terms_in_double(times, layout, record, p, D, first, last));
      for (int j = first; j < last; ++j) expected[static_cast<std::size_t>(j)] += D[static_cast<std::size_t>(j)];
    }
    for (std::size_t j = 0; j < t.size(); ++j) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(C[j]), std::bit_cast<std::uint64_t>(expected[j]))
          << "half-life " << half_life << ", point " << j;
    }
  }
}

// A fit's search that holds some pulses has the quick model add their
// terms' sum, formed once for their values: each evaluation gives the same
// bits as on a thread that evaluated nothing before, also after a held
// pulse moved, and values within single-precision rounding of those of
// the evaluation that adds every pulse in turn.
TEST(PulseModelAtTimes, PulsesHeldBySearchAddTheirSum) {
  std::vector<float> t;
  for (int j = 0; j <= 144; ++j) t.push_back(10.0f * static_cast<float>(j));
  const std::vector<pulse> pulses{{-20.0, 0.2}, {95.0, 0.5}, {300.0, 1.1}, {302.0, 0.3}, {800.0, -0.4}, {1435.0, 0.8}};
  data_set_record record = pulse_record(0.05, 2.0, 5.0, {45.0}, {}, pulses, 145);
  const std::vector<char> held{0, 1, 1, 0, 0, 1, 0};  // pulses 1, 2 and 5
  const auto evaluate = [&](const pulse_model_times& times, std::span<const char> held_pulses) {
    pulse_model_layout layout;
    EXPECT_TRUE(read_pulse_model_layout(record, layout));
    std::vector<data_point> points = points_at(t);
    int error = -1;
    pulse_model_at_times(times, layout, record, points, error, held_pulses);
    EXPECT_EQ(error, 0);
    return points;
  };
  const pulse_model_times times(t);
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"the first evaluation", [] {}},
      {"a pulse searched moved", [&] { record.ANSWER(9) = 300.4; }},
      {"a held pulse moved", [&] { record.ANSWER(7) = 95.2; }},
      {"a held pulse's log height", [&] { record.ANSWER(14) = -0.3; }},
      {"the half-life", [&] { record.ANSWER(4) = 44.0; }}};
  for (const auto& [what, change] : steps) {
    change();
    const std::vector<data_point> points = evaluate(times, held);
    std::vector<data_point> fresh;
    std::thread([&] { fresh = evaluate(pulse_model_times(t), held); }).join();
    const std::vector<data_point> every_pulse = evaluate(times, {});
    for (std::size_t j = 0; j < t.size(); ++j) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(points[j].FX1), std::bit_cast<std::uint32_t>(fresh[j].FX1))
          << what << ", point " << j;
      EXPECT_NEAR(points[j].FX1, every_pulse[j].FX1, 2e-7 * std::fabs(every_pulse[j].FX1)) << what << ", point " << j;
    }
  }
}

TEST(SecretionRateAtData, BasalPlusGaussianPulses) {
  data_set_record none = pulse_record(0.7, 0.0, 5.0, {30.0}, {}, {}, 2);
  auto points = points_at({0.0f, 50.0f});
  EXPECT_EQ(SECRETION_RATE_AT_DATA(points, none), 0);
  EXPECT_EQ(points[0].FX2, 0.7f);
  EXPECT_EQ(points[1].FX2, 0.7f);

  data_set_record two = pulse_record(0.7, 0.0, 5.0, {30.0}, {}, {{20.0, 1.0}, {35.0, 0.5}}, 3);
  points = points_at({20.0f, 30.0f, 300.0f});
  EXPECT_EQ(SECRETION_RATE_AT_DATA(points, two), 0);
  for (const data_point& p : points) {
    const double expected = 0.7 + 10.0 * std::exp(-std::pow(p.X - 20.0, 2) / 50.0) +
                            std::sqrt(10.0) * std::exp(-std::pow(p.X - 35.0, 2) / 50.0);
    EXPECT_NEAR(p.FX2, expected, 1e-6 * expected) << p.X;
  }
}

// Each pulse adds its rate where its exponent is above -40, to the bit as
// every point visited in turn gives it: at rising times (pulses before the
// first point, at the ends, beyond the last, close together, the SD wide or
// narrow), at times out of order and at times that repeat.
TEST(SecretionRateAtData, EachPulseAddsWhereItReaches) {
  const auto visiting_every_point = [](std::vector<data_point> points, float basal, float SD,
                                       const std::vector<pulse>& pulses) {
    for (data_point& q : points) q.FX2 = basal;
    for (const pulse& p : pulses) {
      for (data_point& q : points) {
        const float u = (q.X - static_cast<float>(p.position)) / SD;
        const float e = -0.5f * u * u;
        if (e > -40.0f) q.FX2 = static_cast<float>(q.FX2 + std::pow(10.0, p.log_height) * std::exp(e));
      }
    }
    return points;
  };
  std::vector<float> rising;
  for (int j = 0; j <= 1152; ++j) rising.push_back(10.0f * static_cast<float>(j));
  std::vector<float> out_of_order = rising;
  std::swap(out_of_order[10], out_of_order[600]);
  std::vector<float> repeated = rising;
  repeated[301] = repeated[300];
  const std::vector<pulse> pulses{{-300.0, 0.4}, {-20.0, 0.2}, {0.0, 0.5}, {3001.0, 1.1}, {3003.0, 0.3},
                                  {11520.0, -0.4}, {11600.0, 0.8}, {20000.0, 0.1}};
  for (const double SD : {5.0, 0.01, 400.0}) {
    for (const std::vector<float>* times : {&rising, &out_of_order, &repeated}) {
      data_set_record record = pulse_record(0.7, 0.0, SD, {30.0}, {}, pulses, static_cast<int>(times->size()));
      std::vector<data_point> points = points_at(*times);
      ASSERT_EQ(SECRETION_RATE_AT_DATA(points, record), 0);
      const std::vector<data_point> expected =
          visiting_every_point(points_at(*times), 0.7f, static_cast<float>(SD), pulses);
      for (std::size_t j = 0; j < points.size(); ++j) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(points[j].FX2), std::bit_cast<std::uint32_t>(expected[j].FX2))
            << "SD " << SD << ", point " << j;
      }
    }
  }
}

// The view names the slots where the record keeps the model, on which the
// answer files and the stored results rely (the fixture writes them by
// number). It reads the counts anew, so that a pulse added or a component
// taken away moves what it names.
TEST(PulseModelView, NamesTheSlotsTheRecordKeepsTheModelIn) {
  data_set_record record = pulse_record(0.5, 2.0, 5.0, {45.0, 90.0}, {0.3}, {{10.0, 0.8}, {70.0, 1.1}}, 0);
  record.FIT_FLAG(8) = 1;
  const const_pulse_model_view read(record);
  const pulse_model_layout layout = read.layout();
  EXPECT_EQ(std::vector<int>({layout.nHL, layout.kHL, layout.nPk, layout.kPk}), std::vector<int>({2, 4, 2, 7}));
  const std::vector<double> named = {read.basal(),       read.start_concentration(), read.SD(),
                                     read.half_life(1),  read.fraction(2),           read.half_life(2),
                                     read.position(1),   read.log_height(1),         read.position(2),
                                     read.log_height(2)};
  EXPECT_EQ(named, std::vector<double>({0.5, 2.0, 5.0, 45.0, 0.3, 90.0, 10.0, 0.8, 70.0, 1.1}));
  EXPECT_EQ(read.fit_flag(read.log_height_index(1)), 1);
  EXPECT_EQ(read.fit_flag(read.position_index(1)), 0);

  const pulse_model_view write(record);
  const int pulse = ++write.nPk();
  write.position(pulse) = 100.0;
  write.log_height(pulse) = 1.5;
  write.fit_flag(write.position_index(pulse)) = 1;
  EXPECT_EQ(record.INTEGER(3), 3);
  EXPECT_EQ(record.ANSWER(11), 100.0);
  EXPECT_EQ(record.ANSWER(12), 1.5);
  EXPECT_EQ(record.FIT_FLAG(11), 1);

  write.set_layout({1, 4, 3, 5});
  EXPECT_EQ(std::vector<int>({record.INTEGER(1), record.INTEGER(2), record.INTEGER(3), record.INTEGER(4)}),
            std::vector<int>({1, 4, 3, 5}));
  EXPECT_EQ(read.position(1), 0.3);  // what parameter 5 holds
  EXPECT_EQ(first_pulse_parameter(1), 5);
  EXPECT_EQ(first_pulse_parameter(3), 9);
}

TEST(PulseModelLabels, ParameterGridLabels) {
  pulse_model_layout layout{2, 4, 2, 7};
  const auto labels = pulse_model_labels(layout);
  const std::vector<std::string> expected = {"BASAL SEC.   ", "CONC (t=0)   ", "SEC.SD.      ", "HALF-LIFE(1) ",
                                             "FRACTION(2)  ", "HALF-LIFE(2) ", "POSITION-1   ", "LogHEIGHT-1  ",
                                             "POSITION-2   ", "LogHEIGHT-2  "};
  EXPECT_EQ(labels, expected);
}

}  // namespace
}  // namespace tervalix
