// The session file set. Every session owns a command file, a log, an answer
// file, a graphics file and a kill list in the temp folder, each named with 20
// random letters, and a busy marker held under an flock for as long as the
// session lives, so that other instances can tell a live session from a dead
// one. All are for their user alone. The files appended to all session long
// are opened once and held, so that a link put in place of one is never
// followed; each line goes to the file at once, so an outside viewer always
// sees everything written so far.
#include "session/session_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <utility>

#include "platform/files.h"
#include "platform/named_files.h"
#include "session/core/session.h"
#include "numeric_text/number_text.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/user_teller.h"

namespace tervalix {

namespace {

constexpr std::size_t kLineLength = 1024;

struct busy_marker_state {
  std::string path;
  int handle = -1;                          // of the locked file
  std::optional<file_identity> temp_folder;  // the folder it was made in
};

// The files appended to all session long, each opened once and held. The
// history and the log are written no more once a line could not be written
// whole: a history with a gap would replay as another session.
struct held_session_files {
  appending_file command_file;
  appending_file log_file;
  appending_file kill_file;
  bool command_file_failed = false;
  bool log_file_failed = false;
  bool output_file_failed = false;  // a file the session wrote for its user
  // Those failed writes that the run has not yet judged as its step's.
  std::vector<std::string> unjudged_write_failures;
};

// The session's files, its busy marker and the temp folder as the session
// began in it, held open to the end: the end's cleaning deletes through it.
// A session that goes without that cleaning (a test's) closes what it holds
// and leaves the marker's file.
struct session_file_state {
  session_file_set files;
  held_session_files held;
  busy_marker_state marker;
  int temp_handle = -1;

