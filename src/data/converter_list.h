// The converter list: the import and export converters named in the system
// folder's <base name>.ini, read once at start-up, with their menu items in
// the File menu's "Read a Data File" and "Write a Data File" popups.
#pragma once

#include <string>
#include <vector>

#include "session/menu_ids.h"

namespace tervalix {

struct converter_entry {
  std::string mode_name;  // menu text before " Mode" and command suffix (128 characters at most)
  std::string program;    // the converter program, relative to the system folder
  int menu_id = 0;        // 25901 upwards, both kinds numbered together in line order
};

inline constexpr int kMaxConvertersOfAKind = 10;
inline constexpr int kFirstConverterItem = 25901;

// Reads the list and inserts one menu item per kept converter. A missing list
// gives no converters; a line whose program or description file is missing
// from the system folder is left out without a message.
void LOAD_CONVERTER_LIST();

const std::vector<converter_entry>& import_converters();
const std::vector<converter_entry>& export_converters();

// The description file of a converter program: its name up to and including
// the last "." followed by "ini" ("ini" alone for a name without a point).
std::string converter_description_name(const std::string& program);

}  // namespace tervalix
