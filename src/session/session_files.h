// The session file set: command history, log, answer file, graphics file and
// kill list in the temp folder, and the operations that append to them. Each
// append opens the file, writes one line and closes it again.
#pragma once

#include <string>

namespace tervalix {

struct session_file_set {
  std::string command_file;
  std::string log_file;
  std::string answer_file;
  std::string graphics_file;
  std::string kill_file;
  int keep_command_file = 0;
  int keep_log_file = 0;
  int keep_answer_file = 0;
};

// The session's files (names are blank until the session has started).
session_file_set& session_files();

void WRITE_COMMAND_FILE_LINE(const std::string& line);
void WRITE_LOG_LINE(const std::string& line);
void WRITE_KILL_FILE_LINE(const std::string& line);
void APPEND_FILE_TO_LOG(const std::string& path);

}  // namespace tervalix
