// Small text steps of the data-file lines: cutting a line to its field width
// and collapsing runs of blanks.
#pragma once

#include <string>
#include <string_view>

namespace tervalix {

// The first `length` characters of the text (all of it when shorter).
inline std::string cut_to(std::string_view text, std::size_t length) {
  return std::string(text.substr(0, length));
}

// The text with every run of two or more blanks made one blank and its
// trailing blanks removed.
inline std::string collapse_blanks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != ' ' || result.empty() || result.back() != ' ') result += c;
  while (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

}  // namespace tervalix
