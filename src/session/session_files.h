// The session file set: command history, log, answer file, graphics file and
// kill list in the temp folder, the busy marker beside them, and the operations
// that append to them. The command file, the log and the kill list are each
// opened once, never through a link, and held; every line is written to the
// file at once, so an outside viewer sees it.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/named_files.h"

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

// Which of the files the session keeps open or appends to is the file known
// by this identity ("the session log", "the command history", ...), "" when
// none: the command history, the session log, the answer file, the session
// graphics file and the kill list.
std::string session_file_held(const file_identity& file);

// Appends the line, trailing blanks removed, to an existing file. A missing
// file gets nothing: the line is dropped rather than written elsewhere. A
// line the disk does not take whole is taken back; for the history and the
// log the user is told, and the file is written no more.
void APPEND_LINE_TO_FILE(const std::string& path, const std::string& line);
// True once the history, the log or a file written for the user could not
// be written: the session has failed, and its process ends with status 1.
bool session_file_write_failed();
// Tells the user that a file could not be written, naming it and the cause
// (by default the write path's, last_write_failure): in the log, on
// standard error, and in a box on a display. The run then ends as failed.
void report_failed_write(const std::string& path, const std::string& cause = last_write_failure());
// The same without the box, for a caller that shows its own.
void note_failed_write(const std::string& path, const std::string& cause = last_write_failure());
// The failed writes noted since the last call, each as its cause: the run
// judges them as failures of the step that wrote.
std::vector<std::string> take_write_failures();
// Writes the whole text through an atomic_file_writer of the durability; a
// failure is noted (note_failed_write: the log names the file and the cause,
// the session ends as failed). For the files the session writes in the temp
// folder (listings, graphs) as much as for the user's. False when it failed.
bool write_file_noting_failure(const std::string& path, const std::string& text,
                               file_durability durability = file_durability::kSynced);
void WRITE_COMMAND_FILE_LINE(const std::string& line);
// The last line of the session command file, trailing blanks removed (blank
// when it is empty or cannot be read).
std::string last_command_file_line();
void WRITE_LOG_LINE(const std::string& line);
void WRITE_KILL_FILE_LINE(const std::string& line);
void APPEND_FILE_TO_LOG(const std::string& path);

// A scratch file name in the temp folder: prefix, 20 random capital letters,
// extension.
std::string scratch_file_name(const std::string& prefix, const std::string& extension);
// The same name, registered at once in the kill file, so that the end of the
// session deletes the file whatever became of the program that made it.
std::string NEW_SCRATCH_FILE(const std::string& prefix, const std::string& extension);

// The private folders of the temp folder in which command scripts run
// (held_private_folder) begin with this prefix.
inline constexpr const char* kCommandScriptFolderPrefix = "DOS_";

// How the atomic rewrites of the session's scratch files wait for the disk.
// The session graphics file is redrawn with every change of a graph, and an
// analysis's listing in the temp folder is rewritten by every calculation;
// both are deleted when the session ends. They are replaced whole, so that no
// reader meets half a file, but not synced: after a crash no one needs them.
inline constexpr file_durability kGraphicsFileDurability = file_durability::kScratch;
inline constexpr file_durability kListingDurability = file_durability::kScratch;
// The answer file, rewritten by every fit of a pulse analysis, is scratch
// too until the user keeps it (a save-as): from then on each rewrite reaches
// the disk before it replaces the kept file, which stays the user's alone
// until the session ends.
file_durability answer_file_durability();

// Reads the lines of a text file as the session files are read: a trailing
// carriage return dropped, each line cut at 1024 characters. False when the
// file cannot be opened or is no regular file (a device or FIFO could hold an
// endless line or block the read for ever).
bool read_file_lines(const std::string& path, std::vector<std::string>& lines);

// The version stamp carried by file headers and compared with installers.
inline constexpr const char* kVersionStamp = "20090124";

// "<opening><base name>_20090124 on mm/dd/yyyy at hh:mm:ss" at this moment.
std::string session_header_line(const std::string& opening);

// Opens the temp folder's handle, creates the busy marker in the temp folder
// and holds it locked for the session. Returns false when either cannot be.
bool open_busy_marker();
std::string busy_marker_path();
// True while the session's busy marker is open and the temp folder is still
// the folder it was made in: no link or other folder has taken its name.
// Only then does the session clean the temp folder.
bool temp_folder_is_the_sessions();
// The temp folder the session began in, opened then and held to the end
// (-1 before): the end's cleaning deletes through it, by names relative to
// it, so that a link put in place of the folder meanwhile leads nowhere.
int temp_folder_handle();
// Closes the session's own marker and deletes it.
void close_busy_marker();

// Creates the command file, log, answer file, graphics file name and kill file
// in the temp folder with their header lines; the keep flags start at 0.
void CREATE_SESSION_FILES();

}  // namespace tervalix
