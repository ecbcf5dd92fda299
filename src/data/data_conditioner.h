// What the session tells of a set's stored results; the conditioner's checks
// themselves are the data core's.
#pragma once

#include <string>

#include "data/core/data_conditioner.h"

namespace tervalix {

// For a set whose stored results came from its data before an edit in the
// data spreadsheet: says so in the session log and in a box with the title.
// Nothing for another set.
void tell_of_results_before_edit(const data_set_record& set, const std::string& title);

}  // namespace tervalix
