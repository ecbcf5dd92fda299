// Text helpers: case changes, the first word of a command line, search and
// replace without regard to case, trimming, keyword matching and reading
// lines of a file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

TEST(TextUtils, CaseChangesTouchOnlyTheBasicLetters) {
  std::string text = "abc XYZ 09_\xc3\xa9 z";
  UPCASE_STRING(text);
  EXPECT_EQ(text, "ABC XYZ 09_\xc3\xa9 Z");
  LOWCASE_STRING(text);
  EXPECT_EQ(text, "abc xyz 09_\xc3\xa9 z");
}

TEST(TextUtils, SplitFirstWordTakesPlainQuotedAndBracketedWords) {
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
    std::string word = "old";
    int kind = 99;
    SPLIT_FIRST_WORD(text, word, kind);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(text, c.rest);
  }
}

TEST(TextUtils, ReplaceAllNoCaseLeavesNoOccurrenceAndEndsWhenTheNewTextHoldsTheOld) {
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
  EXPECT_EQ(index_no_case("Hello World", "WORLD"), 7);
  EXPECT_EQ(index_no_case("Hello", "hello"), 1);
  EXPECT_EQ(index_no_case("Hello", "lox"), 0);
  EXPECT_EQ(index_no_case("Hello", ""), 0);
  EXPECT_EQ(index_no_case("", "a"), 0);
  EXPECT_EQ(trimmed_length("  ab c  "), 6);
  EXPECT_EQ(trimmed_length("   "), 0);
  EXPECT_EQ(trimmed_length("ab\t"), 3);  // only blanks are trimmed
  EXPECT_EQ(trim_right("  ab  "), "  ab");
  EXPECT_EQ(trim("  ab c  "), "ab c");
  EXPECT_EQ(trim("    "), "");
}

TEST(TextUtils, KeywordsMatchOnlyAsWholeWords) {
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

TEST(TextUtils, TextAfterKeywordCutsTheKeywordsOwnLength) {
  const struct {
    const char* text;
    const char* keyword;
    std::size_t also_cut;
    const char* rest;
  } cases[] = {
      {"SAVE_GRF_ASCII  out.grf  ", "SAVE_GRF_ASCII", 0, "out.grf"},
      {"save_grf_ascii", "SAVE_GRF_ASCII", 0, ""},
      {"SAVE_AS_LOG.x", "SAVE_AS_LOG", 0, ".x"},
      {"SAVE_AS_LOG.x", "SAVE_AS_LOG", 1, "x"},  // the character after the keyword is cut too
      {"SAVE_AS_LOG ", "SAVE_AS_LOG", 1, ""},
      {"cd", "cd", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.keyword);
    EXPECT_EQ(text_after_keyword(c.text, c.keyword, c.also_cut), c.rest);
  }
}

TEST(TextUtils, ContainsKeywordFindsWholeWordsAnywhere) {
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

// Every line of the text read with a cut at `length`, from a stream; the
// same text held in memory gives the same lines and meets its end at the
// same line as the stream.
std::vector<std::string> lines_read(const std::string& text, std::size_t length) {
  std::istringstream in(text);
  text_lines held{text};
  std::vector<std::string> lines;
  std::string line;
  std::string_view held_line;
  while (read_text_line(in, line, length)) {
    lines.push_back(line);
    EXPECT_TRUE(held.next(held_line, length));
    EXPECT_EQ(held_line, line);
    EXPECT_EQ(held.ended, in.eof()) << line;
  }
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(read_text_line(in, line, length));  // the end is reported again
  EXPECT_EQ(line, "");
  EXPECT_FALSE(held.next(held_line, length));
  EXPECT_TRUE(held.ended);
  return lines;
}

// An excerpt keeps 1024 characters whole and cuts the 1025th, masking
// control and non-ASCII characters but TAB.
TEST(TextUtils, PrintableExcerptKeepsUpTo1024CharactersMasked) {
  const std::string whole = "a\tb\x1b\xc3" + std::string(1019, 'x');
  ASSERT_EQ(whole.size(), 1024u);
  const std::string masked = "a\tb??" + std::string(1019, 'x');
  EXPECT_EQ(printable_excerpt(whole), masked);
  EXPECT_EQ(printable_excerpt(whole + "y"), masked + "...");
}

TEST(TextUtils, ReadTextLineDropsLineEndsAndCutsLongLines) {
  using lines = std::vector<std::string>;
  const struct {
    const char* text;
    std::size_t length;
    lines expected;
  } cases[] = {
      {"", 10, {}},
      {"\n", 10, {""}},
      {"one\ntwo\n", 10, {"one", "two"}},
      {"one\ntwo", 10, {"one", "two"}},  // no line end after the last line
      {"one\n\n\nfour\n", 10, {"one", "", "", "four"}},
      {"dos\r\nline\r\n", 10, {"dos", "line"}},
      {"mid\rdle\n", 10, {"mid\rdle"}},
      {"0123456789\nnext", 10, {"0123456789", "next"}},  // exactly the cut
      {"0123456789A\nnext", 10, {"0123456789", "next"}},
      {"0123456789\r\nnext", 10, {"0123456789", "next"}},  // the return just past the cut
      {"012345678\r\nnext", 10, {"012345678", "next"}},
      {"a line far longer than the cut\nnext\n", 4, {"a li", "next"}},
      {"unlimited line\n", std::string::npos, {"unlimited line"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_read(c.text, c.length), c.expected) << c.text;
}

// Lines far longer than any small cut, around the sizes at which a line is
// taken from the stream in several pieces (4 KiB).
TEST(TextUtils, ReadTextLineTakesLongLinesWholeOrCut) {
  using lines = std::vector<std::string>;
  for (const std::size_t size : {4094u, 4095u, 4096u, 4097u, 8191u, 8192u, 10000u}) {
    const std::string text(size, 'x');
    // Line ends with and without a carriage return; the last line ends with the file or with its line end.
    for (const std::string end : {"\n", "\r\n", "\r", ""}) {
      const std::string file = text + (end.ends_with('\n') ? end : end + "\n") + "next\n" + text + end;
      EXPECT_EQ(lines_read(file, std::string::npos), (lines{text, "next", text})) << size << end;
      EXPECT_EQ(lines_read(file, 1024), (lines{text.substr(0, 1024), "next", text.substr(0, 1024)})) << size << end;
      EXPECT_EQ(lines_read(file, 4095), (lines{text.substr(0, 4095), "next", text.substr(0, 4095)})) << size << end;
      EXPECT_EQ(lines_read(file, size - 1), (lines{text.substr(0, size - 1), "next", text.substr(0, size - 1)}))
          << size << end;
    }
  }
}

}  // namespace
}  // namespace tervalix
