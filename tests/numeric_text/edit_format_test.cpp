// The formatter and the number reader against the texts gfortran wrote for
// the same formats and values (tests/reference/edit_format_cases.f90 and its
// output), then the behaviour the reference cannot show.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"

namespace tervalix {
namespace {

struct ReferenceCase {
  std::string header;               // the format, "*", or "read <kind> [<text>]"
  std::vector<FormatValue> values;
  bool fails = false;               // a read that gfortran refused
  std::string expected;             // the records, joined by '\n'
};

FormatValue parse_value(const std::string& line) {
  const char kind = line[3];
  const std::string text = line.substr(5);
  switch (kind) {
    case 'R': return std::bit_cast<float>(static_cast<std::int32_t>(std::stol(text)));
    case 'D': return std::bit_cast<double>(static_cast<std::int64_t>(std::stoll(text)));
    case 'I': return std::stoi(text);
    case 'J': return std::stoll(text);
    case 'L': return text == "T";
    default: return text;
  }
}

std::vector<ReferenceCase> read_reference_cases() {
  std::ifstream file(TERVALIX_SOURCE_DIR "/tests/reference/edit_format_cases.txt");
  std::vector<ReferenceCase> cases;
  std::vector<std::string> records;
  const auto finish = [&] {
    if (cases.empty()) return;
    std::string joined;
    for (std::size_t i = 0; i < records.size(); ++i) joined += (i ? "\n" : "") + records[i];
    cases.back().expected = joined;
    records.clear();
  };
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("@@ ", 0) == 0) {
      finish();
      cases.push_back({line.substr(3), {}, false, ""});
    } else if (line == "@= fails") {
      cases.back().fails = true;
    } else if (line.rfind("@= ", 0) == 0) {
      cases.back().values.push_back(parse_value(line));
    } else {
      records.push_back(line);
    }
  }
  finish();
  return cases;
}

std::string describe(const ReferenceCase& c) {
  std::string text = "case " + c.header + " with";
  for (const FormatValue& value : c.values) {
    std::visit([&](const auto& v) {
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
        text += " '" + v + "'";
      } else {
        text += " " + std::to_string(v);
      }
    }, value);
  }
  return text;
}

TEST(EditFormat, WritesWhatGfortranWrites) {
  const std::vector<ReferenceCase> cases = read_reference_cases();
  int compared = 0;
  for (const ReferenceCase& c : cases) {
    if (c.header.rfind("read ", 0) == 0) continue;
    SCOPED_TRACE(describe(c));
    const std::string written = c.header == "*" ? list_directed(c.values) : edit_format(c.header, c.values);
    EXPECT_EQ(written, c.expected);
    ++compared;
  }
  EXPECT_GT(compared, 500);
}

// Appending writes what edit_format returns after whatever the text holds,
// tabs and records counted from where the appended part begins.
TEST(EditFormat, AppendsWhatItWritesToAText) {
  const std::string before = "razevir\n  ng/mL   ";
  for (const ReferenceCase& c : read_reference_cases()) {
    if (c.header.rfind("read ", 0) == 0 || c.header == "*") continue;
    SCOPED_TRACE(describe(c));
    std::string text = before;
    append_edit_format(text, c.header, c.values);
    EXPECT_EQ(text, before + c.expected);
  }
  std::string text = "x";
  append_format_values(text, "(T3,I2,TL3,\"ab\"/F4.1)", 12, 2.5);
  EXPECT_EQ(text, "x ab2\n 2.5");
}

