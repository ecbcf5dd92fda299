/*
 * Builds the text of a job script and runs nothing itself. Names known here are quoted once and
 * spliced into the lines; folders stay shell variables, resolved only when the script runs.
 */
#include "shell/core/queue_job_script.h"

namespace tervalix {

namespace {

// The text as it is written inside single quotes: each single quote closes
// them, stands escaped and opens them again.
std::string within_single_quotes(const std::string& text) {
  std::string written;
  // it's becomes it'\''s; sh takes every other character literally inside single quotes.
  for (char c : text) written += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return written;
}

}  // namespace

std::string shell_quoted(const std::string& text) { return "'" + within_single_quotes(text) + "'"; }

std::vector<std::string> queue_job_file_lines(const std::string& job_command_name,
                                              const std::string& program_base_name) {
  const std::string job = shell_quoted(job_command_name);
  // Double quotes let $worker expand, the quoted name stays literal, and with no blank between
  // them they form one word.
  const std::string program = "\"$worker/Tervalix/\"" + shell_quoted(program_base_name);
  // status=$? must directly follow the program's run, as the next command overwrites $?. The
  // worker's separate copy goes whatever the status; if both folders are the same, a failed job
  // removes nothing.
  return {
      "#!/bin/sh",
      "worker=\"${BATCH_DRIVE}${BATCH_PATH}/${BATCH_CORE}\"",
      "queue=\"${BATCH_QUEUE%/}\"",
      "if [ \"a$queue\" != \"a$worker\" ]; then",
      "  if [ ! -e \"$queue\"/" + job + " ]; then exit 0; fi",
      "  cp \"$queue\"/" + job + " \"$worker\"/" + job,
      "fi",
      "if [ \"a$BATCH_PROGRAM_FOLDER\" != \"a$worker/Tervalix\" ]; then",
      "  if [ ! -d \"$worker/Tervalix\" ]; then mkdir -p \"$worker/Tervalix\"; fi",
      "  cp -R -u -v \"$queue/tervalix/.\" \"$worker/Tervalix/\"",
      "fi",
      "KZW_ARG0=" + program + " " + program + " -@ \"$worker\"/" + job,
      "status=$?",
      "set --",
      "if [ \"a$queue\" != \"a$worker\" ]; then set -- \"$worker\"/" + job + "; fi",
      "if [ $status -eq 0 ]; then set -- \"$@\" \"$queue\"/" + job + "; fi",
      "if [ $# -gt 0 ]; then rm -f \"$@\"; fi",
      "# IF_KILL_DELETE " + job_command_name,
      "exit $status",
  };
}

}  // namespace tervalix
