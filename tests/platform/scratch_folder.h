// A fresh scratch folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace tervalix {

// Makes a randomly named folder under the system's temporary path and deletes it with its contents
// when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("tervalix_platform_" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // With an error code, a failed removal does not throw, which in a destructor would end the
    // program.
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would delete the folder while the other still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The folder, ending in '/'.
  std::string folder() const { return path_.string() + "/"; }
  std::string file(const std::string& name) const { return folder() + name; }

 private:
  std::filesystem::path path_;
};

}  // namespace tervalix
