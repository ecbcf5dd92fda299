// The number reader: words are taken off the front of a text one at a time
// (blanks, TABs and commas separate them) and converted with Fortran's number
// syntax: an optional sign, digits with an optional point, and an optional
// exponent introduced by E, e, D or d. A word that is not wholly a number, or
// one that overflows its type, fails; one that underflows reads as zero.
#include "session/number_reader.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tervalix {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes the next word off the front of the text; false when there is none.
bool take_word(std::string& text, std::string& word) {
  std::size_t start = 0;
  while (start < text.size() && is_separator(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !is_separator(text[end])) ++end;
  word = text.substr(start, end - start);
  text.erase(0, end);
  return !word.empty();
}

// Checks the real-number syntax and turns a D exponent into an E one.
bool normalise_real(std::string& word) {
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
  word[i] = 'E';
  ++i;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  if (i == word.size()) return false;
  while (i < word.size() && is_digit(word[i])) ++i;
  return i == word.size();
}

// Converts a word of checked syntax (E exponents only) straight into the
// type, so that a float is rounded once, from the decimal. A word beyond the
// type's range fails; one below its smallest value gives a zero of the word's
// sign, as a Fortran read does.
template <class Real>
bool convert_checked_word(const std::string& word, Real& value) {
  const char* first = word.data() + (word[0] == '+' ? 1 : 0);
  const char* last = word.data() + word.size();
  Real converted = 0;
  const auto [end, error] = std::from_chars(first, last, converted);
  if (error == std::errc::result_out_of_range) {
    // from_chars refuses both ends of the range alike; the magnitude tells them apart.
    if (std::fabs(std::strtod(first, nullptr)) >= 1.0) return false;
    converted = word[0] == '-' ? -Real(0) : Real(0);
  } else if (error != std::errc{} || end != last) {
    return false;
  }
  value = converted;
  return true;
}

template <class Real>
bool word_to_real(std::string word, Real& value) {
  value = 0;
  return normalise_real(word) && convert_checked_word(word, value);
}

bool word_to_integer(const std::string& word, int& value) {
  value = 0;
  std::size_t i = (!word.empty() && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
  if (i == word.size()) return false;
  for (std::size_t j = i; j < word.size(); ++j) {
    if (!is_digit(word[j])) return false;
  }
  errno = 0;
  const long long converted = std::strtoll(word.c_str(), nullptr, 10);
  if (errno == ERANGE || converted < INT_MIN || converted > INT_MAX) return false;
  value = static_cast<int>(converted);
  return true;
}

}  // namespace

bool next_word(std::string& text, std::string& word) { return take_word(text, word); }

bool next_integer(std::string& text, int& value) {
  std::string word;
  value = 0;
  return take_word(text, word) && word_to_integer(word, value);
}

bool next_double(std::string& text, double& value) {
  std::string word;
  value = 0.0;
  return take_word(text, word) && word_to_real(std::move(word), value);
}

bool next_real(std::string& text, float& value) {
  std::string word;
  value = 0.0f;
  return take_word(text, word) && word_to_real(std::move(word), value);
}

bool double_from_word(std::string_view word, double& value) { return word_to_real(std::string(word), value); }

int read_list_directed(const std::string& line, std::vector<double>& values) {
  values.clear();
  std::string rest = line;
  double value = 0.0;
  while (next_double(rest, value)) values.push_back(value);
  return static_cast<int>(values.size());
}

}  // namespace tervalix
