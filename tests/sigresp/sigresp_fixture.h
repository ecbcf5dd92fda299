// Shared helpers of the signal-response tests: the synthetic razevir case of
// the reference script laid out in the analysis state, and its reference
// values.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sigresp/core/fit_engine.h"
#include "sigresp/core/sr_model.h"
#include "sigresp/core/sr_state.h"
#include "sigresp/sr_data.h"

namespace tervalix::sigresp_testing {

// Rows of reference/signal_response_reference.txt by their first word.
inline std::map<std::string, std::vector<std::vector<double>>> reference() {
  std::ifstream in(std::string(TERVALIX_TEST_DIR) + "/reference/signal_response_reference.txt");
  std::map<std::string, std::vector<std::vector<double>>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::vector<double> values;
    for (double v; words >> v;) values.push_back(v);
    rows[key].push_back(values);
  }
  return rows;
}

inline std::vector<double> column(const std::vector<std::vector<double>>& rows, std::size_t c) {
  std::vector<double> values;
  for (const auto& row : rows) values.push_back(row.at(c));
  return values;
}

// One series into its raw_data columns.
inline void put_series(sr_state& s, int k, const std::vector<double>& X, const std::vector<double>& Y, double DY) {
  for (std::size_t i = 0; i < X.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    s.raw_data(row, sr_state::x_column(k)) = X[i];
    s.raw_data(row, sr_state::y_column(k)) = Y[i];
    s.raw_data(row, sr_state::dy_column(k)) = DY;
    s.raw_data(row, sr_state::reps_column(k)) = 1.0;
  }
}

// Input A and response F at the same times, one linear input, one
// exponential; grid laid out, parameters in use and response points picked.
inline sr_state synthetic_state(const std::vector<double>& X, const std::vector<double>& A,
                                const std::vector<double>& Y, double DY, int n_exponentials = 1) {
  sr_state s;
  set_sr_parameter_defaults(s.parameters);
  s.input_on[1] = 1;
  s.transform[1] = 1;
  s.n_exponentials = n_exponentials;
  s.step_size = 0.2;
  const int n = static_cast<int>(X.size());
  s.n_inputs = 1;
  s.input_count[1] = n;
  s.n_f = s.n_max = n;
  s.dt = X[1] - X[0];
  s.t_start = X.front();
  s.t_end = X.back();
  s.raw_data.allocate(n, kSrRawColumns);
  s.residuals.assign(n, 0.0);
  s.f_pointer.assign(n, 0);
  put_series(s, 1, X, A, 1.0);
  put_series(s, sr_state::kResponse, X, Y, DY);
  analysis_context context;
  int status = 0;
  CREATE_NEW_MODEL(s, context, status);
  EXPECT_EQ(status, 0);
  return s;
}

// What the box says of the model's evaluation: the reason its first failed
// check is told with, "" when every check passed.
inline std::string failure_text(const std::optional<sr_model_failure>& failure) {
  return failure ? words_of(*failure).text : "";
}

// The model at the response times, as the evaluation computes it.
inline std::vector<double> response_model(sr_state& s) {
  std::vector<double> calc(s.n_f);
  EXPECT_EQ(failure_text(evaluate_signal_response(
                s, s.n_f, s.raw_data.column(sr_state::x_column(sr_state::kResponse)), calc.data())),
            "");
  return calc;
}

// Slope, basal, half-life and C(0) of the synthetic case.
inline void set_elimination_case(sr_state& s, double slope, double basal, double half_life, double c0) {
  s.parameters.value[kSrInputOffset[1] + kSrSlope] = slope;
  s.parameters.value[kSrBasal] = basal;
  s.parameters.value[kSrHalfLife] = half_life;
  s.parameters.value[kSrC0] = c0;
}

}  // namespace tervalix::sigresp_testing
