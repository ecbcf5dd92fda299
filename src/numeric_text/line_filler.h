// The one filler through which every name or value becomes a line, or a part
// of a line, of a file that another program reads: a converter's argument
// and parameter files, a batch job's command file, queue job file and job
// list, a template line filled with a parameter line's values, a DOS line.
// Another program splits its lines where it sees a line end, and not every
// program sees the same ones (Python's text mode ends a line at a lone
// carriage return too), so a name holding one would hand that program lines
// of the name's choosing: such a line is refused, naming it, and nothing is
// written. What a DOS line may take besides is decided here as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tervalix {

// The place of the first character of text that no line another program
// reads may hold: a line end (line feed, carriage return), NUL, any other
// control character (below a blank, TAB included, and DEL), a control
// character of UTF-8 (U+0080 to U+009F, the next line U+0085 among them),
// the line and paragraph separators U+2028 and U+2029; npos when it holds
// none.
std::size_t unsafe_line_character(std::string_view text);

// What the character at place `at` of text is, for a message: "a carriage
// return", "a line feed", "a NUL", "the control character 0x1B" ...
std::string unsafe_character_words(std::string_view text, std::size_t at);

// Whether a value is shaped as an option of a command: '-' followed by a
// letter or by '-' ("-x", "--upload-pack=..."). A negative number ("-0.5",
// "-1.E35", "-.5") is a value, and so is a lone "-".
bool option_shaped(std::string_view value);

// The text as a line of the log or a box shows it: as it is, or, when it
// holds a character no line may hold, with every character outside printable
// ASCII shown as '?', so that it stays on its line.
std::string shown_on_a_line(std::string_view text);

// Why a value may not stand in a DOS line (a line the command interpreter
// reads), beyond the line's own test.
enum class dos_value_fault {
  kNone,
  kUnsafeCharacter,  // a line end, NUL or other control character
  kOption,           // shaped as an option
  kShellCharacter,   // a character a shell gives a meaning to
};
dos_value_fault dos_value_fault_of(std::string_view value);
// The fault in words, for the log: "holds characters that the command
// interpreter gives a meaning to", "is shaped as an option (...)" ...
std::string dos_value_fault_words(dos_value_fault fault);

// The lines of one file another program reads, gathered before anything is
// written, so that a refused line leaves no file at all.
class line_filler {
 public:
  // file: the file as a message names it ("the workbook converter's argument
  // file /root/temp/XYZ.txt").
  explicit line_filler(std::string file);

  // Adds the line; what (may be empty) says what the line holds ("the
  // workbook"). False once a line was refused: the first refusal is kept and
  // later lines are not taken.
  bool add(std::string_view line, std::string_view what = {});
  bool add(const std::vector<std::string>& lines);

  bool refused() const { return !refusal_.empty(); }
  // The first refusal: "line 2 (the workbook "a.xlsx?b") of the workbook
  // converter's argument file /.../x.txt would hold a carriage return: a
  // line end, NUL or other control character cannot stand in a line another
  // program reads", its characters outside printable ASCII shown as '?'.
  const std::string& refusal() const { return refusal_; }

  const std::vector<std::string>& lines() const { return lines_; }
  // The file's text: every line ended by a line feed.
  std::string text() const;

 private:
  std::string file_;
  std::vector<std::string> lines_;
  std::string refusal_;
};

// The refusal of one line of a file another program reads, or "" when the
// line may stand there: the test line_filler makes of each line.
std::string line_refusal(std::string_view line, std::size_t number, std::string_view what, std::string_view file);

}  // namespace tervalix
