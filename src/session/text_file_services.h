// Looking at, editing and printing the text files the program writes, and a
// command prompt in the working folder.
#pragma once

#include <string>

namespace tervalix {

// Opens file in the Editor setting's program, else in the kit's editor
// window; a blank name lets the user choose the file. show_name 0 keeps the
// file's (scratch) name out of the editor window's title.
void EDIT_TEXT_FILE(const std::string& file, int show_name);

// Prints file with the Printer setting's program, else through the kit's
// text printout headed by the two captions and the version line; a blank name
// lets the user choose the file. False when the file could not be read (or
// its printout not written), so that nothing was printed; the user is not
// told here.
bool PRINT_TEXT_FILE(const std::string& caption1, const std::string& caption2, const std::string& file);

// Text printouts go into this PDF file instead of the printer ("" for the
// printer, the default).
void set_printout_pdf_file(const std::string& path);

// Opens a terminal in the working folder, with the root folder appended to
// PATH, and waits until it is closed: the registry's Terminal setting, else
// x-terminal-emulator, else the first common terminal that starts. Where
// none starts, the user is told.
void OPEN_COMMAND_PROMPT();

// Writes the printout of file to print_file: caption 1 (when not blank),
// "Software Version_20090124", caption 2 (when not blank), an empty line,
// then every line of file cut at 1024 characters. False, with nothing left
// behind, when file cannot be read or print_file cannot be written.
bool WRITE_PRINT_FILE(const std::string& caption1, const std::string& caption2, const std::string& file,
                      const std::string& print_file);

}  // namespace tervalix
