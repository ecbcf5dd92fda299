// Files and folders of the operating system. Folder texts end in '/'.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalix {

bool file_exists(const std::string& path);
// Why path cannot be read as a file ("does not exist", "is a folder", "is a
// pipe, a device or a socket, not a file", or the system's reason), or ""
// when it is a regular file that can be read. Nothing is opened, so a pipe
// without a writer does not hold the caller.
std::string why_no_readable_file(const std::string& path);
bool folder_exists(const std::string& path);
// Makes the folder with its missing parents, each for this user alone (mode
// 0700, whatever the umask); true when the folder is there.
bool make_folder(const std::string& path);
bool remove_empty_folder(const std::string& path); // false when it holds anything

// The folder the current session works in. No session changes the process's
// folder: a relative name given to any operation of this file is taken in
// the session's folder instead, as the process would take it in its own
// current folder, and a child process starts in it unless told otherwise.
// "" until the session enters one (a test of one module): names then stay
// as given, taken in the process's folder.
std::string session_folder();
// Makes path (a relative one taken in the session's folder) the session's
// folder, by the full name the system gives a current folder (links
// resolved, ending in '/'). False, the folder unchanged, when path is no
// folder that can be entered. "" leaves the session with no folder of its
// own, as it was before it entered one.
bool enter_session_folder(const std::string& path);
// The path that opens name: name itself when it is absolute or empty, or
// when the session has no folder; else name within the session's folder.
// Every name that reaches the system passes here once.
std::string path_in_session_folder(const std::string& name);
bool rename_file(const std::string& from, const std::string& to);  // atomic replace
bool delete_file(const std::string& path);
// Deletes every plain file of folder whose name matches pattern ('*', '?');
// never a folder, never outside folder. Returns the number deleted.
int delete_matching_files(const std::string& folder, const std::string& pattern);
// Plain file names of folder matching pattern, sorted without regard to case.
std::vector<std::string> list_files(const std::string& folder, const std::string& pattern);

// A folder opened once and worked in through its handle, by names relative to
// it and never by path: a link put in place of the folder's path later leads
// the work nowhere else. A handle is -1 when the folder cannot be opened.
// The folder itself, never a link to one.
int open_folder_handle(const std::string& path);
// A folder below folder (a relative name), no link followed on the way and
// no ".." taken.
int open_folder_in(int folder, const std::string& relative);
void close_folder_handle(int handle);
// file_exists, list_files, delete_file and delete_file_unless_held within the
// folder of a handle.
bool file_exists_in(int folder, const std::string& name);
std::vector<std::string> list_files_in(int folder, const std::string& pattern);
bool delete_file_in(int folder, const std::string& name);
bool delete_file_in_unless_held(int folder, const std::string& name);
std::int64_t file_size(const std::string& path);  // -1 when missing
std::time_t file_modified_time(const std::string& path);  // 0 when missing
bool same_file(const std::string& a, const std::string& b);
// A folder's device and inode, looked at without following a link: none when
// path is no folder (a link to one included).
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const file_identity&) const = default;
};
std::optional<file_identity> folder_identity(const std::string& path);
// The same for the folder a handle holds (see open_folder_handle).
std::optional<file_identity> handle_identity(int folder);

// A file written through a new temporary file in the same folder (the given
// name, else the path with a random suffix ".tmp" and eight capitals): texts
// are appended in pieces (gathered in a small buffer, so a large file is never
// held in memory), and commit() renames the temporary file over path, so path
// holds its old or its new text and never part of either. A writer that fails
// or is never committed removes its temporary file and leaves path as it was.
// The temporary file is created exclusively, never through a link, and held
// under a lock while the writer lives; a random-suffix writer first removes
// the temporary files of path that no living writer holds (left by a process
// that was killed while writing).
//
// Whether commit() first waits until the new text is on the disk: a file that
// holds what the user keeps is synced, so that a crash after the rename cannot
// leave it empty; a scratch file (rewritten moments later, or deleted when the
// session ends) is only replaced whole, since a reader still never sees half
// of it and after a crash nothing needs it. A scratch file that replaces a
// regular file trades names with it, and the old text is deleted. A file the
// user keeps takes the umask's mode; a scratch file, and a kept file that
// the session goes on writing (kSyncedPrivate, synced as a kept file is), is
// for its user alone.
enum class file_durability { kSynced, kScratch, kSyncedPrivate };

class atomic_file_writer {
 public:
  explicit atomic_file_writer(const std::string& path, file_durability durability = file_durability::kSynced,
                              const std::string& temporary_name = "");
  ~atomic_file_writer();
  atomic_file_writer(const atomic_file_writer&) = delete;
  atomic_file_writer& operator=(const atomic_file_writer&) = delete;

  void append(std::string_view text);
  // False when anything failed since the temporary file was opened;
  // last_write_failure() then says why.
  bool commit();

 private:
  bool flush();
  bool write_out(std::string_view text);
  void note_failure(int error);

  std::string path_;
  std::string temporary_;
  file_durability durability_;
  int descriptor_ = -1;
  int held_name_ = -1;  // its place among the names a terminating signal removes
  bool failed_ = false;
  int injected_error_ = 0;  // a test's stand-in failure (kWriteFailureVariable)
  std::string buffer_;
};

// The system's reason why the last atomic_file_writer that failed did ("No
// space left on device"), for the message that names the file.
std::string last_write_failure();

// A test's stand-in for a full disk or a read-only folder: the hook returns
// an error number for a path (0 for none), and every atomic_file_writer of
// that path fails with it: for ENOSPC after part of its text went into the
// temporary file, for any other at the creation of that file. Only tests
// install one (tests/support/write_failures.h, which reads it from the
// environment variable TERVALIX_TEST_WRITE_FAILURE in the test programs and
// the test build of the program); the program never does, so nothing in its
// environment can make its writes fail.
void set_write_failure_hook(std::function<int(const std::string& path)> hook);

