// The replicate uncertainty model fit: the worked series, the points it takes
// and the cases without a fit, and the minimiser's stopping rules.
#include "books/replicate_sd_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tervalix {
namespace {

struct replicate_set {
  data_set_record record;
  std::vector<data_point> points;

  void add(float y, float fx1, float dy, int reps) {
    data_point p;
    p.Y = y;
    p.X = static_cast<float>(points.size());
    p.FX1 = fx1;
    p.DY = dy;
    p.REPS = reps;
    points.push_back(p);
    record.NUMBER_OF_POINTS = static_cast<int>(points.size());
  }
  replicate_sd_fit fit() const { return FIT_REPLICATE_SD_MODEL(record, points); }
};

// Uncertainties of razevir samples from an assay with MDC 1 and CV 10 %,
// divided by the square root of the replicate count.
replicate_set assay_series(int reps, float divisor) {
  replicate_set set;
  for (float x : {1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 50.0f, 100.0f}) {
    set.add(x, x, static_cast<float>(std::sqrt(0.25 + (0.1 * x) * (0.1 * x))) / divisor, reps);
  }
  return set;
}

TEST(ReplicateSdFit, RecoversTheAssayModelScaledByTheReplicateCount) {
  struct Case {
    int reps;
    float divisor;
  };
  for (const Case c : {Case{1, 1.0f}, Case{4, 2.0f}}) {
    const replicate_sd_fit fit = assay_series(c.reps, c.divisor).fit();
    EXPECT_EQ(fit.mean_reps, static_cast<float>(c.reps));
    EXPECT_NEAR(fit.MDC, 1.0f, 5e-6f);
    EXPECT_NEAR(fit.CV, 10.0f, 5e-5f);
  }
}

TEST(ReplicateSdFit, TakesOnlyMeasuredPointsAboveTheLowestHundredth) {
  // Inserted points (REPS 0) and points without a model value neither count
  // for the range nor take part: the fit is the one of the assay series.
  replicate_set set = assay_series(1, 1.0f);
  set.add(1000.0f, 1000.0f, 50.0f, 0);
  set.add(0.001f, kMissingValue, 50.0f, 1);
  const replicate_sd_fit fit = set.fit();
  EXPECT_NEAR(fit.MDC, 1.0f, 5e-6f);
  EXPECT_NEAR(fit.CV, 10.0f, 5e-5f);

  // Y = 1, 2, 3, 4: the threshold 1.03 leaves three points, enough for a fit;
  // the mean replicate count is of those three only.
  replicate_set four;
  four.add(1.0f, 1.0f, 0.5f, 9);
  four.add(2.0f, 2.0f, 0.6f, 2);
  four.add(3.0f, 3.0f, 0.7f, 2);
  four.add(4.0f, 4.0f, 0.8f, 5);
  const replicate_sd_fit fitted = four.fit();
  EXPECT_EQ(fitted.mean_reps, 3.0f);
  EXPECT_GE(fitted.MDC, 0.0f);
  EXPECT_GE(fitted.CV, 0.0f);
}

TEST(ReplicateSdFit, NoFitWhenTooFewPointsOrAFlatRange) {
  replicate_set three;
  for (float y : {1.0f, 2.0f, 3.0f}) three.add(y, y, 0.5f, 1);
  replicate_set flat;
  for (int i = 0; i < 6; ++i) flat.add(5.0f, 5.0f, 0.5f, 1);
  replicate_set zeros;
  for (int i = 0; i < 6; ++i) zeros.add(0.0f, 0.0f, 0.5f, 1);
  replicate_set unmeasured = assay_series(0, 1.0f);
  replicate_set no_model;
  for (float y : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) no_model.add(y, kMissingValue, 0.5f, 1);
  // A range just below the 1.0E-5 flatness limit has no fit; just above, a fit.
  replicate_set nearly_flat;
  replicate_set just_spread;
  for (int i = 0; i < 6; ++i) {
    nearly_flat.add(i == 5 ? 100.0019f : 100.0f, 100.0f, 0.5f + 0.01f * i, 1);
    just_spread.add(i < 2 ? 100.0f : 100.0021f, 100.0f, 0.5f + 0.01f * i, 1);
  }
  for (const replicate_set* set : {&three, &flat, &zeros, &unmeasured, &no_model, &nearly_flat}) {
    const replicate_sd_fit fit = set->fit();
    EXPECT_EQ(fit.MDC, kMissingValue);
    EXPECT_EQ(fit.CV, kMissingValue);
    EXPECT_EQ(fit.mean_reps, kMissingValue);
  }
  EXPECT_EQ(just_spread.fit().mean_reps, 1.0f);
}

TEST(ReplicateSdFit, MinimiserStopsAtConvergenceOrTheEvaluationCap) {
  auto start = [](simplex_vertices& s, const fit_objective& f) {
    const double corners[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
    for (int v = 1; v <= 3; ++v) {
      s.at(v, 1) = corners[v - 1][0];
      s.at(v, 2) = corners[v - 1][1];
      s.value(v) = f(s.row(v));
    }
  };
  // A bowl: converges near its centre with row 1 the best vertex.
  const fit_objective bowl = [](std::span<const double> p) {
    return 1.0 + (p[0] - 3.0) * (p[0] - 3.0) + (p[1] + 2.0) * (p[1] + 2.0);
  };
  simplex_vertices s(2);
  start(s, bowl);
  int evaluations = 0;
  MINIMISE_FIT_OBJECTIVE(s, 2.0E-5, bowl, evaluations);
  EXPECT_NEAR(s.at(1, 1), 3.0, 1e-2);
  EXPECT_NEAR(s.at(1, 2), -2.0, 1e-2);
  for (int v = 2; v <= 3; ++v) EXPECT_GE(s.value(v), s.value(1));
  EXPECT_LT(evaluations, 10000);

  // Best and worst values both zero count as converged at once.
  const fit_objective zero = [](std::span<const double>) { return 0.0; };
  start(s, zero);
  MINIMISE_FIT_OBJECTIVE(s, 2.0E-5, zero, evaluations);
  EXPECT_EQ(evaluations, 0);

  // Values that are noise wherever the simplex goes never agree: the cap ends it.
  std::minstd_rand generator(7);
  const fit_objective noise = [&generator](std::span<const double>) {
    return 1.0 + static_cast<double>(generator()) / std::minstd_rand::max();
  };
  start(s, noise);
  MINIMISE_FIT_OBJECTIVE(s, 2.0E-5, noise, evaluations);
  EXPECT_GE(evaluations, 10000);
  EXPECT_LE(evaluations, 10002);
}

// Y = 1, 1.2, 2, 3, 11: a hundredth of the range above the lowest is 1.1, so
// the point at 1.2 takes part (a tenth, 2.0, would leave it out): the mean
// replicate count is that of the last four points.
TEST(ReplicateSdFit, APointJustAboveTheLowestHundredthTakesPart) {
  replicate_set set;
  set.add(1.0f, 1.0f, 0.5f, 9);
  set.add(1.2f, 1.2f, 0.5f, 4);
  set.add(2.0f, 2.0f, 0.6f, 2);
  set.add(3.0f, 3.0f, 0.7f, 2);
  set.add(11.0f, 11.0f, 1.5f, 2);
  EXPECT_EQ(set.fit().mean_reps, 2.5f);
}

}  // namespace
}  // namespace tervalix
