// The one helper through which every writer of a graphics command file puts
// text that comes from data (handles, file names, labels, result texts) on a
// line of its own, such as the text line of a STRING command.
#pragma once

#include <string>
#include <string_view>

namespace tervalix {

// The text as a graph line that the viewer can never take for a command or a
// graph's end: line breaks and TABs become blanks, and a text that begins
// like a command, "close" or "#" gets one leading blank (a line that begins
// with a blank is never a command). The result fits a graph line of 80
// characters.
std::string graph_text_line(std::string_view text);

}  // namespace tervalix