// Removes the temporary files of the writers alive in this process. Safe
// within a signal handler (it only unlinks), for a handler that ends the
// process itself, and on the way out of a session ended by a signal.
void remove_held_temporaries_at_signal();
// Removes the writers' temporary files in folder ("<name>.tmp" and eight
// capitals) that no living writer of any process holds: those of a session
// that was killed while it wrote. Returns the number removed.
int remove_dead_temporaries(const std::string& folder);

// Copies a regular file through an atomic_file_writer of the durability: the
// target is replaced whole, a link at its name included, and never written
// through.
bool copy_file(const std::string& from, const std::string& to,
               file_durability durability = file_durability::kSynced);

// The whole text through an atomic_file_writer. Returns false when anything
// fails.
bool write_file_atomically(const std::string& path, const std::string& text,
                           file_durability durability = file_durability::kSynced,
                           const std::string& temporary_name = "");

// The whole content of a file in one read where its size allows. A read
// error (a folder opened as a file) ends the text as its end would. False
// when it can't be opened.
bool read_whole_file(const std::string& path, std::string& text);

// Writes text to path as a new file: whatever had the name before (a file, or
// a link, which is removed and never followed) goes first, and the file is
// created exclusively, so that nothing written can reach any other file. It
// is a scratch or session file, for its user alone (mode 0600 whatever the
// umask). False when it cannot be created or written.
bool write_new_file(const std::string& path, std::string_view text);

// The same for a file written in pieces; closed when it goes out of scope.
class new_file_writer {
 public:
  explicit new_file_writer(const std::string& path);
  ~new_file_writer();
  new_file_writer(const new_file_writer&) = delete;
  new_file_writer& operator=(const new_file_writer&) = delete;

  bool is_open() const { return descriptor_ >= 0; }
  bool write(std::string_view text);  // all of text
  // False when anything failed since the file was created.
  bool close();

 private:
  int descriptor_ = -1;
  bool failed_ = false;
};

// Makes a new folder inside parent (prefix and six random characters) that
// only this user can read, write or enter; its path with a trailing '/', or
// "" when it cannot be made.
std::string make_private_folder(const std::string& parent, const std::string& prefix);

// A private folder (made as make_private_folder makes it) held under a lock
// while it lives, so that a later session can tell it from one left by a
// session that was killed. Going away it removes its plain files and itself.
class held_private_folder {
 public:
  held_private_folder(const std::string& parent, const std::string& prefix);
  ~held_private_folder();
  held_private_folder(const held_private_folder&) = delete;
  held_private_folder& operator=(const held_private_folder&) = delete;

  const std::string& path() const { return path_; }  // "" when none could be made

 private:
  std::string path_;
  int descriptor_ = -1;
};

// Removes the folders of parent that make_private_folder made with prefix,
// this user's and held by no living process (a killed session's), with their
// plain files; a link is never followed. Returns the number removed.
int remove_dead_private_folders(const std::string& parent, const std::string& prefix);

// Gives a regular file, never through a link, the mode the umask gives a new
// file: a file kept private while the session wrote it is the user's to
// share once the session has ended with it. False when it cannot.
bool give_umask_mode(const std::string& path);

// Makes the folder (with missing parents) when it is missing, and makes it
// this user's alone (mode 0700, whatever the umask) when it is there: a
// folder of another owner, or a link, is refused (false).
bool make_private_folder_named(const std::string& path);

// Appends text to an existing file in one write; a missing file is left
// alone (false), and so is a link, anything but a regular file, and a file
// with another name besides (a hard link).
bool append_to_existing_file(const std::string& path, const std::string& text);

// A file appended to all along (a session's log): opened once, as
// append_to_existing_file opens it, and held. Each append checks that the
// name still leads to the held file; where it leads elsewhere (the file was
// replaced, or moved and its name given to another) the name is opened again
// the same way, so a link put in its place is never followed.
class appending_file {
 public:
  appending_file() = default;
  ~appending_file();
  appending_file(const appending_file&) = delete;
  appending_file& operator=(const appending_file&) = delete;

  // False when nothing could be written to the file of that name. A text
  // the disk does not take whole is taken back: the file never ends in part
  // of one.
  bool append(const std::string& path, std::string_view text);
  // True when the last append found its file but could not write the text
  // (a full disk), errno telling why; false when it wrote or found no file.
  bool write_failed() const { return write_failed_; }
  void close();

 private:
  bool holds(const std::string& path) const;

  std::string path_;
  int descriptor_ = -1;
  bool write_failed_ = false;
};

// A file held under an exclusive lock for as long as the process keeps it
// open, so that other processes can tell a held file from one left behind by
// a process that has ended. Creates path anew with text under the lock, for
// its user alone, never through a link; -1 when anything has that name
// already or it cannot be created.
int create_locked_file(const std::string& path, const std::string& text);
// Deletes a held file and then lets go of it, so that no other process can
// take it for one left behind in between.
void delete_locked_file(const std::string& path, int handle);
// Lets go of a held file and leaves it where it is.
void release_locked_file(int handle);
// Deletes path unless a process holds it, taking the lock first; true when
// the file is gone (or was missing).
bool delete_file_unless_held(const std::string& path);

std::string environment_variable(const std::string& name);  // "" when unset
std::string computer_name();
// The operating system's product name and version (from /etc/os-release)
// and build (the kernel's name and release).
struct OperatingSystemInfo {
  std::string product;
  std::string version;
  std::string build;
};
OperatingSystemInfo operating_system_info();
std::string operating_system_name();  // "<product> <version> (<build>)"


}  // namespace tervalix
