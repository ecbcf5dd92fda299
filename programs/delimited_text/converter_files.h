// The files a Tervalix converter exchanges with the program: the parameter
// file named by its one argument (root, working folder, status file, session
// log, command history, data file, then the answers), and the status file
// whose lines tell the program how the conversion went. Shared by the
// delimited-text import and export converters, which read their lines with
// the program's own line reader.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "numeric_text/text_utils.h"
#include "platform/named_files.h"

namespace delimited_text {

struct parameters {
  std::string working_folder;
  std::string status_file;
  std::string data_file;             // the import's output, the export's input
  std::vector<std::string> answers;  // the answers, up to "<EOF>"
};

inline void drop_line_end(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
}

// The longest line a converter takes. A longer one is handed on cut to one
// character past it, the rest skipped without being stored, so that a line
// of any length costs no more memory than this and the taker can refuse it.
inline constexpr std::size_t kLongestLine = 1 << 20;

// Hands each line of the file, without its line end, to take(line, number)
// (numbered from 1) until take returns false; one line is held at a time.
// Reads a regular file only: a device or a pipe can hold one endless line.
// False when it can't be read.
template <class Take>
bool for_each_line(const std::string& path, Take take) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  int number = 0;
  for (std::string line; tervalix::read_text_line(in, line, kLongestLine + 1);) {
    // A cut line keeps its length, whatever ends the kept part.
    if (line.size() <= kLongestLine) drop_line_end(line);
    if (!take(line, ++number)) break;
  }
  return true;
}

inline std::vector<std::string> read_lines(const std::string& path, bool& ok) {
  std::vector<std::string> lines;
  ok = for_each_line(path, [&lines](const std::string& line, int) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

inline bool read_parameters(const std::string& path, parameters& result) {
  bool ok = false;
  const std::vector<std::string> lines = read_lines(path, ok);
  if (!ok || lines.size() < 6) return false;
  result.working_folder = lines[1];
  result.status_file = lines[2];
  result.data_file = lines[5];
  for (std::size_t i = 6; i < lines.size() && lines[i].rfind("<EOF>", 0) != 0; ++i) result.answers.push_back(lines[i]);
  return true;
}

// The converter's output that the program reads back (the import's data
// file), created as a new file for its user alone: a name that a file or a
// link already has is not written (opened() is false) and nothing is
// removed, so that nothing written reaches another file. What is appended
// goes out through a small buffer, a piece at a time: on some machines the
// system's first access to each page of a long text costs far more than the
// copy, so no long text is held.
class new_file {
 public:
  explicit new_file(const std::string& path) {
    out_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    buffer_.reserve(kPiece);
  }
  // Takes a descriptor opened for writing.
  struct descriptor_tag {};
  new_file(int descriptor, descriptor_tag) : out_(descriptor) { buffer_.reserve(kPiece); }
  new_file(const new_file&) = delete;
  new_file& operator=(const new_file&) = delete;
  ~new_file() {
    if (out_ >= 0) ::close(out_);
  }

  bool opened() const { return out_ >= 0; }

  void append(std::string_view text) {
    while (!text.empty()) {
      const std::size_t length = std::min(kPiece - buffer_.size(), text.size());
      buffer_.append(text.substr(0, length));
      text.remove_prefix(length);
      if (buffer_.size() == kPiece) flush();
    }
  }

  // Writes what is left and closes the file; false when any of it could not
  // be written.
  bool close() {
    flush();
    const bool closed = out_ >= 0 && ::close(out_) == 0;
    out_ = -1;
    return closed && written_;
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  void flush() {
    for (std::size_t at = 0; at < buffer_.size() && written_ && out_ >= 0;) {
      const ssize_t n = ::write(out_, buffer_.data() + at, buffer_.size() - at);
      written_ = n > 0 || (n < 0 && errno == EINTR);
      if (n > 0) at += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

  int out_ = -1;
  std::string buffer_;
  bool written_ = true;
};

// Writes the status file's one line; false when it cannot be written. The
// program made the status file ("Unknown Error") before the run: its text is
// replaced in place, never through a link and only in a regular file of one
// name; a missing one is created as a new file. No file is removed.
inline bool write_status(const std::string& path, const std::string& line) {
  int out = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (out < 0 && errno == ENOENT) out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return false;
  struct stat status {};
  if (::fstat(out, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 || ::ftruncate(out, 0) != 0) {
    ::close(out);
    return false;
  }
  new_file file(out, new_file::descriptor_tag{});
  file.append(line + "\n");
  return file.close();
}

// Reports a failed conversion in the status file; the converter's exit code.
inline int fail(const parameters& p, const std::string& why) {
  write_status(p.status_file, "ERROR: " + why);
  return 1;
}

// Reads the answers from index first on into the targets in turn: a missing
// or blank answer keeps the target's value, a fraction is cut towards zero.
// Returns what is wrong with the first answer that is no finite number within
// the range of a whole number, or an empty text.
inline std::string read_integer_answers(const parameters& p, std::size_t first, std::initializer_list<int*> targets) {
  std::size_t index = first;
  for (int* target : targets) {
    if (index >= p.answers.size()) break;
    const std::string& text = p.answers[index++];
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) continue;
    if (!std::isfinite(value) || value <= std::numeric_limits<int>::min() - 1.0 ||
        value >= std::numeric_limits<int>::max() + 1.0)
      return "answer " + std::to_string(index) + " must be a number from " +
             std::to_string(std::numeric_limits<int>::min()) + " to " +
             std::to_string(std::numeric_limits<int>::max());
    *target = static_cast<int>(value);
  }
  return std::string();
}

// A file answer, read as the program judges it (platform/named_files.h).
inline std::string file_answer(const parameters& p, std::size_t index) {
  return index < p.answers.size() ? tervalix::converter_answer_path(p.answers[index], p.working_folder) : std::string();
}

// The separators answered as 1 comma, 2 semicolon, 3 TAB.
inline char separator_of(int code) {
  switch (code) {
    case 2:
      return ';';
    case 3:
      return '\t';
    default:
      return ',';
  }
}

}  // namespace delimited_text
