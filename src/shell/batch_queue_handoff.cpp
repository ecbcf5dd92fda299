// Queue mode of the batch job queue: the placing of files into the queue
// folder and the start of the queue runner.
#include "shell/batch_queue_handoff.h"

#include <cerrno>

#include "platform/busy_wait.h"
#include "platform/files.h"
#include "platform/process.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/command_interpreter.h"
#include "shell/file_system_commands.h"

namespace tervalix {

namespace {

// A copy that keeps failing waits 19 times, since no pause follows the last attempt: 19 x 200
// hundredths is 38 seconds of pauses before the run gives up.
constexpr int kQueueCopyAttempts = 20;
constexpr int kQueueCopyPauseHundredths = 200;

std::string file_name_of(const std::string& path) {
  const auto last = path.rfind('/');
  return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace

std::string batch_queue_folder() {
  std::string folder = trim(environment_variable("BATCH_QUEUE"));
  // Callers append names directly, so "/q" becomes "/q/". An empty value stays empty: a slash
  // added here would name the root and defeat the callers' test for an unset folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string job_list_line(const std::string& queue_job_file_name) { return "!\"" + queue_job_file_name + "\""; }

bool copy_with_attempts(const std::string& from, const std::string& to) {
  for (int attempt = 1; attempt <= kQueueCopyAttempts; ++attempt) {
    // Cleared before each attempt so that the code logged below cannot be left over from an
    // earlier call.
    errno = 0;
    if (copy_file(from, to)) return true;
    log_file_error(errno);
    if (attempt < kQueueCopyAttempts) pause_hundredths(kQueueCopyPauseHundredths);
  }
  fail_step("Queue: " + from + " could not be copied to " + to + " in " + std::to_string(kQueueCopyAttempts) +
            " attempts; no further job is run");
  return false;
}

bool place_in_queue(const std::string& temp_file, const std::string& queue_folder) {
  // The name must survive the move, because the queue job file refers to its job file by bare
  // name. The temp file is deleted only after a successful copy, so a failure leaves it in place.
  if (!copy_with_attempts(temp_file, queue_folder + file_name_of(temp_file))) return false;
  delete_file(temp_file);
  return true;
}

void START_BATCH_QUEUE(const std::string& job_list) {
  const std::string runner = ROOT_FOLDER() + "batch_queue";
  WRITE_LOG_LINE("   Call IOsCommand(\"" + runner + "\" -@ " + job_list + ")");
  ProcessRequest request;
  request.set_arguments(program_arguments(runner).option("-@").name(job_list, "the job list"));
  request.visible = true;
  // The program takes no input until the queue runner ends, but its
  // windows keep painting.
  const ProcessResult result = run_program_painting(request, BusyWaitKind::kUntilDone);
  // The exit status is looked at only for a runner that started; a failed start falls through to
  // the error lines below.
  if (result.started) {
    if (result.exit_code != 0) {
      const std::string failure = "batch_queue ended with status " + std::to_string(result.exit_code) +
                                  "; failed jobs are kept in " + batch_queue_folder() + "failed";
      WRITE_LOG_LINE("  " + failure);
      fail_step("Queue: " + failure);
    }
    return;
  }
  // These five numbers are fixed; the actual reason is in the line logged next.
  WRITE_LOG_LINE(format_values("(A,5I5)", std::string("  error ="), 1, 0, 0, 0, 0));
  WRITE_LOG_LINE("  " + result.error);
  fail_step("Queue: batch_queue could not be started: " + result.error);
}

}  // namespace tervalix
