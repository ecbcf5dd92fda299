// The folders of a session and the session's fixed facts (program path,
// command line, internet and workbook flags). Every folder text ends in '/'.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/question_records.h"

namespace tervalix {

std::string ROOT_FOLDER();     // folder of the program file
std::string SYSTEM_FOLDER();   // ROOT_FOLDER + "system/"
std::string TEMP_FOLDER();     // ROOT_FOLDER + "temp/"
std::string HELP_FOLDER();     // ROOT_FOLDER + "help/"
std::string WORKING_FOLDER();  // the folder the user works in
std::string PROGRAM_BASE_NAME();    // program file name without extension, or "__error__"
std::string PROGRAM_FOLDER_NAME();  // last component of the folder that holds the program
std::string SAVED_COMMAND_LINE();   // the command line after the program name
int INTERNET_CONNECTED();
int EXCEL_PRESENT();  // runs a pending workbook check the first time

// ROOT_FOLDER + "data/": the first working folder and the default Default_Folder.
std::string data_folder();

// Shows the file dialog of the request. Returns the chosen files, none when
// cancelled or when a chosen name is refused. A request is best written with its
// fields named: {.kind = FileDialogRequest::kSave, .title = ..., .filters =
// ..., .default_name = WORKING_FOLDER() + "*.grf"}.
std::vector<std::string> choose_files_in_working_folder(const FileDialogRequest& request);
// The first chosen file, or "" when cancelled.
std::string choose_file_in_working_folder(const FileDialogRequest& request);

// The name the command history records for a file: a file inside the
// working folder by its name relative to that folder, so that a replay in
// another working folder reads and writes its own files; any other as given.
std::string name_for_history(const std::string& name);

// True, after telling the user, when name holds a line break or another
// control character. Names are recorded in line-based files (the command
// history, the registry, parameter files), where such a name would add lines
// of its own, so it is refused where it enters, before anything is written.
bool refused_name(const std::string& name);

// Setters used by the start-up, the folder change and tests.
void set_program_path(const std::string& path);
std::string program_path();
void set_saved_command_line(const std::string& line);
void set_working_folder(const std::string& folder);  // a '/' is appended when missing
void set_internet_connected(int connected);
void set_excel_present(int present);
// The check that answers EXCEL_PRESENT when it is first asked; its answer is
// kept for the session.
void set_excel_check(std::function<bool()> check);

// The command line after the program name: blanks between arguments become one
// blank, quoted stretches are copied unchanged, the text is cut at 1024.
std::string command_line_after_program(const std::string& full_command_line);

}  // namespace tervalix
