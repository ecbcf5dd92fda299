// Session start-up: every step that prepares a session, in its order. After it
// the folders, the user registry, the busy marker and the session files exist
// and the current folder is the working folder.
#include "session/session_start.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/kit.h"
#include "platform/process.h"
#include "platform/terminating_signals.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "session/termination.h"
#include "session/update_check.h"
#include "session/user_registry.h"
#include "session/user_teller.h"

namespace tervalix {

namespace {

// KZW_ARG0 unless it is unset or begins with a blank, else the running program
// file. A relative path is made absolute now, so that the folders stay the
// same when the current folder changes.
std::string find_program_path() {
  const char* given = std::getenv("KZW_ARG0");
  std::string path = given && given[0] != '\0' && given[0] != ' ' ? trim_right(given) : std::string();
  std::error_code error;
  if (path.empty()) path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (!path.empty() && path[0] != '/') path = std::filesystem::absolute(path, error).string();
  return path;
}

// The command line as typed: arguments holding a blank come back in quotes.
std::string rebuilt_command_line(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string argument = argv[i] ? argv[i] : "";
    if (i > 0) line += ' ';
    line += argument.find(' ') != std::string::npos ? "\"" + argument + "\"" : argument;
  }
  return line;
}

// Enters Default_Folder (storing the data folder when it is blank), or, when
// it cannot be entered, the folder the program was started in; that folder
// becomes the working folder.
void enter_default_folder() {
  std::string folder = USER_REGISTRY_GET("Default_Folder");
  if (folder.empty()) {
    folder = WORKING_FOLDER();
    USER_REGISTRY_SET("Default_Folder", folder);
  }
  std::error_code error;
  if (!enter_session_folder(folder)) enter_session_folder(std::filesystem::current_path(error).string());
  set_working_folder(session_folder());
}

// A session killed while it wrote a file leaves the writer's temporary file
// beside it: the next start removes those that no living session holds, in
// the folders a session writes to unless told otherwise.
void remove_temporaries_of_dead_sessions() {
  for (const std::string& folder : {data_folder(), TEMP_FOLDER(), WORKING_FOLDER()}) {
    const int removed = remove_dead_temporaries(folder);
    if (removed > 0)
      WRITE_LOG_LINE("Removed " + std::to_string(removed) + " temporary file(s) left in " + folder +
                     " by a session that ended while writing");
  }
  const int removed = remove_dead_private_folders(TEMP_FOLDER(), kCommandScriptFolderPrefix);
  if (removed > 0)
    WRITE_LOG_LINE("Removed " + std::to_string(removed) + " script folder(s) left in " + TEMP_FOLDER() +
                   " by a session that was killed");
}

}  // namespace

void START_UP_SESSION(int argc, char** argv) {
  start_kit(argc, argv);
  SEED_RANDOM_FROM_CLOCK();
  set_program_path(find_program_path());
  set_saved_command_line(command_line_after_program(rebuilt_command_line(argc, argv)));
  set_working_folder(data_folder());
  const std::string refused = create_session_folders();
  if (!refused.empty()) end_with_serious_error(refused_session_folder_text(refused));
  const std::string user_file = SYSTEM_FOLDER() + "registry_u.ini";
  const bool user_file_present = file_exists(user_file);
  set_registry_failure_hook(end_with_serious_error);
  create_default_user_registry();
  if (user_file_present) MERGE_USER_REGISTRY_FILE(user_file);
  CREATE_SESSION_FILES();
  record_default_answers_in(WRITE_LOG_LINE);
  enter_default_folder();
  end_session_on_terminating_signals(end_session_by_signal);
  remove_temporaries_of_dead_sessions();
  TEST_INTERNET_CONNECTION();
  if (INTERNET_CONNECTED() == 1 && SAVED_COMMAND_LINE().find("-@") == std::string::npos) START_UPDATE_TEST();
  DETECT_EXCEL();
}

void MERGE_USER_REGISTRY_FILE(const std::string& path) {
  std::vector<std::string> lines;
  read_file_lines(path, lines);
  for (const std::string& raw : lines) {
    const std::string line = as_setting_line(raw);
    if (line.empty() || line[0] == ' ') continue;
    std::size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string value = blank == std::string::npos ? std::string() : trim(line.substr(blank));
    USER_REGISTRY_SET(key, value);
  }
  delete_file(path);
}

bool route_table_has_default_route(const std::string& route_table_path) {
  std::vector<std::string> lines;
  if (!read_file_lines(route_table_path, lines)) return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string interface_name, destination;
    if (fields >> interface_name >> destination && destination == "00000000") return true;
  }
  return false;
}

void TEST_INTERNET_CONNECTION() { set_internet_connected(route_table_has_default_route("/proc/net/route")); }

program_arguments workbook_converter_program() {
  program_arguments arguments("/usr/bin/python3");
  arguments.name(SYSTEM_FOLDER() + "xls_csv.py", "the workbook converter");
  return arguments;
}

// The workbook converter answers "--check" with exit code 0 when it can read
// workbooks here. Asking it starts a scripting runtime, so the question is put
// when the answer is first needed, not on every start.
void DETECT_EXCEL() {
  set_excel_check([] {
    ProcessRequest request;
    request.set_arguments(workbook_converter_program().option("--check"));
    request.working_folder = TEMP_FOLDER();
    request.time_limit_seconds = 30;
    return file_exists(request.arguments[0]) && file_exists(request.arguments[1]) &&
           run_program(request).exit_code == 0;
  });
}

}  // namespace tervalix
