// The number reader's conversions of one word given as a view: the same
// outcomes and values as the readers that take the word off a text, and no
// character read past the end of the view (the words of a data line are
// views into the line).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "session/number_reader.h"

namespace tervalix {
namespace {

TEST(NumberReader, AWordAsAViewReadsAsTheSameWordTakenOffAText) {
  const char* const words[] = {"0",      "-0",        "+2",      "2.5",     ".5",         "5.",          "1e5",
                               "1E-3",   "1d2",       "1D+2",    "1e",      "e5",         "NaN",         "inf",
                               "1.5x",   "1e40",      "-1e39",   "1e-50",   "-1e-50",     "1e400",       "1e-400",
                               "1d-400", "0x10",      "1.2.3",   "+",       "-",          ".",           "+-1",
                               "00012",  "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999",
                               "3.4028235e38", "3.4028236e38", "0.1000000000000000055511151231257827", ""};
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
      {"1e-50123", 5, true, 0.0f},  // below the smallest single: zero, not the text's 1e-50123
      {"1d3999", 3, true, 1000.0f},
      {"-1e-46999", 6, true, -0.0f},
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
