// The name gate's checks that need no session: how a name reads as a path,
// which file it leads to, and the one open of a file that is read.
#include "platform/named_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tervalix {

namespace {

// An inode number is unique only within its device, so both are needed to tell two files apart.
file_identity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

bool name_holds_control_character(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
    // signed and count as below 0x20.
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f;
  });
}

std::string name_read_as_path(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The folder is put in front as it stands, so it must end in a slash: " out\a.wav\r\n" with
// "/tmp/" gives "/tmp/out/a.wav". An answer of spaces alone gives "".
std::string converter_answer_path(const std::string& answer, const std::string& folder) {
  const std::size_t start = answer.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  const std::size_t end = answer.find_last_not_of(" \r\n");
  std::string name = name_read_as_path(answer.substr(start, end + 1 - start));
  return name.front() == '/' ? name : folder + name;
}

std::optional<file_identity> named_file_identity(const std::string& name) {
  struct stat status {};
  if (name.empty() || ::stat(path_in_session_folder(name).c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

// lstat does not follow a final symbolic link, so a link yields its own identity here and its
// target's in named_file_identity.
std::optional<file_identity> entry_identity(const std::string& name) {
  struct stat status {};
  if (name.empty() || ::lstat(path_in_session_folder(name).c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

std::optional<file_identity> descriptor_identity(int descriptor) {
  struct stat status {};
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) return std::nullopt;
  return identity_of(status);
}

int open_regular_file_for_reading(const std::string& name) {
  if (name.empty()) return -1;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; it is cleared again once
  // the file proves regular.
  const int descriptor = ::open(path_in_session_folder(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return -1;
  struct stat status {};
  // Asking the descriptor, not the name, checks the very file that will be read, even if the name
  // is changed meanwhile.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  // The caller owns the descriptor and must close it.
  return descriptor;
}

}  // namespace tervalix
