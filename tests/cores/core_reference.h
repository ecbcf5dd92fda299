// Reference values for the cores' suite: the files that the suites of the
// analyses committed (made with numpy and scipy by the script beside each),
// and this suite's own (reference/core_reference.py), read by path below tests/.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/reference_values.h"

namespace tervalix::core_testing {

// The numbers of key in tests/<file>, such as "deconv/reference/gold_reference.txt".
inline const std::vector<double>& reference(const std::string& file, const std::string& key) {
  static std::map<std::string, std::map<std::string, std::vector<double>>> files;
  auto [table, fresh] = files.try_emplace(file);
  if (fresh) table->second = testing_support::read_reference_values(std::string(TERVALIX_SOURCE_DIR) + "/tests/" + file);
  static const std::vector<double> none;
  const auto found = table->second.find(key);
  EXPECT_NE(found, table->second.end()) << "no reference " << key << " in " << file;
  return found == table->second.end() ? none : found->second;
}

inline std::vector<float> as_floats(const std::vector<double>& values) { return {values.begin(), values.end()}; }

}  // namespace tervalix::core_testing
