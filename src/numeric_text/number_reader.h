// The program's one number reader. Each call takes the next word off the front
// of a text (blanks, TABs and commas separate), converts it, and removes it
// from the text so that the next call takes the next word. A word that is not
// a number, or a text that holds no word, fails: the value is set to 0 (or
// blank) and the call returns false. A real's exponent is introduced by E, e,
// D or d: "3-4" or "1+2" is no number. A real beyond its type's range, above
// or below (1E-400 is not read as 0), is no number either.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tervalix {

bool next_integer(std::string& text, int& value);
bool next_real(std::string& text, float& value);
bool next_double(std::string& text, double& value);
bool next_word(std::string& text, std::string& word);

// The separators of the words the readers above take: blank, TAB, comma.
inline bool is_word_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Takes the next word off the front of a view of a text, skipping the
// separators before it (those of the readers above unless another test is
// given); "" when the text holds no word.
template <class IsSeparator = bool (*)(char)>
std::string_view take_next_word(std::string_view& text, IsSeparator is_separator = is_word_separator) {
  std::size_t start = 0;
  while (start < text.size() && is_separator(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !is_separator(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  text.remove_prefix(end);
  return word;
}

// Convert one whole word of the number syntax above, with the same outcomes
// as next_integer, next_real and next_double.
bool integer_from_word(std::string_view word, int& value);
bool real_from_word(std::string_view word, float& value);
bool double_from_word(std::string_view word, double& value);

// A value of a data line: a real, or an infinity as the native writer writes
// one ("Infinity", "-Infinity"; "Inf" too, in any case), so that every value
// the writer writes reads back. The native reader and the CSV converter take
// a sample's words by it.
bool sample_value_from_word(std::string_view word, float& value);

// A double of a file this program wrote itself, where the formatter gives a
// three-digit exponent by its sign alone ("1.790000+308": digits with a point,
// a sign, three digits); any other word as double_from_word and next_double.
// Only for fields that hold a double the program wrote: elsewhere such a word
// is a typing slip.
bool written_double_from_word(std::string_view word, double& value);
bool next_written_double(std::string& text, double& value);

// Reads a list-directed line the program wrote (a defaults file): every
// number word in order, as next_written_double reads it. Returns the number
// of values read before the first word that is not a number.
int read_list_directed(const std::string& line, std::vector<double>& values);

}  // namespace tervalix
