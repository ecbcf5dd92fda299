// Reference values of the Gold's-method tests (tests/deconv/reference, made
// by gold_reference.py with numpy): one key and its numbers a line; and the
// razevir pulse train they were computed for as data points.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "support/reference_values.h"

namespace tervalix::gold_testing {

inline const std::vector<double>& reference(const std::string& key) {
  static const std::map<std::string, std::vector<double>> values =
      // By the source tree's path: the cores' suite reads them too.
      testing_support::read_reference_values(std::string(TERVALIX_SOURCE_DIR) +
                                             "/tests/deconv/reference/gold_reference.txt");
  static const std::vector<double> none;
  const auto found = values.find(key);
  EXPECT_NE(found, values.end()) << "no reference " << key;
  return found == values.end() ? none : found->second;
}

// The pulse train: 144 points every 10 minutes, REPS 1.
inline std::vector<data_point> pulse_train() {
  const std::vector<double>& x = reference("train_x");
  const std::vector<double>& y = reference("train_y");
  const std::vector<double>& dy = reference("train_dy");
  std::vector<data_point> points(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    points[i].X = static_cast<float>(x[i]);
    points[i].Y = static_cast<float>(y[i]);
    points[i].DY = static_cast<float>(dy[i]);
    points[i].REPS = 1;
  }
  return points;
}

// Values that agree to within the tolerance times the series' largest magnitude.
inline void expect_close_series(const std::vector<double>& actual, const std::vector<double>& expected,
                                const std::string& what, double tolerance = 1e-9) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  double scale = 0.0;
  for (double v : expected) scale = std::max(scale, std::abs(v));
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance * scale) << what << " point " << i + 1;
  }
}

}  // namespace tervalix::gold_testing
