// The fit's quick model against the model curve, and its residual.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "deconv/core/quick_model.h"
#include "model/core/pulse_model.h"

namespace tervalix {
namespace {

// 72 points every 10 minutes, REPS 2 but for two inserted points.
std::vector<data_point> sampled(int n) {
  std::vector<data_point> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    data_point& p = points[static_cast<std::size_t>(i)];
    p.X = 10.0f * static_cast<float>(i);
    p.Y = 3.0f + static_cast<float>(i % 7);
    p.DY = 0.3f;
    p.REPS = i == 10 || i == 11 ? 0 : 2;
  }
  return points;
}

data_set_record model_with(int nHL) {
  data_set_record r;
  r.NUMBER_OF_POINTS = 72;
  r.INTEGER(1) = nHL;
  r.INTEGER(2) = 4;
  r.INTEGER(3) = 4;
  r.INTEGER(4) = 4 + 2 * nHL - 1;
  const std::vector<double> head = {0.05, 2.0, 4.0, 45.0, 0.3, 120.0, 0.1, 400.0};
  for (int k = 1; k < r.INTEGER(4); ++k) r.ANSWER(k) = head[static_cast<std::size_t>(k - 1)];
  const double pulses[][2] = {{95, 0.0}, {255, 0.2}, {400, -0.1}, {560, 0.1}};
  for (int p = 0; p < 4; ++p) {
    r.ANSWER(r.INTEGER(4) + 2 * p) = pulses[p][0];
    r.ANSWER(r.INTEGER(4) + 2 * p + 1) = pulses[p][1];
  }
  return r;
}

TEST(QuickModel, EqualsTheModelCurveForOneToThreeHalfLives) {
  for (int nHL = 1; nHL <= 3; ++nHL) {
    const data_set_record record = model_with(nHL);
    std::vector<data_point> curve = sampled(72);
    int error = 0;
    PULSE_MODEL_CURVE(curve, record, error);
    ASSERT_EQ(error, 0);
    std::vector<data_point> quick_points = sampled(72);
    pulse_model_layout layout;
    ASSERT_TRUE(read_pulse_model_layout(record, layout));
    PULSE_MODEL_QUICK(make_quick_arrays(quick_points), layout, record, quick_points, error);
    ASSERT_EQ(error, 0);
    for (std::size_t i = 0; i < curve.size(); ++i) {
      EXPECT_NEAR(quick_points[i].FX1, curve[i].FX1, 1e-6 * std::fabs(curve[i].FX1)) << nHL << " " << i;
    }
  }
}

// One fit's times serve thousands of evaluations, and the model keeps tables
// of them on the thread from one evaluation to the next: with the half-life
// changing and coming back, and evaluations at other times in between, every
// value keeps the bits of the model curve evaluated alone on a thread of its
// own (the half-lives are single-precision numbers, so that both take the
// same). A fit's times beyond its points do not count.
TEST(QuickModel, TimesTakenOnceGiveTheCurvesBitsAcrossEvaluations) {
  const std::vector<data_point> fit_points = sampled(72);
  const quick_arrays quick = make_quick_arrays(fit_points);
  std::vector<data_point> other_times = sampled(72);
  for (data_point& p : other_times) p.X += 5.0f;
  for (const double half_life : {45.0, 45.0, 30.0, 45.0, 30.0}) {
    data_set_record record = model_with(1);
    record.ANSWER(4) = half_life;
    pulse_model_layout layout;
    ASSERT_TRUE(read_pulse_model_layout(record, layout));
    for (const std::size_t held : {std::size_t{72}, std::size_t{40}}) {
      std::vector<data_point> curve(fit_points.begin(), fit_points.begin() + static_cast<std::ptrdiff_t>(held));
      std::vector<data_point> fitted = curve;
      data_set_record curve_record = record;
      curve_record.NUMBER_OF_POINTS = static_cast<int>(held);
      int curve_error = -1;
      std::thread([&] { PULSE_MODEL_CURVE(curve, curve_record, curve_error); }).join();
      ASSERT_EQ(curve_error, 0);
      int error = -1;
      PULSE_MODEL_CURVE(other_times, record, error);
      PULSE_MODEL_QUICK(quick, layout, record, fitted, error);
      ASSERT_EQ(error, 0);
      for (std::size_t i = 0; i < held; ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fitted[i].FX1), std::bit_cast<std::uint32_t>(curve[i].FX1))
            << half_life << " " << held << " " << i;
      }
    }
  }
}

TEST(QuickModel, AFailedEvaluationAndAnUnusableLayoutSetTheError) {
  data_set_record record = model_with(1);
  record.ANSWER(6) = 36.0;  // a log height beyond 35
  std::vector<data_point> points = sampled(72);
  pulse_model_layout layout;
  ASSERT_TRUE(read_pulse_model_layout(record, layout));
  int error = 0;
  PULSE_MODEL_QUICK(make_quick_arrays(points), layout, record, points, error);
  EXPECT_EQ(error, 1);
  layout.nPk = 120;  // beyond the answer table
  error = 0;
  PULSE_MODEL_QUICK(make_quick_arrays(points), layout, model_with(1), points, error);
  EXPECT_EQ(error, 1);
}

TEST(QuickModel, TheResidualCountsOnlyReplicatedPoints) {
  std::vector<data_point> points = sampled(4);
  for (data_point& p : points) p.FX1 = p.Y;
  points[0].FX1 = points[0].Y - 0.6f;  // residual 2
  points[1].REPS = 0;
  points[1].FX1 = 1.0E6f;  // not counted
  const quick_arrays quick = make_quick_arrays(points);
  int n = 0;
  EXPECT_NEAR(quick_weighted_rms(quick, points, n), std::sqrt(4.0 / 3.0), 1e-6);
  EXPECT_EQ(n, 3);
  // The polish's residuals in double precision pass the same point by.
  std::vector<double> C, r;
  for (const data_point& p : points) C.push_back(p.FX1);
  quick_weighted_residuals_in_double(quick, C, r);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(r[0], 2.0, 1e-5);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_EQ(r[2], 0.0);
  for (data_point& p : points) p.REPS = 0;
  EXPECT_EQ(quick_weighted_rms(make_quick_arrays(points), points, n), 0.0);
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace tervalix
