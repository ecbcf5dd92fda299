// Files and folders, environment and machine names, and the desktop's
// opening of documents. Folder texts end in '/'.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>

#include "session/core/session.h"

namespace tervalix {

namespace fs = std::filesystem;

namespace {

// What an atomic_file_writer gathers before each write, and the piece in
// which longer texts pass to and from files: large enough that the system
// calls cost little, small enough to stay in the cache.
constexpr std::size_t kWriteBufferSize = 64 * 1024;

// Longer texts pass to and from files through this buffer, a piece at a
// time, so that the kernel copies from and to the same few pages: on some
// machines (virtual ones among them) its first access to each page of a
// long text costs about as much as a page fault. There a 10 MB text took
// 35 to 60 ms of CPU time to write straight from itself, 3 to 5 ms through
// the buffer; the copy costs little anywhere.
char* transfer_buffer() {
  thread_local std::unique_ptr<char[]> buffer;
  if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kWriteBufferSize);
  return buffer.get();
}

bool matches(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The value of KEY="value" or KEY=value in /etc/os-release, "" when missing.
std::string os_release_value(const std::string& key) {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

constexpr const char* kTemporaryMark = ".tmp";
constexpr std::size_t kTemporarySuffixLength = 8;

std::string temporary_name_beside(const std::string& path) {
  // Pure chance, no session's data: one generator serves the process.
  static std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<int> letter(0, 25);
  std::string suffix;
  for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) suffix += static_cast<char>('A' + letter(generator));
  return path + kTemporaryMark + suffix;
}

// True when name ends in the suffix temporary_name_beside gives, after a
// file name of at least one character.
bool is_temporary_name(const std::string& name) {
  const std::size_t mark = std::strlen(kTemporaryMark);
  if (name.size() <= mark + kTemporarySuffixLength) return false;
  const std::size_t suffix = name.size() - kTemporarySuffixLength;
  return name.compare(suffix - mark, mark, kTemporaryMark) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(suffix), name.end(),
                     [](char c) { return c >= 'A' && c <= 'Z'; });
}

// True when name is file_name followed by the suffix temporary_name_beside gives.
bool is_temporary_name_of(const std::string& name, const std::string& file_name) {
  return name.size() == file_name.size() + std::strlen(kTemporaryMark) + kTemporarySuffixLength &&
         name.compare(0, file_name.size(), file_name) == 0 && is_temporary_name(name);
}

// The absolute names of the temporary files that the living writers of this
// process hold, kept where a signal handler can read them: fixed rooms, each
// marked in use only once its name is whole.
constexpr std::size_t kHeldNameRooms = 16;
struct held_name_room {
  volatile sig_atomic_t in_use = 0;
  char path[4096] = {};
};
held_name_room held_names[kHeldNameRooms];

// Keeps the name of a temporary file; -1 when it has no room (the next
// start then removes the file if a signal leaves it).
int keep_held_name(const std::string& temporary) {
  std::error_code error;
  const std::string path = fs::absolute(temporary, error).string();
  if (error || path.size() >= sizeof held_names[0].path) return -1;
  for (std::size_t i = 0; i < kHeldNameRooms; ++i) {
    held_name_room& room = held_names[i];
    if (room.in_use) continue;
    std::memcpy(room.path, path.c_str(), path.size() + 1);
    room.in_use = 1;
    return static_cast<int>(i);
  }
  return -1;
}

void forget_held_name(int& room) {
  if (room >= 0) held_names[room].in_use = 0;
  room = -1;
}

// The session's folder, kept by the session: the process's current folder
// is the same for every session in it, and no session changes it.
struct session_folder_part {
  std::string folder;
};

// A folder named by its path, "" for the current one: the session's.
std::string folder_path(const std::string& folder) {
  const std::string path = folder.empty() ? session_folder() : path_in_session_folder(folder);
  return path.empty() ? "." : path;
}

}  // namespace

std::string session_folder() { return session_part<session_folder_part>().folder; }

