// The filler of the lines other programs read: one test for every line, one
// for the values of a DOS line, and the gathering of a file's lines.
#include "numeric_text/line_filler.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// The characters of the plain names and numbers that a DOS line takes:
// letters, digits, ._-+,:/=@% and the blank. None of them but the blank means
// anything to a shell, wherever it stands and however often the text is read
// again; a byte of a multibyte (UTF-8) letter counts as a letter.
bool plain_in_dos_line(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || byte >= 0x80 || (c != '\0' && std::strchr("._-+,:/=@% ", c) != nullptr);
}

// The length of the UTF-8 control or separator that begins at `at`, or 0.
std::size_t unsafe_sequence_at(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x20 || first == 0x7f) return 1;
  // U+0080 to U+009F: C2 80 to C2 9F.
  if (first == 0xc2 && at + 1 < text.size() && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9f) return 2;
  // U+2028 and U+2029: E2 80 A8 and E2 80 A9.
  if (first == 0xe2 && at + 2 < text.size() && byte(at + 1) == 0x80 && (byte(at + 2) == 0xa8 || byte(at + 2) == 0xa9))
    return 3;
  return 0;
}

// The text as a refusal quotes it: printable ASCII, every other character
// (a TAB too) shown as '?'.
std::string masked(std::string_view text) {
  std::string shown = printable_excerpt(text);
  for (char& c : shown)
    if (c == '\t') c = '?';
  return shown;
}

}  // namespace

std::size_t unsafe_line_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at)
    if (unsafe_sequence_at(text, at) > 0) return at;
  return std::string_view::npos;
}

std::string unsafe_character_words(std::string_view text, std::size_t at) {
  if (at >= text.size()) return "no character";
  switch (text[at]) {
    case '\r':
      return "a carriage return";
    case '\n':
      return "a line feed";
    case '\0':
      return "a NUL";
    case '\t':
      return "a TAB";
    default:
      break;
  }
  const std::size_t length = unsafe_sequence_at(text, at);
  char code[16];
  if (length == 2) {
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(static_cast<unsigned char>(text[at + 1])));
  } else if (length == 3) {
    std::snprintf(code, sizeof code, "U+%04X", text[at + 2] == '\xa8' ? 0x2028u : 0x2029u);
  } else {
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[at])));
  }
  return std::string("the control character ") + code;
}

std::string shown_on_a_line(std::string_view text) {
  return unsafe_line_character(text) == std::string_view::npos ? std::string(text) : masked(text);
}

bool option_shaped(std::string_view value) {
  if (value.size() < 2 || value[0] != '-') return false;
  const auto second = static_cast<unsigned char>(value[1]);
  return second == '-' || std::isalpha(second);
}

dos_value_fault dos_value_fault_of(std::string_view value) {
  if (unsafe_line_character(value) != std::string_view::npos) return dos_value_fault::kUnsafeCharacter;
  for (char c : value)
    if (!plain_in_dos_line(c)) return dos_value_fault::kShellCharacter;
  if (option_shaped(value)) return dos_value_fault::kOption;
  return dos_value_fault::kNone;
}

std::string dos_value_fault_words(dos_value_fault fault) {
  switch (fault) {
    case dos_value_fault::kNone:
      return "may stand in a DOS line";
    case dos_value_fault::kUnsafeCharacter:
      return "holds a line end, NUL or other control character";
    case dos_value_fault::kOption:
      return "is shaped as an option (a '-' followed by a letter or by '-'), which the command would take as one";
    case dos_value_fault::kShellCharacter:
      return "holds characters that the command interpreter gives a meaning to";
  }
  return "";
}

std::string line_refusal(std::string_view line, std::size_t number, std::string_view what, std::string_view file) {
  const std::size_t at = unsafe_line_character(line);
  if (at == std::string_view::npos) return std::string();
  std::string place = "line " + std::to_string(number);
  if (!what.empty()) place += " (" + std::string(what) + " \"" + masked(line) + "\")";
  else place += " (\"" + masked(line) + "\")";
  return place + " of " + masked(file) + " would hold " + unsafe_character_words(line, at) +
         ": a line end, NUL or other control character cannot stand in a line another program reads";
}

line_filler::line_filler(std::string file) : file_(std::move(file)) {}

bool line_filler::add(std::string_view line, std::string_view what) {
  if (refused()) return false;
  refusal_ = line_refusal(line, lines_.size() + 1, what, file_);
  if (refused()) return false;
  lines_.emplace_back(line);
  return true;
}

bool line_filler::add(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (!add(line)) return false;
  return true;
}

std::string line_filler::text() const {
  std::string text;
  for (const std::string& line : lines_) text.append(line).push_back('\n');
  return text;
}

}  // namespace tervalix
