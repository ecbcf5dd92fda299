// #define processing and page size. A graph names values once on "#define"
// lines; every later whole-word use of a name is replaced when the graph is
// loaded, so the interpreter never sees the definitions. The page size is
// settled here too, from the first ALLOCATE line after substitution.
#include "graphics/grf_defines.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "graphics/graph_work_files.h"
#include "graphics/grf_lines.h"
#include "graphics/grf_trace.h"
#include "graphics/plot_state.h"
#include "platform/files.h"
#include "session/core/session.h"
#include "session/user_teller.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

inline constexpr std::size_t kNameLength = 18;
inline constexpr std::size_t kValueLength = 49;
inline constexpr float kDefaultPageWidth = 12.3f;
inline constexpr float kDefaultPageHeight = 11.0f;

struct definition {
  char kind = ' ';
  std::string name;   // at most 18 characters
  std::string value;  // at most 49 characters, no trailing blanks
};

// The definitions of the graph on show.
struct definitions {
  std::vector<definition> table;
};

std::vector<definition>& define_table() { return session_part<definitions>().table; }

std::string take_word(std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) {
    text.clear();
    return "";
  }
  const std::size_t end = std::min(text.find(' ', start), text.size());
  std::string word = text.substr(start, end - start);
  text.erase(0, end);
  return word;
}

// Parses a "#define" line into its kind, name and value. False for a line
// without a name, which defines nothing.
bool parse_definition(std::string line, definition& entry) {
  const std::size_t comment = line.find(';');
  if (comment != std::string::npos) line.resize(comment);
  std::string keyword = take_word(line).substr(0, 10);
  UPCASE_STRING(keyword);
  entry.kind = keyword.size() > 7 ? keyword[7] : ' ';
  entry.name = take_word(line).substr(0, kNameLength);
  if (entry.name.empty()) return false;
  std::string rest = line.substr(std::min(line.find_first_not_of(' '), line.size()));
  if (entry.kind == 'S') {
    rest = rest.empty() ? rest : rest.substr(1);
    rest = rest.substr(0, rest.find('"'));
  }
  entry.value = trim_right(std::string_view(rest).substr(0, kValueLength));
  return true;
}

// Adds the entry or replaces the value of an earlier one of the same name
// (compared with case).
void store_definition(const definition& entry) {
  std::vector<definition>& table = define_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == entry.name) {
      table[i].kind = entry.kind;
      table[i].value = entry.value;
      trace(" LOAD DEFINES, DUPLICATE DELETED ", static_cast<int>(i + 1));
      return;
    }
  }
  table.push_back(entry);
}

bool whole_word_at(const std::string& line, std::size_t at, std::size_t length) {
  const bool starts = at == 0 || line[at - 1] == ' ';
  const bool ends = at + length >= line.size() || line[at + length] == ' ';
  return starts && ends;
}

std::size_t find_no_case(const std::string& line, const std::string& name, std::size_t from) {
  if (from >= line.size()) return std::string::npos;
  const int found = index_no_case(std::string_view(line).substr(from), name);
  return found == 0 ? std::string::npos : from + static_cast<std::size_t>(found - 1);
}

// Replaces whole-word uses of every name in table order; for each name the
// search stops at its first use that is not a whole word.
std::string substitute(std::string line) {
  for (const definition& entry : define_table()) {
    std::size_t from = 0;
    while (true) {
      const std::size_t at = find_no_case(line, entry.name, from);
      if (at == std::string::npos || !whole_word_at(line, at, entry.name.size())) break;
      line.replace(at, entry.name.size(), entry.value);
      if (line.size() > kWorkLineLength) line.resize(kWorkLineLength);
      from = at + entry.value.size();
    }
  }
  return line;
}

// Page size and orientation from the first ALLOCATE line of work file 2. A
// size line without two positive numbers keeps the default page.
void take_page_size() {
  page_state& page = graph_page();
  page.page_width = kDefaultPageWidth;
  page.page_height = kDefaultPageHeight;
  page.landscape = false;
  line_source in;
  if (!in.open(graph_work_file_2())) return;
  std::string line;
  while (in.next(line)) {
    if (!line_begins_with(line, "ALLOCATE")) continue;
    page.landscape = line_has_word(line, "LANDSCAPE");
    std::vector<double> size;
    if (read_free_format(in, "rr", size) && size[0] > 0.0 && size[1] > 0.0) {
      page.page_width = static_cast<float>(size[0]);
      page.page_height = static_cast<float>(size[1]);
    }
    if (trace_on())
      trace_text(
          format_values("('IN PD:ALLOCATE ',1P,2G15.5,L10)", page.page_width, page.page_height, page.landscape));
    return;
  }
}

void fail_too_many_defines(int& loaded, int& more, int& defines) {
  tell_user({kButtonsOkCancel, kIconExclamation, "Too Many #DEFINES", "ERROR In LOAD_DATA2", 1});
  define_table().clear();
  loaded = more = defines = 0;
}

}  // namespace

void graphics_process_defines(int& loaded, int& more, int& defines) {
  trace("IN graphics_process_defines");
  line_source in;
  in.max_length = kWorkLineLength;
  if (!in.open(graph_work_file_1())) return;
  define_table().clear();
  new_file_writer out(graph_work_file_2());
  if (!out.is_open()) return;
  note_graph_work_file_2_written();
  // A graph may hold hundreds of thousands of lines: both files pass through
  // in pieces.
  std::string text;  // lines of work file 2 not yet written
  std::string_view line;
  while (in.next(line)) {
    if (line_begins_with(line, "#define")) {
      definition entry;
      if (!parse_definition(std::string(line), entry)) continue;
      if (static_cast<int>(define_table().size()) >= kMaxDefines) {
        out.write(text);
        fail_too_many_defines(loaded, more, defines);
        return;
      }
      store_definition(entry);
      continue;
    }
    append_work_file_line(text, define_table().empty() ? line : substitute(std::string(line)));
    if (text.size() >= kWorkFilePieceLength) {
      out.write(text);
      text.clear();
    }
  }
  if (out.write(text) && out.close()) take_page_size();
}

void graph_loaded_without_defines() {
  define_table().clear();
  take_page_size();
}

int define_count() { return static_cast<int>(define_table().size()); }

void clear_defines() { define_table().clear(); }

}  // namespace tervalix
