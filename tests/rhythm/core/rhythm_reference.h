// Reference values of the rhythm tests (tests/rhythm/reference, made by
// rhythm_reference.py with numpy and scipy): one key and its numbers a line.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/reference_values.h"

namespace tervalix::rhythm_testing {

inline const std::vector<double>& reference(const std::string& key) {
  static const std::map<std::string, std::vector<double>> values =
      // By the source tree's path: the cores' suite reads them too.
      testing_support::read_reference_values(std::string(TERVALIX_SOURCE_DIR) +
                                             "/tests/rhythm/reference/rhythm_reference.txt");
  static const std::vector<double> none;
  const auto found = values.find(key);
  EXPECT_NE(found, values.end()) << "no reference " << key;
  return found == values.end() ? none : found->second;
}

}  // namespace tervalix::rhythm_testing
