// Program termination. Several instances may share the temp folder; each holds
// its busy marker under an flock, and deletes there only through the handle
// of the folder it opened when it began. A session first removes its own
// files and marker, then deletes dead markers of others, and empties the temp
// folder only when it meets no live one. Files kept by a save-as are never
// deleted, and kill-list entries are only followed inside the temp folder,
// and in the help folder for the scratch files of downloads.
#include "session/termination.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "session/core/session.h"
#include "platform/terminating_signals.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/update_check.h"
#include "session/user_teller.h"

namespace tervalix {

namespace {

struct termination_state {
  std::function<void()> exit_hook;
  bool running = false;
  bool failed = false;  // a serious error or a run that went wrong
};

termination_state& state() { return session_part<termination_state>(); }

namespace fs = std::filesystem;

// The command file, the log and the answer file, each with its keep flag.
std::array<std::pair<const std::string*, int>, 3> session_files_and_keep_flags() {
  const session_file_set& files = session_files();
  return {{{&files.command_file, files.keep_command_file},
           {&files.log_file, files.keep_log_file},
           {&files.answer_file, files.keep_answer_file}}};
}

// A kept session file, named as it was kept or by another name of it.
bool is_kept_session_file(const std::string& path) {
  for (const auto& [name, keep] : session_files_and_keep_flags())
    if (keep == 1 && !name->empty() && (path == *name || same_file(path, *name))) return true;
  return false;
}

bool is_inside(const fs::path& folder, const fs::path& outer) {
  return std::mismatch(outer.begin(), outer.end(), folder.begin(), folder.end()).first == outer.end();
}

fs::path canonical_folder(const std::string& folder) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::path(folder), error);
  return error ? fs::path() : path;
}

