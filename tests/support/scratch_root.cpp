// Scratch folders of the tests: a random name under the temporary folder, so
// that suites running side by side never share one.
#include "support/scratch_root.h"

#include <random>

namespace tervalix::testing_support {

namespace {

std::filesystem::path fresh_folder() {
  std::random_device device;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("tervalix_test_" + std::to_string(device()) + "_" + std::to_string(device()));
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

scratch_root::scratch_root() : path(fresh_folder()) {}

scratch_root::~scratch_root() {
  // A session test may have made the folder current; leave it first.
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(path, ignored);
}

}  // namespace tervalix::testing_support
