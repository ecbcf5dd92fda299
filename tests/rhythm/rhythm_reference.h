// Reference values of the rhythm tests (tests/rhythm/reference, made by
// rhythm_reference.py with numpy and scipy): one key and its numbers a line.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tervalix::rhythm_testing {

inline const std::vector<double>& reference(const std::string& key) {
  static const std::map<std::string, std::vector<double>> values = [] {
    std::map<std::string, std::vector<double>> table;
    std::ifstream in(std::string(TERVALIX_TEST_DIR) + "/reference/rhythm_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string name;
      words >> name;
      double v = 0.0;
      while (words >> v) table[name].push_back(v);
    }
    return table;
  }();
  static const std::vector<double> none;
  const auto found = values.find(key);
  EXPECT_NE(found, values.end()) << "no reference " << key;
  return found == values.end() ? none : found->second;
}

}  // namespace tervalix::rhythm_testing
