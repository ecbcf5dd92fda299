// The batch job queue. The dialog (or a replayed "Queue" line) names a
// template and a parameter file; the run copies both into the temp folder,
// writes one job command file per parameter line and runs it: here, in a
// further instance of the program waited for one after another, or through
// the shared queue folder and the queue runner. Elapsed times come from a
// monotonic clock.
#include "shell/batch_queue.h"

#include <chrono>
#include <optional>
#include <tuple>

#include "platform/busy_wait.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "resources/dialog_fields.h"
#include "numeric_text/bounded_lines.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/line_filler.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "session/text_file_services.h"
#include "shell/batch_queue_handoff.h"
#include "shell/command_files.h"
#include "shell/command_interpreter.h"
#include "shell/file_name_gate.h"

namespace tervalix {

namespace {

constexpr int kQueueDialog = ui::queue_jobs::kDialog;
constexpr int kSelectTemplate = 1055, kEditTemplate = 1056, kTemplateLabel = 1001;
constexpr int kCreateParameters = 1057, kMaskField = 1019;
constexpr int kSelectParameters = 1058, kEditParameters = 1059, kParameterLabel = 1002;
constexpr int kRunButton = 1061, kTestButton = 1060, kCancelButton = 2;
constexpr int kSaveLogsBox = 1021, kUseQueueBox = 1085;
constexpr int kExitLines = 5;
constexpr std::size_t kJobLineLength = 1024;
constexpr std::string_view kCreateParametersCommand = "Create Parameters File";

// What the session keeps between runs.
struct queue_settings {
  std::string template_name;
  std::string parameter_name;
  bool save_logs = false;
  bool use_queue = false;
  std::string queue_folder;
};

queue_settings& settings() { return session_part<queue_settings>(); }

// One run of the queue.
struct queue_run {
  bool test = false;
  std::string template_copy;
  std::string parameter_copy;
  std::string job_list;      // queue mode
  std::string job_file;      // local mode: one name, rewritten for every job
};

// Writes a file of the run (a job command file, a queue job file, the job
// list), which another program reads, through the filler: a line it refuses
// or a failed write is logged and ends the run.
bool write_run_file(const std::string& path, const std::vector<std::string>& lines) {
  line_filler filler("the batch file " + path);
  if (!filler.add(lines)) {
    WRITE_LOG_LINE("   " + filler.refusal());
    fail_step("Queue: " + filler.refusal() + "; no further job is run");
    return false;
  }
  if (write_file_atomically(path, filler.text())) return true;
  WRITE_LOG_LINE("   The file " + path + " could not be written");
  fail_step("Queue: the file " + path + " could not be written; no further job is run");
  return false;
}

std::string scratch_name(const std::string& extension) {
  const std::string name = TEMP_FOLDER() + RANDOM_NAME_20() + extension;
  WRITE_KILL_FILE_LINE(name);
  return name;
}

std::string recorded_keyword_line() {
  if (settings().use_queue) return "QUEUE  NO batch";
  return settings().save_logs ? "QUEUE YES" : "QUEUE  NO";
}

void queue_error(const std::string& text) {
  message_box(kButtonsOk, kIconExclamation, text, "Queue Error");
  fail_step("Queue: " + text);
}

// ---- The dialog ----

enum class dialog_choice { kCancel, kRun, kTest };

void refresh_dialog() {
  const bool have_template = !settings().template_name.empty();
  const bool have_parameters = !settings().parameter_name.empty();
  const auto state = [](bool usable) { return usable ? FieldState::kEnabled : FieldState::kDisabled; };
  set_field_state(kEditTemplate, state(have_template));
  put_field_text(kTemplateLabel, have_template ? settings().template_name : "");
  for (int field : {kEditParameters, kMaskField, kCreateParameters}) set_field_state(field, state(have_parameters));
  put_field_text(kParameterLabel, have_parameters ? settings().parameter_name : "");
  set_field_state(kRunButton, state(have_template && have_parameters));
  set_field_state(kTestButton, state(have_template && have_parameters));
}

// Lets the user choose a file; a cancel blanks the name.
void choose_file(std::string& name, const std::string& mask, const std::string& filters, const std::string& title) {
  name = choose_file_in_working_folder(
      {.kind = FileDialogRequest::kOpen, .title = title, .filters = filters, .default_name = mask});
}

void create_parameters_from_dialog() {
  // The chosen file is replaced whole: one the session writes would be lost.
  if (output_name_refused(kCreateParametersCommand, settings().parameter_name)) return;
  if (CREATE_PARAMETERS_FILE(settings().parameter_name, trim(get_field_text(kMaskField)))) return;
  queue_error("The Parameters File Could Not Be Written");
}

dialog_choice run_queue_dialog() {
  load_dialog(kQueueDialog);
  put_field_text(kMaskField, "*.dat");
  settings().queue_folder = batch_queue_folder();
  if (settings().queue_folder.empty()) set_field_state(kUseQueueBox, FieldState::kHidden);
  show_dialog(DialogShowKind::kOwnEventLoop);
  refresh_dialog();
  for (;;) {
    if (get_check_box(kUseQueueBox)) put_check_box(kSaveLogsBox, false);
    const Event event = next_own_loop_event(kCancelButton);
    if (event.kind == kEventExpose || event.kind == kEventResize) continue;
    const int id = event.kind == kEventCloseRequest ? kCancelButton : event.value1;
    switch (id) {
      case kCancelButton:
        unload_dialog();
        return dialog_choice::kCancel;
      case kSelectTemplate:
        choose_file(settings().template_name, "*.tpl", "Template Files [*.tpl]|*.tpl|All Files [*.*]|*.*|",
                    "Select the Template File");
        break;
      case kSelectParameters:
        choose_file(settings().parameter_name, "*.par", "Parameters Files [*.par]|*.par|All Files [*.*]|*.*|",
                    "Select the Parameter File");
        break;
      case kEditTemplate:
        EDIT_TEXT_FILE(settings().template_name, 1);
        continue;
      case kEditParameters:
        EDIT_TEXT_FILE(settings().parameter_name, 1);
        continue;
      case kCreateParameters:
        create_parameters_from_dialog();
        break;
      case kRunButton:
      case kTestButton:
        settings().save_logs = get_check_box(kSaveLogsBox);
        settings().use_queue = get_check_box(kUseQueueBox);
        if (settings().use_queue) settings().save_logs = false;
        unload_dialog();
        return id == kTestButton ? dialog_choice::kTest : dialog_choice::kRun;
      default:
        break;
    }
    refresh_dialog();
  }
}

// ---- The run ----

// Records the run's first line; a Test is only logged, since its keyword line
// alone would take the commands that follow it as names when replayed.
void record_keyword_line(const queue_run& run) {
  if (!run.test) WRITE_COMMAND_FILE_LINE(recorded_keyword_line());
  WRITE_LOG_LINE(recorded_keyword_line());
}

// Records the template and parameter names and logs them with the template's
// lines.
void record_names(const std::vector<std::string>& template_lines) {
  WRITE_COMMAND_FILE_LINE(settings().template_name);
  WRITE_LOG_LINE("Template File = " + settings().template_name);
  for (const std::string& line : template_lines) {
    if (line.empty() || line[0] != '!') WRITE_LOG_LINE("      " + trim_right(line));
  }
  WRITE_COMMAND_FILE_LINE(settings().parameter_name);
  WRITE_LOG_LINE("Paramters File = " + settings().parameter_name);
}

// Takes and drops what is queued after a job: what the wait kept from before
// it, and a close request the user made during it or since (true then).
bool drain_events_for_close() {
  while (std::optional<Event> event = poll_event()) {
    if (event->kind == kEventCloseRequest) return true;
    if (event->kind == kEventExpose) return false;
  }
  return false;
}

std::string seconds_required(long long seconds) {
  return std::string(12, ' ') + trim(format_values("(F10.2)", static_cast<double>(seconds))) + " sec. required";
}

// Reads the job's log; deletes a generated log afterwards.
job_log_reading read_job_log(const std::string& job_log, bool template_names_log) {
  const job_log_reading reading = READ_JOB_LOG(job_log);
  if (reading.found && !template_names_log) delete_file(job_log);
  return reading;
}

// Adds the job's log to the session log (Save Logs), a piece at a time; a log
// past its bound is refused, naming it and the bound.
void append_job_log(const std::string& job_log) {
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece;
  const std::string path = path_in_session_folder(job_log);
  const bounded_read outcome =
      for_each_bounded_line(path, kJobLogBound, kJobLineLength, [&piece](const std::string& line) {
        piece.append(trim_right(line)).push_back('\n');
        if (piece.size() >= kPiece) {
          piece.pop_back();
          WRITE_LOG_LINE(piece);
          piece.clear();
        }
        return true;
      });
  if (!piece.empty()) {
    piece.pop_back();
    WRITE_LOG_LINE(piece);
  }
  if (outcome == bounded_read::kTooLarge) WRITE_LOG_LINE("   " + bounded_read_refusal(outcome, job_log, kJobLogBound));
}

// Why a finished job counts as failed; "" when it did not fail. The job's
// program judged its own steps: its exit status says whether one failed, and
// its log names the first that did.
std::string job_failure(const ProcessResult& result, const job_log_reading& log) {
  std::vector<std::string> reasons;
  if (!result.started) reasons.push_back("it could not be started (" + result.error + ")");
  else if (result.exit_code != 0) reasons.push_back("it ended with status " + std::to_string(result.exit_code));
  if (!log.found) reasons.push_back("its log is missing");
  else if (!log.refusal.empty()) reasons.push_back(log.refusal);
  else if (!reasons.empty() && !log.failed_step.empty()) reasons.push_back("its log reports: " + log.failed_step);
  std::string text;
  for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

// Runs one job in a further instance of the program; false when the run
// must end (a close request, an aborted job). A job that failed is logged as
// such, and the run goes on.
bool run_local_job(const queue_run& run, const std::string& job_log, bool template_names_log) {
  delete_file(job_log);  // a log left by an earlier run is never taken for this job's
  const auto start = std::chrono::steady_clock::now();
  ProcessResult result;
  {
    // The windows keep painting while the job runs, and take no command.
    busy_wait wait(BusyWaitKind::kUntilDone);
    result = run_program_instance(program_path(), run.job_file, ROOT_FOLDER(),
                                  [&wait] { return wait.cancel_requested(); });
  }
  if (drain_events_for_close()) return false;
  if (settings().save_logs) append_job_log(job_log);
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  WRITE_LOG_LINE(seconds_required(elapsed.count()));
  const job_log_reading log = read_job_log(job_log, template_names_log);
  if (log.aborted) {
    WRITE_LOG_LINE(kJobAbortedLine);
    return false;
  }
  if (const std::string failure = job_failure(result, log); !failure.empty()) {
    WRITE_LOG_LINE("   The job failed: " + failure);
    fail_step("Queue: a job failed: " + failure);
  }
  return true;
}

// Writes, places and lists the job's files in queue mode; false when a
// copy into the queue folder failed for good.
bool queue_job(const queue_run& run, const std::string& job_name, const std::vector<std::string>& lines) {
  const std::string job_file = TEMP_FOLDER() + job_name + ".bat";
  const std::string queue_job_file = TEMP_FOLDER() + job_name + "_.bat";
  if (!write_run_file(job_file, lines) || !place_in_queue(job_file, settings().queue_folder)) return false;
  if (!write_run_file(queue_job_file, queue_job_file_lines(job_name + ".bat", PROGRAM_BASE_NAME())) ||
      !place_in_queue(queue_job_file, settings().queue_folder)) {
    return false;
  }
  const std::string list_line = job_list_line(job_name + "_.bat");
  if (const std::string refusal = line_refusal(list_line, 1, "a job", "the job list " + run.job_list);
      !refusal.empty()) {
    WRITE_LOG_LINE("   " + refusal);
    fail_step("Queue: " + refusal + "; no further job is run");
    return false;
  }
  APPEND_LINE_TO_FILE(run.job_list, list_line);
  return true;
}

// One job per parameter line, a blank one too (a template without
// placeholders is repeated that way). False when the run gave up or was
// ended before the end of the parameter file.
bool run_jobs(const queue_run& run, const std::vector<std::string>& template_lines,
              const std::vector<std::string>& parameter_lines) {
  std::size_t number = 0;
  for (const std::string& parameter_line : parameter_lines) {
    ++number;
    const std::string line = trim_right(left_adjusted(parameter_line));
    // The log is read by others too: a line with a control character is
    // shown masked there (its job is refused below).
    const std::string shown = shown_on_a_line(line);
    set_status_text(3, shown);
    WRITE_LOG_LINE("      " + shown);
    parameter_fields fields = parse_parameter_fields(line);
    for (std::string& field : fields) {
      for (char& c : field) c = c == '\\' ? '/' : c;
    }
    std::string job_log = TEMP_FOLDER() + RANDOM_NAME_20() + ".log";
    bool template_names_log = false;
    std::string refusal;
    const std::vector<std::string> lines =
        job_command_lines(template_lines, fields, !settings().use_queue, job_log, template_names_log, &refusal);
    if (!refusal.empty()) {
      // The job file would hand the program that runs it lines of the
      // value's choosing: the job is not made, and the run goes on.
      const std::string not_run = "The job of parameter line " + std::to_string(number) + " is not run: " + refusal;
      WRITE_LOG_LINE("   " + not_run);
      fail_step("Queue: " + not_run);
      if (run.test) return true;
      continue;
    }
    // A log the template names is deleted before its job runs, and the job
    // writes it anew: one the session writes would be lost.
    if (template_names_log && output_name_refused("Queue", job_log)) {
      if (run.test) return true;
      continue;
    }
    if (settings().use_queue) {
      if (!queue_job(run, "BQ_" + RANDOM_NAME_20(), lines)) return false;
    } else {
      if (!write_run_file(run.job_file, lines)) return false;
      if (run.test) EDIT_TEXT_FILE(run.job_file, 1);
      if (!run_local_job(run, job_log, template_names_log)) return false;
    }
    if (run.test) return true;
  }
  return true;
}

// The sign that a whole run did its work.
std::string run_done_text(std::size_t jobs) {
  const std::string count = std::to_string(jobs) + (jobs == 1 ? " job" : " jobs");
  if (settings().use_queue) return count + " placed in the batch queue";
  return "Batch run done: " + count + " run" + (settings().save_logs ? ", their logs added to the session log" : "");
}

void run_queue(bool test) {
  if (!file_exists(settings().template_name)) return queue_error("Template File Does Not Exist");
  if (!file_exists(settings().parameter_name)) return queue_error("Parameters File Does Not Exist");
  if (settings().use_queue && settings().queue_folder.empty()) return queue_error("BATCH_QUEUE Is Not Set");
  queue_run run;
  run.test = test;
  record_keyword_line(run);
  run.template_copy = scratch_name(".tpl");
  WRITE_LOG_LINE("copy \"" + settings().template_name + "\" \"" + run.template_copy + "\"");
  if (!copy_with_attempts(settings().template_name, run.template_copy)) return;
  run.parameter_copy = scratch_name(".par");
  if (!copy_with_attempts(settings().parameter_name, run.parameter_copy)) return;
  std::vector<std::string> template_lines;
  std::vector<std::string> parameter_lines;
  // The user's files are named in a refusal; their copies are what is read.
  for (const auto& [copy, name, bound, lines] :
       {std::tuple{run.template_copy, settings().template_name, kTemplateFileBound, &template_lines},
        std::tuple{run.parameter_copy, settings().parameter_name, kParameterFileBound, &parameter_lines}}) {
    if (const bounded_read outcome = read_bounded_lines(copy, bound, kJobLineLength, *lines);
        outcome != bounded_read::kRead) {
      const std::string refusal = bounded_read_refusal(outcome, name, bound);
      WRITE_LOG_LINE(refusal);
      return queue_error(refusal);
    }
  }
  if (!test) record_names(template_lines);
  enter_session_folder(ROOT_FOLDER());
  if (settings().use_queue) {
    run.job_list = scratch_name(".lst");
    if (!write_run_file(run.job_list, {})) return;
  } else {
    run.job_file = scratch_name(".bat");
  }
  const bool completed = run_jobs(run, template_lines, parameter_lines);
  if (settings().use_queue && completed) START_BATCH_QUEUE(run.job_list);
  set_status_text(3, "");
  if (completed && !test) show_status_message(run_done_text(parameter_lines.size()));
}

// A template line with the job's fields filled in. A line the command
// interpreter reads (a DOS line, as written or as filled) takes only what the
// filler lets into a DOS line: plain names and numbers, each as the text of
// one word, none shaped as an option, so that no value becomes a command or
// an option; any other value leaves the line out of the job, as a comment,
// and the log names the value, why, and the line. (A line end, NUL or other
// control character is refused by the filler for every line of the job.)
std::string fill_template_line(const std::string& template_line, const parameter_fields& fields) {
  std::string line = template_line;
  EXPAND_FILE_NAME_FIELDS(line, fields, '/');
  if (!starts_with_keyword(template_line, "DOS") && !starts_with_keyword(line, "DOS")) return line;
  if (unsafe_line_character(line) != std::string::npos) return line;  // the filler refuses the job
  line = template_line;
  std::string refused;
  if (expand_file_name_fields_for_shell(line, fields, '/', refused)) return line;
  const dos_value_fault fault = dos_value_fault_of(refused);
  const std::string why = fault == dos_value_fault::kNone
                              ? "holds blanks that cannot be quoted where its placeholder stands"
                              : dos_value_fault_words(fault);
  WRITE_LOG_LINE("Queue: the value \"" + printable_excerpt(refused, 1024) + "\" " + why +
                 "; the line is left out: " + printable_excerpt(template_line));
  return "! left out: " + template_line;
}

}  // namespace

int QUEUE_BATCH_JOBS(int& /*event_type*/, Event& event_message, std::string& command_text) {
  const bool replay = starts_with_keyword(command_text, "Queue");
  if (!replay && event_message.value1 != kQueueBatchJobsItem) return 0;
  const std::string folder_at_entry = session_folder();
  const int dialog_at_entry = current_dialog();
  bool test = false;
  bool run = true;
  if (replay) {
    settings().save_logs = index_no_case(command_text, "YES") > 0;
    settings().use_queue = index_no_case(command_text, "batch") > 0;
    if (settings().use_queue) settings().save_logs = false;
    settings().template_name = NEXT_COMMAND_LINE();
    settings().parameter_name = NEXT_COMMAND_LINE();
    settings().queue_folder = batch_queue_folder();
    run = !name_refused("Queue", settings().template_name) && !name_refused("Queue", settings().parameter_name);
  } else {
    const dialog_choice choice = run_queue_dialog();
    run = choice != dialog_choice::kCancel;
    test = choice == dialog_choice::kTest;
  }
  if (run) run_queue(test);
  if (dialog_at_entry != 0 && select_dialog(dialog_at_entry) && !dialog_visible()) show_dialog();
  enter_session_folder(folder_at_entry);
  return 1;
}

bool CREATE_PARAMETERS_FILE(const std::string& parameter_file, const std::string& mask) {
  const auto last = parameter_file.rfind('/');
  const std::string folder = last == std::string::npos ? std::string() : parameter_file.substr(0, last + 1);
  std::string text;
  for (const std::string& name : list_files(folder, mask)) {
    // A name with a line end would make lines, and so jobs, of its own.
    if (name_refused(kCreateParametersCommand, name)) continue;
    const std::string line = name.find(' ') != std::string::npos ? "\"" + name + "\"" : name;
    // The run reads each line back as fields: a name that does not come back
    // whole as the first field (a double quote in it, a blank at an end)
    // would give its job another file.
    if (const parameter_fields fields = parse_parameter_fields(line); fields[0] != name || !fields[1].empty()) {
      const std::string refusal = std::string(kCreateParametersCommand) + ": the name \"" + printable_excerpt(name) +
                                  "\" cannot be one field of a parameter line (a double quote, or a blank at "
                                  "an end); it is left out";
      WRITE_LOG_LINE(refusal);
      message_box(kButtonsOk, kIconExclamation, refusal + ".", "Queue Error");
      fail_step(refusal);
      continue;
    }
    text += line + "\n";
  }
  return write_file_atomically(parameter_file, text);
}

std::vector<std::string> job_command_lines(const std::vector<std::string>& template_lines,
                                           const parameter_fields& fields, bool add_log_line,
                                           std::string& job_log, bool& template_names_log, std::string* refusal) {
  line_filler job("the job command file");
  template_names_log = false;
  std::size_t template_number = 0;
  for (const std::string& template_line : template_lines) {
    ++template_number;
    if (!template_line.empty() && template_line[0] == '!') continue;
    std::string line = fill_template_line(left_adjusted(template_line), fields);
    if (starts_with_keyword(line, "EXIT")) break;
    if (!job.add(line, "filled from template line " + std::to_string(template_number))) break;
    if (starts_with_keyword(line, "SAVE_AS_LOG")) {
      job_log = text_after_keyword(line, "SAVE_AS_LOG");
      template_names_log = true;
    }
  }
  if (add_log_line && !template_names_log) job.add("SAVE_AS_LOG " + job_log, "the job's log");
  for (int i = 0; i < kExitLines; ++i) job.add("EXIT");
  if (refusal) *refusal = job.refusal();
  if (job.refused()) return {};
  return job.lines();
}

job_log_reading READ_JOB_LOG(const std::string& job_log) {
  job_log_reading reading;
  const std::string path = path_in_session_folder(job_log);
  const bounded_read outcome =
      for_each_bounded_line(path, kJobLogBound, kJobLineLength, [&reading](const std::string& line) {
        // The program's own line alone, as it writes it from the line's
        // first column: a line of a job's data or values (a comment it
        // logs, a command it names) holds more, or begins elsewhere.
        if (trim_right(line) == kJobAbortedLine) {
          reading.aborted = true;
          return false;
        }
        if (reading.failed_step.empty() && line.starts_with(kStepFailedLead))
          reading.failed_step = printable_excerpt(trim(line));
        return true;
      });
  reading.found = outcome != bounded_read::kCannotOpen;
  if (outcome != bounded_read::kRead && reading.found) {
    reading.aborted = false;
    reading.refusal = bounded_read_refusal(outcome, job_log, kJobLogBound);
  }
  return reading;
}

}  // namespace tervalix
