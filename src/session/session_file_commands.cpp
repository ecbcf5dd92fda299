// Session-file commands. A save-as copies the session file, checks the copy,
// then deletes the old file and lets the session write on under the new name;
// the file is then kept at termination.
#include "session/session_file_commands.h"

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/main_window.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "session/text_file_services.h"

namespace tervalix {

namespace {

struct session_file_ref {
  std::string& name;
  int& keep;
  const char* print_keyword;
};

session_file_ref command_file_ref() {
  session_file_set& files = session_files();
  return {files.command_file, files.keep_command_file, "PRINT_CMD "};
}
session_file_ref log_file_ref() {
  session_file_set& files = session_files();
  return {files.log_file, files.keep_log_file, "PRINT_LOG "};
}
session_file_ref answer_file_ref() {
  session_file_set& files = session_files();
  return {files.answer_file, files.keep_answer_file, "PRINT_BST "};
}

std::string whole_file(const std::string& path) {
  std::ifstream in(path_in_session_folder(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool same_contents(const std::string& a, const std::string& b) {
  return file_size(a) == file_size(b) && whole_file(a) == whole_file(b);
}

box_words save_as_refusal(const std::string& target) {
  return {"Save As", "Could not save the session file as\r" + target};
}

// The new name is kept as a full name: later appends must reach the file
// whatever folder is current then. The copy is the user's alone while the
// session goes on writing it (a history that others could add lines to
// would run them at its replay); termination gives it the umask's mode.
std::optional<box_words> save_as(session_file_ref file, const std::string& new_name) {
  const std::string given = trim_right(new_name);
  const std::string target = path_in_session_folder(given);
  if (target.empty() || same_file(file.name, target)) return save_as_refusal(target);
  if (!copy_file(file.name, target, file_durability::kSyncedPrivate)) {
    report_failed_write(target);
    return std::nullopt;
  }
  if (!same_contents(file.name, target)) return save_as_refusal(target);
  delete_file(file.name);
  file.name = target.substr(0, 1024);
  file.keep = 1;
  show_status_message("The session file is saved as " + target);
  return std::nullopt;
}

void print_and_record(session_file_ref file, const std::string& caption1, const std::string& caption2) {
  PRINT_TEXT_FILE(caption1, caption2, file.name);
  WRITE_COMMAND_FILE_LINE(file.print_keyword + trim_right(file.name));
}

}  // namespace

std::optional<box_words> SAVE_COMMAND_FILE_AS(const std::string& new_name) {
  return save_as(command_file_ref(), new_name);
}
std::optional<box_words> SAVE_LOG_FILE_AS(const std::string& new_name) { return save_as(log_file_ref(), new_name); }
std::optional<box_words> SAVE_ANSWER_FILE_AS(const std::string& new_name) {
  return save_as(answer_file_ref(), new_name);
}

void EDIT_COMMAND_FILE() { EDIT_TEXT_FILE(session_files().command_file, 0); }
void EDIT_LOG_FILE() { EDIT_TEXT_FILE(session_files().log_file, 0); }
void EDIT_ANSWER_FILE() { EDIT_TEXT_FILE(session_files().answer_file, 0); }

void PRINT_COMMAND_FILE(const std::string& caption1, const std::string& caption2) {
  print_and_record(command_file_ref(), caption1, caption2);
}
void PRINT_LOG_FILE(const std::string& caption1, const std::string& caption2) {
  print_and_record(log_file_ref(), caption1, caption2);
}
void PRINT_ANSWER_FILE(const std::string& caption1, const std::string& caption2) {
  print_and_record(answer_file_ref(), caption1, caption2);
}

}  // namespace tervalix
