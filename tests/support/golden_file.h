// Golden-file comparison shared by the test suites: TERVALIX_UPDATE_GOLDEN
// in the environment rewrites the file instead of comparing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tervalix::testing_support {

inline void expect_golden_file(const std::string& path, const std::string& text) {
  if (std::getenv("TERVALIX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  EXPECT_EQ(text, buffer.str()) << "golden file " << path;
}

}  // namespace tervalix::testing_support
