// View/Edit, Print and Rename of the three session files a user works with:
// the session log, the answer file and the command history.
#include "platform/files.h"
#include "platform/questions.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_file_commands.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/common_commands.h"
#include "shell/file_name_gate.h"

namespace tervalix {

namespace {

// One row per session file: its menu items, command keywords and the functions that do the work.
// The three handlers below search these rows and call through the pointers, so they contain no
// code specific to one file.
struct session_file_commands {
  int view_item;
  int print_item;
  int rename_item;
  const char* print_keyword;
  const char* rename_keyword;
  std::size_t cut_after_keyword;  // characters after the keyword that are not part of the new name
  bool bare_is_failure;           // the keyword without a name is a failed step
  const char* print_caption;
  const char* rename_title;
  void (*view)();
  void (*print)(const std::string&, const std::string&);
  // An empty result means the file was saved; a value holds the text and title of the box that
  // tells the user why it was not.
  std::optional<box_words> (*save_as)(const std::string&);
};

// The initialisers go by position, so a field added to or moved in the struct must change at the
// same place in every row.
const session_file_commands kSessionFiles[] = {
    {kViewLogItem, kPrintLogItem, kRenameLogItem, "PRINT_LOG", "SAVE_AS_LOG", 1, false, "LOG file",
     "Select a name for the LOG file", EDIT_LOG_FILE, PRINT_LOG_FILE, SAVE_LOG_FILE_AS},
    {kViewHistoryItem, kPrintHistoryItem, kRenameHistoryItem, "PRINT_CMD", "SAVE_AS_CMD", 0, true, "CMD file",
     "Select a name for the command history file", EDIT_COMMAND_FILE, PRINT_COMMAND_FILE, SAVE_COMMAND_FILE_AS},
    {kViewAnswersItem, kPrintAnswersItem, kRenameAnswersItem, "PRINT_BST", "SAVE_AS_BST", 1, true, "BST file",
     "Select a name for the BST file", EDIT_ANSWER_FILE, PRINT_ANSWER_FILE, SAVE_ANSWER_FILE_AS},
};

// The name as the file is saved under it (without blanks at its end) is the
// one the gate judges.
void save_session_file_as(const session_file_commands& file, const std::string& chosen) {
  const std::string name = trim_right(chosen);
  // A refused name ends here, before anything is saved or written to the command history.
  if (output_name_refused(file.rename_keyword, name)) return;
  if (const std::optional<box_words> refusal = file.save_as(name)) {
    message_box(kButtonsOk, kIconExclamation, refusal->text, refusal->title);
    fail_step(std::string(file.rename_keyword) + ": " + refusal->text);
  }
  // Writes the form HANDLE_SAVE_SESSION_FILE_AS reads, keyword, blank, name, so a name picked in
  // the dialog is recorded as a typed command would be.
  WRITE_COMMAND_FILE_LINE(std::string(file.rename_keyword) + " " + name_for_history(name));
}

// The menu's way to a name. An empty answer from the dialog saves nothing and counts as no
// failure.
void save_from_dialog(const session_file_commands& file) {
  const std::string chosen = choose_file_in_working_folder({.kind = FileDialogRequest::kSave,
                                                            .title = file.rename_title,
                                                            .filters = "All Files (*.*)|*.*|",
                                                            .default_name = WORKING_FOLDER() + "*.*"});
  if (!chosen.empty()) save_session_file_as(file, chosen);
}

}  // namespace

// Goes by the menu item alone, as the rows have no keyword for viewing. Returns 1 once a row
// matches and 0 when none does.
int HANDLE_VIEW_SESSION_FILE(int& /*event_type*/, Event& event_message, std::string& /*command_text*/) {
  for (const auto& file : kSessionFiles) {
    if (event_message.value1 != file.view_item) continue;
    file.view();
    return 1;
  }
  return 0;
}

int HANDLE_PRINT_SESSION_FILE(int& /*event_type*/, Event& event_message, std::string& command_text) {
  for (const auto& file : kSessionFiles) {
    // Either the keyword or the menu item selects the row; it is skipped only when both differ.
    if (!starts_with_keyword(command_text, file.print_keyword) && event_message.value1 != file.print_item) continue;
    file.print(file.print_caption, " ");
    return 1;
  }
  return 0;
}

// A typed command brings its own name, while the menu item asks for one. Both go through
// save_session_file_as, and a matched row returns 1 even if nothing was saved.
int HANDLE_SAVE_SESSION_FILE_AS(int& /*event_type*/, Event& event_message, std::string& command_text) {
  for (const auto& file : kSessionFiles) {
    if (starts_with_keyword(command_text, file.rename_keyword)) {
      const std::string name = text_after_keyword(command_text, file.rename_keyword, file.cut_after_keyword);
      // A bare SAVE_AS_LOG does nothing, whereas a bare SAVE_AS_CMD or SAVE_AS_BST fails the step.
      if (!name.empty()) save_session_file_as(file, name);
      else if (file.bare_is_failure) fail_step(std::string(file.rename_keyword) + " names no file: nothing was saved");
      return 1;
    }
    if (event_message.value1 == file.rename_item) {
      save_from_dialog(file);
      return 1;
    }
  }
  return 0;
}

}  // namespace tervalix
