// What passes between the program and a converter program: the description
// file of its questions, the scratch files of one conversion (status file,
// parameter file, data file), the run itself and the verdict of its status
// file. The import and the export through a converter are built from these.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace tervalix {

// A converter that runs longer than this is ended.
inline constexpr int kConverterTimeLimitSeconds = 300;

// One question of a description file.
struct converter_question {
  enum Kind { kFile, kInteger, kReal } kind = kFile;
  std::string pattern;  // file: the file name pattern offered, e.g. "*.txt"
  std::string title;    // file: the dialog's title
  // integer and real: the default, lowest and highest value
  double value_default = 0, lowest = 0, highest = 0;
  std::string prompt;  // integer and real: the prompt line
};

// The description file: the no-questions switch, then the file questions,
// the integer questions and the real questions in the order they are asked.
struct converter_description {
  int no_questions = 0;
  int file_questions = 0;
  std::vector<converter_question> questions;
};

// Reads the description file of a converter program from the system folder.
// False, with a log line naming the file, when it cannot be opened, holds
// fewer records than its counts announce, or holds a number that is not one.
bool READ_CONVERTER_DESCRIPTION(const std::string& program, converter_description& description);

// The scratch files of one conversion, all in the temp folder and entered in
// the session kill file when named. The parameter file's first six lines
// name the root, working, status, log, command and data files.
struct converter_scratch {
  std::string status_file;     // full name; holds "Unknown Error" until the converter replaces it
  std::string parameter_name;  // without its folder: 8 letters + extension
  std::string data_file;       // full name: the import's output, the export's input
  std::vector<std::string> parameter_lines;
};

// Names the three files, creates the status file and composes lines 1 to 6.
converter_scratch PREPARE_CONVERTER_SCRATCH(const std::string& parameter_extension);
// Writes the parameter file into the temp folder through the filler
// (line_filler.h); false when it cannot, or when a line (an answer, a folder
// name) would hold a line end, NUL or other control character, which the
// converter would take for more lines: nothing is written then, and refusal
// (when given) names the line.
bool WRITE_CONVERTER_PARAMETER_FILE(const converter_scratch& scratch, std::string* refusal = nullptr);
// Deletes the status, parameter and data files, in this order.
void DELETE_CONVERTER_SCRATCH(const converter_scratch& scratch);

// Runs an outside program of the system from its gated arguments in the
// given folder and waits for it at most the time limit (the converter's
// unless given), ending it when it runs longer or when cancel_requested (if
// given) says so. True when it ran to its end with exit code 0; otherwise a
// log line says what happened, and failure (when given) receives its text.
// Given an error_output file, the program's standard error goes there
// instead of the session's.
bool RUN_OUTSIDE_PROGRAM(const program_arguments& arguments, const std::string& folder,
                         int time_limit_seconds = kConverterTimeLimitSeconds,
                         const std::function<bool()>& cancel_requested = nullptr,
                         const std::string& error_output = "", std::string* failure = nullptr);

// Runs a converter program of the system folder there, with "../temp/" and
// the parameter file's name as its one argument. True when it ended normally.
bool RUN_CONVERTER(const std::string& program, const std::string& parameter_name);

// Copies each line of the status file to the session log as two blanks, the
// program, ": " and the line, and judges it: a line holding "ERROR" (any
// case) is an error, one holding "Aborted" (any case) a user's abort. A
// missing status file counts as an error. Each line is reworded first when
// reword is given (a converted workbook's scratch file named as the
// workbook).
struct converter_verdict {
  bool error = false;
  bool aborted = false;
  std::string reason;  // what the status lines that report an error say, one a line
};
converter_verdict COPY_STATUS_TO_LOG(const std::string& program, const std::string& status_file,
                                     const std::function<std::string(const std::string&)>& reword = nullptr);

}  // namespace tervalix
