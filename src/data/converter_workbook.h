// Workbook conversion: a workbook chosen in an import converter's file
// question is first turned into comma-separated text by the workbook
// converter of the system folder (see session_start.h), and the converter
// is handed the text file instead.
#pragma once

#include <string>

namespace tervalix {

// True when the name ends in .xls, .xml, .xlsx, .xlsb or .xlsm (any case).
bool is_workbook_name(const std::string& name);

// Converts the workbook (a relative name is taken in the working folder) into
// a text file with a random name in the temp folder and returns its full
// name; "" when the conversion failed, with the converter's reason (or what
// kept it from running) in failure when given.
std::string CONVERT_WORKBOOK(const std::string& workbook, std::string* failure = nullptr);

}  // namespace tervalix
