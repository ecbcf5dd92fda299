// A fresh scratch folder for one test under the system's temporary folder,
// removed again at the test's end.
#pragma once

#include <filesystem>
#include <string>

namespace tervalix::testing_support {

class scratch_root {
 public:
  scratch_root();
  ~scratch_root();
  scratch_root(const scratch_root&) = delete;
  scratch_root& operator=(const scratch_root&) = delete;

  // The folder, ending in '/', and a file in it.
  std::string folder() const { return path.string() + "/"; }
  std::string file(const std::string& name) const { return folder() + name; }

  const std::filesystem::path path;
};

}  // namespace tervalix::testing_support
