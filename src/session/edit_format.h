// The program's one number formatter: Fortran-style edit descriptors (Iw,
// Iw.m, Fw.d, Ew.d, Gw.d, the 1P scale factor, nX, Tn, Lw, A, Aw, quoted
// literals, repeat counts, groups, '/' and ':'), and list-directed output.
// Every listing, answer file, graphics file and command record is written
// through it, so that texts match their fixed widths to the character.
#pragma once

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
// group while values remain, as Fortran does.
std::string edit_format(std::string_view format, const std::vector<FormatValue>& values);

template <class... Values>
std::string format_values(std::string_view format, Values&&... values) {
  return edit_format(format, std::vector<FormatValue>{FormatValue(std::forward<Values>(values))...});
}

// List-directed output of the values as one record (it begins with a blank),
// as gfortran's "WRITE(unit,*)" writes it.
std::string list_directed(const std::vector<FormatValue>& values);

template <class... Values>
std::string list_values(Values&&... values) {
  return list_directed(std::vector<FormatValue>{FormatValue(std::forward<Values>(values))...});
}

}  // namespace tervalix
