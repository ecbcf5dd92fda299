// RESET forgets every data set; SELECT makes one of the loaded sets current,
// from the Data_Select menu or by the file name it was read from.
#include "data/data_store.h"
#include "platform/main_window.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "session/text_utils.h"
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
    shell_reset_viewer();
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
    const int k = set_read_from(file_name);
    if (k == 0) {
      WRITE_LOG_LINE("SELECT IGNORED: NO LOADED DATA SET WAS READ FROM " + file_name);
      return 1;
    }
    select_and_record(k);
    return 1;
  }
  const int k = set_of_menu_item(event_message.value1);
  if (k == 0) return 0;
  select_and_record(k);
  return 1;
}

}  // namespace tervalix
