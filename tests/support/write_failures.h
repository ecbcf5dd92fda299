// The tests' stand-in for a full disk or a read-only folder: the environment
// variable TERVALIX_TEST_WRITE_FAILURE, "<errno> <folder>", makes every
// atomic write of a file in that folder fail with that error number (see
// set_write_failure_hook). Only the test programs and the test build of the
// program (tervalix_write_failures) install it: the program itself never
// reads the variable.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"

namespace tervalix {

inline constexpr const char* kWriteFailureVariable = "TERVALIX_TEST_WRITE_FAILURE";

}  // namespace tervalix

namespace testing_support {

// Installs the stand-in: each atomic write looks at the variable as it is
// then, so that a test may set and unset it as it goes.
inline void install_write_failures_from_environment() {
  tervalix::set_write_failure_hook([](const std::string& path) {
    namespace fs = std::filesystem;
    const char* setting = std::getenv(tervalix::kWriteFailureVariable);
    if (setting == nullptr) return 0;
    char* folder = nullptr;
    const long error = std::strtol(setting, &folder, 10);
    while (folder != nullptr && *folder == ' ') ++folder;
    if (error <= 0 || folder == nullptr || *folder == 0) return 0;
    std::error_code unused;
    const fs::path parent = fs::absolute(path, unused).parent_path();
    return fs::weakly_canonical(parent, unused) == fs::weakly_canonical(folder, unused) ? static_cast<int>(error) : 0;
  });
}

}  // namespace testing_support
