// Data-derived text lines of graphs. A text line read as a command could end
// the graph early ("close..."), declare or test an option ("#..."), or run
// any command of the language when the line that owns it is skipped; so such
// a line is shifted off column 1 whenever it begins like one.
#include "graphics/graph_text.h"

#include <algorithm>

#include "graphics/grf_commands.h"
#include "graphics/grf_lines.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

bool begins_like_a_command(std::string_view text) {
  if (text.empty() || text[0] == '#' || line_begins_with(text, "close")) return true;
  for (const graph_command& command : graph_command_table())
    for (std::string_view keyword : command.keywords)
      if (line_begins_with(text, trim_right(keyword))) return true;
  return false;
}

}  // namespace

std::string graph_text_line(std::string_view text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  if (!line.empty() && line[0] != ' ' && begins_like_a_command(line)) line.insert(0, " ");
  if (line.size() > kGraphLineLength) line.resize(kGraphLineLength);
  return line;
}

}  // namespace tervalix
