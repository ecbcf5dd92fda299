// Fuzz target of the user registry, system/registry.ini, and of the merge of
// registry_u.ini into it at start-up: the input is the registry, then, after
// a line "%%%%", the file to merge. After the merge every key the merged file
// sets (of printable characters) reads back as its last value there, and the
// settings the program reads are read, the editor and printer commands split
// into their words.
#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/process.h"
#include "quiet_session.h"
#include "numeric_text/text_utils.h"
#include "session/session_start.h"
#include "session/user_registry.h"

namespace {

bool printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The last value the merged lines give each key, keyed without case, as the
// merge reads a line.
std::map<std::string, std::pair<std::string, std::string>> merged_settings(const std::string& text) {
  using namespace tervalix;
  std::map<std::string, std::pair<std::string, std::string>> settings;
  for (std::string raw : tervalix::fuzzing::lines_of(text)) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = as_setting_line(raw);
    if (line.empty() || line[0] == ' ') continue;
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    settings[lower_case(key)] = {key, blank == std::string::npos ? std::string() : trim(line.substr(blank))};
  }
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::vector<std::string> texts = fuzzing::split_input(data, size, "%%%%");
  const std::string merged = texts.size() > 1 ? texts[1] : std::string();
  fuzzing::write_file(USER_REGISTRY_PATH(), texts[0]);
  const std::string user_file = SYSTEM_FOLDER() + "registry_u.ini";
  fuzzing::write_file(user_file, merged);
  MERGE_USER_REGISTRY_FILE(user_file);
  for (const auto& [lower_key, setting] : merged_settings(merged)) {
    const auto& [key, value] = setting;
    if (printable(key) && printable(value) && USER_REGISTRY_GET(key) != value) std::abort();
  }
  USER_REGISTRY_GET("Default_Folder");
  USER_REGISTRY_GET("Server_Url");
  split_command_words(trim_right(USER_REGISTRY_GET("Editor")));
  split_command_words(trim_right(USER_REGISTRY_GET("Printer")));
  return 0;
}
