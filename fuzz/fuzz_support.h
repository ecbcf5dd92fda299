// Shared by the fuzz targets: a scratch folder of the process's own, the
// split of one input into several texts, and a quiet session for the targets
// that need one (scripted questions answered with their default button).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tervalix::fuzzing {

// A folder under the temp folder that belongs to this process (libFuzzer's
// workers run side by side), ending in '/'. It is removed at a normal exit.
inline const std::string& scratch_folder() {
  // Never destroyed: the exit handler that removes the folder still needs it.
  static const std::string& folder = *new std::string([] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tervalix_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_folder(), ignored);
    });
    return path.string() + "/";
  }());
  return folder;
}

inline void write_file(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The input cut at every line that holds only the separator; always at least
// one text. The lines before a separator keep their final newline.
inline std::vector<std::string> split_input(const std::uint8_t* data, std::size_t size, std::string_view separator) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts(1);
  std::size_t start = 0;
  while (start < input.size()) {
    const std::size_t end = input.find('\n', start);
    const std::string_view line = input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line == separator) texts.emplace_back();
    else texts.back() += input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start + 1);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return texts;
}

// The lines of a text without their '\n' (a '\r' before it stays: the
// readers drop it themselves).
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace tervalix::fuzzing
