// The number reader's conversions of one word given as a view: the same
// outcomes and values as the readers that take the word off a text, and no
// character read past the end of the view (the words of a data line are
// views into the line).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "numeric_text/number_reader.h"

namespace tervalix {
namespace {

TEST(NumberReader, AWordAsAViewReadsAsTheSameWordTakenOffAText) {
  const char* const words[] = {"0",      "-0",        "+2",      "2.5",     ".5",         "5.",          "1e5",
                               "1E-3",   "1d2",       "1D+2",    "1e",      "e5",         "NaN",         "inf",
                               "1.5x",   "1e40",      "-1e39",   "1e-50",   "-1e-50",     "1e400",       "1e-400",
                               "1d-400", "0x10",      "1.2.3",   "+",       "-",          ".",           "+-1",
                               "00012",  "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999",
                               "3.4028235e38", "3.4028236e38", "0.1000000000000000055511151231257827", "1+5",
                               "1.-5",  "-.5+2",     "1+",      "1-2-3",   "1+400",      "1-400",       "1-50123", ""};
  for (const char* word : words) {
    std::string text = word;
    int integer = 7, integer_from_text = 7;
    EXPECT_EQ(integer_from_word(word, integer), next_integer(text, integer_from_text)) << word;
    EXPECT_EQ(integer, integer_from_text) << word;
    text = word;
    float real = 7, real_from_text = 7;
    EXPECT_EQ(real_from_word(word, real), next_real(text, real_from_text)) << word;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(real), std::bit_cast<std::uint32_t>(real_from_text)) << word;
    text = word;
    double wide = 7, wide_from_text = 7;
    EXPECT_EQ(double_from_word(word, wide), next_double(text, wide_from_text)) << word;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(wide), std::bit_cast<std::uint64_t>(wide_from_text)) << word;
  }
}

// Short words are converted by one exact multiplication or division: every
// value is still the correctly rounded one that std::from_chars gives, near
// the limits of that path (2^24 and 2^53 as digits, 10^10 and 10^22 as
// powers) and far from them.
TEST(NumberReader, EveryWordReadsAsFromCharsReadsIt) {
  std::mt19937 generator(20261215);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); };
  const auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + pick(0, 9));
    return text;
  };
  std::vector<std::string> words = {"16777215", "16777216", "16777217", "1677721.5", "9007199254740991",
                                    "9007199254740993", "1e10", "1e11", "1E22", "1e23", "1e-10", "1e-11",
                                    "1e-22", "1e-23", "0.5e-10", "-0.0", "+0", "123456789e-3", "3.4028235e38"};
  for (int n = 0; n < 200000; ++n) {
    std::string word = std::string(pick(0, 3) == 0 ? "-" : pick(0, 5) == 0 ? "+" : "") +
                       std::string(static_cast<std::size_t>(pick(0, 3) == 0 ? pick(1, 4) : 0), '0') +
                       digits(pick(0, 10));
    if (pick(0, 1) == 1) word += "." + digits(pick(0, 10));
    if (word.find_first_of("0123456789") == std::string::npos) word += digits(1);
    if (pick(0, 2) > 0)
      word += std::string(pick(0, 1) ? "E" : "e") + (pick(0, 2) == 0 ? "-" : pick(0, 1) ? "+" : "") +
              std::to_string(pick(0, 25));
    words.push_back(word);
  }
  for (const std::string& word : words) {
    const char* first = word.data() + (word[0] == '+' ? 1 : 0);
    float single = 0, expected_single = 0;
    if (std::from_chars(first, word.data() + word.size(), expected_single).ec == std::errc{}) {
      ASSERT_TRUE(real_from_word(word, single)) << word;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(single), std::bit_cast<std::uint32_t>(expected_single)) << word;
    }
    double wide = 0, expected_wide = 0;
    if (std::from_chars(first, word.data() + word.size(), expected_wide).ec == std::errc{}) {
      ASSERT_TRUE(double_from_word(word, wide)) << word;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(wide), std::bit_cast<std::uint64_t>(expected_wide)) << word;
    }
  }
}

TEST(NumberReader, AViewEndsItsWordWhereverTheTextGoesOn) {
  // Each view is the first `length` characters of a text that goes on with digits.
  const struct {
    std::string_view text;
    std::size_t length;
    bool read;
    float value;
  } cases[] = {
      {"1e39 5", 4, false, 0.0f},  // too large, whatever follows
      {"1e-5012", 4, true, 1e-5f},
      {"1e-50123", 5, false, 0.0f},  // below the smallest single, not the text's 1e-50123
      {"1d3999", 3, true, 1000.0f},
      {"-1e-46999", 6, false, 0.0f},
      {"12345", 2, true, 12.0f},
  };
  for (const auto& c : cases) {
    float value = 7;
    EXPECT_EQ(real_from_word(c.text.substr(0, c.length), value), c.read) << c.text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.value)) << c.text;
  }
  int integer = 7;
  EXPECT_TRUE(integer_from_word(std::string_view("2147483647999").substr(0, 10), integer));
  EXPECT_EQ(integer, 2147483647);
}

