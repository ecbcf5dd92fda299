// The number reader: words are taken off the front of a text one at a time
// (blanks, TABs and commas separate them) and converted with Fortran's number
// syntax: an optional sign, digits with an optional point, and an optional
// exponent introduced by E, e, D or d. A word that is not wholly a number, or
// one beyond its type's range at either end (too large, or so small that it
// would read as zero), fails. The doubles of the program's own files may also
// carry a three-digit exponent given by its sign alone ("1.5+308"), as the
// formatter writes one.
#include "numeric_text/number_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "numeric_text/exact_powers_of_ten.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the real-number syntax. `exponent` becomes the place of the
// exponent letter (E, e, D or d), or npos when the word has no exponent.
bool is_real_syntax(std::string_view word, std::size_t& exponent) {
  exponent = std::string_view::npos;
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  bool digits = false;
  while (i < word.size() && is_digit(word[i])) ++i, digits = true;
  if (i < word.size() && word[i] == '.') {
    ++i;
    while (i < word.size() && is_digit(word[i])) ++i, digits = true;
  }
  if (!digits) return false;
  if (i == word.size()) return true;
  if (word[i] != 'E' && word[i] != 'e' && word[i] != 'D' && word[i] != 'd') return false;
  exponent = i++;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  if (i == word.size()) return false;
  while (i < word.size() && is_digit(word[i])) ++i;
  return i == word.size();
}

// Converts a word of checked syntax (E or e exponents only) straight into
// the type, so that a float is rounded once, from the decimal. A word beyond
// the type's range fails, and so does one below its smallest value: read as
// zero (as a Fortran read does) a typing slip like 1E-400 would pass unseen.
template <class Real>
bool convert_checked_word(std::string_view word, Real& value) {
  const char* first = word.data() + (word[0] == '+' ? 1 : 0);
  const char* last = word.data() + word.size();
  Real converted = 0;
  const auto [end, error] = std::from_chars(first, last, converted);
  if (error != std::errc{} || end != last) return false;
  value = converted;
  return true;
}

// Converts a word of the real syntax with an E or e exponent or none, whose
// digits form a whole number below 2^(the type's digits) and whose value is
// that number times a power of ten the type holds exactly: the number and the
// power are both exact, so one multiplication or division gives the correctly
// rounded value, the one from_chars gives (Clinger's fast path). Most words of
// data and graph files are such. False for any other word, which is left to
// the full conversion.
template <class Real>
bool convert_short_decimal(std::string_view word, Real& value) {
  constexpr std::uint64_t kExactBelow = std::uint64_t{1} << std::numeric_limits<Real>::digits;
  constexpr int kLargestPower = static_cast<int>(kExactPowersOfTen<Real>.size()) - 1;
  std::size_t i = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) ++i;
  std::uint64_t digits = 0;
  int power = 0;  // of the last digit taken
  bool any = false;
  const auto take_digit = [&](char c) {
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    any = true;
    return digits < kExactBelow;
  };
  for (; i < word.size() && is_digit(word[i]); ++i)
    if (!take_digit(word[i])) return false;
  if (i < word.size() && word[i] == '.') {
    for (++i; i < word.size() && is_digit(word[i]); ++i, --power)
      if (!take_digit(word[i])) return false;
  }
  if (!any) return false;
  if (i < word.size()) {
    if (word[i] != 'E' && word[i] != 'e') return false;
    ++i;
    const bool below_one = i < word.size() && word[i] == '-';
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    if (i == word.size()) return false;
    int exponent = 0;
    for (; i < word.size(); ++i) {
      if (!is_digit(word[i]) || exponent > kLargestPower) return false;
      exponent = exponent * 10 + (word[i] - '0');
    }
    power += below_one ? -exponent : exponent;
  }
  if (power < -kLargestPower || power > kLargestPower) return false;
  Real magnitude = static_cast<Real>(digits);
  if (power > 0) magnitude *= kExactPowersOfTen<Real>[static_cast<std::size_t>(power)];
  if (power < 0) magnitude /= kExactPowersOfTen<Real>[static_cast<std::size_t>(-power)];
  value = negative ? -magnitude : magnitude;
  return true;
}

