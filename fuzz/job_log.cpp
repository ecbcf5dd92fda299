// Fuzz target of the batch queue's reading of a job's log (READ_JOB_LOG):
// the input is the log a job left. The reading must end the batch exactly
// when a line of the log, its line end and trailing blanks aside, is the
// program's own abort line, and report as the failed step only a line of the
// log that names one (masked as error lines are); a log is read a line at a
// time, so its memory stays small whatever its lines.
#include <cstdlib>
#include <string>

#include "quiet_session.h"
#include "numeric_text/text_utils.h"
#include "shell/batch_queue.h"
#include "shell/command_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string log = fuzzing::scratch_folder() + "job.log";
  fuzzing::write_file(log, text);
  const job_log_reading reading = READ_JOB_LOG(log);
  if (!reading.found || !reading.refusal.empty()) std::abort();  // a small regular file is always read
  // The lines as the reader takes them: to each line feed, one carriage
  // return before it dropped, cut at 1024 characters.
  bool aborted = false;
  bool failed_step_is_a_line = reading.failed_step.empty();
  for (std::string line : fuzzing::lines_of(text)) {
    if (line.size() > 1024) line.resize(1024);
    else if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim_right(line) == kJobAbortedLine) {
      aborted = true;
      break;
    }
    if (!failed_step_is_a_line && line.starts_with(kStepFailedLead) &&
        printable_excerpt(trim(line)) == reading.failed_step)
      failed_step_is_a_line = true;
  }
  if (aborted != reading.aborted) std::abort();
  if (!reading.aborted && !failed_step_is_a_line) std::abort();
  return 0;
}
