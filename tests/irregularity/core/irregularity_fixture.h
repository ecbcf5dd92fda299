// Shared helpers of the irregularity tests: the committed reference values
// and scripted uniform sources.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "irregularity/core/approximate_entropy.h"
#include "support/golden_file.h"
#include "support/reference_values.h"

namespace tervalix::testing_irregularity {

// The items of reference/irregularity_reference.txt: key, then values.
inline const std::vector<double>& reference(const std::string& key) {
  static const std::map<std::string, std::vector<double>> items = testing_support::read_reference_values(
      std::string(TERVALIX_TEST_DIR) + "/reference/irregularity_reference.txt");
  return items.at(key);
}

inline std::vector<float> reference_floats(const std::string& key) {
  const std::vector<double>& values = reference(key);
  return std::vector<float>(values.begin(), values.end());
}

// Compares text with the golden file; TERVALIX_UPDATE_GOLDEN rewrites it.
inline void expect_golden(const std::string& name, const std::string& text) {
  testing_support::expect_golden_file(std::string(TERVALIX_TEST_DIR) + "/golden/" + name, text);
}

// A uniform source that always gives the same number, counting its draws.
struct constant_source {
  double value;
  long long draws = 0;
  uniform_source source() {
    return [this] {
      ++draws;
      return value;
    };
  }
};

}  // namespace tervalix::testing_irregularity
