// The Algorithm menu built from the installed analyses, and the selection of
// the algorithm whose driver the main loop runs. The selection changes only
// at start-up (the "-" + key option) and through HANDLE_ALGORITHM_CHOICE.
#include "shell/algorithm_table.h"

#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/program_options.h"

namespace tervalix {

namespace {

const std::string kMenuName(kAlgorithmMenuName);
const std::string kMenuPrompt = "Select the data analysis algorithm";

// The session's selected algorithm (its row).
struct algorithm_selection {
  int row = 1;
};
int& selected_row() { return session_part<algorithm_selection>().row; }

// The line that records the selection of the row.
std::string selection_line(int row) { return kMenuName + " " + ALGORITHM_ROW(row).key; }

// Checks the selected row's item alone, records the selection in the
// command history unless told not to, and logs it.
void mark_and_record_selection(bool record_in_history = true) {
  for (int row = 1; row <= algorithm_count(); ++row) menu_set_checked(algorithm_item_id(row), false);
  menu_set_checked(algorithm_item_id(selected_row()), true);
  const std::string key = ALGORITHM_ROW(selected_row()).key;
  if (record_in_history) WRITE_COMMAND_FILE_LINE(selection_line(selected_row()));
  WRITE_LOG_LINE("");
  WRITE_LOG_LINE(kMenuName + " = " + key);
}

// The row whose key equals the command's argument exactly (case counts), or 0.
int row_of_command_key(const std::string& command_text) {
  const auto blank = command_text.find(' ');
  if (blank == std::string::npos) return 0;
  return algorithm_row_of(trim(command_text.substr(blank + 1)));
}

int row_of_menu_item(int item_id) {
  for (int row = 1; row <= algorithm_count(); ++row) {
    if (item_id == algorithm_item_id(row)) return row;
  }
  return 0;
}

}  // namespace

int algorithm_item_id(int row) { return row == 1 ? kFirstAlgorithmItem : 26000 + row; }

int algorithm_option_row(const std::string& saved_command_line, int current) {
  int chosen = current;
  for (int row = 1; row <= algorithm_count(); ++row) {
    if (has_option_argument(saved_command_line, std::string("-") + ALGORITHM_ROW(row).key)) chosen = row;
  }
  return chosen;
}

void BUILD_ALGORITHM_MENU() {
  menu_set_text(kAlgorithmPopup, kMenuName);
  menu_set_prompt(kAlgorithmPopup, kMenuPrompt);
  for (int row = 1; row <= algorithm_count(); ++row) {
    const int id = algorithm_item_id(row);
    if (row == 1) {
      menu_set_text(id, ALGORITHM_ROW(row).key);
    } else if (!menu_item_exists(id)) {
      menu_insert_item_after(algorithm_item_id(row - 1), id, ALGORITHM_ROW(row).key);
    }
    menu_set_prompt(id, ALGORITHM_ROW(row).title);
  }
  selected_row() = algorithm_option_row(SAVED_COMMAND_LINE(), selected_row());
  mark_and_record_selection();
}

int SELECTED_ALGORITHM() { return selected_row(); }

void set_selected_algorithm(int row) { selected_row() = row; }

int HANDLE_ALGORITHM_CHOICE(int& /*event_type*/, Event& event_message, std::string& command_text) {
  int row = 0;
  bool repeats_last_record = false;
  if (recognises_command(command_text, kMenuName)) {
    row = row_of_command_key(command_text);
    if (row == 0) {
      WRITE_LOG_LINE("BATCH " + kMenuName + " COMMAND IGNORED!");
      WRITE_LOG_LINE("  " + trim_right(command_text));
      WRITE_LOG_LINE("  at " + last_command_line_place());
      fail_step(kMenuName + " " + trim(command_text.substr(kMenuName.size())) + ": no analysis has this key");
      return 0;
    }
    // A history begins with the record of the selection its session made at
    // start-up. Its replay has made and recorded that selection at its own
    // start-up, so the history's line, read next, repeats the record that
    // ends the replay's history: recorded again, each generation of replays
    // would begin with one line more. A command that repeats the selection
    // whose record is the history's last line therefore adds nothing to the
    // history; the log still says what was selected.
    repeats_last_record = row == selected_row() && last_command_file_line() == selection_line(row);
  } else {
    row = row_of_menu_item(event_message.value1);
    if (row == 0) return 0;
  }
  // An analysis chosen shows its dialog, also one the user closed; chosen
  // again, it shows its dialog again where the user closed it.
  forget_closed_dialogs();
  if (row == selected_row() && current_dialog() != 0 && !dialog_visible()) show_dialog();
  selected_row() = row;
  mark_and_record_selection(!repeats_last_record);
  return 1;
}

}  // namespace tervalix
