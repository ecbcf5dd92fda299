// The pulse model from the model core alone: concentrations at single times
// against scipy's numerical convolution (tests/model/reference, made by the
// model suite's script with scipy.integrate.quad).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/core/pulse_model.h"

namespace tervalix::model_core_test {

// One row of the reference: P1 P2 SD nHL HL1 F2 HL2 F3 HL3 nPk T1 L1 T2 L2 t concentration.
struct quad_row {
  double P1, P2, SD, HL[3], F[2], T[2], L[2], t, concentration;
  int nHL, nPk;
};

bool read_row(std::istream& in, quad_row& r) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    words >> r.P1 >> r.P2 >> r.SD >> r.nHL >> r.HL[0] >> r.F[0] >> r.HL[1] >> r.F[1] >> r.HL[2] >> r.nPk >> r.T[0] >>
        r.L[0] >> r.T[1] >> r.L[1] >> r.t >> r.concentration;
    return true;
  }
  return false;
}

// The record of the row's model: P1, P2, SD, then half-life and fraction
// pairs, then a position and a log height per pulse.
data_set_record record_of(const quad_row& r) {
  data_set_record record;
  record.NUMBER_OF_POINTS = 1;
  record.INTEGER(1) = r.nHL;
  record.INTEGER(2) = 4;
  record.INTEGER(3) = r.nPk;
  record.INTEGER(4) = 4 + 2 * r.nHL - 1;
  record.ANSWER(1) = r.P1;
  record.ANSWER(2) = r.P2;
  record.ANSWER(3) = r.SD;
  for (int i = 0; i < r.nHL; ++i) record.ANSWER(4 + 2 * i) = r.HL[i];
  for (int i = 0; i + 1 < r.nHL; ++i) record.ANSWER(5 + 2 * i) = r.F[i];
  for (int p = 0; p < r.nPk; ++p) {
    record.ANSWER(record.INTEGER(4) + 2 * p) = r.T[p];
    record.ANSWER(record.INTEGER(4) + 2 * p + 1) = r.L[p];
  }
  return record;
}

TEST(ModelCore, PulseModelAgreesWithScipyConvolution) {
  std::ifstream in(std::string(TERVALIX_SOURCE_DIR) + "/tests/model/reference/quad_concentrations.csv");
  int rows = 0;
  for (quad_row r; read_row(in, r); ++rows) {
    const data_set_record record = record_of(r);
    std::vector<data_point> points(1);
    points[0].X = static_cast<float>(r.t);
    points[0].Y = points[0].DY = 1.0f;
    points[0].REPS = 1;
    int error = -1;
    PULSE_MODEL_CURVE(points, record, error);
    EXPECT_EQ(error, 0) << "row " << rows;
    EXPECT_NEAR(points[0].FX1, r.concentration, 1e-5 * std::fabs(r.concentration)) << "row " << rows;
    pulse_model_layout layout;
    ASSERT_TRUE(read_pulse_model_layout(record, layout));
    std::vector<double> C;
    pulse_model_in_double(pulse_model_times(std::vector<double>{r.t}), layout, record, C, error);
    EXPECT_NEAR(C.at(0), r.concentration, 1e-7 * std::fabs(r.concentration)) << "row " << rows;
  }
  EXPECT_GT(rows, 30);
}

}  // namespace tervalix::model_core_test