bool enter_session_folder(const std::string& path) {
  if (path.empty()) {
    session_part<session_folder_part>().folder.clear();
    return true;
  }
  const std::string folder = path_in_session_folder(path);
  char* full = ::realpath(folder.c_str(), nullptr);
  if (full == nullptr) return false;
  std::string entered = full;
  std::free(full);
  struct stat status {};
  if (::stat(entered.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || ::access(entered.c_str(), X_OK) != 0)
    return false;
  if (entered.back() != '/') entered += '/';
  session_part<session_folder_part>().folder = entered;
  return true;
}

std::string path_in_session_folder(const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  const std::string& folder = session_part<session_folder_part>().folder;
  return folder.empty() ? name : folder + name;
}

bool file_exists(const std::string& path) { return file_exists_in(AT_FDCWD, path_in_session_folder(path)); }

std::string why_no_readable_file(const std::string& name) {
  const std::string path = path_in_session_folder(name);
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return "does not exist";
  if (error) return error.message();
  if (status.type() == fs::file_type::directory) return "is a folder";
  if (status.type() != fs::file_type::regular) return "is a pipe, a device or a socket, not a file";
  if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return "";
}

bool folder_exists(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path_in_session_folder(path), error);
}

bool make_folder(const std::string& name) {
  const std::string path = path_in_session_folder(name);
  // Each missing folder is made for this user alone: mkdir's mode can only
  // lose bits to the umask, and 0700 has none an umask takes.
  fs::path made;
  for (const fs::path& part : fs::path(path)) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) break;
  }
  return folder_exists(path);
}

bool rename_file(const std::string& from, const std::string& to) {
  return std::rename(path_in_session_folder(from).c_str(), path_in_session_folder(to).c_str()) == 0;
}

bool delete_file(const std::string& path) { return delete_file_in(AT_FDCWD, path_in_session_folder(path)); }

bool remove_empty_folder(const std::string& name) {
  const std::string path = path_in_session_folder(name);
  std::error_code error;
  return fs::is_directory(path, error) && fs::remove(path, error);
}

int delete_matching_files(const std::string& folder, const std::string& pattern) {
  // The pattern names files of this folder only: a separator would reach out of it.
  if (pattern.find('/') != std::string::npos) return 0;
  int deleted = 0;
  for (const std::string& name : list_files(folder, pattern)) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    if (delete_file(path + name)) ++deleted;
  }
  return deleted;
}

