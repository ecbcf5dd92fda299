// A fresh scratch root folder for one test, removed again at its end, and
// small file helpers for the session tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tervalix::testing_support {

struct scratch_root {
  std::filesystem::path path;
  scratch_root() {
    std::random_device device;
    path = std::filesystem::temp_directory_path() / ("tervalix_session_" + std::to_string(device()) + "_" +
                                                     std::to_string(device()));
    std::filesystem::create_directories(path);
  }
  ~scratch_root() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(path, ignored);
  }
  std::string folder() const { return path.string() + "/"; }
};

inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Writes an executable shell script.
inline void write_script(const std::string& path, const std::string& body) {
  write_text(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

inline std::vector<std::string> file_names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What the exit hook throws: the terminated session unwinds back to the test.
struct program_ended {};

}  // namespace tervalix::testing_support
