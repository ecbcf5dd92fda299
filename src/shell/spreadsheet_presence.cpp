// Whether the data spreadsheet is open.
#include "shell/spreadsheet_presence.h"

#include "session/core/session.h"

namespace tervalix {

namespace {

// Whether the session's data spreadsheet is open.
struct spreadsheet_presence {
  bool open = false;
};

bool& spreadsheet_is_open() { return session_part<spreadsheet_presence>().open; }

}  // namespace

bool spreadsheet_open() { return spreadsheet_is_open(); }

void set_spreadsheet_open(bool open) { spreadsheet_is_open() = open; }

}  // namespace tervalix
