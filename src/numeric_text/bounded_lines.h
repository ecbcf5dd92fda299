// The readers of the files an outsider hands in (a batch template, a
// parameter file, an answer file, a job's log): a regular file, opened once,
// judged by its size and read through the same descriptor, up to a bound
// generous for any such file a person writes; a file past it is refused,
// naming it and the bound, before its lines are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tervalix {

// The bounds of one kind of file, and what a refusal calls that kind.
struct file_bound {
  const char* kind;          // "template file", "parameter file", "answer file", "job log"
  std::uintmax_t most_bytes;
  std::size_t most_lines;    // 0: any number (a reader that keeps no line)
};

// Templates, parameter files and answer files: a parameter file of 100 000
// data files, each named by 80 characters, stays well inside.
inline constexpr file_bound kTemplateFileBound{"template file", 8u << 20, 100000};
inline constexpr file_bound kParameterFileBound{"parameter file", 8u << 20, 100000};
inline constexpr file_bound kAnswerFileBound{"answer file", 8u << 20, 100000};
// A job's log is read a line at a time and kept nowhere; the log of a long
// batch job with every listing in it stays well inside.
inline constexpr file_bound kJobLogBound{"job log", 64u << 20, 0};

enum class bounded_read { kRead, kCannotOpen, kNotRegular, kTooLarge };

// Hands each line of the file (read_text_line's lines: without the line
// end, a carriage return before it included, cut to `length` characters) to
// take, until take returns false. Refuses a file that is not a regular one,
// or that holds more than the bound's bytes or (when the bound counts them)
// lines; a file that grows past the bound while it is read is refused too,
// after the lines taken so far.
bounded_read for_each_bounded_line(const std::string& path, const file_bound& bound, std::size_t length,
                                   const std::function<bool(const std::string&)>& take);

// The same, keeping the lines; on a refusal lines is left empty.
bounded_read read_bounded_lines(const std::string& path, const file_bound& bound, std::size_t length,
                                std::vector<std::string>& lines);

// The refusal for the log and a box: "The parameter file /d/jobs.par holds
// more than 8388608 bytes or 100000 lines, the bound for parameter files"
// (or "cannot be opened", "is not a regular file"); "" for kRead.
std::string bounded_read_refusal(bounded_read outcome, const std::string& path, const file_bound& bound);

}  // namespace tervalix
