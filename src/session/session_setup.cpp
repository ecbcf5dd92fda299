// Folders, busy marker, default registry and session files of a new session.
#include "session/session_setup.h"

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/termination.h"
#include "session/user_registry.h"

namespace tervalix {

std::string create_session_folders() {
  make_folder(data_folder());
  // The session's files and every scratch file lie in temp/, and help/ takes
  // downloads: no one but their user may read them, put a file or a link
  // among them, or edit a running session's history, which is replayed. A
  // link in their place is never followed: the end of the session would
  // clean the folder it leads to.
  if (!make_private_folder_named(TEMP_FOLDER())) return TEMP_FOLDER();
  open_busy_marker();
  if (!make_private_folder_named(HELP_FOLDER())) return HELP_FOLDER();
  make_folder(SYSTEM_FOLDER());
  return {};
}

std::string refused_session_folder_text(const std::string& folder) {
  return "The folder\r" + folder +
         "\ris a link, belongs to another user or cannot be made. The session keeps its files there only in "
         "a folder of its user's own, so it does not start.";
}

bool create_default_user_registry() {
  std::string path = USER_REGISTRY_PATH();
  std::error_code ignored;
  if (std::filesystem::exists(path_in_session_folder(path), ignored)) return false;
  return write_file_atomically(path, std::string("Server_Url = ") + kDefaultServerUrl + "\n" +
                                         "Default_Folder = " + data_folder() + "\n");
}

void start_session_in(const std::string& root) {
  std::string folder = root;
  if (folder.empty() || folder.back() != '/') folder += '/';
  set_program_path(folder + "tervalix");
  set_working_folder(data_folder());
  if (!create_session_folders().empty()) return;
  enter_session_folder(WORKING_FOLDER());
  set_registry_failure_hook(end_with_serious_error);
  create_default_user_registry();
  CREATE_SESSION_FILES();
}

}  // namespace tervalix
