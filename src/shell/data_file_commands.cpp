// Reading native mode data files and writing the current data set as a
// native mode or CSV file, from the File menu or by command. Every form
// records the replayable command line (READ_NATIVE, WRITE_NATIVE, WRITE_CSV).
// The converters of the converter list add READ_<mode> and WRITE_<mode> with
// their menu items; the first converter in list order that matches runs. A
// read by command that reads nothing ends the run of the command files.
#include <vector>

#include "data/data_store.h"
#include "data/native_reader.h"
#include "data/native_writer.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/common_commands.h"
#include "shell/converter_commands.h"
#include "shell/file_name_gate.h"

namespace tervalix {

namespace {

// Records, logs and reads one native mode file; false when the read failed.
bool record_and_read(const std::string& file_name, int quiet) {
  WRITE_COMMAND_FILE_LINE("READ_NATIVE " + name_for_history(file_name));
  WRITE_LOG_LINE("READ NATIVE MODE FILE " + file_name);
  int status = 0;
  READ_NATIVE_DATA_FILE(file_name, file_name, status, quiet);
  return status == 0;
}

// The user hears of a failed read once: the reader's own box, when it
// showed one, names the problem already.
void report_read_failure(const std::string& file_name, bool reader_told_the_user) {
  WRITE_LOG_LINE("ERROR READING DATA FILE " + file_name);
  if (!reader_told_the_user) message_box(kButtonsOk, kIconExclamation, file_name, "Could Not Read The Data File");
}

// The Native Mode item: one or several files chosen in a dialog, read in the
// dialog's order; a failure does not stop the others.
void read_from_dialog() {
  const std::vector<std::string> chosen =
      choose_files_in_working_folder({.kind = FileDialogRequest::kOpenMany,
                                      .title = "Select a name for the native mode input file",
                                      .filters = "Native Files (*.dat)|*.dat|All Files (*.*)|*.*|",
                                      .default_name = WORKING_FOLDER() + "*.dat"});
  const bool several = chosen.size() > 1;
  for (const std::string& file_name : chosen) {
    if (several) set_status_text(3, file_name);
    const int boxes_before = message_boxes_asked();
    if (!record_and_read(file_name, 0)) report_read_failure(file_name, message_boxes_asked() != boxes_before);
  }
  if (several) set_status_text(3, "");
}

struct data_file_form {
  int item;
  const char* keyword;
  const char* extension;
  const char* log_text;
  const char* filters;
  const char* title;
  bool (*write)(const std::string&);
};

const data_file_form kWriteForms[] = {
    {kWriteNativeItem, "WRITE_NATIVE", "dat", "WRITE NATIVE MODE FILE ",
     "Native Files (*.dat)|*.dat|All Files (*.*)|*.*|", "Select a name for the native mode output file",
     WRITE_NATIVE_DATA_FILE},
    {kWriteCsvItem, "WRITE_CSV", "csv", "WRITE CSV MODE FILE ", "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*|",
     "Select a name for the csv output file", WRITE_CSV_DATA_FILE},
};

// The name as the writer writes it (without blanks at its end) is the one
// the gate judges and the history records.
void record_and_write(const data_file_form& form, const std::string& chosen) {
  const std::string file_name = trim_right(chosen);
  if (output_name_refused(form.keyword, file_name)) return;
  WRITE_COMMAND_FILE_LINE(std::string(form.keyword) + " " + name_for_history(file_name));
  WRITE_LOG_LINE(form.log_text + file_name);
  if (form.write(file_name)) show_status_message("Data written to " + file_name);
  else report_failed_write(file_name);
}

// A write command that names no file writes nothing: a failed step, and the
// user hears of it. The lines after it read nothing from the file, so they
// still run.
void refuse_write_of_no_file(const data_file_form& form) {
  const std::string text = std::string(form.keyword) + " IGNORED: THE LINE NAMES NO FILE";
  WRITE_LOG_LINE(text);
  fail_step(text);
  message_box(kButtonsOk, kIconExclamation, text, "Could Not Write The Data File");
}

std::string chosen_output_name(const data_file_form& form) {
  return choose_file_in_working_folder(
      {.kind = FileDialogRequest::kSave,
       .title = form.title,
       .filters = form.filters,
       .default_name = default_output_name(DATA_SET_FILE_NAME(CURRENT_DATA_SET()), form.extension)});
}

}  // namespace

std::string default_output_name(const std::string& data_file_name, const std::string& extension) {
  const std::string name = trim_right(data_file_name);
  const std::size_t folder_end = name.find_last_of('/');
  const std::size_t point = name.find_last_of('.');
  const bool point_in_file_name = point != std::string::npos && (folder_end == std::string::npos || point > folder_end);
  return (point_in_file_name ? name.substr(0, point) : name) + "_." + extension;
}

void end_run_after_failed_read(const std::string& command, const std::string& cause) {
  WRITE_LOG_LINE(command + " READ NOTHING: " + cause);
  end_run_after_failed_step(
      command + ": " + cause + ", so the command file ends here rather than run on the data set read before.",
      "Could Not Read The Data File");
}

int READ_DATA_FILE(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (event_message.value1 == kReadNativeItem) {
    read_from_dialog();
    return 1;
  }
  if (starts_with_keyword(command_text, "READ_NATIVE")) {
    const std::string file_name = text_after_keyword(command_text, "READ_NATIVE");
    if (name_refused("READ_NATIVE", file_name, step_end::kRunEnds)) {
    } else if (file_name.empty()) {
      end_run_after_failed_read("READ_NATIVE", "the line names no file");
    } else if (!record_and_read(file_name, 1)) {
      WRITE_LOG_LINE("READ FAILED");
      end_run_after_failed_read("READ_NATIVE " + file_name, "the data file could not be read (the log says why)");
    }
    return 1;
  }
  for (const converter_entry& entry : import_converters()) {
    if (starts_with_keyword(command_text, "READ_" + trim_right(entry.mode_name)))
      return CONVERTER_IMPORT(entry, converter_form::kCommand);
    if (event_message.value1 == entry.menu_id)
      return CONVERTER_IMPORT(entry, converter_form::kMenu);
  }
  return 0;
}

int WRITE_DATA_FILE(int& /*event_type*/, Event& event_message, std::string& command_text) {
  for (const data_file_form& form : kWriteForms) {
    const bool by_menu = event_message.value1 == form.item;
    if (!by_menu && !starts_with_keyword(command_text, form.keyword)) continue;
    if (DATA_SET_COUNT() == 0) {
      WRITE_LOG_LINE(std::string(form.keyword) + " IGNORED: NO DATA SET IS LOADED");
      fail_step(std::string(form.keyword) + ": no data set is loaded, nothing was written");
      return 1;
    }
    const std::string file_name = by_menu ? chosen_output_name(form) : text_after_keyword(command_text, form.keyword);
    if (!file_name.empty()) record_and_write(form, file_name);
    else if (!by_menu) refuse_write_of_no_file(form);
    return 1;
  }
  for (const converter_entry& entry : export_converters()) {
    if (starts_with_keyword(command_text, "WRITE_" + trim_right(entry.mode_name))) {
      EXPORT_THROUGH_CONVERTER(entry, converter_form::kCommand);
      return 1;
    }
    if (event_message.value1 == entry.menu_id) {
      EXPORT_THROUGH_CONVERTER(entry, converter_form::kMenu);
      return 1;
    }
  }
  return 0;
}

}  // namespace tervalix