// A help download's scratch file: 20 capital letters and .tmp or .log.
bool is_help_scratch_name(const std::string& name) {
  if (name.size() != 24 || (name.compare(20, 4, ".tmp") != 0 && name.compare(20, 4, ".log") != 0)) return false;
  return std::all_of(name.begin(), name.begin() + 20, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Deletes the files of a folder's handle that match the pattern, but for the
// kept session files, and closes the handle.
void delete_matching_unless_kept(int folder, const std::string& folder_text, const std::string& pattern) {
  for (const std::string& name : list_files_in(folder, pattern))
    if (!is_kept_session_file(folder_text + name)) delete_file_in(folder, name);
  close_folder_handle(folder);
}

// Deletes every plain file that a kill-list entry names (a wildcard name may
// match several), provided its folder lies inside the temp folder; in the help
// folder only a download's scratch file is followed. A folder inside the temp
// folder is reached from the handle the session holds, never by its path.
void delete_kill_list_entry(const std::string& entry) {
  fs::path named(entry);
  if (named.is_relative()) named = fs::path(path_in_session_folder(entry));
  const fs::path folder = canonical_folder(named.parent_path().string());
  const fs::path temp = canonical_folder(TEMP_FOLDER());
  const fs::path help = canonical_folder(HELP_FOLDER());
  const bool in_temp = !folder.empty() && !temp.empty() && is_inside(folder, temp);
  const bool help_scratch = !folder.empty() && folder == help && is_help_scratch_name(named.filename().string());
  if (!in_temp && !help_scratch) return;
  const int handle = in_temp ? open_folder_in(temp_folder_handle(), folder.lexically_relative(temp).string())
                             : open_folder_handle(folder.string());
  delete_matching_unless_kept(handle, folder.string() + "/", named.filename().string());
}

// Deletes a file of the temp folder through the session's handle of it.
void delete_from_temp(const std::string& path) {
  const std::string temp = TEMP_FOLDER();
  if (path.starts_with(temp) && path.find('/', temp.size()) == std::string::npos)
    delete_file_in(temp_folder_handle(), path.substr(temp.size()));
}

// Deletes the session files that were not kept (all in the temp folder); a
// kept one, private while the session wrote it, takes the mode the umask gives.
void delete_session_files() {
  for (const auto& [name, keep] : session_files_and_keep_flags())
    if (keep == 1) give_umask_mode(*name);
    else delete_from_temp(*name);
}

void follow_kill_list() {
  const std::string kill_file = session_files().kill_file;
  std::vector<std::string> lines;
  if (kill_file.empty() || !read_file_lines(kill_file, lines)) return;
  for (const std::string& line : lines) {
    std::string entry = trim(line);
    if (entry.empty() || entry[0] == '!') continue;
    delete_kill_list_entry(entry);
  }
  delete_from_temp(kill_file);
}

// Deletes dead markers of other instances; false when a live one was met.
bool no_other_instance_alive() {
  const int temp = temp_folder_handle();
  for (const std::string& name : list_files_in(temp, "*.bsy"))
    if (!delete_file_in_unless_held(temp, name)) return false;
  return true;
}

// Deletes the temp folder's files, stopping at the first that cannot go. The
// folder is listed once, so an instance starting meanwhile keeps its files; a
// marker that has come alive since stops the emptying.
void empty_temp_folder() {
  const int temp = temp_folder_handle();
  for (const std::string& name : list_files_in(temp, "*")) {
    if (is_kept_session_file(TEMP_FOLDER() + name)) continue;
    bool is_marker = fs::path(name).extension() == ".bsy";
    bool deleted = is_marker ? delete_file_in_unless_held(temp, name)
                             : delete_file_in(temp, name) || !file_exists_in(temp, name);
    if (!deleted) return;
  }
}

// Ends the process: by the signal that asked for it, else with status 1 when
// the session failed (a serious error, a run that went wrong, a history or
// log the disk cut), 0
// otherwise.
[[noreturn]] void end_process(int signal_number) {
  if (state().exit_hook) state().exit_hook();
  std::fflush(nullptr);
  if (signal_number != 0) end_by_signal(signal_number);
  std::_Exit(state().failed || session_file_write_failed() ? 1 : 0);
}

// The log's last line for a session a signal ends: which signal it was.
void log_ending_signal(int signal_number) {
  const char* name = sigabbrev_np(signal_number);
  WRITE_LOG_LINE("SESSION ENDED BY SIGNAL " + std::to_string(signal_number) +
                 (name != nullptr ? std::string(" (SIG") + name + ")" : std::string()));
}

// Clears away what the session left and ends the process. Nothing in the
// temp folder is touched unless it is still the private folder the session
// began in: a link put in its place leads elsewhere, to files that are not
// the session's. Every deletion there goes through the handle of the folder
// opened when the session began, so that a link put in its place while the
// cleaning runs leads none elsewhere. A session ended by a signal asks
// nothing: it passes the update list by.
[[noreturn]] void end_session(int signal_number) {
  // A fatal error met while terminating (the update offer reads the registry)
  // goes straight on to the end instead of starting over.
  const bool nested = state().running;
  state().running = true;
  const bool began = !nested && !session_files().kill_file.empty();
  if (began && signal_number != 0) log_ending_signal(signal_number);
  const bool own_temp = began && temp_folder_is_the_sessions();
  if (own_temp) {
    delete_session_files();
    follow_kill_list();
  }
  if (began && signal_number == 0 && file_exists(SYSTEM_FOLDER() + "updates.txt")) SCAN_UPDATE_LIST();
  // Writers the signal came upon leave no temporary file anywhere.
  if (signal_number != 0) remove_held_temporaries_at_signal();
  close_busy_marker();
  if (own_temp && no_other_instance_alive()) empty_temp_folder();
  end_process(signal_number);
}

}  // namespace

void TERMINATE_PROGRAM() { end_session(0); }

void end_session_by_signal(int signal_number) { end_session(signal_number); }

void end_with_serious_error(const std::string& text) {
  tell_user({kButtonsOk, kIconStop, text, trim_right(PROGRAM_BASE_NAME()) + " Serious Error"});
  state().failed = true;
  TERMINATE_PROGRAM();
}

void note_failed_run() { state().failed = true; }

bool run_failed() { return state().failed || session_file_write_failed(); }

void set_process_exit_hook(std::function<void()> hook) { state().exit_hook = std::move(hook); }

}  // namespace tervalix
