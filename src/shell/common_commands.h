// The common commands of the dispatcher's chain. Each takes the current event
// (kind, message, command text) and answers 1 when it handled it.
#pragma once

#include <string>

#include "platform/events.h"

namespace tervalix {

// Exit, folder change, command prompt, editing and printing text files, the
// calculator.
int HANDLE_EXIT(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_CHANGE_FOLDER(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_COMMAND_PROMPT(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_EDIT_TEXT_FILE(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_EDIT_GRAPHICS_INITIALISATION(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_PRINT_TEXT_FILE(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_CALCULATOR(int& event_type, Event& event_message, std::string& command_text);

// View/Edit, Print and Rename of the session log, answer file and command
// history.
int HANDLE_VIEW_SESSION_FILE(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_PRINT_SESSION_FILE(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_SAVE_SESSION_FILE_AS(int& event_type, Event& event_message, std::string& command_text);

// RESET and SELECT.
int HANDLE_RESET(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_SELECT_DATA_SET(int& event_type, Event& event_message, std::string& command_text);

// The commands on the graph in the main window: edit its source, print it,
// save it as a graphics command file, export it, copy it to the clipboard,
// load a graphics file, step to the next or previous graph.
int HANDLE_EDIT_GRAPHICS_FILE(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_PRINT_GRAPH(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_SAVE_GRAPH_ASCII(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_EXPORT_GRAPH(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_COPY_GRAPH_TO_CLIPBOARD(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_LOAD_GRAPHICS_FILE(int& event_type, Event& event_message, std::string& command_text);
int HANDLE_STEP_GRAPH(int& event_type, Event& event_message, std::string& command_text);

// Reading and writing data files (native mode and CSV).
int READ_DATA_FILE(int& event_type, Event& event_message, std::string& command_text);
int WRITE_DATA_FILE(int& event_type, Event& event_message, std::string& command_text);

// The default name of a written file: the current set's file name cut at the
// last "." of its last path component, followed by "_" + extension.
std::string default_output_name(const std::string& data_file_name, const std::string& extension);

// A read of a command file that read nothing (the command, as the line gives
// it, and the cause): the lines after it would act on the set read before,
// so the run of the command files ends there as a failed run.
void end_run_after_failed_read(const std::string& command, const std::string& cause);

}  // namespace tervalix
