// Text hard copy: the page layout of a file, and a PDF print read back by
// poppler's pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "platform/printing.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "support/scratch_root.h"

namespace tervalix {
namespace {

using Pages = std::vector<std::vector<std::string>>;

TEST(Printing, LaysOutLinesOnPages) {
  TextPrintOptions narrow;
  // Four columns by three lines let very short texts reach both limits: the ten letters
  // "abcdefghij" wrap as 4 + 4 + 2 and fill a page, so "xy" opens the second.
  narrow.characters_per_line = 4;
  narrow.lines_per_page = 3;
  struct Case {
    std::string text;
    bool wrap;
    Pages pages;
  };
  // Without wrapping, a long line is cut at column 4 and its rest dropped. A closing line end adds
  // no further line, and an empty text still gives one page, with no lines on it.
  const Case cases[] = {
      {"abcdefghij\nxy\n", true, {{"abcd", "efgh", "ij"}, {"xy"}}},
      {"abcdefghij\nxy\n", false, {{"abcd", "xy"}}},
      {"a\r\nb\n\fc\n", true, {{"a", "b"}, {"c"}}},  // a form feed starts a page
      {"\fa", true, {{"a"}}},                        // not an empty first page
      {"\tx", true, {{"    ", "    ", "x"}}},         // a tab is blanks to column 8
      {"", true, {{}}},
      {"1\n2\n3\n4\n", true, {{"1", "2", "3"}, {"4"}}},
      {"\n\n", true, {{"", ""}}},
  };
  for (const Case& c : cases) {
    narrow.wrap_long_lines = c.wrap;
    EXPECT_EQ(paginate_text(c.text, narrow), c.pages) << c.text;
  }
}

// A file that cannot be opened reads as an empty string, so the searches in the caller then fail.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Printing, PrintsATextFileIntoAPdf) {
  ProcessRequest probe;
  probe.arguments = {"pdftotext", "-v"};
  if (run_program(probe).exit_code != 0) GTEST_SKIP() << "pdftotext is not installed";
  testing_support::scratch_root scratch;
  std::string text;
  for (int i = 1; i <= 25; ++i) text += "Line " + std::to_string(i) + " of the listing\n";
  ASSERT_TRUE(write_file_atomically(scratch.file("listing.lst"), text));
  TextPrintOptions options;
  // The longest line has 22 characters, so none wraps and only lines_per_page decides the page
  // breaks.
  options.characters_per_line = 100;
  options.lines_per_page = 10;
  options.pdf_file = scratch.file("listing.pdf");
  ASSERT_TRUE(print_text_file(scratch.file("listing.lst"), options));

  ProcessRequest to_text;
  to_text.arguments = {"pdftotext", "-layout", scratch.file("listing.pdf"), scratch.file("listing.txt")};
  ASSERT_EQ(run_program(to_text).exit_code, 0);
  // pdftotext ends each page with a form feed, the last one too, so their count equals the number
  // of pages.
  const std::string printed = read_file(scratch.file("listing.txt"));
  for (const char* line : {"Line 1 of the listing", "Line 10 of the listing", "Line 25 of the listing"})
    EXPECT_NE(printed.find(line), std::string::npos) << line;
  // 25 lines at 10 a page: three pages, separated by form feeds.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 3);
  EXPECT_FALSE(print_text_file(scratch.file("missing.lst"), options));
}

TEST(Printing, ScriptedPrinterChoiceTakesTheQueuedAnswer) {
  clear_question_record();
  // Each choose_printer call uses up one answer, in queue order: Yes gives true, Cancel false.
  queue_box_answer(kAnswerYes);
  queue_box_answer(kAnswerCancel);
  EXPECT_TRUE(choose_printer());
  EXPECT_FALSE(choose_printer());
  // Starting from zero, a size that printable_area left unset would fail the checks.
  double width = 0, height = 0;
  printable_area(width, height);
  EXPECT_GT(width, 100.0);
  EXPECT_GT(height, 100.0);
  clear_question_record();
}

}  // namespace
}  // namespace tervalix
