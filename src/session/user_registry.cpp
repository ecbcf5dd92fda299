// The user registry, system/registry.ini: one "Key = value" setting a line,
// no sections, no comments. A read scans the file for the first line of the
// key; a store writes the new setting first, then every other line, into a
// scratch file in the system folder that is renamed over the registry, so the
// registry is never seen half written.
#include "session/user_registry.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "session/core/session.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "session/user_teller.h"

namespace tervalix {

namespace {

// True when line begins with key (any case) followed by a blank or the end of
// the line, as a line padded with blanks would read.
bool line_is_setting_of(const std::string& line, const std::string& key) {
  if (key.empty() || !begins_with_no_case(line, key)) return false;
  return line.size() == key.size() || line[key.size()] == ' ';
}

// What the session does when the registry cannot be written.
struct registry_failure {
  std::function<void(const std::string&)> hook;
};

std::function<void(const std::string&)>& failure_hook() { return session_part<registry_failure>().hook; }

// The callers never go on after a failure: the hook ends the program, and
// anything that returns from it is stopped here.
[[noreturn]] void registry_failed(const std::string& text) {
  if (failure_hook()) failure_hook()(text);
  std::abort();
}

[[noreturn]] void registry_write_failed(const std::string& scratch) {
  registry_failed("Could not write user registry\r" + USER_REGISTRY_PATH() + "\r" + scratch);
}

}  // namespace

std::string as_setting_line(std::string line) {
  for (char& c : line)
    if (c == '\t') c = ' ';
  std::size_t equals = line.find('=');
  if (equals != std::string::npos) line[equals] = ' ';
  return line;
}

std::string USER_REGISTRY_GET(const std::string& key) {
  std::vector<std::string> lines;
  if (!read_file_lines(USER_REGISTRY_PATH(), lines))
    registry_failed("Could not open user registry\r" + USER_REGISTRY_PATH());
  std::string wanted = trim_right(key);
  for (const std::string& raw : lines) {
    std::string line = as_setting_line(raw);
    if (line_is_setting_of(line, wanted)) return trim(line.substr(wanted.size()));
  }
  return {};
}

void USER_REGISTRY_SET(const std::string& key, const std::string& value) {
  const std::string registry = USER_REGISTRY_PATH();
  const std::string scratch = SYSTEM_FOLDER() + RANDOM_NAME_20() + ".ini";
  std::vector<std::string> lines;
  if (!read_file_lines(registry, lines)) registry_write_failed(scratch);

  const std::string wanted = trim_right(key);
  std::string text;
  if (!value.empty() && value[0] != ' ') text += wanted + " = " + trim_right(value) + "\n";
  // Every line a read would answer for the key goes, whatever its separator.
  for (const std::string& line : lines)
    if (!line_is_setting_of(as_setting_line(line), wanted)) text += trim_right(line) + "\n";

  if (!write_file_atomically(registry, text, file_durability::kSynced, scratch)) registry_write_failed(scratch);
}

void set_registry_failure_hook(std::function<void(const std::string&)> hook) { failure_hook() = std::move(hook); }

bool MAKE_DEFAULT_FOLDER(const std::string& folder, const std::string& mode) {
  const std::string target = trim_right(folder);
  if (refused_name(target)) return false;
  if (!folder_exists(target) || !enter_session_folder(target)) {
    const std::string line = "!CD to " + target + " FAILED!";
    WRITE_COMMAND_FILE_LINE(line);
    WRITE_LOG_LINE(line);
    return false;
  }
  // A folder named relative to the current one is kept by its full name, so
  // the working folder stays right whatever folder is current later. That
  // name, reached through a link, may hold what the given one does not.
  const std::string working = target[0] == '/' ? target : session_folder();
  if (refused_name(working)) {
    enter_session_folder(WORKING_FOLDER());
    return false;
  }
  set_working_folder(working);
  const char letter = mode.empty() ? 'N' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
  bool store = letter == 'Y';
  if (letter == '?')
    store = tell_user({kButtonsYesNo, kIconQuestion, "Make this folder the default (YES) or (NO)?", "CD Question",
                       1}) == kAnswerYes;
  if (store) USER_REGISTRY_SET("Default_Folder", WORKING_FOLDER());
  return true;
}

}  // namespace tervalix
