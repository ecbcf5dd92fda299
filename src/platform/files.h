// Files and folders of the operating system. Folder texts end in '/'.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tervalix {

bool file_exists(const std::string& path);
bool folder_exists(const std::string& path);
bool make_folder(const std::string& path);        // with missing parents
bool change_folder(const std::string& path);
std::string current_folder();                      // ends in '/'
bool copy_file(const std::string& from, const std::string& to);
bool rename_file(const std::string& from, const std::string& to);  // atomic replace
bool delete_file(const std::string& path);
// Deletes every plain file of folder whose name matches pattern ('*', '?');
// never a folder, never outside folder. Returns the number deleted.
int delete_matching_files(const std::string& folder, const std::string& pattern);
// Plain file names of folder matching pattern, sorted without regard to case.
std::vector<std::string> list_files(const std::string& folder, const std::string& pattern);
std::int64_t file_size(const std::string& path);  // -1 when missing
std::time_t file_modified_time(const std::string& path);  // 0 when missing
bool same_file(const std::string& a, const std::string& b);

// Writes text to path through a new temporary file in the same folder (the
// given name, else the path with a random suffix) that is written, synced to
// disk and renamed over path, so path holds its old or its new text and never
// part of either. Returns false when anything fails: the temporary file is
// removed and path left as it was.
bool write_file_atomically(const std::string& path, const std::string& text,
                           const std::string& temporary_name = "");

// Writes all of text to an open file descriptor, retrying short writes.
bool write_all(int descriptor, const std::string& text);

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

// Opens a document or web address with the desktop's program.
bool open_with_desktop(const std::string& path_or_url);

}  // namespace tervalix
