// Folders, busy marker, default registry and session files of a new session.
#include "session/session_setup.h"

#include <filesystem>

#include "platform/files.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/termination.h"
#include "session/user_registry.h"

namespace tervalix {

namespace {

void make_folder_when_missing(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

}  // namespace

void create_session_folders() {
  make_folder_when_missing(data_folder());
  // The session's files and every scratch file lie in temp/: no one but
  // their user may read them, put a file or a link among them, or edit a
  // running session's history, which is replayed.
  make_private_folder_named(TEMP_FOLDER());
  open_busy_marker();
  make_folder_when_missing(HELP_FOLDER());
  make_folder_when_missing(SYSTEM_FOLDER());
}

bool create_default_user_registry() {
  std::string path = USER_REGISTRY_PATH();
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored)) return false;
  return write_file_atomically(path, std::string("Server_Url = ") + kDefaultServerUrl + "\n" +
                                         "Default_Folder = " + data_folder() + "\n");
}

void start_session_in(const std::string& root) {
  std::string folder = root;
  if (folder.empty() || folder.back() != '/') folder += '/';
  set_program_path(folder + "tervalix");
  set_working_folder(data_folder());
  create_session_folders();
  set_registry_failure_hook(end_with_serious_error);
  create_default_user_registry();
  CREATE_SESSION_FILES();
}

}  // namespace tervalix
