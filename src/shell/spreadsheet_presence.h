// Whether the data spreadsheet is open: the spreadsheet says so when it opens
// and closes; the dispatcher's menu states and the tips read it (no tip shows
// over the spreadsheet).
#pragma once

namespace tervalix {

bool spreadsheet_open();
void set_spreadsheet_open(bool open);

}  // namespace tervalix
