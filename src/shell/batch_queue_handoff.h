// Queue mode of the batch job queue: every job goes into the shared queue
// folder as its job command file and a queue job file (a command-interpreter
// script that runs the job on whichever worker claims it), listed in a job
// list that the queue runner batch_queue works through.
#pragma once

#include <string>

#include "shell/core/queue_job_script.h"

namespace tervalix {

// The queue folder from BATCH_QUEUE: left-adjusted, ending in '/'; "" when
// the variable is unset or blank.
std::string batch_queue_folder();

// The job list line of a queue job file: '!' and the name in double quotes.
std::string job_list_line(const std::string& queue_job_file_name);

// Copies from to to, up to 20 attempts two seconds apart, logging each
// failure; false after the 20th.
bool copy_with_attempts(const std::string& from, const std::string& to);

// Moves a file written in the temp folder into the queue folder under the
// same name. False when the copy failed 20 times.
bool place_in_queue(const std::string& temp_file, const std::string& queue_folder);

// Starts ROOT_FOLDER/batch_queue on the job list and waits for its end; a
// failed start is logged and the jobs stay in the queue folder. A runner that
// ends with a non-zero status (a job failed, its files are in the queue's
// folder "failed") is logged too.
void START_BATCH_QUEUE(const std::string& job_list);

}  // namespace tervalix