// The digits of F and E editing are those std::to_chars takes from the
// exact binary value, ties to even, also where the scaled value lies next to
// a half, at every digit count and over the range of exact powers of ten.
TEST(EditFormat, DigitsAreThoseOfTheExactBinaryValue) {
  std::mt19937_64 random(20261215);
  std::vector<double> values{0.0, 5e-324, 1e-300, 0.0005, 1e15, 9007199254740993.0, 1e22, 1.5e300};
  for (int i = 0; i < 10000; ++i) {
    const double mantissa = std::uniform_real_distribution<double>(1.0, 10.0)(random);
    values.push_back(mantissa * std::pow(10.0, static_cast<int>(random() % 48) - 24));
  }
  // Exact binary ties (k + 1/2) / 2^j, and near ones (k + 1/2) / 10^j, with
  // their neighbours.
  for (int k = 0; k < 300; ++k) {
    for (int j = 0; j <= 8; ++j) {
      for (const double tie : {(k + 0.5) / std::pow(2.0, j), (k + 0.5) / std::pow(10.0, j)})
        values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1.0e300)});
    }
  }
  char buffer[512];
  for (const int decimals : {0, 1, 2, 3, 5, 8, 12}) {
    const std::string format = "(F60." + std::to_string(decimals) + ")";
    for (const double x : values) {
      std::string expected(buffer,
                           std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals).ptr);
      if (decimals == 0) expected += '.';
      if (expected.size() > 60) continue;
      ASSERT_EQ(format_values(format, x), std::string(60 - expected.size(), ' ') + expected) << x << " F" << decimals;
    }
  }
  for (const int count : {1, 2, 5, 7, 9, 15, 16}) {
    for (const double x : values) {
      if (x == 0.0) continue;
      const char* const end =
          std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, count - 1).ptr;
      const char* const e = std::find(static_cast<const char*>(buffer), end, 'e');
      std::string digits(1, buffer[0]);
      if (count > 1) digits.append(static_cast<const char*>(buffer) + 2, e);
      const decimal_digits rounded = significant_digits(x, count);
      ASSERT_EQ(rounded.digits, digits) << x << " to " << count;
      ASSERT_EQ(rounded.exponent, std::stoi(std::string(e + 1, end)) + 1) << x << " to " << count;
    }
  }
}

bool same_bits(const FormatValue& a, const FormatValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  if (const auto* d = std::get_if<double>(&a)) return std::bit_cast<std::uint64_t>(*d) == std::bit_cast<std::uint64_t>(std::get<double>(b));
  return a == b;
}

// Where the reader parts from gfortran on purpose: an exponent without its
// letter ("2-3" is a typing slip more often than 2E-3, and only the doubles
// the program writes itself are read so) and a real so small that it would
// read as zero are no numbers.
bool refused_unlike_gfortran(const std::string& text) {
  for (const char* word : {"1e-50", "-1e-50", "1e-400", "-1d-400", "1.78999999999999996+308",
                           "-1.00000000000000005+300", "1.00000000000000003-300", "-.5+2", "1-400", "1.-5", "2-3",
                           "1.5-46"})
    if (text == word) return true;
  return false;
}

