// The writers of the current data set: the native mode data file (keyword
// lines for the record's values and stored results, then one TAB-separated
// line per point) and the CSV file (one comma-separated line per point).
#pragma once

#include <string>

namespace tervalix {

// Each writes the whole file through a temporary file in the same folder that
// replaces file_name only when everything was written. Returns false, leaving
// any old file as it was, when there is no current set or the file cannot be
// written.
bool WRITE_NATIVE_DATA_FILE(const std::string& file_name);
bool WRITE_CSV_DATA_FILE(const std::string& file_name);

}  // namespace tervalix
