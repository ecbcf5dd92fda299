// Committed reference values of the test suites: a text file with one key
// and its numbers a line, as the scripts under each suite's reference/
// folder write it.
#pragma once

#include <fstream>
#include <istream>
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

// The next line of a reference file as count numbers (0 for those missing).
inline std::vector<double> numbers_of(std::istream& in, int count) {
  std::string line;
  std::getline(in, line);
  std::istringstream words(line);
  std::vector<double> values(static_cast<std::size_t>(count), 0.0);
  for (double& v : values) words >> v;
  return values;
}

}  // namespace tervalix::testing_support
