// Whether the data spreadsheet is open.
#include "shell/spreadsheet_presence.h"

namespace tervalix {

namespace {

bool spreadsheet_is_open = false;

}  // namespace

bool spreadsheet_open() { return spreadsheet_is_open; }

void set_spreadsheet_open(bool open) { spreadsheet_is_open = open; }

}  // namespace tervalix
