// The summary books command: dialog 120 with its Select buttons, automatic
// names and overwrite questions, the replayable BOOKS command line, the
// writing of the four files, the sheet correlations and the optional
// `simulate` program. Keeps nothing between runs.
#include "books/summary_books.h"

#include <filesystem>
#include <vector>

#include "books/book_rows.h"
#include "books/column_labels.h"
#include "books/sheet_correlations.h"
#include "data/data_store.h"
#include "platform/busy_wait.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/named_files.h"
#include "platform/process.h"
#include "resources/dialog_fields.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/user_teller.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "shell/file_name_gate.h"

namespace tervalix {
namespace {

constexpr int kOkButton = ui::create_summary_books::kOk;
constexpr int kCancelButton = ui::create_summary_books::kCancel;
constexpr int kPartialRowsBox = ui::create_summary_books::kIncludePartialRows;

// One row of the dialog's file table, in the order of book_names.
struct book_file_row {
  int label_field;
  int name_field;
  int select_button;
  const char* default_name;
};
constexpr std::array<book_file_row, 4> kFileRows = {{{1001, 1017, 1053, "RAZEVIR_1.csv"},
                                                     {1002, 1020, 1081, "RAZEVIR_2.csv"},
                                                     {1003, 1015, 1082, "RAZEVIR_3.csv"},
                                                     {1004, 1023, 1083, "RAZEVIR_4.csv"}}};
constexpr const char* kAutomaticEndings[4] = {"_1.csv", "_2.csv", "_3.csv", "_4.csv"};

// A name as a path from the root: a relative name lies in the working folder.
std::string absolute_name(const std::string& name) {
  return (std::filesystem::path(WORKING_FOLDER()) / name).lexically_normal().string();
}

// A problem that stops the books is told and is a failed step.
void report_problem(const std::string& text) {
  tell_user({kButtonsOk, kIconExclamation, text, "Write Summary Books"});
  fail_step("BOOKS: " + text);
}

// A blank name, one file named twice, or a name the name gate refuses is
// refused with a message.
bool names_usable(const book_names& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (output_name_refused("BOOKS", absolute_name(names[i]))) return false;
    if (trim(names[i]).empty()) {
      report_problem("A file name is missing.");
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      const std::string a = absolute_name(names[i]);
      const std::string b = absolute_name(names[j]);
      if (a == b || same_file(a, b)) {
        report_problem("One file is named twice:\n" + names[i]);
        return false;
      }
    }
  }
  return true;
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Starts `simulate` from the system folder with a list file of the four
// names in the temp folder (left behind for it), and waits for its end.
void run_simulate(const book_names& names) {
  const std::string program = SYSTEM_FOLDER() + "simulate";
  if (!file_exists(program)) return;
  const std::string list = TEMP_FOLDER() + RANDOM_NAME_20() + ".txt";
  delete_file(list);
  // simulate runs in the system folder: relative names would not reach it.
  std::vector<std::string> listed;
  for (const std::string& name : names) listed.push_back(absolute_name(name));
  if (!write_file_atomically(list, joined_lines(listed))) {
    report_problem("The list file for simulate could not be written:\n" + list);
    return;
  }
  ProcessRequest request;
  request.set_arguments(program_arguments(program).name(list, "the list file"));
  request.working_folder = SYSTEM_FOLDER();
  request.visible = true;
  // The user works in simulate: the windows keep painting but take no
  // command until it ends.
  run_program_painting(request, BusyWaitKind::kUntilDone);
}

// A default name is recorded as "<default>", any other as the history
// records names: a replay in another working folder writes its own books.
void record_run(const book_names& names, bool partial_rows) {
  const book_names defaults = default_book_names();
  std::vector<std::string> lines;
  for (std::size_t row = 0; row < names.size(); ++row)
    lines.push_back(names[row] == defaults[row] ? std::string(kKeepValue) : name_for_history(names[row]));
  lines.push_back(partial_rows ? "1" : "0");
  record_command("BOOKS", lines);
}

// ---- The dialog ----

std::string field_name(int row) { return trim_right(get_field_text(kFileRows[row].name_field)); }

book_names dialog_names() {
  book_names names;
  for (int row = 0; row < 4; ++row) names[row] = field_name(row);
  return names;
}

// Lets the user pick the row's file; a confirmed name other than the field's
// is put in the field and marks the row chosen. True when confirmed.
bool SELECT_BOOK_FILE(int row, std::array<bool, 4>& chosen) {
  const std::string name = field_name(row);
  FileDialogRequest request;
  request.kind = FileDialogRequest::kSave;
  request.title = "Select File for " + trim(get_field_text(kFileRows[row].label_field));
  request.filters = "CSV Files|*.csv|All Files|*.*|";
  request.default_name = name;
  const std::string picked = choose_file_in_working_folder(request);
  if (picked.empty()) return false;
  if (picked != name) {
    put_field_text(kFileRows[row].name_field, picked);
    chosen[row] = true;
  }
  return true;
}

// After a Most Results pick ending in "_1.csv" (any case), the rows not yet
// picked follow it with "_2.csv", "_3.csv" and "_4.csv".
void apply_automatic_names(const std::array<bool, 4>& chosen) {
  if (!chosen[0]) return;
  const std::string first = field_name(0);
  if (!ends_with_no_case(first, kAutomaticEndings[0])) return;
  const std::string stem = first.substr(0, first.size() - 6);
  for (int row = 1; row < 4; ++row) {
    if (!chosen[row]) put_field_text(kFileRows[row].name_field, stem + kAutomaticEndings[row]);
  }
}

// Asks before each existing file is replaced; false sends the user back to
// the dialog.
bool overwrite_confirmed(std::array<bool, 4>& chosen) {
  for (int row = 0; row < 4; ++row) {
    const std::string name = field_name(row);
    if (!file_exists(absolute_name(name))) continue;
    const int answer = tell_user({kButtonsYesNoCancel, kIconQuestion, name, "Overwrite the Existing File?", 3});
    if (answer == kAnswerYes) continue;
    if (answer == kAnswerCancel) return false;
    const bool confirmed = SELECT_BOOK_FILE(row, chosen);
    chosen[row] = true;
    if (!confirmed) return false;
  }
  return true;
}

// Runs dialog 120 until the books are written or the user cancels.
void run_books_dialog() {
  const int previous = current_dialog();
  load_dialog(kSummaryBooksDialog);
  const book_names defaults = default_book_names();
  for (int row = 0; row < 4; ++row) put_field_text(kFileRows[row].name_field, defaults[row]);
  put_check_box(kPartialRowsBox, false);
  show_dialog(DialogShowKind::kOwnEventLoop);
  std::array<bool, 4> chosen{};
  for (;;) {
    const Event event = next_own_loop_event(kCancelButton);
    if (event.kind == kEventCloseRequest) break;
    if (event.kind != kEventPushButton) continue;
    if (event.value1 == kCancelButton) break;
    if (event.value1 == kOkButton) {
      if (!names_usable(dialog_names()) || !overwrite_confirmed(chosen)) continue;
      const bool include_partial_rows = get_check_box(kPartialRowsBox);
      const book_names names = dialog_names();
      record_run(names, include_partial_rows);
      write_summary_books(names, include_partial_rows);
      break;
    }
    for (int row = 0; row < 4; ++row) {
      if (event.value1 != kFileRows[row].select_button) continue;
      SELECT_BOOK_FILE(row, chosen);
      if (row == 0) apply_automatic_names(chosen);
    }
  }
  unload_dialog_back_to(previous);
}

// ---- The command line ----

// The four names and the switch from the argument lines that follow BOOKS.
void run_books_command_line() {
  book_names names = default_book_names();
  for (std::string& name : names) {
    const std::string line = trim(NEXT_COMMAND_LINE());
    if (!keeps_current_value(line)) name = name_read_as_path(line);
  }
  int partial_rows = 0;
  if (!replay_argument(partial_rows) || (partial_rows != 0 && partial_rows != 1)) {
    report_problem("The Include Partial Rows switch must be 0 or 1.");
    return;
  }
  if (!names_usable(names)) return;
  record_run(names, partial_rows == 1);
  write_summary_books(names, partial_rows == 1);
}

}  // namespace

book_names default_book_names() {
  book_names names;
  for (int row = 0; row < 4; ++row) names[row] = WORKING_FOLDER() + kFileRows[row].default_name;
  return names;
}

bool write_summary_books(const book_names& names, bool partial_rows) {
  if (!names_usable(names)) return false;
  const busy_cursor busy;
  std::array<std::string, 3> books;
  const int count = DATA_SET_COUNT();
  for (int n = 1; n <= count; ++n) {
    data_set_record record;
    std::vector<data_point> points;
    GET_DATA_SET_RECORD(record, n);
    GET_DATA_SET_POINTS(n, points);
    WRITE_MOST_RESULTS_ROW(record, points, books[0]);
    WRITE_SECRETION_AREA_ROWS(record, partial_rows, books[1]);
    WRITE_SECRETION_INTERVAL_ROWS(record, partial_rows, books[2]);
  }
  const std::vector<std::string> labels = column_label_lines(names[0], names[1], names[2]);
  const std::array<std::string, 4> texts = {books[0], books[1], books[2], joined_lines(labels)};
  // Every file is written, a book without rows as an empty file.
  for (int file = 0; file < 4; ++file) {
    if (!write_file_atomically(absolute_name(names[file]), texts[file])) {
      report_failed_write(absolute_name(names[file]));
      return false;
    }
  }
  SHEET_CORRELATIONS(labels, split_lines(books[0]), count);
  run_simulate(names);
  show_status_message("Summary books written: " + names[0] + ", " + names[1] + ", " + names[2]);
  return true;
}

int WRITE_SUMMARY_BOOKS(int& event_type, Event& event_message, std::string& command_text) {
  if (event_type == kEventMenuSelect && event_message.value1 == kSummaryBooksItem) {
    run_books_dialog();
  } else if (recognises_command(command_text, "BOOKS")) {
    run_books_command_line();
  } else {
    return 0;
  }
  return 1;
}

void install_summary_books() { install_summary_books_handler(WRITE_SUMMARY_BOOKS); }

}  // namespace tervalix
