// The program's one number formatter: Fortran-style edit descriptors (Iw,
// Iw.m, Fw.d, Ew.d, Gw.d, the 1P scale factor, nX, Tn, Lw, A, Aw, quoted
// literals, repeat counts, groups, '/' and ':'), and list-directed output.
// Every listing, answer file, graphics file and command record is written
// through it, so that texts match their fixed widths to the character.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tervalix {

// A value handed to the formatter. float and double stay apart: they print
// with different numbers of digits in list-directed output.
using FormatValue = std::variant<int, long long, float, double, bool, std::string>;

// Formats the values with a format such as "(1X,1P,2G15.5)" (the outer
// parentheses may be left out). Records are separated by '\n'; the result
// has no trailing newline. The format is reused from its last outermost
// group while values remain, as Fortran does. A value that does not fit its
// field, or whose type does not suit its descriptor (a real for I, a number
// for A or L), is written as asterisks. A format that cannot be read, asks
// more than 1000 digits (d, e, m or a scale factor), or could write more than
// 2^20 characters in one pass (a record's end and each repetition of a group
// counting as one) throws std::invalid_argument: formats are part of the
// code, not of the data.
std::string edit_format(std::string_view format, const std::vector<FormatValue>& values);

template <class... Values>
std::string format_values(std::string_view format, Values&&... values) {
  return edit_format(format, std::vector<FormatValue>{FormatValue(std::forward<Values>(values))...});
}

// Appends what edit_format writes to the text: a graph or a listing of many
// rows is written into one text without a string for each row.
void append_edit_format(std::string& text, std::string_view format, std::span<const FormatValue> values);

template <class... Values>
void append_format_values(std::string& text, std::string_view format, Values&&... values) {
  const FormatValue list[] = {FormatValue(std::forward<Values>(values))...};
  append_edit_format(text, format, list);
}

// List-directed output of the values as one record (it begins with a blank;
// no values give an empty record), as gfortran's "WRITE(unit,*)" writes it.
std::string list_directed(const std::vector<FormatValue>& values);

template <class... Values>
std::string list_values(Values&&... values) {
  return list_directed(std::vector<FormatValue>{FormatValue(std::forward<Values>(values))...});
}

// One value as list-directed output writes it, without the blanks around it:
// "2.50000000", "-1.00000004E+35", "7".
std::string list_directed_word(const FormatValue& value);

// |x| rounded to `count` significant decimal digits (1..2000), to the
// nearest, ties to even on the exact binary value: |x| ~ 0.digits x 10^exponent.
// Zero gives `count` zeros and exponent 0.
struct decimal_digits {
  std::string digits;
  int exponent = 0;
};
decimal_digits significant_digits(double x, int count);

}  // namespace tervalix
