// The reading of native mode data files into the store, through which every
// data set enters it: the file's lines come through the line preprocessor,
// the data core reads and conditions them, and this side stores the set and
// writes and shows what the read tells.
#pragma once

#include <string>

namespace tervalix {

// Reads open_name into a new set at the end of the store; record_name becomes
// its FILENAME and, after its last folder separator, its HANDLE (unless the
// file sets them). status 0: the set was read, conditioned, given its
// Data_Select item and made current. status 1: the read failed (the causes are
// shown and logged) and the store is as it was. quiet is handed to the data
// conditioner.
void READ_NATIVE_DATA_FILE(const std::string& open_name, const std::string& record_name, int& status, int quiet);

}  // namespace tervalix
