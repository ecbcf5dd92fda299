// Save-as, edit and print of the three session files a user may want to keep:
// the command file, the log and the answer file.
#pragma once

#include <optional>
#include <string>

#include "platform/question_records.h"

namespace tervalix {

// Moves the session file to new_name and keeps it there at termination. The
// file is copied and the copy checked before the old file goes; a failed copy
// or a target that is the session file itself is refused and changes nothing.
// Returns the refusal's box for the caller to show; nothing when the file was
// saved, or when the write failed (that failure is reported as every failed
// write is).
std::optional<box_words> SAVE_COMMAND_FILE_AS(const std::string& new_name);
std::optional<box_words> SAVE_LOG_FILE_AS(const std::string& new_name);
std::optional<box_words> SAVE_ANSWER_FILE_AS(const std::string& new_name);

void EDIT_COMMAND_FILE();
void EDIT_LOG_FILE();
void EDIT_ANSWER_FILE();

// Prints the file, then records "PRINT_CMD ", "PRINT_LOG " or "PRINT_BST "
// and its name in the session command file.
void PRINT_COMMAND_FILE(const std::string& caption1, const std::string& caption2);
void PRINT_LOG_FILE(const std::string& caption1, const std::string& caption2);
void PRINT_ANSWER_FILE(const std::string& caption1, const std::string& caption2);

}  // namespace tervalix
