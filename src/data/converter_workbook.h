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
// kept it from running) in failure when given. The name passes the filler
// into the converter's argument file: a name holding a line end, NUL or
// other control character is refused, naming the line, and nothing runs.
// sheet (when given) receives the name of the sheet converted.
std::string CONVERT_WORKBOOK(const std::string& workbook, std::string* failure = nullptr,
                             std::string* sheet = nullptr);

// A converter's line about the text file a workbook was converted into, as
// the user should read it: the text file named as the workbook, and its
// ", line N: column C" (the text's line N is the sheet's row N) as the
// sheet and the cell ("book.xlsx, sheet 'Data', cell B7 holds no
// concentration"). A line that names no text file is returned as it is.
std::string workbook_words(const std::string& line, const std::string& text_file, const std::string& workbook,
                           const std::string& sheet);

}  // namespace tervalix
