// RESET forgets every data set; SELECT makes one of the loaded sets current,
// from the Data_Select menu or by the file name it was read from. A SELECT
// line that names no loaded set's file ends the run of the command files.
#include "data/data_store.h"
#include "platform/main_window.h"
#include "numeric_text/text_utils.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/file_name_gate.h"
#include "shell/common_commands.h"
#include "shell/viewer_link.h"

namespace tervalix {

namespace {

// The first loaded set read from exactly this file name (case counts), or 0.
int set_read_from(const std::string& file_name) {
  for (int k = 1; k <= DATA_SET_COUNT(); ++k) {
    if (trim_right(DATA_SET_FILE_NAME(k)) == file_name) return k;
  }
  return 0;
}

std::string last_name_part(const std::string& file_name) {
  const auto separator = file_name.find_last_of('/');
  return separator == std::string::npos ? file_name : file_name.substr(separator + 1);
}

// The one loaded set read from a file whose name (without its folder) is
// that of file_name, or 0 when none or several were.
int only_set_of_same_name(const std::string& file_name) {
  int found = 0;
  for (int k = 1; k <= DATA_SET_COUNT(); ++k) {
    if (last_name_part(trim_right(DATA_SET_FILE_NAME(k))) != last_name_part(file_name)) continue;
    if (found != 0) return 0;
    found = k;
  }
  return found;
}

// A SELECT line that selects nothing would leave the lines after it acting
// on another set: the command files' run ends there, the session ends as a
// failed run, and the user is told, with the full name the line may have
// meant.
void refuse_selection(const std::string& file_name) {
  WRITE_LOG_LINE("SELECT IGNORED: NO LOADED DATA SET WAS READ FROM " + file_name);
  std::string text = "SELECT " + file_name + ": no loaded data set was read from this file, so the command file "
                     "ends here rather than run on another data set.";
  if (const int k = only_set_of_same_name(file_name); k != 0) {
    const std::string offer = "The loaded set " + trim_right(DATA_SET_HANDLE(k)) +
                              " was read from a file of that name: SELECT " + trim_right(DATA_SET_FILE_NAME(k));
    WRITE_LOG_LINE("  " + offer);
    text += "\r" + offer;
  }
  end_run_after_failed_step(text, "SELECT");
}

int set_of_menu_item(int item_id) {
  for (int k = 1; k <= DATA_SET_COUNT(); ++k) {
    if (DATA_SET_MENU_ID(k) == item_id) return k;
  }
  return 0;
}

void select_and_record(int k) {
  SELECT_DATA_SET(k);
  for (int set = 1; set <= DATA_SET_COUNT(); ++set) menu_set_checked(DATA_SET_MENU_ID(set), false);
  menu_set_checked(DATA_SET_MENU_ID(k), true);
  const std::string file_name = trim_right(DATA_SET_FILE_NAME(k));
  WRITE_COMMAND_FILE_LINE("SELECT " + file_name);
  WRITE_LOG_LINE("SELECTED FILE " + trim_right(DATA_SET_HANDLE(k)) + "  " + file_name);
}

}  // namespace

int HANDLE_RESET(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (event_message.value1 == kResetItem) {
    shell_give_up_graph();
  } else if (!starts_with_keyword(command_text, "RESET")) {
    return 0;
  }
  CLEAR_DATA_SET_STORE();
  WRITE_COMMAND_FILE_LINE("RESET");
  return 1;
}

int HANDLE_SELECT_DATA_SET(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (starts_with_keyword(command_text, "SELECT")) {
    const std::string file_name = text_after_keyword(command_text, "SELECT");
    if (name_refused("SELECT", file_name, step_end::kRunEnds)) return 1;
    const int k = set_read_from(file_name);
    if (k == 0) {
      refuse_selection(file_name);
    } else {
      select_and_record(k);
    }
    return 1;
  }
  const int k = set_of_menu_item(event_message.value1);
  if (k == 0) return 0;
  select_and_record(k);
  return 1;
}

}  // namespace tervalix
