// Committed reference values of the test suites: a text file with one key
// and its numbers a line, as the scripts under each suite's reference/
// folder write it.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tervalix::testing_support {

inline std::map<std::string, std::vector<double>> read_reference_values(const std::string& path) {
  std::map<std::string, std::vector<double>> table;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    double value = 0.0;
    while (words >> value) table[name].push_back(value);
  }
  return table;
}

}  // namespace tervalix::testing_support
