// Blank collapsing of the data-file lines: every run of blanks becomes one
// blank, in one pass over the line.
#pragma once

#include <string>
#include <string_view>

namespace tervalix {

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
