// Number and date texts of the listings.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "numeric_text/edit_format.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// Fixed form keeps six significant digits and the point, so 12.25 gives "12.2500" and 123456 gives
// "123456."; zero loses its sign. Nonzero magnitudes below 0.1, or that round to 1000000, take an
// exponent and seven digits. Thus 999999.4 stays "999999." while 999999.6 becomes "1.000000E+06",
// and 0.0999999999f stays fixed because it is the same float as 0.1f.
TEST(NumberText, RealToTextFollowsTheListingRules) {
  const struct {
    float x;
    const char* text;
  } cases[] = {
      {0.0f, "0.00000"},         {-0.0f, "0.00000"},       {1.0f, "1.00000"},
      {-2.5f, "-2.50000"},       {0.5f, "0.500000"},       {0.1f, "0.100000"},
      {12.25f, "12.2500"},       {123456.0f, "123456."},   {999999.7f, "1.000000E+06"},
      {1234567.0f, "1.234567E+06"}, {0.05f, "5.000000E-02"}, {0.00001f, "1.000000E-05"},
      {1.0e35f, "1.000000E+35"}, {-1.0e35f, "-1.000000E+35"},
      // at the edges of the fixed form
      {0.099999994f, "9.999999E-02"}, {999999.4f, "999999."}, {999999.6f, "1.000000E+06"},
      {99999.97f, "100000."},    {9.9999999e-6f, "1.000000E-05"}, {0.0999999999f, "0.100000"},
      {-0.000123456789f, "-1.234568E-04"},
  };
  for (const auto& c : cases) {
    // Adds the input to a failure, which would otherwise show only the two texts.
    SCOPED_TRACE(c.x);
    EXPECT_EQ(REAL_TO_TEXT(c.x), c.text);
  }
}

// 1234566.5 and 1234567.5 are exact in binary, so at seven digits they are true ties: the first
// goes down to 1234566, the second up to 1234568, the even neighbour each time.
TEST(NumberText, DoubleToTextDropsTheEForThreeDigitExponentsAndRoundsTiesToEven) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1.0e100, "1.000000+100"}, {2.5e-150, "2.500000-150"}, {1.0e-100, "1.000000-100"},
      {-1.7976931348623157e308, "-1.797693+308"}, {1.0e99, "1.000000E+99"},
      {1234566.5, "1.234566E+06"}, {1234567.5, "1.234568E+06"}, {0.1234565, "0.123456"},
      {12.25, "12.2500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(DOUBLE_TO_TEXT(c.x), c.text);
  }
}

TEST(NumberText, NamesTheSpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(REAL_TO_TEXT(inf), "Inf");
  EXPECT_EQ(REAL_TO_TEXT(-inf), "-Inf");
  EXPECT_EQ(REAL_TO_TEXT(nan), "NaN");
  EXPECT_EQ(DOUBLE_TO_TEXT(static_cast<double>(nan)), "NaN");
  // A NaN with its sign bit set is "-NaN" in these texts; the formatter's
  // fields name every NaN alike.
  const float negative = std::copysign(nan, -1.0f);
  EXPECT_EQ(REAL_TO_TEXT(negative), "-NaN");
  EXPECT_EQ(DOUBLE_TO_TEXT(static_cast<double>(negative)), "-NaN");
  // The edit descriptor fills a field 15 wide, so the blanks must be trimmed before comparing.
  EXPECT_EQ(trim(format_values("(1PE15.6)", negative)), "NaN");
  EXPECT_EQ(DOUBLE_TO_TEXT(-std::numeric_limits<double>::infinity()), "-Inf");
}

TEST(NumberText, IntegerToText) {
  EXPECT_EQ(INTEGER_TO_TEXT(0), "0");
  EXPECT_EQ(INTEGER_TO_TEXT(-5), "-5");
  EXPECT_EQ(INTEGER_TO_TEXT(2147483647), "2147483647");
  // The magnitude 2147483648 doesn't fit in an int, so a conversion that negated its argument
  // first would overflow here.
  EXPECT_EQ(INTEGER_TO_TEXT(std::numeric_limits<int>::min()), "-2147483648");
}

// True when the text has a digit wherever the shape has a 9 and the shape's
// character everywhere else.
bool has_shape(const std::string& text, const std::string& shape) {
  // Equal lengths keep the loop's index into text within bounds.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters because std::isdigit is undefined for negative char values.
    if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
  }
  return true;
}

TEST(NumberText, DateTextsHaveLeadingZerosInEveryField) {
  // tm counts years from 1900 and months from 0, so month 0 must appear as "01".
  std::tm when{};
  when.tm_year = 2009 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 24;
  when.tm_hour = 7;
  when.tm_min = 5;
  when.tm_sec = 9;
  EXPECT_EQ(date_time_stamp_of(when), "01/24/2009 at 07:05:09");
  EXPECT_EQ(yyyymmdd_of(when), "20090124");
  // These take no time as argument, so only their layout can be checked, not their digits.
  EXPECT_TRUE(has_shape(DATE_TIME_STAMP(), "99/99/9999 at 99:99:99"));
  EXPECT_TRUE(has_shape(TODAY_YYYYMMDD(), "99999999"));
}

// Exponents below 10 take a leading zero, from 10 to 99 two digits, as
// Python's "%.6E" writes them.
TEST(NumberText, DoubleToTextWritesExponentsOfOneDigitWithALeadingZero) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1.0e9, "1.000000E+09"}, {1.0e10, "1.000000E+10"}, {2.5e-9, "2.500000E-09"},
      {1.0e-10, "1.000000E-10"}, {-9.5e9, "-9.500000E+09"},
  };
  for (const auto& c : cases) EXPECT_EQ(DOUBLE_TO_TEXT(c.x), c.text) << c.x;
}

}  // namespace
}  // namespace tervalix
