// The native mode and CSV writers. Both read the current set straight from
// the store and change nothing in it. Lines are built from fixed-width
// fields and then collapsed (every run of blanks becomes one blank), so
// that "!DSType =" and an integer in 12 characters end as "!DSType = 1".
// Points are written value by value in list-directed form (nine significant
// digits); the missing value then reads -1.00000004E+35, which the CSV writer
// leaves out as an empty field after the first one.
#include "data/native_writer.h"

#include <cmath>
#include <iterator>
#include <string_view>
#include <variant>

#include "data/data_store_state.h"
#include "data/core/line_text.h"
#include "platform/files.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// Five significant digits: fixed notation for magnitudes from 0.1 up to
// 100000, else one digit before the point, five after it and the exponent.
std::string g_form(double value, int width) {
  const double magnitude = std::fabs(value);
  const bool fixed = magnitude >= 0.1 && magnitude < 100000.0;
  return edit_format((fixed ? "(1PG" : "(1PE") + std::to_string(width) + ".5)", {value});
}

std::string indexed_keyword_text(const char* keyword, int index) {
  return std::string(keyword) + "(" + format_values("(I3)", index) + ") = ";
}

// The seven written values of a point, separated by the separator. With
// missing_as_empty, a missing value after the first one is an empty field.
std::string point_line(const data_point& point, char separator, bool missing_as_empty) {
  const FormatValue values[] = {point.Y, point.DY, point.X, point.REPS, point.FX1, point.FX2, point.FX3};
  std::string line;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    if (i > 0) line += separator;
    const auto* real = std::get_if<float>(&values[i]);
    if (i > 0 && missing_as_empty && real && is_missing(*real)) continue;
    line += list_directed_word(values[i]);
  }
  return line;
}

bool starts_with_text(const std::string& text) { return !text.empty() && text[0] != ' '; }

void add_line(atomic_file_writer& file, std::string_view line) {
  file.append(line.substr(0, static_cast<std::size_t>(trimmed_length(line))));
  file.append("\n");
}

void add_record_lines(atomic_file_writer& file, const data_set_record& set) {
  add_line(file, ";!FILENAME = " + trim_right(set.FILENAME));
  // A blank handle is left out (the reader refuses a blank one): the set then
  // takes its handle from the file name when it is read back.
  if (!trim(set.HANDLE).empty()) add_line(file, "!HANDLE = " + trim_right(set.HANDLE));
  add_line(file, collapse_blanks("!DSType =" + format_values("(I12)", set.DSType)));
  add_line(file, collapse_blanks("!CROP_Start =" + g_form(set.CROP_Start, 16)));
  add_line(file, collapse_blanks("!CROP_End =" + g_form(set.CROP_End, 16)));
  if (starts_with_text(set.FILETYPE)) add_line(file, "!FILETYPE = " + trim_right(set.FILETYPE));
  if (starts_with_text(set.FILESUBTYPE)) add_line(file, "!FILESUBTYPE = " + trim_right(set.FILESUBTYPE));
  add_line(file, "!NX=" + format_values("(I1)", set.NX));
  add_line(file, "!NY=" + format_values("(I1)", set.NY));
}

// A result the reader takes back: neither missing nor infinite (the reader
// refuses an infinite result, and a result that is not a number is none).
bool written_result(double value) { return std::isfinite(value) && value >= -9.9E34; }

void add_result_lines(atomic_file_writer& file, const data_set_record& set) {
  for (int i = 1; i <= kAnswerRows; ++i)
    if (written_result(set.ANSWER(i)))
      add_line(file, collapse_blanks(indexed_keyword_text("!ANSWERS", i) + g_form(set.ANSWER(i), 15)));
  for (int i = 1; i <= kRealResults; ++i)
    if (written_result(set.REAL(i)))
      add_line(file, collapse_blanks(indexed_keyword_text("!REAL", i) + g_form(set.REAL(i), 15)));
  for (int i = 1; i <= kIntegerRows; ++i)
    if (set.INTEGER(i) > kUnsetInteger)
      add_line(file, collapse_blanks(indexed_keyword_text("!INTEGER", i) + format_values("(I15)", set.INTEGER(i))));
  for (int i = 1; i <= kStringResults; ++i)
    if (starts_with_text(set.STRING(i))) add_line(file, indexed_keyword_text("!STRING", i) + trim_right(set.STRING(i)));
}

void add_title_lines(atomic_file_writer& file, const data_set_record& set) {
  // Written X first; each title goes into its own column with index 1.
  const std::pair<const char*, int> titles[] = {
      {"header_x", 3},   {"header_y", 1},   {"header_dy", 2},  {"header_reps", 4},
      {"header_fx1", 5}, {"header_fx2", 6}, {"header_fx3", 7}, {"header_fx4", 8},
  };
  for (const auto& [keyword, column] : titles) {
    const std::string& title = set.COLUMN_TITLE[column - 1];
    if (starts_with_text(title))
      add_line(file, "!" + std::string(keyword) + "(" + format_values("(I2)", 1) + ")=" + trim_right(title));
  }
}

}  // namespace

bool WRITE_NATIVE_DATA_FILE(const std::string& file_name) {
  data_store_state& store = store_state();
  if (store.current_set < 1 || store.current_set > store.number_of_sets) return false;
  const data_set_record& set = store.set(store.current_set);
  atomic_file_writer file(trim_right(file_name));
  add_record_lines(file, set);
  add_result_lines(file, set);
  add_title_lines(file, set);
  for (int k = set.FIRST_POINT; k <= set.LAST_POINT; ++k)
    add_line(file, point_line(store.point(k), '\t', false));
  return file.commit();
}

bool WRITE_CSV_DATA_FILE(const std::string& file_name) {
  data_store_state& store = store_state();
  if (store.current_set < 1 || store.current_set > store.number_of_sets) return false;
  const data_set_record& set = store.set(store.current_set);
  atomic_file_writer file(trim_right(file_name));
  for (int k = set.FIRST_POINT; k <= set.LAST_POINT; ++k) add_line(file, point_line(store.point(k), ',', true));
  return file.commit();
}

}  // namespace tervalix
