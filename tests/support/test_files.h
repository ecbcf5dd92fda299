// Reading and writing the files a test prepares or checks.
#pragma once

#include <string>
#include <vector>

namespace tervalix::testing_support {

// The file's whole text (binary: line ends as they are); "" when missing.
std::string read_text(const std::string& path);
// The file's lines as std::getline gives them (a '\r' stays); none when missing.
std::vector<std::string> read_lines(const std::string& path);
// Creates or replaces the file with exactly the text.
void write_text(const std::string& path, const std::string& text);
// Writes an executable shell script.
void write_script(const std::string& path, const std::string& body);
// The names of the plain files of the folder, sorted.
std::vector<std::string> file_names_in(const std::string& folder);
// True when one of the lines is exactly line.
bool contains(const std::vector<std::string>& lines, const std::string& line);

}  // namespace tervalix::testing_support
