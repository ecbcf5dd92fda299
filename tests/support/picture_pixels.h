// Counting the pixels of saved pictures with tests/reference/picture_pixels.py
// (Pillow), independently of the Qt that drew them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace tervalix::testing_support {

// Runs the picture script's command ("count", "differ", "at", "dark") on its
// arguments (pictures, then coordinates), with numbers_file for the script's
// output, and returns the numbers it wrote ("at" gives three a pixel). A
// script that fails is a test failure.
inline std::vector<long> picture_pixel_numbers(const std::string& numbers_file, const std::string& command,
                                               const std::vector<std::string>& arguments) {
  ProcessRequest request;
  request.arguments = {"/usr/bin/python3", std::string(TERVALIX_SOURCE_DIR) + "/tests/reference/picture_pixels.py",
                       numbers_file, command};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.time_limit_seconds = 60;
  const ProcessResult result = run_program(request);
  EXPECT_TRUE(result.started && result.exit_code == 0) << result.error;
  std::ifstream in(numbers_file);
  std::vector<long> numbers;
  for (long value; in >> value;) numbers.push_back(value);
  return numbers;
}

}  // namespace tervalix::testing_support
