// The batch job queue: runs the program unattended over many data files. A
// template command file with file-name placeholders is expanded over the
// lines of a parameter file into one job command file per line; each job runs
// here in a further instance of the program (local mode) or goes into the
// shared queue folder for the queue runner (queue mode).
#pragma once

#include <string>
#include <vector>

#include "platform/events.h"
#include "shell/file_name_fields.h"

namespace tervalix {

// Menu item kQueueBatchJobsItem opens the queue dialog; a command line beginning with
// "Queue" replays a recorded run, its template and parameter names on the
// two lines that follow. Answers 1 when it took the event.
int QUEUE_BATCH_JOBS(int& event_type, Event& event_message, std::string& command_text);

// Writes into the parameter file the names of the files of its folder that
// match mask, one a line, in double quotes when they hold a blank; no
// matching file leaves the file empty. A name that a line cannot hold as its
// one field (a control character, a double quote that would end the field,
// a blank at an end) is left out, told and a failed step. False when the
// file cannot be written.
bool CREATE_PARAMETERS_FILE(const std::string& parameter_file, const std::string& mask);

// The lines of one job command file: the template lines (comment lines
// dropped, up to the first EXIT line) left-adjusted and expanded with the
// fields, a "SAVE_AS_LOG <job_log>" line when add_log_line is set and the
// template names no log itself, and five EXIT lines. job_log comes back as
// the log the job saves: the template's own, or the one given. The lines pass
// the filler (line_filler.h): when one would hold a line end, NUL or other
// control character, no line comes back and refusal (when given) names it;
// otherwise refusal comes back empty.
std::vector<std::string> job_command_lines(const std::vector<std::string>& template_lines,
                                           const parameter_fields& fields, bool add_log_line,
                                           std::string& job_log, bool& template_names_log,
                                           std::string* refusal = nullptr);

// The line the program writes to its log when the user aborts: a job's log
// that holds it, as written (trailing blanks aside), ends the batch run.
inline constexpr const char* kJobAbortedLine = "Aborted by the user";

// What a job's log tells: whether it exists, whether the user aborted the
// job (a line that is the program's abort line itself, kJobAbortedLine: no
// other text of a line, and no exit status, ends the run), the first line
// in which the job's run named a failed step (masked as an error line
// quotes), and why a log past its bound (kJobLogBound) or not a regular file
// was not read.
struct job_log_reading {
  bool found = false;
  bool aborted = false;
  std::string failed_step;
  std::string refusal;
};
job_log_reading READ_JOB_LOG(const std::string& job_log);


}  // namespace tervalix
