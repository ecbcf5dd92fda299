// Lines of the graphics command language: how a line is cut when a graph is
// loaded, how keywords, option words and quoted labels are found on it, and
// how the numbers of a command are read from the lines that follow it.
#pragma once

#include <fstream>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "numeric_text/text_utils.h"

namespace tervalix {

inline constexpr std::size_t kGraphLineLength = 80;     // a loaded graph line
inline constexpr std::size_t kWorkLineLength = 512;     // a line after #define substitution
inline constexpr std::size_t kBufferLineLength = 1024;  // the interpreter's line buffer
// A long graph passes to and from the work files about this many characters
// at a time, so that its text is never held whole.
inline constexpr std::size_t kWorkFilePieceLength = 64 * 1024;

// Reads the next line as the loader keeps it: a trailing carriage return
// dropped, cut to 80 characters, every TAB a blank. False at the end.
bool read_graph_line(std::istream& in, std::string& line);

// A line as the work files hold it: trailing blanks removed, one blank added.
std::string work_file_line(std::string_view line);
// Appends the work-file form of the line and its line end to text.
void append_work_file_line(std::string& text, std::string_view line);

// True when the line begins (column 1) with the keyword, compared without
// regard to case. The line counts as blank-padded, so a keyword written with a
// trailing blank matches a line that holds only the word.
bool line_begins_with(std::string_view line, std::string_view keyword);

// True when the option word (written with the blanks that must surround it)
// stands anywhere on the blank-padded line, compared without regard to case.
bool line_has_word(std::string_view line, std::string_view word);

// The quoted label of a #-line: the text after the first double quote, left-
// adjusted, up to the next double quote, cut to 40 characters. False when the
// line has no complete label.
bool extract_quoted_label(std::string_view line, std::string& label);

// Reads a text file line by line, each up to a given length with a trailing
// carriage return dropped: the file is read in pieces as its lines are taken,
// so that a long graph is never held whole, or the lines are those of a text
// that the caller holds for as long as they are read.
struct line_source {
  std::size_t max_length = kBufferLineLength;

  line_source() = default;
  line_source(const line_source&) = delete;
  line_source& operator=(const line_source&) = delete;

  bool open(const std::string& path);
  void read_text(std::string_view text);
  bool is_open() const { return opened_; }
  // Open, and no read has met the end of the text yet.
  bool good() const { return opened_ && !lines_.ended; }
  // The characters not read yet (of a file, as long as it was when opened).
  std::size_t remaining_length() const { return lines_.rest.size() + unread_; }
  bool next(std::string& line);
  // The next line as a view, valid until the next read.
  bool next(std::string_view& line);

 private:
  std::size_t take_whole_line();
  void read_piece();
  void cut_short(std::string_view& line);

  std::ifstream file_;
  std::string piece_;
  std::string cut_line_;  // a line longer than a piece, as it is kept
  text_lines lines_;
  std::size_t unread_ = 0;
  bool opened_ = false;
};

// Reads numbers in free format from the following lines: blanks or commas
// separate, blank lines are passed over, a line with too few numbers goes on
// into the next, items left over on the last line are ignored. kinds holds
// one letter per number, 'r' a real and 'i' an integer. False when a word is
// not a number of its kind or the file ends first.
bool read_free_format(line_source& in, std::string_view kinds, std::vector<double>& values);

}  // namespace tervalix
