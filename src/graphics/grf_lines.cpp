// Line handling of the graphics command language: cutting loaded lines,
// keyword and option-word tests, quoted labels and free-format numbers.
#include "graphics/grf_lines.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

inline constexpr std::size_t kLabelLength = 40;

// Takes the next number of the given kind off the front of the text. Returns
// 1 when one was read, 0 when the text holds no further word, -1 when the
// next word is not a number of that kind.
int take_number(std::string_view& text, char kind, double& value) {
  const std::string_view word = take_next_word(text);
  if (word.empty()) return 0;
  if (kind == 'i') {
    int integer = 0;
    if (!integer_from_word(word, integer)) return -1;
    value = integer;
    return 1;
  }
  float real = 0.0f;
  if (!real_from_word(word, real)) return -1;
  value = real;
  return 1;
}

}  // namespace

bool read_graph_line(std::istream& in, std::string& line) {
  if (!read_text_line(in, line, kGraphLineLength)) return false;
  std::replace(line.begin(), line.end(), '\t', ' ');
  return true;
}

std::string work_file_line(std::string_view line) { return trim_right(line) + " "; }

void append_work_file_line(std::string& text, std::string_view line) {
  text.append(line.substr(0, static_cast<std::size_t>(trimmed_length(line))));
  text += " \n";
}

bool line_begins_with(std::string_view line, std::string_view keyword) {
  // A line shorter than the keyword reads as padded with blanks.
  const std::size_t shared = std::min(line.size(), keyword.size());
  return begins_with_no_case(line.substr(0, shared), keyword.substr(0, shared)) &&
         keyword.find_first_not_of(' ', shared) == std::string_view::npos;
}

bool line_has_word(std::string_view line, std::string_view word) {
  std::string padded(line);
  padded += ' ';
  return index_no_case(padded, word) > 0;
}

bool extract_quoted_label(std::string_view line, std::string& label) {
  const std::size_t first = line.find('"');
  if (first == std::string_view::npos) return false;
  std::string_view rest = line.substr(first + 1);
  const std::size_t start = rest.find_first_not_of(' ');
  rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
  const std::size_t second = rest.find('"');
  if (second == std::string_view::npos) return false;
  label = std::string(rest.substr(0, std::min(second, kLabelLength)));
  return true;
}

bool line_source::open(const std::string& name) {
  const std::string path = path_in_session_folder(name);
  file_.close();
  file_.clear();
  file_.open(path, std::ios::binary);
  opened_ = file_.is_open();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  unread_ = error ? 0 : static_cast<std::size_t>(size);
  lines_ = {};
  return opened_;
}

void line_source::read_text(std::string_view text) {
  file_.close();
  unread_ = 0;
  lines_ = {text};
  opened_ = true;
}

// Moves the unread rest to the front of the piece and reads the file after it.
// The file is closed at its end (or on a read error, which ends the text as
// its end would).
void line_source::read_piece() {
  const std::size_t kept = lines_.rest.size();
  if (kept > 0 && lines_.rest.data() != piece_.data()) std::memmove(piece_.data(), lines_.rest.data(), kept);
  piece_.resize(std::max(kWorkFilePieceLength, max_length + 1));
  const std::size_t room = piece_.size() - kept;
  file_.read(piece_.data() + kept, static_cast<std::streamsize>(room));
  const auto read = static_cast<std::size_t>(file_.gcount());
  if (read < room || file_.peek() == std::ifstream::traits_type::eof()) file_.close();
  unread_ -= std::min(unread_, read);
  lines_.rest = std::string_view(piece_).substr(0, kept + read);
}

// Reads pieces of the file until the rest holds a whole line, more of a line
// than is kept of it, or the end of the file. The end of its first line in
// the rest, or npos.
std::size_t line_source::take_whole_line() {
  std::size_t end = lines_.rest.find('\n');
  while (end == std::string_view::npos && file_.is_open() && lines_.rest.size() <= max_length) {
    read_piece();
    end = lines_.rest.find('\n');
  }
  return end;
}

// The line is kept apart, and the rest of it is passed over; the end of the
// file right after it ends the text, as it does after a line held whole.
void line_source::cut_short(std::string_view& line) {
  cut_line_.assign(line);
  line = cut_line_;
  std::size_t end = std::string_view::npos;
  while ((end = lines_.rest.find('\n')) == std::string_view::npos && file_.is_open()) {
    lines_.rest = {};
    read_piece();
  }
  lines_.rest.remove_prefix(end == std::string_view::npos ? lines_.rest.size() : end + 1);
  lines_.ended = end == std::string_view::npos;
}

bool line_source::next(std::string& line) {
  std::string_view view;
  const bool read = next(view);
  line.assign(view);
  return read;
}

bool line_source::next(std::string_view& line) {
  // A line longer than the rest holds goes on in the file.
  const std::size_t end = take_whole_line();
  const bool goes_on = end == std::string_view::npos && file_.is_open();
  if (lines_.next(line, max_length, end)) {
    if (goes_on) cut_short(line);
    return true;
  }
  line = {};
  return false;
}

bool read_free_format(line_source& in, std::string_view kinds, std::vector<double>& values) {
  values.clear();
  std::string_view text;
  while (values.size() < kinds.size()) {
    if (!in.next(text)) return false;
    double value = 0.0;
    int taken = 0;
    while (values.size() < kinds.size() && (taken = take_number(text, kinds[values.size()], value)) == 1)
      values.push_back(value);
    if (taken < 0) return false;
  }
  return true;
}

}  // namespace tervalix
