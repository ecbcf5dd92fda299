// Printing: the printer choice and options dialog, and the text hard copy of
// a file. Output can go to a PDF file in place of the printer (tests).
#pragma once

#include <string>
#include <vector>

namespace tervalix {

struct TextPrintOptions {
  int characters_per_line = 80;  // the font is sized so that this many fit across
  int lines_per_page = 60;       // and this many lines down the printable area
  bool wrap_long_lines = true;   // else a long line is cut at characters_per_line
  double left_offset_mm = 0.0;   // offsets of the text from the printable area's corner
  double top_offset_mm = 0.0;
  std::string pdf_file;          // non-empty: print into this PDF file instead
};

// Shows the printer choice and options dialog. True when the user left it
// with OK. Unattended it is cancelled; scripted it takes a queued box answer
// (1 OK, 0 Cancel).
bool choose_printer();

// The chosen printer's printable area in millimetres.
void printable_area(double& width_mm, double& height_mm);

// Prints the text file as a hard copy. False (nothing printed) when the file
// cannot be read or the printer cannot be used.
bool print_text_file(const std::string& path, const TextPrintOptions& options);

// Lines of text as they are laid out on pages: long lines wrapped or cut at
// characters_per_line, a form feed starting a new page. Tabs become blanks.
std::vector<std::vector<std::string>> paginate_text(const std::string& text, const TextPrintOptions& options);

}  // namespace tervalix
