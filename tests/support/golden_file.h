// Golden-file comparison shared by the test suites: TERVALIX_UPDATE_GOLDEN
// in the environment rewrites the file instead of comparing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_files.h"

namespace tervalix::testing_support {

inline void expect_golden_file(const std::string& path, const std::string& text) {
  if (std::getenv("TERVALIX_UPDATE_GOLDEN") != nullptr) {
    write_text(path, text);
    return;
  }
  EXPECT_EQ(text, read_text(path)) << "golden file " << path;
}

}  // namespace tervalix::testing_support
