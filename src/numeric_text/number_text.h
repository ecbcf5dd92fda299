// Numbers and the clock as the short texts that listings, summary books, the
// log and message boxes show.
//
// The number texts are left-adjusted and never longer than 20 characters; these
// functions return them WITHOUT the trailing blanks that would pad them to 20
// (callers that need the fixed width pad it themselves). The date texts have
// no blanks to remove and keep their full widths of 22 and 8.
#pragma once

#include <ctime>
#include <string>

namespace tervalix {

// Six significant digits in fixed form for 0.1 <= |x| < 1 000 000 ("12.2500",
// "123456."), else seven in exponent form ("5.000000E-02"; "1.000000+100"
// when the exponent needs three digits). Zero gives "0.00000"; "Inf", "-Inf",
// "NaN" (with "-" when its sign bit is set).
std::string REAL_TO_TEXT(float x);
std::string DOUBLE_TO_TEXT(double x);
std::string INTEGER_TO_TEXT(int n);

// The local date and time as "mm/dd/yyyy at hh:mm:ss".
std::string DATE_TIME_STAMP();
// The local date as "yyyymmdd".
std::string TODAY_YYYYMMDD();

// The same texts for a given broken-down time.
std::string date_time_stamp_of(const std::tm& when);
std::string yyyymmdd_of(const std::tm& when);

}  // namespace tervalix
