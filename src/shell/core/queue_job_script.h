// The queue job file: the POSIX sh script that runs one queued job on the
// worker that claims it. The program writes it and the queue runner runs it
// (or takes its steps itself where it is one the program wrote), so both
// build it here.
#pragma once

#include <string>
#include <vector>

namespace tervalix {

// The text as one word of a command-interpreter line: in single quotes, any
// single quote inside it written so that it survives.
std::string shell_quoted(const std::string& text);

// The queue job file of the job command file job_command_name (a name without
// folder): it brings the job command file and the program copy to the
// worker folder $BATCH_DRIVE$BATCH_PATH/$BATCH_CORE and runs the program there
// on the job. The program copy is skipped when the queue runner has brought
// that folder's program up to date already (BATCH_PROGRAM_FOLDER names it). It
// ends with the program's status and removes the job command file from the
// queue folder only when that status is 0, so that the queue runner keeps a
// failed job's files.
std::vector<std::string> queue_job_file_lines(const std::string& job_command_name,
                                              const std::string& program_base_name);

}  // namespace tervalix
