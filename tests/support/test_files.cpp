// File helpers of the tests.
#include "support/test_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tervalix::testing_support {

// Passes file contents through binary streams, so bytes stay unchanged. A stream that cannot open
// or write raises nothing here, while the std::filesystem calls throw on failure.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // An empty file inserts no characters, which only sets failbit on text; str() still gives "".
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  // A final newline adds no empty entry: "a\n\nb\n" gives "a", "", "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void write_script(const std::string& path, const std::string& body) {
  write_text(path, "#!/bin/sh\n" + body);
  // Adds the owner's bits to those the file has; throws when the write left no file.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

std::vector<std::string> file_names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace tervalix::testing_support
