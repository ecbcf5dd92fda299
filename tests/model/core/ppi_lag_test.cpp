// PPI curve and lag: the worked lag, the curve as a residual correlation,
// and the failures that leave FX4 alone.
#include <gtest/gtest.h>

#include <cmath>

#include "model/core/ppi_lag.h"
#include "model/core/pulse_model.h"
#include "model_fixture.h"

namespace tervalix {
namespace {

using model_testing::pulse_record;
using model_testing::regular_points;

// 144 points 10 apart, SD 5, one component of half-life 60; FX1 = Y.
struct ppi_case {
  data_set_record record = pulse_record(0.5, 0.0, 5.0, {60.0}, {}, {}, 144);
  std::vector<data_point> points = regular_points(144, 10.0f);
  ppi_case() {
    for (auto& p : points) p.FX1 = p.Y;
  }
};

TEST(ComputePpiLag, WorkedLagAndZeroCurveForPerfectFit) {
  ppi_case c;
  int error = -1;
  COMPUTE_PPI_LAG(c.points, c.record, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(c.record.REAL(1), 10.1953125f);
  for (const data_point& p : c.points) EXPECT_EQ(p.FX4, 0.0f);
}

TEST(ComputePpiLag, SingleResidualGivesShiftedShape) {
  ppi_case c;
  const int m = 80;  // 0-based point with the only residual
  c.points[m].Y = c.points[m].FX1 + 2.0f;
  c.points[m].DY = 0.5f;  // weighted residual 4
  c.points[m + 3].Y = c.points[m + 3].FX1 + 9.0f;
  c.points[m + 3].REPS = 0;  // inserted: no weight
  int error = -1;
  COMPUTE_PPI_LAG(c.points, c.record, error);
  ASSERT_EQ(error, 0);
  // FX4_j = 4 h((m - j) dt): largest one table step before m (lag 10.2),
  // 0 where the shape is 0 (the pulse would come after point m).
  int largest = 0;
  for (int j = 0; j < 144; ++j)
    if (c.points[j].FX4 > c.points[largest].FX4) largest = j;
  EXPECT_EQ(largest, m - 1);
  int burst_error = 0;
  const double h1 = BURST_CONTRIBUTION(-1440.0, 10.0, 10.0, 5.0, 0.0, 60.0, burst_error);
  EXPECT_NEAR(c.points[m - 1].FX4, 4.0 * h1, 4.0 * h1 * 1e-6);
  EXPECT_EQ(c.points[m + 5].FX4, 0.0f);
  EXPECT_EQ(c.points[0].FX4, 4.0f * static_cast<float>(BURST_CONTRIBUTION(-1440.0, 800.0, 800.0, 5.0, 0.0, 60.0, burst_error)));

  // A negative residual correlates negatively: stored as 0, never below.
  c.points[m].Y = c.points[m].FX1 - 2.0f;
  COMPUTE_PPI_LAG(c.points, c.record, error);
  for (const data_point& p : c.points) EXPECT_EQ(p.FX4, 0.0f);
}

TEST(ComputePpiLag, NoComponentsGiveNoShape) {
  data_set_record record = pulse_record(0.5, 0.0, 5.0, {}, {}, {}, 20);
  auto points = regular_points(20, 10.0f);
  for (auto& p : points) p.FX1 = 0.0f;  // every residual positive
  record.REAL(1) = 99.0f;
  int error = -1;
  COMPUTE_PPI_LAG(points, record, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(record.REAL(1), 0.0f);
  for (const data_point& p : points) EXPECT_EQ(p.FX4, 0.0f);
}

TEST(ComputePpiLag, PeakAtTableEdgeUsesDirectShapeValues) {
  // Two points 1 apart: the shape (peak near 10) still rises at lag n = 2, so
  // the bracket's right neighbour at lag 3 is evaluated directly and the
  // halving moves towards it.
  data_set_record record = pulse_record(0.5, 0.0, 5.0, {60.0}, {}, {}, 2);
  auto points = regular_points(2, 1.0f);
  for (auto& p : points) p.FX1 = p.Y;
  int error = -1;
  COMPUTE_PPI_LAG(points, record, error);
  EXPECT_EQ(error, 0);
  EXPECT_GT(record.REAL(1), 2.9f);
  EXPECT_LE(record.REAL(1), 3.0f);
}

TEST(ComputePpiLag, FailuresLeaveCurveUnchanged) {
  struct row { const char* what; data_set_record record; int points; };
  row rows[] = {
      {"burst exponent above 40", pulse_record(0.5, 0.0, 40.0, {2.0}, {}, {}, 30), 30},
      {"one point", pulse_record(0.5, 0.0, 5.0, {60.0}, {}, {}, 1), 1},
      {"four components", pulse_record(0.5, 0.0, 5.0, {60.0}, {}, {}, 30), 30},
  };
  rows[2].record.INTEGER(1) = 4;
  for (row& r : rows) {
    auto points = regular_points(r.points, 10.0f);
    for (auto& p : points) {
      p.FX1 = 0.5f;
      p.FX4 = -3.0f;
    }
    int error = 0;
    COMPUTE_PPI_LAG(points, r.record, error);
    EXPECT_EQ(error, 1) << r.what;
    EXPECT_EQ(r.record.REAL(1), 0.0f) << r.what;
    for (const data_point& p : points) EXPECT_EQ(p.FX4, -3.0f) << r.what;
  }
}

}  // namespace
}  // namespace tervalix
