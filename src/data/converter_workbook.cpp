// The exchange with the workbook converter: an argument file of four lines
// (the result file, the workbook, the text file to write, the most bytes of
// text it may write: as much as a read of a data file takes in), and a result file
// whose first line, trimmed, begins with "OK" when the conversion succeeded.
// Every file of a conversion is a scratch file of the temp folder with a
// random name, so that no workbook's name can collide with another file.
#include "data/converter_workbook.h"

#include <vector>

#include "data/converter_runner.h"
#include "data/preprocessor.h"
#include "platform/files.h"
#include "session/core/random.h"
#include "session/core/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/session_start.h"

namespace tervalix {
namespace {

std::string named_scratch_file(const std::string& extension) {
  const std::string name = TEMP_FOLDER() + RANDOM_NAME_20() + extension;
  WRITE_KILL_FILE_LINE(name);
  return name;
}

// The result file's first line, trimmed; "" when there is none.
std::string result_line(const std::string& result_file) {
  std::vector<std::string> lines;
  if (!read_file_lines(result_file, lines) || lines.empty()) return std::string();
  return trim(lines.front());
}

}  // namespace

bool is_workbook_name(const std::string& name) {
  const std::string trimmed = trim_right(name);
  for (const char* extension : {".xls", ".xml", ".xlsx", ".xlsb", ".xlsm"}) {
    if (ends_with_no_case(trimmed, extension)) return true;
  }
  return false;
}

std::string CONVERT_WORKBOOK(const std::string& workbook, std::string* failure) {
  const std::string argument_file = named_scratch_file(".txt");
  const std::string result_file = named_scratch_file(".txt");
  const std::string text_file = named_scratch_file(".csv");
  // The workbook converter runs in the temp folder: a relative name is the working folder's.
  const std::string full_name =
      workbook.starts_with('/') ? trim_right(workbook) : WORKING_FOLDER() + trim_right(workbook);
  const std::string arguments =
      result_file + "\n" + full_name + "\n" + text_file + "\n" + std::to_string(kMaxReadText) + "\n";
  if (!write_file_atomically(argument_file, arguments)) return std::string();
  const std::string argument_name = argument_file.substr(TEMP_FOLDER().size());
  std::string not_run;
  const bool ran = RUN_OUTSIDE_PROGRAM(workbook_converter_arguments(argument_name), TEMP_FOLDER(),
                                       kConverterTimeLimitSeconds, nullptr, "", &not_run);
  const std::string result = result_line(result_file);
  if (ran && index_no_case(result, "OK") == 1 && file_exists(text_file)) return text_file;
  WRITE_LOG_LINE("WORKBOOK CONVERSION FAILED: " + trim_right(workbook) + (result.empty() ? "" : " (" + result + ")"));
  if (failure) *failure = !result.empty() ? result : !not_run.empty() ? not_run : "the workbook converter wrote nothing";
  return std::string();
}

}  // namespace tervalix
