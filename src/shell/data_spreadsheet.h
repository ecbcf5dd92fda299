// The data spreadsheet: the current data set in a grid (dialog 128), edited
// cell by cell and by the sheet's data operations on a working copy, plotted
// after every event and written back to the data-set store only when the
// user accepts the changes.
#pragma once

#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "platform/events.h"

namespace tervalix {

// Every analysis driver offers it each event that HANDLE_COMMON_EVENT left
// over, with the driver's own copy of the current set. It acts only on the
// menu item "Data SpreadSheet" (kSpreadsheetItem) or a SPREADSHEET command line: then it
// runs the sheet's own event loop until the sheet closes and returns 1 (the
// driver reads the current set again and switches on the event kinds it
// needs). It returns 0 for every other event, and also when the sheet closed
// because no data set was left. Accept Changes overwrites record and points
// with the working copy; a change of the current set reloads them from the
// store. The sheet reads its events into variables of its own: on return
// event_type and event_message still hold the opening event, while
// command_text holds what the sheet's last event left in it.
int DATA_SPREADSHEET(int& event_type, Event& event_message, std::string& command_text, data_set_record& record,
                     std::vector<data_point>& points);

// For a set whose stored results came from its data before an edit in the
// sheet: says so in the session log and in a box with the title. Nothing for
// another set.
void tell_of_results_before_edit(const data_set_record& set, const std::string& title);

}  // namespace tervalix