// A real's exponent begins with its letter: a word with a sign in its middle
// is refused wherever it stands, as is a real too small for its type (it
// would read as zero). Only the doubles the program writes itself may carry
// a three-digit exponent by its sign alone, as its formatter writes them.
TEST(NumberReader, RefusesAnExponentWithoutItsLetterAndAnUnderflow) {
  const struct {
    std::string_view word;
    bool real, wide, written;  // read by real_from_word, double_from_word, written_double_from_word
    double value;              // of the double readers, when read
  } cases[] = {
      {"3-4", false, false, false, 0.0},
      {"1-335", false, false, false, 0.0},  // 1.335 mistyped
      {"1+2", false, false, false, 0.0},
      {"2-1", false, false, false, 0.0},
      {"1.5-46", false, false, false, 0.0},  // a sign alone before two digits
      {"1.5-1000", false, false, false, 0.0},  // and before four
      {"1E-400", false, false, false, 0.0},
      {"-1d-400", false, false, false, 0.0},
      {"1.0-400", false, false, false, 0.0},
      {"1e-46", false, true, true, 1e-46},  // below the smallest single, a double
      {"1e-45", true, true, true, 1e-45},   // the smallest single, subnormal
      {"4.9e-324", false, true, true, 4.9e-324},  // the smallest double
      {"2.4e-324", false, false, false, 0.0},     // half of it: zero
      {"0e-999", true, true, true, 0.0},          // a zero is no underflow
      {"1.79+308", false, false, true, 1.79e308},
      {"-2.5000000000000000-120", false, false, true, -2.5e-120},
      {".5+100", false, false, true, 0.5e100},
      {"1.000000+100", false, false, true, 1e100},
      {"1+308", false, false, false, 0.0},  // the formatter writes a point
      {"1.8+308", false, false, false, 0.0},  // beyond the doubles
      {"3E-4", true, true, true, 3e-4},
      {"1D+2", true, true, true, 100.0},
  };
  for (const auto& c : cases) {
    float real = 7;
    double wide = 7, written = 7;
    EXPECT_EQ(real_from_word(c.word, real), c.real) << c.word;
    EXPECT_EQ(double_from_word(c.word, wide), c.wide) << c.word;
    EXPECT_EQ(written_double_from_word(c.word, written), c.written) << c.word;
    EXPECT_EQ(wide, c.wide ? c.value : 0.0) << c.word;
    EXPECT_EQ(written, c.written ? c.value : 0.0) << c.word;
    if (!c.real) {
      EXPECT_EQ(real, 0.0f) << c.word;
    }
  }
  // The readers that take the word off a text, and a list the program wrote.
  std::string text = "2.5-120 7";
  double value = 7;
  EXPECT_FALSE(next_double(text, value));
  text = "2.5-120 7";
  EXPECT_TRUE(next_written_double(text, value));
  EXPECT_EQ(value, 2.5e-120);
  std::vector<double> values;
  EXPECT_EQ(read_list_directed("1.5 2.5-120 3-4 9", values), 2);
}

// A sample's value in a data line: a real or an infinity as the native
// writer writes one.
TEST(NumberReader, ReadsASampleValueOrAnInfinity) {
  float value = 0;
  for (const char* word : {"Infinity", "+inf", "INF"}) {
    EXPECT_TRUE(sample_value_from_word(word, value)) << word;
    EXPECT_EQ(value, std::numeric_limits<float>::infinity()) << word;
  }
  EXPECT_TRUE(sample_value_from_word("-Infinity", value));
  EXPECT_EQ(value, -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(sample_value_from_word("2.5d1", value));
  EXPECT_EQ(value, 25.0f);
  for (const char* word : {"Infinit", "NaN", "3-4", "1E-400", "0x10", ""})
    EXPECT_FALSE(sample_value_from_word(word, value)) << word;
}

TEST(NumberReader, TakesTheNextWordOfAViewAsOfAText) {
  std::string_view text = " ,\t12,\t-3.5D2  word";
  EXPECT_EQ(take_next_word(text), "12");
  EXPECT_EQ(text, ",\t-3.5D2  word");
  EXPECT_EQ(take_next_word(text), "-3.5D2");
  EXPECT_EQ(take_next_word(text), "word");
  EXPECT_EQ(text, "");
  EXPECT_EQ(take_next_word(text), "");
}

}  // namespace
}  // namespace tervalix
