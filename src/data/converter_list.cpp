// The converter list. Each line of <system folder><base name>.ini that begins
// with "import" or "export" (after leading blanks, in any case) names one
// converter: its mode name, its program in the system folder and the status
// prompt of its menu item. Converters are offered only when their program and
// their description file are both installed; at most ten of each kind.
#include "data/converter_list.h"

#include <algorithm>
#include <string_view>

#include "platform/files.h"
#include "platform/main_window.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"

namespace tervalix {
namespace {

constexpr std::size_t kNameLength = 128;
constexpr std::string_view kImportKeyword = "import";
constexpr std::string_view kExportKeyword = "export";
static_assert(kImportKeyword.size() == kExportKeyword.size());

struct converter_tables {
  std::vector<converter_entry> import_table;
  std::vector<converter_entry> export_table;
};

converter_tables& converters() { return session_part<converter_tables>(); }

// Cuts the first blank-delimited word off text and left-adjusts the rest.
std::string cut_word(std::string& text) {
  text = left_adjusted(text);
  const std::size_t end = std::min(text.find(' '), text.size());
  std::string word = text.substr(0, end);
  text = left_adjusted(text.substr(end));
  return word;
}

// The entry of one converter line (keyword included), TABs read as blanks.
converter_entry read_converter_line(std::string line, std::string& prompt) {
  std::replace(line.begin(), line.end(), '\t', ' ');
  std::string rest = line.substr(kImportKeyword.size());
  converter_entry entry;
  entry.mode_name = cut_word(rest).substr(0, kNameLength);
  entry.program = cut_word(rest).substr(0, kNameLength);
  prompt = trim_right(rest);
  return entry;
}

bool converter_installed(const converter_entry& entry) {
  return !entry.mode_name.empty() && !entry.program.empty() && file_exists(SYSTEM_FOLDER() + entry.program) &&
         file_exists(SYSTEM_FOLDER() + converter_description_name(entry.program));
}

}  // namespace

std::string converter_description_name(const std::string& program) {
  const std::size_t point = program.find_last_of('.');
  return (point == std::string::npos ? std::string() : program.substr(0, point + 1)) + "ini";
}

void LOAD_CONVERTER_LIST() {
  converter_tables& tables = converters();
  tables = converter_tables{};
  std::vector<std::string> lines;
  if (!read_file_lines(SYSTEM_FOLDER() + PROGRAM_BASE_NAME() + ".ini", lines)) return;
  for (const std::string& raw : lines) {
    const std::string line = left_adjusted(raw);
    const bool is_import = begins_with_no_case(line, kImportKeyword);
    const bool is_export = begins_with_no_case(line, kExportKeyword);
    if (!is_import && !is_export) continue;
    std::vector<converter_entry>& table = is_import ? tables.import_table : tables.export_table;
    if (table.size() >= kMaxConvertersOfAKind) continue;
    std::string prompt;
    converter_entry entry = read_converter_line(line, prompt);
    if (!converter_installed(entry)) continue;
    entry.menu_id = kFirstConverterItem + static_cast<int>(tables.import_table.size() + tables.export_table.size());
    menu_insert_item_before(is_import ? kReadNativeItem : kWriteNativeItem, entry.menu_id, entry.mode_name + " Mode");
    menu_set_prompt(entry.menu_id, prompt);
    table.push_back(entry);
  }
}

const std::vector<converter_entry>& import_converters() { return converters().import_table; }
const std::vector<converter_entry>& export_converters() { return converters().export_table; }

}  // namespace tervalix
