// Small text helpers shared by the whole program: case changes, the first word
// of a command line, case-insensitive search and replace, trimming, and the
// keyword test every command dispatcher uses.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tervalix {

// Letters a to z become A to Z (and the reverse); every other character,
// accented letters included, stays as it is.
void UPCASE_STRING(std::string& text);
void LOWCASE_STRING(std::string& text);

// Kinds of first word found by SPLIT_FIRST_WORD.
inline constexpr int kWordNone = -1;     // the text was blank
inline constexpr int kWordPlain = 0;     // ended by a blank or the end of text
inline constexpr int kWordQuoted = 1;    // was in double quotes
inline constexpr int kWordBracketed = 2; // was in angle brackets

// Takes the first word off the text. Only blanks separate words (a TAB is part
// of a word). A word in double quotes or angle brackets may hold blanks and is
// returned without its delimiters; when the closing delimiter is missing the
// last non-blank character of the text stands in for it. The text keeps the
// rest, left-adjusted.
void SPLIT_FIRST_WORD(std::string& text, std::string& word, int& kind);

// Replaces every occurrence of old_text, found without regard to case, by
// new_text, searching from the start again after each replacement so that the
// result holds no occurrence of old_text ("aaaa", "aa" -> "a" gives "a"). When
// new_text itself contains old_text that could never end: each occurrence in
// the original text is then replaced once, from left to right. An empty
// old_text changes nothing. Trailing blanks of the text are dropped.
void REPLACE_ALL_NOCASE(std::string& text, std::string_view old_text, std::string_view new_text);

// 1-based position of the first occurrence of pattern in text, compared
// without regard to case; 0 when absent or when pattern is empty.
int index_no_case(std::string_view text, std::string_view pattern);

// Comparisons without regard to case (letters a to z): the whole text, its
// beginning, its end.
bool equal_no_case(std::string_view a, std::string_view b);
bool begins_with_no_case(std::string_view text, std::string_view prefix);
bool ends_with_no_case(std::string_view text, std::string_view suffix);

// Length of the text without its trailing blanks.
int trimmed_length(std::string_view text);
// The text without trailing blanks, without leading blanks, and without
// either.
std::string trim_right(std::string_view text);
std::string left_adjusted(std::string_view text);
std::string trim(std::string_view text);

// True when the line begins with the keyword, compared without regard to case,
// and the keyword is a whole word there: when the keyword ends in a letter,
// digit, '_' or '-', the next character of the line must not be one of those
// (so "DOS" does not run "DOSE-RESPONSE-OPTIMIZE"). Leading blanks of the line
// are not skipped.
bool starts_with_keyword(std::string_view line, std::string_view keyword);

// What an error line quotes of the text it refuses: at most `length`
// characters (a whole line of a data file), each outside printable ASCII
// (but TAB, a data line's separator) shown as '?', so that no control
// character reaches a box or the log, and "..." after a text that was cut.
inline constexpr std::size_t kExcerptLength = 1024;
std::string printable_excerpt(std::string_view text, std::size_t length = kExcerptLength);

// The text after the keyword that begins it (and after `also_cut` characters
// more), without leading and trailing blanks; "" when nothing follows.
std::string text_after_keyword(std::string_view text, std::string_view keyword, std::size_t also_cut = 0);

// Appends each '\n'-separated record of text (as the formatter returns
// them) to lines as a line of its own.
void append_records(std::vector<std::string>& lines, std::string_view text);

// True when the keyword stands anywhere in the line as a whole word, compared
// without regard to case: neither the character before it nor the one after
// it continues the word ("APEN_CALCULATE" is not found in "XAPEN_CALCULATE").
bool contains_keyword(std::string_view line, std::string_view keyword);

// Reads the next line of a text file: without its line end (a Windows carriage
// return included), cut to its first `length` characters. The rest of a longer
// line is skipped without being stored. False at the end of the stream.
bool read_text_line(std::istream& in, std::string& line, std::size_t length);

// A text held in memory, read line by line as read_text_line reads a stream,
// each line a view into the text (which must outlive the reader).
struct text_lines {
  std::string_view rest;
  bool ended = false;  // a read has met the end of the text, as a stream's end-of-file

  bool next(std::string_view& line, std::size_t length);
  // The same, where the caller has found the end of the first line: the
  // place of the first '\n' in rest, or npos.
  bool next(std::string_view& line, std::size_t length, std::size_t end);
};

}  // namespace tervalix
