// Text helpers: case changes, the first word of a command line, search and
// replace without regard to case, trimming and keyword matching.
#include <gtest/gtest.h>

#include "session/text_utils.h"

namespace tervalix {
namespace {

TEST(TextUtils, CaseChangesTouchOnlyTheBasicLetters) {
  // The two escaped bytes are one accented letter in UTF-8. Changing either of them alone would
  // break the character, so both directions must leave them as they are.
  std::string text = "abc XYZ 09_\xc3\xa9 z";
  UPCASE_STRING(text);
  EXPECT_EQ(text, "ABC XYZ 09_\xc3\xa9 Z");
  LOWCASE_STRING(text);
  EXPECT_EQ(text, "abc xyz 09_\xc3\xa9 z");
}

TEST(TextUtils, SplitFirstWordTakesPlainQuotedAndBracketedWords) {
  // Only blanks separate plain words, so a tab stays inside one. Blanks before the word and right
  // after it are dropped, but those further on stay: "   abc    def  ghi" leaves "def  ghi".
  // Inside quotes, brackets are ordinary characters.
  const struct {
    const char* text;
    const char* word;
    int kind;
    const char* rest;
  } cases[] = {
      {"\"My Data\\a.dat\" x", "My Data\\a.dat", kWordQuoted, "x"},
      {"\"a.dat\" x", "a.dat", kWordQuoted, "x"},
      {"\"a.dat\"", "a.dat", kWordQuoted, ""},
      {"<b c> d", "b c", kWordBracketed, "d"},
      {"abc def", "abc", kWordPlain, "def"},
      {"   abc    def  ghi", "abc", kWordPlain, "def  ghi"},
      {"a\tb c", "a\tb", kWordPlain, "c"},
      {"\"abc def  ", "abc def", kWordQuoted, ""},  // no closing quote: the word runs to the end
      {"\"", "", kWordQuoted, ""},
      {"\"<x>\" y", "<x>", kWordQuoted, "y"},
      {"", "", kWordNone, ""},
      {"     ", "", kWordNone, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    // Values that no case expects, so a call that finds no word must still be seen to set both the
    // word and its kind.
    std::string word = "old";
    int kind = 99;
    SPLIT_FIRST_WORD(text, word, kind);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(text, c.rest);
  }
}

TEST(TextUtils, ReplaceAllNoCaseLeavesNoOccurrenceAndEndsWhenTheNewTextHoldsTheOld) {
  // Replacing goes on until no old text is left: one pass turns "aaaa" into "aa", and the next
  // into "a". That would never end when the new text holds the old, so then each original
  // occurrence is replaced once. Holding is judged without regard to case, as with "g" and "G".
  // Trailing blanks are lost, and an empty old text changes nothing.
  const struct {
    const char* text;
    const char* old_text;
    const char* new_text;
    const char* result;
  } cases[] = {
      {"aaaa", "aa", "a", "a"},
      {"Data\\FILE.dat and file", "file", "x", "Data\\x.dat and x"},
      {"abc", "", "x", "abc"},
      {"abc", "abcd", "x", "abc"},
      {"trailing  ", "g", "G", "trailinG"},
      // the new text contains the old one: each original occurrence once
      {"Cat and cat", "cat", "Cats", "Cats and Cats"},
      {"aa", "a", "aa", "aaaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    REPLACE_ALL_NOCASE(text, c.old_text, c.new_text);
    EXPECT_EQ(text, c.result);
  }
}

TEST(TextUtils, SearchAndTrimming) {
  // Positions count from 1, so 0 is free to mean not found: "World" follows six characters and is
  // at 7. An empty search text is never found.
  EXPECT_EQ(index_no_case("Hello World", "WORLD"), 7);
  EXPECT_EQ(index_no_case("Hello", "hello"), 1);
  EXPECT_EQ(index_no_case("Hello", "lox"), 0);
  EXPECT_EQ(index_no_case("Hello", ""), 0);
  EXPECT_EQ(index_no_case("", "a"), 0);
  // Leading blanks count and trailing ones do not: two blanks and "ab c" make 6.
  EXPECT_EQ(trimmed_length("  ab c  "), 6);
  EXPECT_EQ(trimmed_length("   "), 0);
  EXPECT_EQ(trimmed_length("ab\t"), 3);  // only blanks are trimmed
  EXPECT_EQ(trim_right("  ab  "), "  ab");
  EXPECT_EQ(trim("  ab c  "), "ab c");
  EXPECT_EQ(trim("    "), "");
}

TEST(TextUtils, KeywordsMatchOnlyAsWholeWords) {
  // The keyword must stand at the very start of the line, and a letter, '_' or '-' after it makes
  // it part of a longer word, which is why "DOSE" does not match "DOSE-RESPONSE-OPTIMIZE". The
  // keyword "@" is no word itself and matches with a letter right behind it.
  const struct {
    const char* line;
    const char* keyword;
    bool matches;
  } cases[] = {
      {"DOSE-RESPONSE-OPTIMIZE", "DOS", false},
      {"DOSE-RESPONSE-OPTIMIZE", "DOSE", false},
      {"DOSE-RESPONSE-OPTIMIZE x", "dose-response-optimize", true},
      {"XAPEN_CALCULATE", "APEN_CALCULATE", false},
      {"APEN_CALCULATE_2", "APEN_CALCULATE", false},
      {"apen_calculate", "APEN_CALCULATE", true},
      {"cd c:\\data", "CD", true},
      {"cd\tfolder", "cd", true},
      {"cd;", "cd", true},
      {"cds", "cd", false},
      {"@file.bat", "@", true},
      {"  cd x", "cd", false},
      {"c", "cd", false},
      {"", "cd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.keyword);
    EXPECT_EQ(starts_with_keyword(c.line, c.keyword), c.matches);
  }
}

TEST(TextUtils, ContainsKeywordFindsWholeWordsAnywhere) {
  // Here the character before the keyword matters as well. A hit inside a longer word does not end
  // the search: in "XAPEN_CALCULATE then APEN_CALCULATE" the first is passed over and the second
  // found.
  const struct {
    const char* line;
    const char* keyword;
    bool matches;
  } cases[] = {
      {"XAPEN_CALCULATE", "APEN_CALCULATE", false},
      {"RUN APEN_CALCULATE", "apen_calculate", true},
      {"RUN XAPEN_CALCULATE", "APEN_CALCULATE", false},
      {"XAPEN_CALCULATE then APEN_CALCULATE", "APEN_CALCULATE", true},
      {"APEN_CALCULATE_2", "APEN_CALCULATE", false},
      {"CORR_CALCULATE", "CORR_CALCULATE", true},
      {"do CORR_CALCULATE;", "CORR_CALCULATE", true},
      {"CORR_CALCULATES", "CORR_CALCULATE", false},
      {"", "CORR_CALCULATE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.keyword);
    EXPECT_EQ(contains_keyword(c.line, c.keyword), c.matches);
  }
}

}  // namespace
}  // namespace tervalix
