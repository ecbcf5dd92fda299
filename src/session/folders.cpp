// Session facts that every part of the program reads: where the program lives
// and the folders derived from it, the working folder, the saved command line
// and the two flags fixed at start-up (the workbook flag by a check made when
// it is first asked for), and the file dialog that leaves the working folder
// current. Every folder is derived from the program
// path whenever it is asked for; only the working folder is stored.
#include "session/folders.h"

#include <cstddef>
#include <filesystem>
#include <utility>

#include "platform/files.h"
#include "platform/named_files.h"
#include "session/core/session.h"
#include "session/user_teller.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

struct session_facts {
  std::string program_path;
  std::string saved_command_line;
  std::string working_folder;
  int internet_connected = 0;
  int excel_present = 0;
  std::function<bool()> excel_check;  // made at the first question, then dropped
};

session_facts& facts() { return session_part<session_facts>(); }

constexpr std::size_t kTextLength = 1024;
constexpr std::size_t kNameLength = 128;

}  // namespace

std::string ROOT_FOLDER() {
  const std::string& path = facts().program_path;
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string SYSTEM_FOLDER() { return ROOT_FOLDER() + "system/"; }
std::string TEMP_FOLDER() { return ROOT_FOLDER() + "temp/"; }
std::string HELP_FOLDER() { return ROOT_FOLDER() + "help/"; }
std::string data_folder() { return ROOT_FOLDER() + "data/"; }
std::string WORKING_FOLDER() { return facts().working_folder; }

std::string name_for_history(const std::string& name) {
  const std::string working = WORKING_FOLDER();
  if (name.empty() || name[0] != '/' || working.empty()) return name;
  const std::string normal = std::filesystem::path(name).lexically_normal().string();
  if (normal.size() <= working.size() || normal.compare(0, working.size(), working) != 0) return name;
  return normal.substr(working.size());
}

// The file name after the last '/', without the extension after its last
// point. Only the file name is looked at, so a point in a folder name (a
// hidden folder, a versioned build folder) does not spoil the name.
std::string PROGRAM_BASE_NAME() {
  std::string path = trim_right(facts().program_path);
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t point = name.rfind('.');
  if (point != std::string::npos && point > 0) name.erase(point);
  if (name.empty()) return "__error__";
  return name.substr(0, kNameLength);
}

std::string PROGRAM_FOLDER_NAME() {
  const std::string& path = facts().program_path;
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  std::string folder = path.substr(0, slash);
  std::size_t previous = folder.rfind('/');
  if (previous != std::string::npos) folder.erase(0, previous + 1);
  return folder.substr(0, kNameLength);
}

std::string SAVED_COMMAND_LINE() { return facts().saved_command_line; }
int INTERNET_CONNECTED() { return facts().internet_connected; }
int EXCEL_PRESENT() {
  session_facts& state = facts();
  if (state.excel_check) {
    const std::function<bool()> check = std::exchange(state.excel_check, nullptr);
    state.excel_present = check() ? 1 : 0;
  }
  return state.excel_present;
}

void set_program_path(const std::string& path) { facts().program_path = path.substr(0, kTextLength); }
std::string program_path() { return facts().program_path; }
void set_saved_command_line(const std::string& line) {
  facts().saved_command_line = trim_right(line.substr(0, kTextLength));
}

void set_working_folder(const std::string& folder) {
  std::string text = trim_right(folder);
  if (text.empty() || text.back() != '/') text += '/';
  facts().working_folder = text;
}

bool refused_name(const std::string& name) {
  if (!name_holds_control_character(name)) return false;
  std::string shown;
  for (char c : name) {
    const auto code = static_cast<unsigned char>(c);
    // Shown as ^J and the like, so the message itself stays on its lines.
    shown += name_holds_control_character(std::string_view(&c, 1)) ? std::string{'^', static_cast<char>(code ^ 0x40)}
                                                                   : std::string(1, c);
  }
  tell_user({kButtonsOk, kIconExclamation,
             "The name\r" + shown + "\rholds a line break or another control character and cannot be used.",
             "Name Refused"});
  return true;
}

std::vector<std::string> choose_files_in_working_folder(const FileDialogRequest& request) {
  std::vector<std::string> chosen = ask_user_for_files(request);
  for (const std::string& name : chosen)
    if (refused_name(name)) return {};
  return chosen;
}

std::string choose_file_in_working_folder(const FileDialogRequest& request) {
  const std::vector<std::string> chosen = choose_files_in_working_folder(request);
  return chosen.empty() ? std::string() : chosen.front();
}

void set_internet_connected(int connected) { facts().internet_connected = connected ? 1 : 0; }
void set_excel_present(int present) {
  facts().excel_check = nullptr;
  facts().excel_present = present ? 1 : 0;
}
void set_excel_check(std::function<bool()> check) { facts().excel_check = std::move(check); }

std::string command_line_after_program(const std::string& full_command_line) {
  const std::string& text = full_command_line;
  std::size_t at = 0;
  if (!text.empty() && text[0] == '"') {
    std::size_t close = text.find('"', 1);
    at = close == std::string::npos ? text.size() : close + 1;
  } else {
    at = text.find(' ');
    if (at == std::string::npos) at = text.size();
  }
  std::string result;
  bool pending_blank = false;
  while (at < text.size()) {
    char c = text[at];
    if (c == ' ') {
      pending_blank = !result.empty();
      ++at;
      continue;
    }
    if (pending_blank) result += ' ';
    pending_blank = false;
    if (c == '"') {
      std::size_t close = text.find('"', at + 1);
      std::size_t end = close == std::string::npos ? text.size() : close + 1;
      result.append(text, at, end - at);
      at = end;
    } else {
      result += c;
      ++at;
    }
  }
  return result.substr(0, kTextLength);
}

}  // namespace tervalix