std::vector<std::string> list_files(const std::string& folder, const std::string& pattern) {
  const int handle = ::open(folder_path(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<std::string> names = list_files_in(handle, pattern);
  close_folder_handle(handle);
  return names;
}

int open_folder_handle(const std::string& path) {
  // A closing '/' would have a link followed.
  std::string folder = path_in_session_folder(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int open_folder_in(int folder, const std::string& relative) {
  if (folder < 0 || relative.starts_with('/')) return -1;
  int current = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  for (const fs::path& part : fs::path(relative)) {
    if (current < 0 || part.empty() || part == ".") continue;
    const int next =
        part == ".." ? -1 : ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(current);
    current = next;
  }
  return current;
}

void close_folder_handle(int handle) {
  if (handle >= 0) ::close(handle);
}

std::vector<std::string> list_files_in(int folder, const std::string& pattern) {
  std::vector<std::string> names;
  const int listed = folder < 0 ? -1 : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    return names;
  }
  ::rewinddir(entries);
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (matches(pattern, name) && file_exists_in(folder, name)) names.push_back(name);
  }
  ::closedir(entries);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

bool file_exists_in(int folder, const std::string& name) {
  struct stat status {};
  return ::fstatat(folder, name.c_str(), &status, 0) == 0 && S_ISREG(status.st_mode);
}

bool delete_file_in(int folder, const std::string& name) {
  return file_exists_in(folder, name) && ::unlinkat(folder, name.c_str(), 0) == 0;
}

std::int64_t file_size(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path_in_session_folder(path), error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

std::time_t file_modified_time(const std::string& path) {
  struct stat info;
  return stat(path_in_session_folder(path).c_str(), &info) == 0 ? info.st_mtime : 0;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(path_in_session_folder(a), path_in_session_folder(b), error);
}

namespace {

std::optional<file_identity> identity_of_folder(int looked_at, const struct stat& status) {
  if (looked_at != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<file_identity> folder_identity(const std::string& path) {
  // A closing '/' would have the link followed.
  std::string folder = path_in_session_folder(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat status {};
  return identity_of_folder(::lstat(folder.c_str(), &status), status);
}

std::optional<file_identity> handle_identity(int folder) {
  struct stat status {};
  return identity_of_folder(::fstat(folder, &status), status);
}

namespace {

// Writes all of text to an open file descriptor, retrying short writes.
bool write_fully(int descriptor, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(descriptor, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all(int descriptor, std::string_view text) {
  if (text.size() <= kWriteBufferSize) return write_fully(descriptor, text);
  char* const piece = transfer_buffer();
  for (std::size_t at = 0; at < text.size(); at += kWriteBufferSize) {
    const std::size_t length = std::min(kWriteBufferSize, text.size() - at);
    std::memcpy(piece, text.data() + at, length);
    if (!write_fully(descriptor, {piece, length})) return false;
  }
  return true;
}

// Scratch files and the session's own files are for their user alone,
// whatever the umask; files the user keeps take the umask.
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kSharedMode = 0666;

// Creates path as a new file of the mode, never through a link: O_EXCL with
// O_NOFOLLOW refuses whatever has the name.
int create_exclusively(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Hands what is left to read of the descriptor to take, a piece of at most
// kWriteBufferSize at a time; false when a read fails.
template <class Take>
bool read_in_pieces(int descriptor, Take take) {
  char* const piece = transfer_buffer();
  for (;;) {
    const ssize_t n = ::read(descriptor, piece, kWriteBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    take(std::string_view(piece, static_cast<std::size_t>(n)));
  }
}

int create_new_file(const std::string& path) {
  // unlink removes a link itself; the exclusive create refuses whatever
  // appeared under the name in between.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  return create_exclusively(path, O_WRONLY, kPrivateMode);
}

// Opens an existing file for appending, never through a link, and only a
// regular file that has no other name (a hard link planted in a shared
// folder would lead the text into another file); -1 otherwise.
int open_for_appending(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1) return descriptor;
  ::close(descriptor);
  errno = EPERM;
  return -1;
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& text) {
  text.clear();
  const int descriptor = ::open(path_in_session_folder(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  const std::size_t expected =
      ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
  // A file that grew meanwhile is read to its end.
  text.reserve(expected);
  read_in_pieces(descriptor, [&text](std::string_view piece) { text += piece; });
  ::close(descriptor);
  return true;
}

bool write_new_file(const std::string& name, std::string_view text) {
  const std::string path = path_in_session_folder(name);
  new_file_writer file(path);
  file.write(text);
  if (file.close()) return true;
  ::unlink(path.c_str());
  return false;
}

new_file_writer::new_file_writer(const std::string& path)
    : descriptor_(create_new_file(path_in_session_folder(path))) {
  failed_ = descriptor_ < 0;
}

new_file_writer::~new_file_writer() { close(); }

bool new_file_writer::write(std::string_view text) {
  failed_ = failed_ || !write_all(descriptor_, text);
  return !failed_;
}

bool new_file_writer::close() {
  if (descriptor_ >= 0) {
    failed_ = ::close(descriptor_) != 0 || failed_;
    descriptor_ = -1;
  }
  return !failed_;
}

std::string make_private_folder(const std::string& parent, const std::string& prefix) {
  std::string folder = parent.empty() ? session_folder() : path_in_session_folder(parent);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += prefix + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return "";  // mode 0700
  return folder + '/';
}

bool make_private_folder_named(const std::string& path) {
  std::string folder = path_in_session_folder(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const fs::path parent = fs::path(folder).parent_path();
  if (!parent.empty()) make_folder(parent.string());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // An existing folder is made private too, but never through a link.
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  const bool made = ::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() &&
                    ((status.st_mode & 07777) == 0700 || ::fchmod(descriptor, 0700) == 0);
  ::close(descriptor);
  return made;
}

bool give_umask_mode(const std::string& path) {
  const int descriptor = ::open(path_in_session_folder(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat status {};
  const bool given = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                     ::fchmod(descriptor, kSharedMode & ~mask) == 0;
  ::close(descriptor);
  return given;
}

namespace {

// Removes the plain files of the open folder and then the folder at path;
// false when anything is left.
bool remove_folder_and_files(int folder, const std::string& path) {
  const int listed = ::dup(folder);
  DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    return false;
  }
  while (const dirent* entry = ::readdir(entries)) {
    struct stat status {};
    if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode))
      ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(entries);
  return ::rmdir(path.c_str()) == 0;
}

// The name of a folder make_private_folder made: prefix and six characters.
bool is_private_folder_name(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

held_private_folder::held_private_folder(const std::string& parent, const std::string& prefix) {
  // A folder removed as a dead one between its making and the lock has no
  // link left, and another is made.
  constexpr int kTries = 10;
  for (int attempt = 0; attempt < kTries && descriptor_ < 0; ++attempt) {
    const std::string folder = make_private_folder(parent, prefix);
    if (folder.empty()) return;
    descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX) == 0 && ::fstat(descriptor_, &status) == 0 &&
        status.st_nlink > 0) {
      path_ = folder;
      return;
    }
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }
}

held_private_folder::~held_private_folder() {
  if (descriptor_ < 0) return;
  // Removed while still held, so no one takes it for a dead one meanwhile.
  remove_folder_and_files(descriptor_, path_);
  ::close(descriptor_);
}

int remove_dead_private_folders(const std::string& parent, const std::string& prefix) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(path_in_session_folder(parent), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code entry_error;
    if (!is_private_folder_name(name, prefix) || it->is_symlink(entry_error) || !it->is_directory(entry_error))
      continue;
    const std::string path = it->path().string();
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;
    struct stat status {};
    if (::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0 &&
        remove_folder_and_files(folder, path))
      ++removed;
    ::close(folder);
  }
  return removed;
}

bool append_to_existing_file(const std::string& path, const std::string& text) {
  const int descriptor = open_for_appending(path_in_session_folder(path));
  if (descriptor < 0) return false;
  const bool written = write_all(descriptor, text);
  return ::close(descriptor) == 0 && written;
}

appending_file::~appending_file() { close(); }

void appending_file::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  path_.clear();
}

bool appending_file::holds(const std::string& path) const {
  if (descriptor_ < 0 || path != path_) return false;
  struct stat named {}, held {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(descriptor_, &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

bool appending_file::append(const std::string& name, std::string_view text) {
  const std::string path = path_in_session_folder(name);
  write_failed_ = false;
  if (!holds(path)) {
    close();
    descriptor_ = open_for_appending(path);
    if (descriptor_ < 0) return false;
    path_ = path;
  }
  struct stat before {};
  const bool sized = ::fstat(descriptor_, &before) == 0;
  if (write_all(descriptor_, text)) return true;
  write_failed_ = true;
  // What a full disk took of the text is taken back, so that the file
  // never ends in part of a line.
  const int error = errno;
  if (sized) (void)!::ftruncate(descriptor_, before.st_size);
  errno = error;
  return false;
}

int create_locked_file(const std::string& path, const std::string& text) {
  const int descriptor = create_exclusively(path_in_session_folder(path), O_RDWR, kPrivateMode);
  if (descriptor < 0) return -1;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor);
    return -1;
  }
  write_all(descriptor, text);
  return descriptor;
}

void delete_locked_file(const std::string& path, int handle) {
  ::unlink(path_in_session_folder(path).c_str());
  ::close(handle);
}

void release_locked_file(int handle) { ::close(handle); }

bool delete_file_unless_held(const std::string& path) {
  return delete_file_in_unless_held(AT_FDCWD, path_in_session_folder(path));
}

bool delete_file_in_unless_held(int folder, const std::string& name) {
  const int descriptor = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return errno == ENOENT;
  bool deleted = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  // Unlinked while the lock is held, so no process can take it in between.
  if (deleted) deleted = ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
  ::close(descriptor);
  return deleted;
}

namespace {

int open_temporary_file(const std::string& path, file_durability durability) {
  return create_exclusively(path, O_WRONLY, durability == file_durability::kSynced ? kSharedMode : kPrivateMode);
}

// Why the last atomic write that failed did, read right after it by its
// caller. The process's: this file also serves the converter programs,
// which have no session.
std::string& last_write_failure_text() {
  static std::string text;
  return text;
}

// The stand-in a test installed for the failures of atomic writes; none in
// the program.
std::function<int(const std::string&)>& write_failure_hook() {
  static std::function<int(const std::string&)> hook;
  return hook;
}

// The error a test sets for the atomic write of path, 0 when none.
int injected_write_error(const std::string& path) {
  const auto& hook = write_failure_hook();
  return hook ? hook(path) : 0;
}

// Removes the temporary files of folder whose names the test takes and that
// no living writer holds; returns how many. An entry it cannot examine is
// passed over.
template <typename NameTest>
int remove_unheld_temporaries(const fs::path& folder, NameTest taken) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& entry = it->path();
    std::error_code entry_error;
    if (!taken(entry.filename().string()) || !it->is_regular_file(entry_error)) continue;
    if (delete_file_unless_held(entry.string())) ++removed;
  }
  return removed;
}

// Removes the temporary files of path that no living writer holds.
void remove_stale_temporaries(const std::string& path) {
  const fs::path file(path);
  const std::string name = file.filename().string();
  remove_unheld_temporaries(file.has_parent_path() ? file.parent_path() : fs::path("."),
                            [&name](const std::string& entry) { return is_temporary_name_of(entry, name); });
}

// Creates a temporary file of path under a random name and holds it; -1 when
// none can be made. A file removed as stale between its creation and the
// lock has no link left, and another name is drawn.
int create_held_temporary(const std::string& path, file_durability durability, std::string& temporary) {
  constexpr int kTries = 10;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    temporary = temporary_name_beside(path);
    const int descriptor = open_temporary_file(temporary, durability);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat status;
    if (::flock(descriptor, LOCK_EX) == 0 && ::fstat(descriptor, &status) == 0 && status.st_nlink > 0)
      return descriptor;
    ::close(descriptor);
  }
  return -1;
}

// Puts a scratch file's temporary file in the place of path. Where path is a
// regular file the two trade names and the old text is deleted: renamed over
// a file, the new text would be written out to the disk at once (ext4 does so
// to protect replaced files), and its next replacement would free disk
// blocks, which on a device discarded online waits for the device. Traded, a
// scratch text replaced moments later never leaves memory. Anything else at
// path (nothing, a link) is renamed over, as a synced file is.
bool replace_scratch_file(const std::string& temporary, const std::string& path) {
  struct stat status;
  const bool regular = ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  if (!regular || ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0)
    return rename_file(temporary, path);
  std::remove(temporary.c_str());  // the old text
  return true;
}

}  // namespace

atomic_file_writer::atomic_file_writer(const std::string& path, file_durability durability,
                                       const std::string& temporary_name)
    : path_(path_in_session_folder(path)),
      temporary_(path_in_session_folder(temporary_name)),
      durability_(durability),
      injected_error_(injected_write_error(path_)) {
  if (injected_error_ != 0 && injected_error_ != ENOSPC) {
    note_failure(injected_error_);
    return;
  }
  if (temporary_name.empty()) {
    remove_stale_temporaries(path_);
    descriptor_ = create_held_temporary(path_, durability, temporary_);
  } else {
    descriptor_ = open_temporary_file(temporary_, durability);
  }
  if (descriptor_ < 0) note_failure(errno);
  else held_name_ = keep_held_name(temporary_);
  buffer_.reserve(kWriteBufferSize);
}

void atomic_file_writer::note_failure(int error) {
  if (failed_) return;
  failed_ = true;
  last_write_failure_text() = std::strerror(error);
}

bool atomic_file_writer::write_out(std::string_view text) {
  if (injected_error_ == ENOSPC) {
    // A full disk takes part of the text, then no more.
    (void)write_all(descriptor_, text.substr(0, text.size() / 2));
    note_failure(ENOSPC);
    return false;
  }
  if (write_all(descriptor_, text)) return true;
  note_failure(errno);
  return false;
}

atomic_file_writer::~atomic_file_writer() {
  if (descriptor_ < 0) return;
  // Removed while still held, so no one takes it for a stale one meanwhile.
  std::remove(temporary_.c_str());
  forget_held_name(held_name_);
  ::close(descriptor_);
}

void atomic_file_writer::append(std::string_view text) {
  if (failed_) return;
  if (buffer_.size() + text.size() > kWriteBufferSize && !flush()) return;
  if (text.size() >= kWriteBufferSize) {
    write_out(text);
    return;
  }
  buffer_ += text;
}

bool atomic_file_writer::flush() {
  if (!failed_) write_out(buffer_);
  buffer_.clear();
  return !failed_;
}

bool atomic_file_writer::commit() {
  if (descriptor_ < 0) return false;
  // Renamed while still held, so that the temporary file is never taken for
  // a stale one before it has its final name.
  const bool scratch = durability_ == file_durability::kScratch;
  const bool written = flush() && (scratch || ::fsync(descriptor_) == 0);
  const bool placed = written && (scratch ? replace_scratch_file(temporary_, path_) : rename_file(temporary_, path_));
  if (!placed) {
    note_failure(errno);
    std::remove(temporary_.c_str());
  }
  forget_held_name(held_name_);
  ::close(descriptor_);
  descriptor_ = -1;
  return placed;
}

bool copy_file(const std::string& from, const std::string& to, file_durability durability) {
  // A copy that fails on its source says so, as a failed write says why.
  const auto unreadable = [&from](int error) {
    last_write_failure_text() = "the file " + from + " cannot be read: " + std::strerror(error);
    errno = error;
    return false;
  };
  const int source = ::open(path_in_session_folder(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return unreadable(errno);
  struct stat status {};
  if (::fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(source);
    return unreadable(EINVAL);
  }
  // Pieces no longer than the writer's buffer pass through it as they are.
  atomic_file_writer target(to, durability);
  errno = 0;
  const bool read = read_in_pieces(source, [&target](std::string_view piece) { target.append(piece); });
  const int read_error = errno;
  ::close(source);
  if (!read) return unreadable(read_error != 0 ? read_error : EIO);
  return target.commit();
}

void remove_held_temporaries_at_signal() {
  for (held_name_room& room : held_names)
    if (room.in_use) ::unlink(room.path);
}

int remove_dead_temporaries(const std::string& folder) {
  return remove_unheld_temporaries(folder_path(folder),
                                   [](const std::string& entry) { return is_temporary_name(entry); });
}

std::string last_write_failure() { return last_write_failure_text(); }

void set_write_failure_hook(std::function<int(const std::string& path)> hook) {
  write_failure_hook() = std::move(hook);
}

bool write_file_atomically(const std::string& path, const std::string& text, file_durability durability,
                           const std::string& temporary_name) {
  atomic_file_writer file(path, durability, temporary_name);
  file.append(text);
  return file.commit();
}

std::string environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

std::string computer_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

OperatingSystemInfo operating_system_info() {
  OperatingSystemInfo info;
  info.product = os_release_value("NAME");
  info.version = os_release_value("VERSION_ID");
  struct utsname system;
  if (uname(&system) == 0) {
    info.build = std::string(system.sysname) + " " + system.release;
    if (info.product.empty()) info.product = system.sysname;
  }
  return info;
}

std::string operating_system_name() {
  const OperatingSystemInfo info = operating_system_info();
  std::string name = info.product;
  if (!info.version.empty()) name += " " + info.version;
  if (!info.build.empty()) name += " (" + info.build + ")";
  return name;
}

}  // namespace tervalix
