// Comparing data points in tests.
#pragma once

#include <vector>

#include "data/core/data_set.h"

namespace tervalix::testing_support {

// Expects the same number of points and, point by point, exactly the same
// Y, DY, X, REPS, FX1, FX2 and FX3.
void expect_same_points(const std::vector<data_point>& actual, const std::vector<data_point>& expected);

}  // namespace tervalix::testing_support
