// A fit problem over arrays it owns, for tests of the fit engine's methods:
// N values at X (Y 0, SD 1, all in use) and the parameters from their start
// values, all fitted. The problem points into the arrays: the arrays are
// neither copied nor moved.
#pragma once

#include <string>
#include <vector>

#include "sigresp/core/fit_state.h"

namespace tervalix::sigresp_testing {

struct fit_problem_arrays {
  std::vector<double> X, Y, SD, USE, CALC, params;
  std::vector<int> flags;
  std::vector<std::string> names;
  fit_problem problem;

  fit_problem_arrays(int N, std::vector<double> start)
      : X(N), Y(N, 0.0), SD(N, 1.0), USE(N, 1.0), CALC(N), params(std::move(start)), flags(params.size(), 1),
        names(params.size(), "p") {
    problem.N = N;
    problem.X = X.data();
    problem.Y = Y.data();
    problem.SD = SD.data();
    problem.USE = USE.data();
    problem.extra = USE.data();
    problem.CALC = CALC.data();
    problem.NPAR = static_cast<int>(params.size());
    problem.params = params.data();
    problem.fit_flags = flags.data();
    problem.names = names.data();
    problem.progress = [] {};
  }
  fit_problem_arrays(const fit_problem_arrays&) = delete;
  fit_problem_arrays& operator=(const fit_problem_arrays&) = delete;
};

}  // namespace tervalix::sigresp_testing
