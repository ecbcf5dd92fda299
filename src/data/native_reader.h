// The reader of native mode data files, through which every data set enters
// the store: keyword lines for the set's record, one data line per sample
// (Y, DY, X, REPS, FX1, FX2, FX3), read through the line preprocessor and
// checked by the data conditioner.
#pragma once

#include <string>

namespace tervalix {

// Reads open_name into a new set at the end of the store; record_name becomes
// its FILENAME and, after its last folder separator, its HANDLE (unless the
// file sets them). status 0: the set was read, conditioned, given its
// Data_Select item and made current. status 1: the read failed (the causes are
// shown and logged), the new set is gone and the set that was current before
// is current again. quiet is handed to the data conditioner.
void READ_NATIVE_DATA_FILE(const std::string& open_name, const std::string& record_name, int& status, int quiet);

// The handling of one column-title keyword ("!header_x" ...) for the set
// being read: first_title is the keyword's own column among the eight titles
// (Y, DY, X, REPS, FX1 .. FX4, from 1). Returns 1 when the line begins with
// the keyword and a title was stored; 0 when it does not begin with it, or
// after an error was shown.
int READ_COLUMN_TITLE(const std::string& keyword, int first_title, const std::string& line,
                      const std::string& delivered_line);

}  // namespace tervalix
