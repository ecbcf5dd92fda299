// The import and the export through a converter. Both log their command,
// name the scratch files, gather the answers (from the questions of the
// converter's description file in the menu form, from the following command
// lines in the command form), write the parameter file and run the converter;
// its status file then decides. The command and its answers are recorded in
// the session command file only when the converter actually runs, closed by
// "<EOF>", so that a replay repeats exactly the conversions that were made.
#include "shell/converter_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/converter_runner.h"
#include "data/converter_workbook.h"
#include "data/data_store.h"
#include "data/native_reader.h"
#include "data/native_writer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/named_files.h"
#include "platform/questions.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/line_filler.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/file_name_gate.h"
#include "shell/common_commands.h"

namespace tervalix {
namespace {

constexpr int kQuestionDialog = ui::converter_question::kDialog;
constexpr int kPromptField = ui::converter_question::kPrompt;
constexpr int kRealField = ui::converter_question::kRealValue;
constexpr int kIntegerField = ui::converter_question::kIntegerValue;
constexpr int kOkButton = ui::converter_question::kOkButton;
constexpr int kCancelButton = ui::converter_question::kCancelButton;
constexpr int kDialogStep = 100;  // each question dialog this much further right and down

enum class direction { kImport, kExport };
enum class asked { kAnswered, kCancelled, kFailed };

// A workbook handed to the converter as the text it was converted into.
struct converted_workbook {
  std::string text_file;
  std::string workbook;  // as the user named it
  std::string sheet;
};

struct conversion {
  const converter_entry& entry;
  converter_form form;
  direction way;
  std::string mode;     // the mode name without trailing blanks
  std::string command;  // "READ_" or "WRITE_" + mode
  converter_scratch scratch;
  std::vector<std::string> answers;   // as the converter gets them
  std::vector<std::string> recorded;  // as the command history keeps them: a workbook by its own name
  std::string first_file;             // the first file the user named, as named
  std::string reason;                 // why the converter failed, in its own words
  std::vector<converted_workbook> workbooks;
};

conversion start_conversion(const converter_entry& entry, converter_form form, direction way,
                            const std::string& parameter_extension) {
  const std::string mode = trim_right(entry.mode_name);
  const std::string command = (way == direction::kImport ? "READ_" : "WRITE_") + mode;
  WRITE_LOG_LINE(command);
  return conversion{entry, form, way, mode, command, PREPARE_CONVERTER_SCRATCH(parameter_extension), {}, {}, {}, {}, {}};
}

// ---- The command form ------------------------------------------------------

// The following command lines up to "<EOF>" (anywhere in the line for an
// import, at its start for an export) or a blank line, each logged.
std::vector<std::string> command_answers(direction way) {
  std::vector<std::string> answers;
  for (std::string line = NEXT_COMMAND_LINE(); !line.empty(); line = NEXT_COMMAND_LINE()) {
    const int at = index_no_case(line, "<EOF>");
    if (way == direction::kImport ? at > 0 : at == 1) break;
    answers.push_back(trim_right(line));
    WRITE_LOG_LINE(shown_on_a_line(answers.back()));
  }
  return answers;
}

// The foreign file of a replayed import: its first answer, when the
// converter's first question asks for a file.
std::string first_file_answer(const conversion& c) {
  converter_description description;
  if (c.recorded.empty() || !READ_CONVERTER_DESCRIPTION(c.entry.program, description)) return std::string();
  return description.file_questions > 0 ? c.recorded.front() : std::string();
}

// The answer the converter gets for a chosen file: a workbook is converted
// to text first (when the workbook converter can run). False, with the
// workbook converter's reason, when that fails. Whether it can run is asked
// for workbooks only: the check starts a process.
bool converter_file_answer(conversion& c, const std::string& chosen, std::string& answer) {
  answer = chosen;
  if (!is_workbook_name(chosen) || EXCEL_PRESENT() != 1) return true;
  std::string sheet;
  answer = CONVERT_WORKBOOK(chosen, &c.reason, &sheet);
  if (!answer.empty()) c.workbooks.push_back({answer, chosen, sheet});
  return !answer.empty();
}

// A converter's line with every converted workbook named as the user named
// it, and its text's lines and columns as the sheet's cells: no message
// names a scratch file, which is gone once the conversion ends.
std::string in_workbook_words(const conversion& c, const std::string& line) {
  std::string words = line;
  for (const converted_workbook& book : c.workbooks)
    words = workbook_words(words, book.text_file, book.workbook, book.sheet);
  return words;
}

// The answers of a replayed import: a workbook named in them is converted
// again, as it was when the import was first made.
bool replayed_import_answers(conversion& c) {
  c.recorded = command_answers(c.way);
  c.first_file = first_file_answer(c);
  for (const std::string& line : c.recorded) {
    c.answers.emplace_back();
    if (!converter_file_answer(c, line, c.answers.back())) return false;
  }
  return true;
}

// ---- The menu form ---------------------------------------------------------

// Takes events until the question dialog's OK (true) or Cancel (false); every
// other event is passed over. The caller's event stays the menu item that
// started the conversion, so that no handler after it mistakes the dialog's
// buttons for its own. With nobody to answer, the default button (OK) counts
// once no event is queued.
bool wait_for_question_answer() {
  for (;;) {
    const std::optional<Event> next = kit_is_interactive() ? std::optional<Event>(wait_event()) : poll_event();
    if (!next) return true;
    if (next->window != kQuestionDialog || next->kind != kEventPushButton) continue;
    if (next->value1 == kOkButton) return true;
    if (next->value1 == kCancelButton) return false;
  }
}

// The text of a real answer: ten significant digits, fixed-point from 0.1 up
// to 10^10, else in exponent form.
std::string real_answer_text(double value) { return trim(format_values("(1P,G20.10)", value)); }

std::string question_title(const conversion& c, bool integer) {
  if (c.way == direction::kImport)
    return c.mode + (integer ? " input requires a knowledge of ..." : " requires a knowledge of");
  return c.mode + (integer ? " output requires a knowledge of ..." : " output requires a knowledge of");
}

// One integer or real question in dialog 102 at the given place.
bool ask_number(conversion& c, const converter_question& question, int place) {
  const bool integer = question.kind == converter_question::kInteger;
  const int previous = current_dialog();
  load_dialog(kQuestionDialog);
  set_field_state(integer ? kRealField : kIntegerField, FieldState::kHidden);
  set_field_range(integer ? kIntegerField : kRealField, question.lowest, question.highest);
  if (integer) {
    put_field_integer(kIntegerField, static_cast<int>(question.value_default));
  } else {
    put_field_double(kRealField, question.value_default, "(1PG15.5)");
  }
  put_field_text(kPromptField, trim_right(question.prompt));
  set_dialog_title(question_title(c, integer));
  show_dialog(DialogShowKind::kOwnEventLoop, place * kDialogStep, place * kDialogStep);
  const bool accepted = wait_for_question_answer();
  select_dialog(kQuestionDialog);
  if (accepted && integer) {
    c.answers.push_back(std::to_string(get_field_integer(kIntegerField)));
    c.recorded.push_back(c.answers.back());
  } else if (accepted) {
    double value = get_field_double(kRealField);
    if (question.lowest <= question.highest) value = std::clamp(value, question.lowest, question.highest);
    c.answers.push_back(real_answer_text(value));
    c.recorded.push_back(c.answers.back());
  }
  hide_dialog();
  unload_dialog_back_to(previous);
  return accepted;
}

std::string file_filters(const conversion& c, const std::string& pattern) {
  if (c.way == direction::kExport)
    return c.mode + " Files (" + pattern + ") |" + pattern + "|" + " All Files (*.*) |*.*|";
  if (EXCEL_PRESENT() == 1)
    return c.mode + " Files (" + pattern + ") | " + pattern + "|" +
           " Excel Files (*.xls,*.xlsx,*.xlsm,*.xlsb,*.xml)|*.xls;*.xlsx;*.xlsm;*.xlsb;*.xml|" +
           " All Files (*.*)|*.*|";
  return c.mode + " Files (" + pattern + ") |" + pattern + "|" + " All Files (*.*)|*.*|";
}

// The export's default output name: the current set's handle up to its
// first point, "_." and the pattern after its first point.
std::string default_export_name(const std::string& pattern) {
  const std::string handle = DATA_SET_HANDLE(CURRENT_DATA_SET());
  const std::size_t handle_point = handle.find('.');
  const std::size_t pattern_point = pattern.find('.');
  const std::string stem = handle_point == std::string::npos ? std::string() : handle.substr(0, handle_point);
  const std::string type = pattern_point == std::string::npos ? pattern : pattern.substr(pattern_point + 1);
  return trim(stem + "_." + trim_right(type));
}

// One file question: an existing file to read (a workbook is converted to
// text first) or a file to write.
asked ask_file(conversion& c, const converter_question& question) {
  const std::string pattern = trim_right(question.pattern);
  FileDialogRequest request;
  request.title = trim_right(question.title);
  request.filters = file_filters(c, pattern);
  if (c.way == direction::kImport) {
    request.kind = FileDialogRequest::kOpen;
    request.default_name = WORKING_FOLDER() + pattern;
    request.must_exist = true;
  } else {
    request.kind = FileDialogRequest::kSave;
    request.default_name = default_export_name(pattern);
    request.confirm_overwrite = true;
  }
  const std::string name = choose_file_in_working_folder(request);
  if (name.empty()) return asked::kCancelled;
  if (c.first_file.empty()) c.first_file = name;
  std::string answer = name;
  if (c.way == direction::kImport && !converter_file_answer(c, name, answer)) return asked::kFailed;
  c.answers.push_back(answer);
  c.recorded.push_back(name);
  return asked::kAnswered;
}

// Every question of the converter's description file, in its order.
asked ask_questions(conversion& c) {
  converter_description description;
  if (!READ_CONVERTER_DESCRIPTION(c.entry.program, description)) return asked::kFailed;
  int place = 0;
  for (const converter_question& question : description.questions) {
    if (question.kind == converter_question::kFile) {
      const asked outcome = ask_file(c, question);
      if (outcome != asked::kAnswered) return outcome;
    } else if (!ask_number(c, question, place++)) {
      return asked::kCancelled;
    }
  }
  return asked::kAnswered;
}

// ---- The run ---------------------------------------------------------------

// Gathers the answers in the form's way: the menu form's questions may be
// cancelled; a description file or a workbook that cannot be read fails.
asked gather_answers(conversion& c) {
  if (c.form == converter_form::kMenu) return ask_questions(c);
  if (c.way == direction::kImport) return replayed_import_answers(c) ? asked::kAnswered : asked::kFailed;
  c.answers = c.recorded = command_answers(c.way);
  c.first_file = first_file_answer(c);
  return asked::kAnswered;
}

// Writes the parameter file, records the command with its answers and runs
// the converter. The verdict counts a converter that could not be run, or
// did not end normally, as an error.
converter_verdict run_conversion(conversion& c) {
  std::vector<std::string>& lines = c.scratch.parameter_lines;
  lines.insert(lines.end(), c.answers.begin(), c.answers.end());
  if (c.way == direction::kImport) lines.push_back("<EOF>");
  std::string refusal;
  if (!WRITE_CONVERTER_PARAMETER_FILE(c.scratch, &refusal)) {
    // A line the filler refused: nothing is written, recorded or run.
    if (!refusal.empty()) {
      c.reason = in_workbook_words(c, refusal);
      WRITE_LOG_LINE("CONVERSION REFUSED: " + c.reason);
    } else {
      WRITE_LOG_LINE("COULD NOT WRITE THE PARAMETER FILE " + TEMP_FOLDER() + c.scratch.parameter_name);
    }
    converter_verdict not_run;
    not_run.error = true;
    return not_run;
  }
  WRITE_COMMAND_FILE_LINE(c.command);
  for (const std::string& answer : c.recorded) WRITE_COMMAND_FILE_LINE(answer);
  WRITE_COMMAND_FILE_LINE("<EOF>");
  const bool ran = RUN_CONVERTER(c.entry.program, c.scratch.parameter_name);
  converter_verdict verdict = COPY_STATUS_TO_LOG(c.entry.program, c.scratch.status_file,
                                                 [&c](const std::string& line) { return in_workbook_words(c, line); });
  if (!ran) verdict.error = true;
  c.reason = verdict.reason;
  return verdict;
}

// The file the user named as a message shows it: a name holding a line end
// or another control character (refused on its way to the converter) masked,
// so that the log and a box stay on their lines.
std::string shown_file(const conversion& c) { return shown_on_a_line(c.first_file); }

// The file the user named (the command when none was named yet), and the
// converter's reason on the lines below it.
std::string user_file_and_reason(const conversion& c) {
  const std::string file = c.first_file.empty() ? c.command : shown_file(c);
  return c.reason.empty() ? file : file + "\n" + c.reason;
}

// told_already: the reader of the converted file showed its own box.
int import_failed(const conversion& c, bool told_already = false) {
  if (c.form == converter_form::kMenu) {
    WRITE_LOG_LINE("ERROR READING DATA FILE " + (c.first_file.empty() ? c.command : shown_file(c)));
    if (!told_already)
      message_box(kButtonsOk, kIconExclamation, user_file_and_reason(c), "Could Not Read The Data File");
  } else {
    WRITE_LOG_LINE("READ FAILED");
    const std::string command = c.first_file.empty() ? c.command : c.command + " " + shown_file(c);
    end_run_after_failed_read(command, c.reason.empty() ? "the conversion gave no data set" : c.reason);
  }
  return 0;
}

// The user hears why (the converter's reason), and the run has failed.
void export_failed(const conversion& c) {
  const std::string target = c.first_file.empty() ? c.command : shown_file(c);
  WRITE_LOG_LINE(c.form == converter_form::kMenu ? "ERROR WRITING DATA FILE " + target : std::string("WRITE FAILED"));
  message_box(kButtonsOk, kIconExclamation, user_file_and_reason(c), "Could Not Write The Data File");
  fail_step(c.command + " " + target + ": " + (c.reason.empty() ? "the conversion failed" : c.reason));
}

}  // namespace

int CONVERTER_IMPORT(const converter_entry& entry, converter_form form) {
  conversion c = start_conversion(entry, form, direction::kImport, ".tmp");
  const asked outcome = gather_answers(c);
  if (outcome == asked::kCancelled) return 0;
  if (outcome == asked::kFailed) return import_failed(c);
  const converter_verdict verdict = run_conversion(c);
  if (verdict.error) return import_failed(c);
  if (form == converter_form::kMenu && verdict.aborted) {
    WRITE_LOG_LINE("USER ABORTED READING DATA FILE " + c.scratch.data_file);
    return 0;
  }
  if (!file_exists(c.scratch.data_file)) return import_failed(c);
  // The set is named after the foreign file, not after the scratch file.
  const std::string record_name = c.first_file.empty() ? c.scratch.data_file : c.first_file;
  int status = 0;
  const int boxes_before = message_boxes_asked();
  READ_NATIVE_DATA_FILE(c.scratch.data_file, record_name, status, form == converter_form::kMenu ? 0 : 1);
  if (status != 0) return import_failed(c, message_boxes_asked() != boxes_before);
  DELETE_CONVERTER_SCRATCH(c.scratch);
  return 1;
}

void EXPORT_THROUGH_CONVERTER(const converter_entry& entry, converter_form form) {
  const std::string command = "WRITE_" + trim_right(entry.mode_name);
  if (CURRENT_DATA_SET() == 0) {
    // A replayed command's answers are taken along, so that none runs as a command.
    if (form == converter_form::kCommand) command_answers(direction::kExport);
    WRITE_LOG_LINE(command + " IGNORED: NO DATA SET IS LOADED");
    fail_step(command + ": no data set is loaded, nothing was written");
    return;
  }
  conversion c = start_conversion(entry, form, direction::kExport, form == converter_form::kMenu ? ".bat" : ".tmp");
  const asked outcome = gather_answers(c);
  if (outcome == asked::kCancelled) return;
  if (outcome == asked::kFailed) return export_failed(c);
  // Judged as the converter will read it: another spelling of a file the
  // session holds (a backslash for a slash, a leading blank) is that file.
  if (output_name_refused(command, converter_answer_path(c.first_file, WORKING_FOLDER()))) return;
  if (!WRITE_NATIVE_DATA_FILE(c.scratch.data_file)) {
    WRITE_LOG_LINE("COULD NOT WRITE THE SCRATCH DATA FILE " + c.scratch.data_file);
    return export_failed(c);
  }
  const converter_verdict verdict = run_conversion(c);
  DELETE_CONVERTER_SCRATCH(c.scratch);
  if (verdict.error) return export_failed(c);
  if (form == converter_form::kMenu && verdict.aborted) {
    WRITE_LOG_LINE("USER ABORTED WRITING DATA FILE " + (c.first_file.empty() ? c.command : c.first_file));
  } else if (!verdict.aborted) {
    show_status_message("Data written to " + (c.first_file.empty() ? c.command : c.first_file));
  }
}

}  // namespace tervalix
