// Names from outside the program (a command file line, a data file's
// include, a dialog, a registry value, a converter's answer) on their way to
// the files they name. A name is read as a path one way only, a file is
// opened once and judged by the descriptor that was opened, and files are
// told apart by their identity (device and inode), never by how a name
// spells them: "./a.log", "sub/../a.log", a link or a hard link to a.log
// and a.log itself are one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tervalix {

// Whether the name holds a NUL, a line end or another control character
// (below a blank, or DEL): a NUL would cut the name short, and a line end
// would make lines of its own in every line-based file that records it.
bool name_holds_control_character(std::string_view name);

// The name as a data file, a command file or a converter's answer writes it,
// read as a path: a '\' stands for the folder separator '/'.
std::string name_read_as_path(std::string name);

// The file a converter's file answer names, as every converter of the
// system reads it and as the program judges it: its leading blanks and its
// line end with the blanks before it dropped, read as a path, and a
// relative name taken in folder (ending in '/').
std::string converter_answer_path(const std::string& answer, const std::string& folder);

// The identity of the file a name (a relative one taken in the session's
// folder) leads to, links followed; none when it leads to nothing.
std::optional<file_identity> named_file_identity(const std::string& name);
// The identity of the entry a name is, a link judged as itself: what
// removing the name removes.
std::optional<file_identity> entry_identity(const std::string& name);
// The identity of the file an open descriptor holds.
std::optional<file_identity> descriptor_identity(int descriptor);

// Opens the named file for reading, once, without waiting on a pipe's other
// end and without becoming a terminal's reader: whatever takes the name
// afterwards, what is judged and read is this descriptor's file. -1 when it
// cannot be opened or is no regular file (a device or a pipe may never end
// its line or its input, and a folder holds no lines).
int open_regular_file_for_reading(const std::string& name);

}  // namespace tervalix
