// Text helpers without state. Case changes touch only the 26 letters of the
// basic Latin alphabet, so that texts in other encodings pass unchanged.
#include "numeric_text/text_utils.h"

#include <algorithm>
#include <array>
#include <istream>
#include <limits>

namespace tervalix {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_word_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

void UPCASE_STRING(std::string& text) {
  for (char& c : text) c = upper(c);
}

void LOWCASE_STRING(std::string& text) {
  for (char& c : text) c = lower(c);
}

void SPLIT_FIRST_WORD(std::string& text, std::string& word, int& kind) {
  const std::string line = trim_right(left_adjusted(text));
  if (line.empty()) {
    text.clear();
    word.clear();
    kind = kWordNone;
    return;
  }
  std::size_t rest = line.find(' ');  // where the rest begins (the delimiter)
  word = line.substr(0, rest);
  kind = kWordPlain;
  const char opening = line[0];
  if (opening == '"' || opening == '<') {
    const char closing = opening == '"' ? '"' : '>';
    std::size_t close = line.find(closing, 1);
    // Without a closing partner the word runs to the end of the text, its
    // last character included.
    if (close == std::string::npos) close = line.size();
    word = line.substr(1, close - 1);
    kind = opening == '"' ? kWordQuoted : kWordBracketed;
    rest = close < line.size() ? close : std::string::npos;
  }
  text = rest == std::string::npos ? std::string() : left_adjusted(std::string_view(line).substr(rest + 1));
}

int index_no_case(std::string_view text, std::string_view pattern) {
  if (pattern.empty() || pattern.size() > text.size()) return 0;
  for (std::size_t start = 0; start + pattern.size() <= text.size(); ++start) {
    std::size_t i = 0;
    while (i < pattern.size() && upper(text[start + i]) == upper(pattern[i])) ++i;
    if (i == pattern.size()) return static_cast<int>(start) + 1;
  }
  return 0;
}

void REPLACE_ALL_NOCASE(std::string& text, std::string_view old_text, std::string_view new_text) {
  text = trim_right(text);
  if (old_text.empty()) return;
  if (index_no_case(new_text, old_text) == 0) {
    // Search from the start after each replacement until no occurrence is left.
    for (int at = index_no_case(text, old_text); at > 0; at = index_no_case(text, old_text)) {
      text = trim_right(text.substr(0, static_cast<std::size_t>(at) - 1) + std::string(new_text) +
                        text.substr(static_cast<std::size_t>(at) - 1 + old_text.size()));
    }
    return;
  }
  // The new text would match again: replace each original occurrence once.
  std::string result;
  std::size_t from = 0;
  for (int at = index_no_case(text, old_text); at > 0;
       at = index_no_case(std::string_view(text).substr(from), old_text)) {
    const std::size_t position = from + static_cast<std::size_t>(at) - 1;
    result += text.substr(from, position - from);
    result += new_text;
    from = position + old_text.size();
    if (from >= text.size()) break;
  }
  result += text.substr(std::min(from, text.size()));
  text = trim_right(result);
}

int trimmed_length(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

bool equal_no_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && begins_with_no_case(a, b);
}

bool begins_with_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[i]) != upper(prefix[i])) return false;
  return true;
}

bool ends_with_no_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && begins_with_no_case(text.substr(text.size() - suffix.size()), suffix);
}

std::string trim_right(std::string_view text) {
  return std::string(text.substr(0, static_cast<std::size_t>(trimmed_length(text))));
}

std::string left_adjusted(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trim(std::string_view text) { return left_adjusted(trim_right(text)); }

bool starts_with_keyword(std::string_view line, std::string_view keyword) {
  if (keyword.empty() || !begins_with_no_case(line, keyword)) return false;
  if (line.size() == keyword.size() || !is_word_character(keyword.back())) return true;
  return !is_word_character(line[keyword.size()]);
}

std::string printable_excerpt(std::string_view text, std::size_t length) {
  std::string excerpt(text.substr(0, length));
  for (char& c : excerpt)
    if (const auto code = static_cast<unsigned char>(c); (code < 0x20 && c != '\t') || code > 0x7e) c = '?';
  if (text.size() > length) excerpt += "...";
  return excerpt;
}

std::string text_after_keyword(std::string_view text, std::string_view keyword, std::size_t also_cut) {
  const std::size_t cut = keyword.size() + also_cut;
  return text.size() <= cut ? std::string() : trim(text.substr(cut));
}

void append_records(std::vector<std::string>& lines, std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

bool contains_keyword(std::string_view line, std::string_view keyword) {
  if (keyword.empty()) return false;
  for (std::size_t at = 0; at + keyword.size() <= line.size(); ++at) {
    const bool starts_word = at == 0 || !is_word_character(line[at - 1]) || !is_word_character(keyword.front());
    if (starts_word && starts_with_keyword(line.substr(at), keyword)) return true;
  }
  return false;
}

namespace {

// A line of at least its first length + 1 characters, cut as read_text_line
// cuts it: a carriage return at its end dropped, then cut to length.
std::size_t cut_line_length(std::string_view line, std::size_t length) {
  std::size_t kept = line.size() > length ? length + 1 : line.size();
  if (kept > 0 && line[kept - 1] == '\r') --kept;
  return std::min(kept, length);
}

}  // namespace

bool read_text_line(std::istream& in, std::string& line, std::size_t length) {
  line.clear();
  // The library's getline copies runs of the stream's buffer into a piece at
  // a time. One character past the cut is kept, to show a carriage return
  // there; the rest of a longer line is skipped. A read error (a folder
  // opened as a file) ends the line like its end.
  const std::size_t kept = std::min(length, line.max_size() - 1) + 1;
  std::array<char, 4096> piece;
  bool read_any = false;
  for (;;) {
    in.getline(piece.data(), static_cast<std::streamsize>(piece.size()));
    std::size_t count = static_cast<std::size_t>(in.gcount());
    read_any = read_any || count > 0;
    const bool piece_full = in.fail() && !in.eof() && !in.bad();
    if (in.good()) --count;  // the line end, counted but not stored
    line.append(piece.data(), std::min(count, kept - line.size()));
    if (!piece_full) break;
    in.clear();
    if (line.size() == kept) {
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      break;
    }
  }
  // The end of the file after some characters of a line ends that line.
  if (read_any && in.fail() && !in.bad()) in.clear(std::ios::eofbit);
  if (!read_any) return false;
  line.resize(cut_line_length(line, length));
  return true;
}

bool text_lines::next(std::string_view& line, std::size_t length) { return next(line, length, rest.find('\n')); }

bool text_lines::next(std::string_view& line, std::size_t length, std::size_t end) {
  if (rest.empty()) {
    ended = true;
    return false;
  }
  ended = end == std::string_view::npos;
  line = rest.substr(0, cut_line_length(rest.substr(0, end), length));
  rest.remove_prefix(ended ? rest.size() : end + 1);
  return true;
}

}  // namespace tervalix
