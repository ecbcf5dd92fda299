// The native mode data file read as the session runs it: the file is checked,
// its lines taken from the line preprocessor and read by the data core; what
// the read tells is logged and shown in the order it arose, and an accepted
// set is appended to the store with its Data_Select item and made current.
#include "data/native_reader.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "data/core/native_reader.h"
#include "data/data_store.h"
#include "data/data_store_state.h"
#include "data/preprocessor.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/named_files.h"
#include "numeric_text/descriptor_stream.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/user_teller.h"

namespace tervalix {
namespace {

// Every notice of a read: its log lines into the session log, its boxes shown.
void tell(const read_notices& notices) {
  for (const read_notice& notice : notices) {
    if (notice.what == read_notice::kind::box)
      tell_user({kButtonsOk, kIconExclamation, notice.text, notice.title, 1});
    else
      WRITE_LOG_LINE(notice.text);
  }
}

// The lines of the file opened (its descriptor, which the preprocessor takes
// over) through the preprocessor, started here and ended by the read.
native_lines preprocessed_lines(const std::string& file_name, int opened) {
  PRE_PROC_INIT(file_name, trim_right(SYSTEM_FOLDER()), trim_right(WORKING_FOLDER()), 0, ';', opened);
  return {[](std::string& line) { return c_pre_proc(line) == 0; }, pre_proc_line_place, pre_proc_line_included,
          PRE_PROC_CLOSE};
}

// Appends the set read to the store; returns its number.
int store_new_set(native_read& read) {
  data_store_state& store = store_state();
  GROW_DATA_SET_RECORDS();
  const int n = ++store.number_of_sets;
  GROW_DATA_POINTS(read.record.LAST_POINT);
  std::copy(read.points.begin(), read.points.end(), store.data_points.begin() + read.record.FIRST_POINT);
  store.points_in_use = read.record.LAST_POINT;
  store.set(n) = std::move(read.record);
  return n;
}

void enter_in_menu(int n) {
  data_store_state& store = store_state();
  data_set_record& set = store.set(n);
  const std::string text = trim_right(set.HANDLE);
  if (n == 1) {
    set.MENU_ID = kFirstDataSetItem;
    menu_set_text(set.MENU_ID, text);
  } else {
    set.MENU_ID = ++store.next_menu_id;
    menu_insert_item_after(store.set(n - 1).MENU_ID, set.MENU_ID, text);
  }
  store.current_set = n;
  menu_set_prompt(set.MENU_ID, trim_right(set.FILENAME));
  for (int k = 1; k <= n; ++k) menu_set_checked(store.set(k).MENU_ID, false);
  menu_set_checked(set.MENU_ID, true);
}

// Opens the file once and judges what was opened, so that the file read is
// the file judged. Why it is not read at all: it cannot be read, or its line
// ends are not a data file's ("" when it may be read, with its descriptor in
// opened). The line feeds counted serve to make room for its points at once.
std::string why_not_read(const std::string& file_name, line_ends& ends, int& opened) {
  opened = open_regular_file_for_reading(file_name);
  if (opened < 0) {
    const std::string reason = why_no_readable_file(file_name);
    return reason.empty() ? "cannot be opened" : reason;
  }
  descriptor_stream counted(::dup(opened));
  ends = count_line_ends(counted, kMaxReadText);
  std::string reason = why_line_ends_unreadable(ends);
  if (!reason.empty()) ::close(std::exchange(opened, -1));
  return reason;
}

}  // namespace

void READ_NATIVE_DATA_FILE(const std::string& open_name, const std::string& record_name, int& status, int quiet) {
  status = 1;
  const std::string file_name = trim_right(open_name);
  line_ends ends;
  int opened = -1;
  if (const std::string reason = why_not_read(file_name, ends, opened); !reason.empty()) {
    tell(native_file_refusal(file_name, reason));
    return;
  }
  const data_store_state& store = store_state();
  const native_read_place place{store.number_of_sets + 1, store.points_in_use + 1, ends.line_feeds + 1};
  native_lines lines = preprocessed_lines(file_name, opened);
  native_read read = read_native_lines(lines, record_name, place, quiet != 0);
  tell(read.notices);
  if (!read.accepted) return;
  enter_in_menu(store_new_set(read));
  status = 0;
}

}  // namespace tervalix
