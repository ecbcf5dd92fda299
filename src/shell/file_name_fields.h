// Batch job templates name their files through placeholders (%1, %~dpn1,
// %name%2 ...) that are filled from the fields of one parameter line.
#pragma once

#include <array>
#include <string>

namespace tervalix {

inline constexpr int kParameterFieldCount = 9;

// The fields of one parameter line, numbered 1 to 9 at indexes 0 to 8; an
// empty text is an empty field.
using parameter_fields = std::array<std::string, kParameterFieldCount>;

// Splits a parameter line into up to nine fields separated by blanks; a field
// in double quotes may hold blanks. A quoted field without its closing quote
// is empty and the text after the quote goes on as the rest of the line.
// Fields beyond the ninth are ignored.
parameter_fields parse_parameter_fields(const std::string& line);

// Replaces the placeholders of the fields in line, field 1 first, stopping at
// the first empty field. The values are taken from the field texts alone,
// with separator as the folder separator ('\\' for names written the Windows
// way, '/' for ours). A placeholder that cannot be filled stays as written;
// the line is cut at 1024 characters.
void EXPAND_FILE_NAME_FIELDS(std::string& line, const parameter_fields& fields, char separator = '/');

// The same for a line the command interpreter reads (a DOS line): each value
// is a plain name or number written as the text of one word (see
// shell_text_at). False, line left as it was and refused set to the value,
// when a value cannot be written safely where its placeholder stands.
bool expand_file_name_fields_for_shell(std::string& line, const parameter_fields& fields, char separator,
                                       std::string& refused);

}  // namespace tervalix
