// The bounded readers of outsiders' files: one descriptor, its fstat and its
// lines, one line held at a time.
#include "numeric_text/bounded_lines.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "numeric_text/descriptor_stream.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

bounded_read for_each_bounded_line(const std::string& path, const file_bound& bound, std::size_t length,
                                   const std::function<bool(const std::string&)>& take) {
  // Not blocking on a pipe's open: the descriptor is judged before any read.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return bounded_read::kCannotOpen;
  descriptor_stream in(descriptor);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return bounded_read::kCannotOpen;
  if (!S_ISREG(status.st_mode)) return bounded_read::kNotRegular;
  if (static_cast<std::uintmax_t>(status.st_size) > bound.most_bytes) return bounded_read::kTooLarge;
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::size_t lines = 0;
  std::uintmax_t bytes = 0;
  for (std::string line; read_text_line(in, line, length);) {
    // A line counts at least its own characters and its line end (a cut
    // line counts what was kept): a file that grows while it is read still
    // ends at the bound.
    bytes += line.size() + 1;
    if (bytes > bound.most_bytes + 1 || (bound.most_lines > 0 && ++lines > bound.most_lines))
      return bounded_read::kTooLarge;
    if (!take(line)) break;
  }
  return bounded_read::kRead;
}

bounded_read read_bounded_lines(const std::string& path, const file_bound& bound, std::size_t length,
                                std::vector<std::string>& lines) {
  lines.clear();
  const bounded_read outcome = for_each_bounded_line(path, bound, length, [&lines](const std::string& line) {
    lines.push_back(line);
    return true;
  });
  if (outcome != bounded_read::kRead) lines.clear();
  return outcome;
}

std::string bounded_read_refusal(bounded_read outcome, const std::string& path, const file_bound& bound) {
  const std::string file = "The " + std::string(bound.kind) + " " + printable_excerpt(path);
  switch (outcome) {
    case bounded_read::kRead:
      return std::string();
    case bounded_read::kCannotOpen:
      return file + " cannot be opened";
    case bounded_read::kNotRegular:
      return file + " is not a regular file";
    case bounded_read::kTooLarge:
      break;
  }
  std::string limit = std::to_string(bound.most_bytes) + " bytes";
  if (bound.most_lines > 0) limit += " or " + std::to_string(bound.most_lines) + " lines";
  return file + " holds more than " + limit + ", the bound for " + bound.kind + "s";
}

}  // namespace tervalix
