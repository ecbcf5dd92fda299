// The line preprocessor through which every native mode data file is read:
// includes (up to 20 files deep, 1000 files and 32 MB of text per read, of
// regular files outside /proc and /sys, not already held open by the
// program, that begin as data files do once the macros are substituted in
// their first line; each opened once and judged on that descriptor), macros
// with substitution in ordinary lines, conditionals and a verbose mode.
// Errors come back in-band as lines that begin with the caller's comment
// character, and are counted: one about a line of an included file names the
// file and the line and quotes nothing of it.
#pragma once

#include <cstdint>
#include <string>

namespace tervalix {

// The most text the includes of one read add: the sizes of every file it
// includes, each counted each time it is included (the main file, however
// large, is not counted). The include that would take a read past it is an
// error that ends the read.
inline constexpr std::uintmax_t kMaxReadText = 32u << 20;

// Starts preprocessing file_name (ending an open preprocessing first).
// data_path becomes the current folder until PRE_PROC_CLOSE; names of
// includes in angle brackets are looked up in root_path. Both folders end
// in '/'. A caller that opened and judged the file already hands over its
// descriptor (opened), which is read from its start in place of the name.
void PRE_PROC_INIT(const std::string& file_name, const std::string& root_path, const std::string& data_path,
                   int verbose, char comment_char, int opened = -1);

// Fills line with the next line for the caller (trailing blanks removed,
// at most 1024 characters) and returns 0; returns 1 when there is no further
// line (line blank at the end of the input, or a note when nothing is open
// or the main file could not be opened).
int c_pre_proc(std::string& line);

// Where the line read last stands, "line 3 of /folder/series.dat" (its
// file's own line, an included file's when it came from one); "" before
// the first line.
std::string pre_proc_line_place();

// Whether the line read last came from an included file: an error line about
// it names its place and quotes nothing of it.
bool pre_proc_line_included();

// Ends the preprocessing, makes the folder current again that was current at
// PRE_PROC_INIT, and returns the number of errors met.
int PRE_PROC_CLOSE();

// The macro table, also used by the directive handling. Names are matched
// exactly (case counts). DEFINE returns 1 after adding the macro as the last
// entry, 0 when the name is taken or the macro could never be substituted to
// an end (an empty name, or a value that holds the name). UNDEFINE returns 1
// after removing the macro, 0 for an unknown name or one of __FILE__,
// __LINE__ and __CURRENT_PATH__; the last entry moves into the freed place.
int PRE_PROC_FIND_MACRO(const std::string& name);
int PRE_PROC_DEFINE_MACRO(const std::string& name, const std::string& value);
int PRE_PROC_UNDEFINE_MACRO(const std::string& name);

}  // namespace tervalix