TEST(NumberReader, ReadsWhatGfortranReads) {
  int compared = 0;
  for (const ReferenceCase& c : read_reference_cases()) {
    if (c.header.rfind("read ", 0) != 0) continue;
    SCOPED_TRACE(c.header);
    const char kind = c.header[5];
    std::string text = c.header.substr(8, c.header.size() - 9);
    const bool fails = c.fails || refused_unlike_gfortran(text);
    FormatValue value;
    bool ok = false;
    if (kind == 'R') {
      float x = -1.0f;
      ok = next_real(text, x);
      value = x;
    } else if (kind == 'D') {
      double x = -1.0;
      ok = next_double(text, x);
      value = x;
    } else {
      int n = -1;
      ok = next_integer(text, n);
      value = n;
    }
    EXPECT_EQ(ok, !fails);
    if (fails) {
      // A failed read leaves zero behind.
      EXPECT_TRUE(same_bits(value, kind == 'R' ? FormatValue(0.0f) : kind == 'D' ? FormatValue(0.0) : FormatValue(0)));
    } else {
      ASSERT_EQ(c.values.size(), 1u);
      EXPECT_TRUE(same_bits(value, c.values[0]));
    }
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

TEST(EditFormat, AcceptsFormatsWithoutOuterParenthesesAndInAnyCase) {
  EXPECT_EQ(format_values("i3,1x,f5.1", 7, 2.25f), "  7   2.2");
  EXPECT_EQ(format_values("( I3 , 1X , F5.1 )", 7, 2.25f), "  7   2.2");
  EXPECT_EQ(format_values("(I3)(I2)", 1, 2), "  1 2");  // two groups side by side
  EXPECT_EQ(edit_format("(I3)", {}), "");
}

TEST(EditFormat, WritesAsterisksForValuesThatDoNotSuitTheirDescriptor) {
  EXPECT_EQ(format_values("(I4)", 2.5), "****");
  EXPECT_EQ(format_values("(A3,L2)", 5, std::string("x")), "*****");
  EXPECT_EQ(format_values("(F6.1)", 3), "   3.0");  // an integer for a real field is welcome
}

TEST(EditFormat, RefusesFormatsItCannotRead) {
  for (const char* bad : {"(I5", "I5)", "(F8)", "(Q5)", "(E0.3)", "('abc)", "(P)", "(-2I3)", "(0I3)"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(format_values(bad, 1), std::invalid_argument);
  }
}

TEST(EditFormat, RefusesFormatsThatAskTooManyDigitsOrWriteTooMuch) {
  // At most 1000 digits asked of a conversion (d, e, m and the scale factor).
  EXPECT_EQ(format_values("(E1008.1000)", 0.5).substr(0, 8), "  0.5000");
  EXPECT_EQ(format_values("(1000P,F3.0,I5.1000)", 1.0, 7), "********");
  for (const char* bad : {"(E10.1001)", "(E10.1000000)", "(E12.3E1001)", "(I5.1001)", "(1001P,F8.3)", "(-1001P,F8.3)"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(format_values(bad, 1.0), std::invalid_argument);
  }
  // At most 2^20 characters in one pass, a record's end and a group's repetition counting as one.
  EXPECT_NO_THROW(format_values("(1024(1023X))"));
  EXPECT_NO_THROW(format_values("(T1000000)"));
  EXPECT_EQ(edit_format("(1023(1024/))", {}).size(), 1023u * 1024u);
  for (const char* bad : {"(1024(1024X))", "(1024(1024/))", "(100000(100000(100000())))", "(100000(100000/))",
                          "(I2,1000(1048I1))", "(2(1000(524A1)))", "(T1000000,T1000000)"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(format_values(bad, 1), std::invalid_argument);
  }
}

TEST(EditFormat, StopsReusingAFormatWhoseReusedPartTakesNoValues) {
  // The reversion point, the group (" x"), takes no value: one pass, not an endless loop.
  EXPECT_EQ(format_values("(I2,(\" x\"))", 1, 2), " 1 x\n x");
  EXPECT_EQ(format_values("(\"no data\")", 1), "no data");
}

TEST(NumberReader, TakesWordsOffTheFrontOneAtATime) {
  std::string text = " 12,\t-3.5D2  word 7";
  int n = 0;
  double x = 0.0;
  std::string word;
  ASSERT_TRUE(next_integer(text, n));
  EXPECT_EQ(n, 12);
  ASSERT_TRUE(next_double(text, x));
  EXPECT_EQ(x, -350.0);
  EXPECT_FALSE(next_integer(text, n));  // "word" is consumed even though it fails
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(next_word(text, word));
  EXPECT_EQ(word, "7");
  EXPECT_FALSE(next_word(text, word));
  EXPECT_EQ(word, "");
}

TEST(NumberReader, RefusesARealThatOverflowsSinglePrecision) {
  std::string text = "1.0E39 1.0E39";
  float real = 1.0f;
  double wide = 0.0;
  EXPECT_FALSE(next_real(text, real));
  EXPECT_EQ(real, 0.0f);
  EXPECT_TRUE(next_double(text, wide));
  EXPECT_EQ(wide, 1.0e39);
}

// A double written with 17 digits reads back as the same value at every
// magnitude, where an exponent of three digits is written without its E too;
// beyond the type's range such a word is refused, as one with its E is.
TEST(NumberReader, ReadsBackEveryExponentTheFormatterWrites) {
  for (const double value : {1.7976931348623157e308, 0.179e309, -1.0e300, 1.0e100, 9.9999999999999997e99,
                             1.0e99, 1.0e-99, 1.0e-100, -2.5e-300, 2.2250738585072014e-308, 0.0}) {
    for (const char* format : {"(1P,G24.17)", "(E25.17)"}) {
      const std::string text = format_values(format, value);
      std::string rest = text;
      double read = 7.0;
      ASSERT_TRUE(next_written_double(rest, read)) << text;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(value)) << text;
    }
  }
  double wide = 7.0;
  EXPECT_FALSE(written_double_from_word("1.8+308", wide));
  EXPECT_FALSE(written_double_from_word("1.0-330", wide));
}

TEST(NumberReader, ReadsAListDirectedLineUpToTheFirstWordThatIsNoNumber) {
  std::vector<double> values{99.0};
  EXPECT_EQ(read_list_directed("1, 2.5e1\t-3d0 x 4", values), 3);
  EXPECT_EQ(values, (std::vector<double>{1.0, 25.0, -3.0}));
  EXPECT_EQ(read_list_directed("   ", values), 0);
  EXPECT_TRUE(values.empty());
}

// A scale factor k of an E edit descriptor with d decimals may run from
// -d + 1 to d + 1, as gfortran writes (3PE12.1 it refuses).
TEST(EditFormat, AnEScaleFactorMayExceedItsDecimalsByOne) {
  EXPECT_EQ(format_values("(2PE12.1)", 123.456), "     12.E+01");
  EXPECT_EQ(format_values("(3PE12.2)", 123.456), "    123.E+00");
  EXPECT_EQ(format_values("(-1PE12.3)", 123.456), "   0.012E+04");
}

}  // namespace
}  // namespace tervalix
