// The exchange with the workbook converter: an argument file of four lines
// (the result file, the workbook, the text file to write, the most bytes of
// text it may write: as much as a read of a data file takes in), written
// through the filler, and a result file whose first line, trimmed, begins
// with "OK" when the conversion succeeded; a line "sheet: <name>" after it
// names the sheet converted. Every file of a conversion is a scratch file of
// the temp folder with a random name, so that no workbook's name can collide
// with another file; the converter creates the result and text files itself,
// and only when no file has their names.
#include "data/converter_workbook.h"

#include <algorithm>
#include <vector>

#include "data/converter_runner.h"
#include "data/preprocessor.h"
#include "platform/files.h"
#include "numeric_text/line_filler.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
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

constexpr const char* kSheetPrefix = "sheet: ";

// The result file's first line, trimmed ("" when there is none), and the
// sheet its "sheet: " line names.
std::string result_line(const std::string& result_file, std::string& sheet) {
  std::vector<std::string> lines;
  sheet.clear();
  if (!read_file_lines(result_file, lines) || lines.empty()) return std::string();
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].starts_with(kSheetPrefix)) sheet = printable_excerpt(trim_right(lines[i].substr(7)), 31);
  return trim(lines.front());
}

// The letters of a column (from 1): A ... Z, AA ...
std::string column_letters(unsigned long column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), char('A' + (column - 1) % 26));
  return letters;
}

}  // namespace

bool is_workbook_name(const std::string& name) {
  const std::string trimmed = trim_right(name);
  for (const char* extension : {".xls", ".xml", ".xlsx", ".xlsb", ".xlsm"}) {
    if (ends_with_no_case(trimmed, extension)) return true;
  }
  return false;
}

std::string CONVERT_WORKBOOK(const std::string& workbook, std::string* failure, std::string* sheet) {
  const std::string argument_file = named_scratch_file(".txt");
  const std::string result_file = named_scratch_file(".txt");
  const std::string text_file = named_scratch_file(".csv");
  // The workbook converter runs in the temp folder: a relative name is the working folder's.
  const std::string full_name =
      workbook.starts_with('/') ? trim_right(workbook) : WORKING_FOLDER() + trim_right(workbook);
  line_filler arguments("the workbook converter's argument file " + argument_file);
  arguments.add(result_file, "the result file");
  arguments.add(full_name, "the workbook");
  arguments.add(text_file, "the text file");
  arguments.add(std::to_string(kMaxReadText), "the most bytes of text");
  if (arguments.refused()) {
    WRITE_LOG_LINE("WORKBOOK CONVERSION REFUSED: " + arguments.refusal());
    if (failure) *failure = arguments.refusal();
    return std::string();
  }
  if (!write_file_atomically(argument_file, arguments.text())) {
    if (failure) *failure = "the argument file " + argument_file + " could not be written: " + last_write_failure();
    return std::string();
  }
  const std::string argument_name = argument_file.substr(TEMP_FOLDER().size());
  std::string not_run;
  const bool ran = RUN_OUTSIDE_PROGRAM(workbook_converter_program().name(argument_name, "the argument file"),
                                       TEMP_FOLDER(), kConverterTimeLimitSeconds, nullptr, "", &not_run);
  std::string converted_sheet;
  const std::string result = result_line(result_file, converted_sheet);
  if (sheet) *sheet = converted_sheet;
  if (ran && index_no_case(result, "OK") == 1 && file_exists(text_file)) return text_file;
  WRITE_LOG_LINE("WORKBOOK CONVERSION FAILED: " + printable_excerpt(trim_right(workbook)) +
                 (result.empty() ? "" : " (" + result + ")"));
  if (failure) *failure = !result.empty() ? result : !not_run.empty() ? not_run : "the workbook converter wrote nothing";
  return std::string();
}

std::string workbook_words(const std::string& line, const std::string& text_file, const std::string& workbook,
                           const std::string& sheet) {
  if (text_file.empty()) return line;
  std::string words = line;
  const std::string book = printable_excerpt(trim_right(workbook));
  for (std::size_t at = words.find(text_file); at != std::string::npos; at = words.find(text_file, at)) {
    std::size_t end = at + text_file.size();
    std::string place = book;
    // ", line N: column C" of the text file: the row is the line's number.
    static const std::string kLine = ", line ", kColumn = ": column ";
    if (words.compare(end, kLine.size(), kLine) == 0) {
      const std::size_t row_start = end + kLine.size();
      const std::size_t row_end = words.find_first_not_of("0123456789", row_start);
      if (row_end != row_start && row_end != std::string::npos &&
          words.compare(row_end, kColumn.size(), kColumn) == 0) {
        const std::size_t column_start = row_end + kColumn.size();
        const std::size_t column_end = std::min(words.find_first_not_of("0123456789", column_start), words.size());
        if (column_end > column_start && column_end - column_start < 9) {
          place += (sheet.empty() ? std::string() : ", sheet '" + sheet + "'") + ", cell " +
                   column_letters(std::stoul(words.substr(column_start, column_end - column_start))) +
                   words.substr(row_start, row_end - row_start);
          end = column_end;
        }
      }
    }
    words.replace(at, end - at, place);
    at += place.size();
  }
  return words;
}

}  // namespace tervalix
