// The name gate: control characters and the session's own files. The
// session's files are looked up by identity (device and inode), so a name
// that reaches one through another folder, a relative path or a link is
// refused as the file's own name is.
#include "shell/file_name_gate.h"

#include "platform/files.h"
#include "platform/named_files.h"
#include "platform/questions.h"
#include "session/folders.h"
#include "session/session_files.h"

namespace tervalix {

bool name_refused(std::string_view command, const std::string& name, step_end end) {
  if (!refused_name(name)) return false;
  fail_step(std::string(command) + " refused: the name holds a line break or another control character", end,
            "Name Refused");
  return true;
}

std::string session_file_named(const std::string& path) {
  const std::optional<file_identity> file = named_file_identity(path);
  if (!file) return "";
  if (command_file_is_open(*file)) return "the command file being read";
  return session_file_held(*file);
}

std::string session_file_removed_by(const std::string& path) {
  const std::optional<file_identity> entry = entry_identity(path);
  return entry ? session_file_held(*entry) : "";
}

bool output_name_refused(std::string_view command, const std::string& name) {
  if (name_refused(command, name)) return true;
  const std::string held = session_file_named(name);
  if (held.empty()) return false;
  const std::string keyword(command);
  WRITE_LOG_LINE(keyword + " REFUSED: " + name + " IS IN USE BY THIS SESSION");
  const std::string text = keyword + " refused: " + name + " is " + held + ", which this session holds; nothing was written";
  message_box(kButtonsOk, kIconExclamation, text + ".", "Save As Refused");
  fail_step(text);
  return true;
}

}  // namespace tervalix