  session_file_state() = default;
  session_file_state(const session_file_state&) = delete;
  session_file_state& operator=(const session_file_state&) = delete;
  ~session_file_state() {
    if (marker.handle >= 0) release_locked_file(marker.handle);
    close_folder_handle(temp_handle);
  }
};

session_file_state& file_state() { return session_part<session_file_state>(); }

int& temp_handle() { return file_state().temp_handle; }
busy_marker_state& busy_marker() { return file_state().marker; }
held_session_files& held_files() { return file_state().held; }

// Tells the user of a write error, on standard error and in a box.
void tell_write_error(const std::string& text) {
  const std::string title = trim_right(PROGRAM_BASE_NAME()) + " Write Error";
  // An unattended box goes to standard error itself.
  if (user_question_mode() != QuestionMode::kUnattended) std::cerr << title << ": " << text << std::endl;
  tell_user({kButtonsOk, kIconStop, text, title});
}

// A session file that could not be written.
void report_failed_session_file(const std::string& what, const std::string& path, int error) {
  tell_write_error("The " + what + " could not be written: " + std::strerror(error) + ".\r" + path +
                   "\rIt holds what the session did up to its last whole line.");
}

// Appends through a held session file until the disk does not take a line;
// the failure is reported once, and the file is written no more. A file
// that is gone gets nothing, as any missing file.
void append_held(appending_file& file, bool& failed, const std::string& what, const std::string& path,
                 const std::string& text) {
  if (failed || file.append(path, text) || !file.write_failed()) return;
  failed = true;
  report_failed_session_file(what, path, errno);
}

// Appends text to the file: a session file through its held handle, any
// other file opened for this text alone.
void append_text(const std::string& path, const std::string& text) {
  const session_file_set& files = session_files();
  held_session_files& held = held_files();
  if (path == trim_right(files.log_file)) append_held(held.log_file, held.log_file_failed, "session log", path, text);
  else if (path == trim_right(files.command_file))
    append_held(held.command_file, held.command_file_failed, "command history", path, text);
  else if (path == trim_right(files.kill_file)) held.kill_file.append(path, text);
  else append_to_existing_file(path, text);
}

// Creates (or replaces) a file holding exactly text, for this user alone. A
// session file that cannot be created (a full temp folder) is told with the
// cause at once: the log that would tell of it may be the file missing.
void create_file_with(const std::string& path, const std::string& text, const std::string& what) {
  errno = 0;
  if (write_new_file(path, text)) return;
  const int error = errno != 0 ? errno : EIO;
  held_files().output_file_failed = true;
  tell_write_error("The " + what + " could not be created: " + std::strerror(error) + ".\r" + path);
}

// "!  running on <COMPUTERNAME>[\<BATCH_CORE>]"; where COMPUTERNAME is not
// set, as on Linux, the host name stands for it.
std::string log_machine_line() {
  std::string computer = trim(environment_variable("COMPUTERNAME"));
  if (computer.empty()) computer = computer_name();
  std::string line = "!  running on " + computer;
  const char* core = std::getenv("BATCH_CORE");
  if (core && core[0] != '\0' && core[0] != ' ') line += "\\" + trim(core);
  return line;
}

// "!  running <product> Version <version> (Build <build>)", or "" when the
// kernel's build cannot be read.
std::string log_system_line() {
  const OperatingSystemInfo system = operating_system_info();
  if (system.build.empty()) return {};
  return "!  running " + system.product + " Version " + system.version + " (Build " + system.build + ")";
}

}  // namespace

session_file_set& session_files() { return file_state().files; }

std::string session_file_held(const file_identity& file) {
  const session_file_set& files = session_files();
  const std::pair<const std::string*, const char*> kept[] = {
      {&files.command_file, "the command history"}, {&files.log_file, "the session log"},
      {&files.answer_file, "the answer file"},      {&files.graphics_file, "the session graphics file"},
      {&files.kill_file, "the session's kill list"},
  };
  for (const auto& [name, what] : kept) {
    if (!name->empty() && named_file_identity(*name) == file) return what;
  }
  return "";
}

void APPEND_LINE_TO_FILE(const std::string& path, const std::string& line) {
  const std::string file = trim_right(path);
  if (!file.empty()) append_text(file, trim_right(line) + "\n");
}

bool session_file_write_failed() {
  const held_session_files& held = held_files();
  return held.command_file_failed || held.log_file_failed || held.output_file_failed;
}

void WRITE_COMMAND_FILE_LINE(const std::string& line) { APPEND_LINE_TO_FILE(session_files().command_file, line); }

std::string last_command_file_line() {
  std::ifstream in(path_in_session_folder(session_files().command_file), std::ios::binary | std::ios::ate);
  if (!in) return "";
  // The tail holds the last line whole: a recorded line is at most kLineLength long.
  const std::streamoff size = in.tellg();
  const std::streamoff start = std::max<std::streamoff>(0, size - static_cast<std::streamoff>(2 * kLineLength + 2));
  in.seekg(start);
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  const auto newline = tail.find_last_of('\n');
  return trim_right(newline == std::string::npos ? tail : tail.substr(newline + 1));
}

void note_failed_write(const std::string& path, const std::string& cause) {
  WRITE_LOG_LINE("WRITE FAILED " + path + ": " + cause);
  held_files().output_file_failed = true;
  held_files().unjudged_write_failures.push_back(path + " could not be written: " + cause);
}

std::vector<std::string> take_write_failures() { return std::exchange(held_files().unjudged_write_failures, {}); }

bool write_file_noting_failure(const std::string& path, const std::string& text, file_durability durability) {
  if (write_file_atomically(path, text, durability)) return true;
  note_failed_write(path);
  return false;
}

void report_failed_write(const std::string& path, const std::string& cause) {
  note_failed_write(path, cause);
  tell_write_error("The file could not be written: " + cause + ".\r" + path +
                   "\rWhatever had this name before is as it was.");
}

void WRITE_LOG_LINE(const std::string& line) { APPEND_LINE_TO_FILE(session_files().log_file, line); }
void WRITE_KILL_FILE_LINE(const std::string& line) { APPEND_LINE_TO_FILE(session_files().kill_file, line); }

bool read_file_lines(const std::string& path, std::vector<std::string>& lines) {
  if (!file_exists(path)) return false;
  std::ifstream in(path_in_session_folder(path), std::ios::binary);
  if (!in) return false;
  std::string line;
  while (read_text_line(in, line, kLineLength)) lines.push_back(line);
  return true;
}

void APPEND_FILE_TO_LOG(const std::string& path) {
  std::vector<std::string> lines;
  if (!read_file_lines(trim_right(path), lines)) return;
  std::string text;
  for (const std::string& line : lines) text += trim_right(line) + "\n";
  if (!text.empty()) append_text(trim_right(session_files().log_file), text);
}

std::string session_header_line(const std::string& opening) {
  return opening + trim_right(PROGRAM_BASE_NAME()) + "_" + kVersionStamp + " on " + DATE_TIME_STAMP();
}

bool open_busy_marker() {
  close_busy_marker();
  close_folder_handle(temp_handle());
  temp_handle() = open_folder_handle(TEMP_FOLDER());
  if (temp_handle() < 0) return false;
  // The marker is a new file: a name that is taken (by a file or a link
  // someone put there) is passed over for another.
  constexpr int kNamesTried = 10;
  for (int attempt = 0; attempt < kNamesTried; ++attempt) {
    const std::string path = TEMP_FOLDER() + RANDOM_NAME_20() + ".bsy";
    const int handle = create_locked_file(path, " In Use\n");
    if (handle < 0) continue;
    busy_marker() = {path, handle, handle_identity(temp_handle())};
    return true;
  }
  return false;
}

std::string busy_marker_path() { return busy_marker().path; }

int temp_folder_handle() { return temp_handle(); }

bool temp_folder_is_the_sessions() {
  const busy_marker_state& marker = busy_marker();
  return marker.handle >= 0 && marker.temp_folder && folder_identity(TEMP_FOLDER()) == marker.temp_folder;
}

void close_busy_marker() {
  busy_marker_state& marker = busy_marker();
  if (marker.handle < 0) return;
  delete_file_in(temp_handle(), marker.path.substr(marker.path.rfind('/') + 1));
  release_locked_file(marker.handle);
  marker = {};
}

std::string scratch_file_name(const std::string& prefix, const std::string& extension) {
  return TEMP_FOLDER() + prefix + RANDOM_NAME_20() + extension;
}

std::string NEW_SCRATCH_FILE(const std::string& prefix, const std::string& extension) {
  std::string name = scratch_file_name(prefix, extension);
  WRITE_KILL_FILE_LINE(name);
  return name;
}

file_durability answer_file_durability() {
  return session_files().keep_answer_file == 1 ? file_durability::kSyncedPrivate : file_durability::kScratch;
}

void CREATE_SESSION_FILES() {
  session_file_set& files = session_files();
  auto fresh_name = [](const std::string& prefix, const std::string& extension) {
    std::string name = scratch_file_name(prefix, extension);
    std::remove(path_in_session_folder(name).c_str());
    return name;
  };

  files.command_file = fresh_name("CMD_", ".bat");
  files.keep_command_file = 0;
  create_file_with(files.command_file, session_header_line("! command file created by ") + "\n", "command history");

  files.log_file = fresh_name("LOG_", ".log");
  files.keep_log_file = 0;
  std::string log = session_header_line("! LOG file created by ") + "\n" + log_machine_line() + "\n";
  std::string system_line = log_system_line();
  if (!system_line.empty()) log += system_line + "\n";
  create_file_with(files.log_file, log, "session log");

  files.answer_file = fresh_name("BST_", ".BST");
  files.keep_answer_file = 0;
  create_file_with(files.answer_file, " \n", "answer file");

  files.graphics_file = fresh_name("GRF_", ".grf");

  files.kill_file = fresh_name("KILL_", ".txt");
  create_file_with(files.kill_file,
                   session_header_line("! kill file created by ") + "\n" + files.graphics_file + "\n", "kill list");
}

}  // namespace tervalix