template <class Real>
bool word_to_real(std::string_view word, Real& value) {
  value = 0;
  if (convert_short_decimal(word, value)) return true;
  std::size_t exponent = 0;
  if (!is_real_syntax(word, exponent)) return false;
  if (exponent == std::string_view::npos || word[exponent] == 'E' || word[exponent] == 'e')
    return convert_checked_word(word, value);
  // A D exponent is read as an E one.
  std::string with_e(word);
  with_e[exponent] = 'E';
  return convert_checked_word(std::string_view(with_e), value);
}

// The place of the sign of the exponent the formatter writes without its
// letter when it has three digits: digits with a point, then a sign and
// exactly three digits ("1.790000+308", "-.5000-120"); npos for any other word.
std::size_t written_exponent_sign(std::string_view word) {
  constexpr std::size_t kExponentLength = 4;
  if (word.size() <= kExponentLength) return std::string_view::npos;
  const std::size_t sign = word.size() - kExponentLength;
  if ((word[sign] != '+' && word[sign] != '-') || !std::all_of(word.begin() + sign + 1, word.end(), is_digit))
    return std::string_view::npos;
  const std::string_view mantissa = word.substr(0, sign);
  const std::size_t point = mantissa.find('.');
  const std::size_t digits_from = !mantissa.empty() && (mantissa[0] == '+' || mantissa[0] == '-') ? 1 : 0;
  if (point == std::string_view::npos || mantissa.size() == digits_from + 1) return std::string_view::npos;
  for (std::size_t i = digits_from; i < mantissa.size(); ++i)
    if (i != point && !is_digit(mantissa[i])) return std::string_view::npos;
  return sign;
}

// Converts the next word of the text, then drops the word from the text.
template <class Value, class Convert>
bool take_number(std::string& text, Value& value, Convert convert) {
  std::string_view rest = text;
  const bool converted = convert(take_next_word(rest), value);
  text.erase(0, text.size() - rest.size());
  return converted;
}

}  // namespace

bool next_word(std::string& text, std::string& word) {
  std::string_view rest = text;
  word = take_next_word(rest);
  text.erase(0, text.size() - rest.size());
  return !word.empty();
}

bool next_integer(std::string& text, int& value) { return take_number(text, value, integer_from_word); }

bool next_double(std::string& text, double& value) { return take_number(text, value, double_from_word); }

bool next_real(std::string& text, float& value) { return take_number(text, value, real_from_word); }

bool integer_from_word(std::string_view word, int& value) {
  value = 0;
  const std::size_t sign = (!word.empty() && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
  if (sign == word.size()) return false;
  for (std::size_t j = sign; j < word.size(); ++j) {
    if (!is_digit(word[j])) return false;
  }
  // A word beyond the range of int fails.
  const char* first = word.data() + (word[0] == '+' ? 1 : 0);
  int converted = 0;
  if (std::from_chars(first, word.data() + word.size(), converted).ec != std::errc{}) return false;
  value = converted;
  return true;
}

bool real_from_word(std::string_view word, float& value) { return word_to_real(word, value); }

bool double_from_word(std::string_view word, double& value) { return word_to_real(word, value); }

bool sample_value_from_word(std::string_view word, float& value) {
  std::string_view magnitude = word;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) magnitude.remove_prefix(1);
  if (equal_no_case(magnitude, "Infinity") || equal_no_case(magnitude, "Inf")) {
    value = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return true;
  }
  return real_from_word(word, value);
}

bool written_double_from_word(std::string_view word, double& value) {
  const std::size_t sign = written_exponent_sign(word);
  if (sign == std::string_view::npos) return double_from_word(word, value);
  std::string with_e(word);
  with_e.insert(sign, 1, 'E');
  return double_from_word(with_e, value);
}

bool next_written_double(std::string& text, double& value) {
  return take_number(text, value, written_double_from_word);
}

int read_list_directed(const std::string& line, std::vector<double>& values) {
  values.clear();
  std::string rest = line;
  double value = 0.0;
  while (next_written_double(rest, value)) values.push_back(value);
  return static_cast<int>(values.size());
}

}  // namespace tervalix
