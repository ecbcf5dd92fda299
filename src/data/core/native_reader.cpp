// The native mode data file reader. It builds the new set's record and
// points, taking the file line by line from its line source: comment lines
// go to the log, keyword lines ("!NX", "!HANDLE", "!ANSWER(i) = ..." ...)
// fill the record, every other line is one sample. The finished set passes
// the data conditioner and gets its time window. What the user is told comes
// back as notices, in the order it arose.
#include "data/core/native_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <string_view>
#include <type_traits>

#include "data/core/data_conditioner.h"
#include "data/core/line_text.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

constexpr std::size_t kLineLength = 1024;
constexpr std::size_t kIndexTextLength = 20;
const std::string kMissingText = "-1.E35";
const std::string kTitlePrefix = "Native Mode Read Error Reading ";

bool only_spaces(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Every box of the reader: the message, then the line as it was delivered,
// its characters outside printable ASCII masked, and where that line stands
// in its file. A line of an included file is not quoted: the file may be
// anyone's that begins as a data file does (a file of keys, a shell's
// settings), and its place alone names it.
void show_read_error(const native_lines& lines, read_notices& notices, const std::string& message,
                     const std::string& title, const std::string& delivered_line) {
  const std::string place = lines.place();
  const std::string quoted = lines.included() ? std::string("(a line of an included file, not quoted)")
                                              : printable_excerpt(trim_right(delivered_line));
  add_box(notices, message + "\n" + quoted + "  " + (place.empty() ? std::string() : "\n(" + place + ")"),
          kTitlePrefix + title + " Field");
}

// ---- Number words ---------------------------------------------------------

enum class word_status { ok, missing, invalid };

// The separators of the words of a keyword's value, and of a data line.
bool is_blank(char c) { return c == ' '; }
bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }
using separator_test = bool (*)(char);

// A word counts as a number only when the number reader takes all of it:
// its first word, with nothing but blanks after it.
template <class Value>
word_status convert_whole_word(std::string_view word, Value& value, bool (*convert)(std::string_view, Value&)) {
  if (word.empty()) return word_status::missing;
  const std::string_view number = take_next_word(word);
  if (!convert(number, value) || !only_spaces(word)) return word_status::invalid;
  return word_status::ok;
}

word_status take_number(std::string_view& text, int& value, separator_test is_separator) {
  return convert_whole_word(take_next_word(text, is_separator), value, integer_from_word);
}

word_status take_number(std::string_view& text, float& value, separator_test is_separator) {
  return convert_whole_word(take_next_word(text, is_separator), value, real_from_word);
}

word_status take_data_value(std::string_view& text, float& value) {
  return convert_whole_word(take_next_word(text, is_blank_or_tab), value, sample_value_from_word);
}

word_status take_data_value(std::string_view& text, int& value) { return take_number(text, value, is_blank_or_tab); }

// The texts standing in for the kit's conversion errors.
template <class Number>
std::string number_error_text(word_status status) {
  if (status == word_status::missing) return "No number was found  ";
  return std::is_same_v<Number, int> ? "The text is no integer number  " : "The text is no real number  ";
}

// ---- The read in progress --------------------------------------------------

enum class line_result { next, failed };

struct read_state {
  read_state(native_lines& source, native_read& result, int set) : lines(source), read(result), set_number(set) {}

  native_lines& lines;
  native_read& read;
  int set_number = 0;
  int verbose = 0;
  std::string delivered;  // the line as the line source delivered it
  std::string normalised;  // the last data line that needed normalising

  data_set_record& set() { return read.record; }
  void log(std::string text) { add_log_line(read.notices, std::move(text)); }
  void show_error(const std::string& message, const std::string& title) {
    show_read_error(lines, read.notices, message, title, delivered);
  }
};

std::string handle_from_name(const std::string& record_name) {
  const auto separator = record_name.find_last_of("/\\");
  std::string handle = trim_right(separator == std::string::npos ? record_name : record_name.substr(separator + 1));
  return handle.size() > 30 ? handle.substr(handle.size() - 30) : handle;
}

void start_record(data_set_record& set, const std::string& record_name, int first_point) {
  set.FILENAME = trim_right(cut_to(record_name, kLineLength));
  set.HANDLE = handle_from_name(set.FILENAME);
  set.NX = set.NY = 1;
  set.FIRST_POINT = first_point;
  set.CROP_Start = set.CROP_End = kMissingValue;
  set.DSType = -1;
  set.FILETYPE.clear();
  set.FILESUBTYPE.clear();
  for (int i = 1; i <= kAnswerRows; ++i) set.ANSWER(i) = kMissingValue;
  set.FIT_FLAG_TABLE.fill(0);
  set.REAL_TABLE.fill(kMissingValue);
  for (int i = 1; i <= kIntegerRows; ++i) set.INTEGER(i) = kUnsetInteger;
  for (std::string& text : set.STRING_TABLE) text.clear();
  for (std::string& title : set.COLUMN_TITLE) title.clear();
}

// The value of a plain keyword: the rest after the keyword, left-adjusted,
// one leading "=" removed.
std::string plain_value(const std::string& line, std::string_view keyword) {
  std::string rest = trim(std::string_view(line).substr(keyword.size()));
  if (!rest.empty() && rest[0] == '=') rest = trim(std::string_view(rest).substr(1));
  return rest;
}

// A keyword whose value is one number: "!DSTYPE", "!CROP_Start", "!CROP_end".
template <class Number>
line_result read_number_keyword(read_state& state, const std::string& line, std::string_view keyword,
                                const std::string& title, Number& target) {
  const std::string value = plain_value(line, keyword);
  std::string_view rest = value;
  const word_status status = take_number(rest, target, is_blank);
  if (status == word_status::ok) return line_result::next;
  state.show_error(number_error_text<Number>(status), title);
  return line_result::failed;
}

// "!NX" and "!NY": an integer that must be 1.
line_result read_dimension(read_state& state, const std::string& line, std::string_view keyword, int& target) {
  const std::string title(keyword);
  if (read_number_keyword(state, line, keyword, title, target) == line_result::failed) return line_result::failed;
  if (target == 1) return line_result::next;
  state.show_error(title + (target > 1 ? " value was too big  " : " value was too small  "), title);
  return line_result::failed;
}

// "!FILENAME", "!HANDLE", "!FILETYPE", "!FILESUBTYPE": a text that must not
// be blank, cut to its field. An empty log_name writes no log line.
line_result read_text_keyword(read_state& state, const std::string& line, std::string_view keyword,
                              const std::string& message, const std::string& title, std::size_t length,
                              std::string& target, const std::string& log_name) {
  const std::string value = plain_value(line, keyword);
  if (only_spaces(value)) {
    state.show_error(message, title);
    return line_result::failed;
  }
  target = trim_right(cut_to(value, length));
  if (!log_name.empty()) state.log("     " + log_name + "=" + target);
  return line_result::next;
}

// ---- Indexed keywords -------------------------------------------------------

enum class indexed_error { none, unknown, invalid_index, invalid_value };

const char* indexed_error_text(indexed_error error) {
  switch (error) {
    case indexed_error::unknown: return "!UNKNOWN ERROR  ";
    case indexed_error::invalid_index: return "!Invalid INDEX  ";
    default: return "!Invalid VALUE  ";
  }
}

std::string without_blanks(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != ' ') result += c;
  return result;
}

// An integer text with its blanks ignored; a blank text gives 0.
bool integer_ignoring_blanks(std::string_view text, int& value) {
  const std::string digits = without_blanks(text);
  value = 0;
  if (digits.empty()) return true;
  return convert_whole_word(digits, value, integer_from_word) == word_status::ok;
}

// The index between the first "(" and the first ")" of the line.
indexed_error read_index(const std::string& line, int& index) {
  const auto open = line.find('(');
  const auto close = line.find(')');
  if (open == std::string::npos || close == std::string::npos || close <= open + 1) return indexed_error::unknown;
  const std::string_view text = std::string_view(line).substr(open + 1, close - open - 1);
  if (!integer_ignoring_blanks(text.substr(0, std::min(text.size(), kIndexTextLength)), index))
    return indexed_error::invalid_index;
  return indexed_error::none;
}

// Everything after the first "=" of the line, left-adjusted.
indexed_error read_indexed_value(const std::string& line, std::string& value) {
  const auto equals = line.find('=');
  if (equals == std::string::npos) return indexed_error::unknown;
  value = trim(std::string_view(line).substr(equals + 1));
  return indexed_error::none;
}

// An indexed real ("!ANSWER", "!real"): the whole value, its blanks ignored,
// is one number; anything after it is an error. (The value is not cut to a
// 20-character field, which would silently drop digits of a longer number.)
// A value holding "NaN" leaves the entry as it is (keep becomes true).
// `convert` reads the number: an ANSWER is a double, which the writer may
// give a three-digit exponent without its letter.
indexed_error read_indexed_real(const std::string& value, double& result, bool& keep,
                                bool (*convert)(std::string_view, double&)) {
  keep = false;
  if (only_spaces(value)) return indexed_error::invalid_value;
  if (value.find("NaN") != std::string::npos) {
    keep = true;
    return indexed_error::none;
  }
  const word_status status = convert_whole_word(without_blanks(value), result, convert);
  if (status != word_status::ok || !std::isfinite(result)) return indexed_error::invalid_value;
  return indexed_error::none;
}

// An index out of range is an error for "!ANSWER"; "!real", "!integer" and
// "!string" skip the line.
struct indexed_keyword {
  std::string_view keyword;
  const char* title;
  int highest;
  bool out_of_range_skips;
};

indexed_error store_indexed_value(data_set_record& set, std::string_view keyword, int index,
                                  const std::string& value) {
  if (keyword == "!ANSWER" || keyword == "!real") {
    double number = 0;
    bool keep = false;
    const bool answer = keyword == "!ANSWER";
    const indexed_error error =
        read_indexed_real(value, number, keep, answer ? written_double_from_word : double_from_word);
    if (error != indexed_error::none || keep) return error;
    if (answer) set.ANSWER(index) = number;
    else set.REAL(index) = static_cast<float>(number);
    return indexed_error::none;
  }
  if (keyword == "!integer") {
    int number = 0;
    if (!integer_ignoring_blanks(value.substr(0, std::min(value.size(), kIndexTextLength)), number))
      return indexed_error::invalid_value;
    set.INTEGER(index) = number;
    return indexed_error::none;
  }
  if (only_spaces(value)) return indexed_error::invalid_value;
  set.STRING(index) = trim_right(cut_to(value, 80));
  return indexed_error::none;
}

line_result read_indexed_keyword(read_state& state, const std::string& line, const indexed_keyword& key) {
  int index = 0;
  std::string value;
  indexed_error error = read_index(line, index);
  if (error == indexed_error::none && (index < 1 || index > key.highest)) {
    if (key.out_of_range_skips) return line_result::next;
    error = indexed_error::invalid_index;
  }
  if (error == indexed_error::none) error = read_indexed_value(line, value);
  if (error == indexed_error::none) error = store_indexed_value(state.set(), key.keyword, index, value);
  if (error == indexed_error::none) return line_result::next;
  state.show_error(indexed_error_text(error), key.title);
  return line_result::failed;
}

// ---- Data lines ---------------------------------------------------------------

// Turns the separators of a data line into single blanks and the two written
// forms of the missing value (an empty field between commas, "NaN") into it.
// Each replacement is repeated until its pattern is gone; the cheap tests
// before them skip the search on the plain lines most files hold.
std::string normalised_data_line(std::string line) {
  if (std::any_of(line.begin(), line.end(), [](char c) { return c == 'n' || c == 'N'; }))
    REPLACE_ALL_NOCASE(line, "NaN", " " + kMissingText + " ");
  std::replace(line.begin(), line.end(), '\t', ' ');
  line = collapse_blanks(line);
  if (line.find(',') != std::string::npos) {
    REPLACE_ALL_NOCASE(line, ", ,", "," + kMissingText + ",");
    REPLACE_ALL_NOCASE(line, ",,", "," + kMissingText + ",");
    std::replace(line.begin(), line.end(), ',', ' ');
  }
  if (line.size() > kLineLength) line.resize(kLineLength);
  line.erase(static_cast<std::size_t>(trimmed_length(line)));
  line.erase(0, line.find_first_not_of(' '));
  return line;
}

// The text whose words are the fields of a data line: the line itself when
// blanks and TABs are its only separators and it holds no "NaN" (its words
// are then those of the normalised line), else the normalised line, kept in
// `normalised`.
std::string_view data_fields(const std::string& line, std::string& normalised) {
  if (std::none_of(line.begin(), line.end(), [](char c) { return c == ',' || c == 'n' || c == 'N'; })) return line;
  normalised = normalised_data_line(line);
  return normalised;
}

line_result read_data_line(read_state& state, const std::string& line) {
  std::string_view fields = data_fields(line, state.normalised);
  if (std::all_of(fields.begin(), fields.end(), is_blank_or_tab)) return line_result::next;
  data_point& point = state.read.points.emplace_back();
  point.SET_NUMBER = static_cast<std::int16_t>(state.set_number);

  const auto read_field = [&](const char* name, auto& target) {
    const word_status status = take_data_value(fields, target);
    if (status == word_status::ok) return true;
    state.show_error(number_error_text<std::remove_reference_t<decltype(target)>>(status),
                     std::string("Data ") + name + "(1)");
    return false;
  };
  if (!read_field("Y", point.Y) || !read_field("DY", point.DY) || !read_field("X", point.X) ||
      !read_field("REPS", point.REPS) || !read_field("FX1", point.FX1) || !read_field("FX2", point.FX2) ||
      !read_field("FX3", point.FX3))
    return line_result::failed;
  return line_result::next;
}

// ---- One line -----------------------------------------------------------------

const indexed_keyword kIndexedKeywords[] = {
    {"!ANSWER", "!ANSWER", kAnswerRows, false},
    {"!real", "!REAL", kRealResults, true},
    {"!integer", "!INTEGER", kIntegerRows, true},
    {"!string", "!STRING", kStringResults, true},
};

struct title_keyword {
  const char* keyword;
  int first_title;
};

const title_keyword kTitleKeywords[] = {
    {"!header_x", 3},   {"!header_y", 1},   {"!header_dy", 2},  {"!header_reps", 4},
    {"!header_fx1", 5}, {"!header_fx2", 6}, {"!header_fx3", 7}, {"!header_fx4", 8},
};

// One column-title keyword ("!header_x" ...): first_title is the keyword's
// own column among the eight titles (Y, DY, X, REPS, FX1 .. FX4, from 1).
// True when the line begins with the keyword and a title was stored; false
// when it does not begin with it, or after an error was shown.
bool read_column_title(read_state& state, const title_keyword& key, const std::string& line) {
  if (!begins_with_no_case(line, key.keyword)) return false;
  int index = 0;
  std::string value;
  indexed_error error = read_index(line, index);
  if (error == indexed_error::none && (index < 1 || index > 3 || key.first_title + index - 1 > kColumnTitles))
    error = indexed_error::invalid_index;
  if (error == indexed_error::none) error = read_indexed_value(line, value);
  if (error == indexed_error::none && only_spaces(value)) error = indexed_error::invalid_value;
  if (error != indexed_error::none) {
    state.show_error(indexed_error_text(error), key.keyword);
    return false;
  }
  state.set().COLUMN_TITLE[key.first_title + index - 2] = trim_right(cut_to(value, 10));
  return true;
}

line_result read_keyword_line(read_state& state, const std::string& line) {
  data_set_record& set = state.set();
  if (begins_with_no_case(line, "!NX")) return read_dimension(state, line, "!NX", set.NX);
  if (begins_with_no_case(line, "!NY")) return read_dimension(state, line, "!NY", set.NY);
  if (begins_with_no_case(line, "!DSTYPE"))
    return read_number_keyword(state, line, "!DSTYPE", "!DSType", set.DSType);
  if (begins_with_no_case(line, "!CROP_Start"))
    return read_number_keyword(state, line, "!CROP_Start", "!CROP_Start", set.CROP_Start);
  if (begins_with_no_case(line, "!CROP_end"))
    return read_number_keyword(state, line, "!CROP_end", "!CROP_End", set.CROP_End);
  if (begins_with_no_case(line, "!FILENAME"))
    return read_text_keyword(state, line, "!FILENAME", "!Invalid File Name  ", "!FILENAME", kLineLength,
                             set.FILENAME, "!FILENAME");
  if (begins_with_no_case(line, "!HANDLE"))
    return read_text_keyword(state, line, "!HANDLE", "!Invalid HANDLE  ", "!HANDLE", 30, set.HANDLE, "!HANDLE");
  if (begins_with_no_case(line, "!FILETYPE"))
    return read_text_keyword(state, line, "!FILETYPE", "!Invalid FILETYPE  ", "!FILETYPE", 80, set.FILETYPE,
                             "!FILETYPE");
  if (begins_with_no_case(line, "!FILESUBTYPE"))
    return read_text_keyword(state, line, "!FILESUBTYPE", "!Invalid FILESUBTYPE  ", "!FILETSUBYPE", 30,
                             set.FILESUBTYPE, "");
  for (const indexed_keyword& key : kIndexedKeywords)
    if (begins_with_no_case(line, key.keyword)) return read_indexed_keyword(state, line, key);
  // A title that could not be stored lets the line go on to the other tests,
  // which end in ignoring it.
  for (const title_keyword& key : kTitleKeywords)
    if (read_column_title(state, key, line)) return line_result::next;
  return line_result::next;
}

line_result read_line(read_state& state, const std::string& line) {
  if (begins_with_no_case(line, "!verbose")) {
    const std::string rest = text_after_keyword(line, "!verbose");
    state.verbose = index_no_case(rest, "OFF") != 0 ? 0 : 1;
    if (state.verbose == 1) state.log("!VERBOSE ON");
    return line_result::next;
  }
  if (!line.empty() && line[0] == ';') {
    state.log(" " + line.substr(1));
    return line_result::next;
  }
  if (state.verbose == 1) state.log(trim_right(line));
  if (!line.empty() && line[0] == '!') return read_keyword_line(state, line);
  return read_data_line(state, line);
}

// ---- End of the read ------------------------------------------------------------

// Clamps the time window into the set's first and last time.
void complete_time_window(data_set_record& set, const std::vector<data_point>& points) {
  const float first_time = points.front().X;
  const float last_time = points.back().X;
  const float unset = -1.0E34f;
  if (set.CROP_Start < unset) set.CROP_Start = first_time;
  if (set.CROP_End < unset) set.CROP_End = last_time;
  if (set.CROP_Start > set.CROP_End) std::swap(set.CROP_Start, set.CROP_End);
  if (set.CROP_Start < first_time) set.CROP_Start = first_time;
  if (set.CROP_Start > last_time) set.CROP_Start = first_time;
  if (set.CROP_End > last_time) set.CROP_End = last_time;
  if (set.CROP_End < first_time) set.CROP_End = last_time;
}

// Reads the lines up to the end of the file or up to a line that fails. The
// rest of a failed file still passes the line source, so that its errors are
// counted as well.
line_result read_all_lines(read_state& state) {
  std::string line;
  while (state.lines.next(line)) {
    state.delivered = line;
    if (read_line(state, line) == line_result::failed) {
      while (state.lines.next(line)) {
      }
      return line_result::failed;
    }
  }
  return line_result::next;
}

// Ends the line source on every path; its errors are logged and fail the read.
line_result close_lines(read_state& state) {
  const int errors = state.lines.close();
  if (errors == 0) return line_result::next;
  state.log(format_values("(I20,A)", errors, " pre processor errors"));
  return line_result::failed;
}

// Everything after the last line: the point count, the conditioner and the
// time window.
line_result finish_read(read_state& state, bool quiet) {
  data_set_record& set = state.set();
  std::vector<data_point>& points = state.read.points;
  set.NUMBER_OF_POINTS = static_cast<int>(points.size());
  set.LAST_POINT = set.FIRST_POINT + set.NUMBER_OF_POINTS - 1;
  state.log(format_values("(I20,A)", set.NUMBER_OF_POINTS, " data points read"));
  if (set.NUMBER_OF_POINTS < 2) {
    state.log("Data Read Error, not enough data points!");
    return line_result::failed;
  }
  state.log(std::string(16, ' ') + "data index from " + std::to_string(set.FIRST_POINT) + " to " +
            std::to_string(set.LAST_POINT));
  if (!condition_data_set(set, points, state.set_number, quiet, state.read.notices)) return line_result::failed;
  if (set.DSType < 0) set.DSType = 1;
  complete_time_window(set, points);
  return line_result::next;
}

}  // namespace

line_ends count_line_ends(std::istream& in, std::uintmax_t most) {
  std::array<char, 65536> piece;
  line_ends ends;
  std::uintmax_t read = 0;
  while (read < most && (in.read(piece.data(), piece.size()) || in.gcount() > 0)) {
    read += static_cast<std::uintmax_t>(in.gcount());
    const char* begin = piece.data();
    const char* end = begin + in.gcount();
    ends.line_feeds += static_cast<std::size_t>(std::count(begin, end, '\n'));
    ends.carriage_returns += static_cast<std::size_t>(std::count(begin, end, '\r'));
  }
  return ends;
}

std::string why_line_ends_unreadable(const line_ends& ends) {
  if (ends.line_feeds == 0 && ends.carriage_returns > 0)
    return "ends its lines with a carriage return alone (as old Mac OS files do); save it with LF or CR LF line "
           "ends";
  return std::string();
}

read_notices native_file_refusal(const std::string& file_name, const std::string& reason) {
  const std::string text = "The data file " + file_name + " " + reason + ".";
  read_notices notices;
  add_log_line(notices, text);
  add_box(notices, text, kTitlePrefix + file_name);
  return notices;
}

native_read read_native_lines(native_lines& lines, const std::string& record_name, const native_read_place& place,
                              bool quiet) {
  native_read read;
  read_state state(lines, read, place.set_number);
  start_record(read.record, record_name, place.first_point);
  read.points.reserve(std::min(place.expected_points, kMostPointsReserved));
  const line_result lines_read = read_all_lines(state);
  read.accepted = close_lines(state) == line_result::next && lines_read == line_result::next &&
                  finish_read(state, quiet) == line_result::next;
  return read;
}

native_lines plain_data_lines(const std::string& file_name) {
  struct plain_file {
    std::ifstream in;
    std::string name;
    int line_number = 0;
  };
  auto file = std::make_shared<plain_file>();
  file->in.open(file_name, std::ios::binary);
  file->name = file_name;
  native_lines lines;
  lines.next = [file](std::string& line) {
    if (!read_text_line(file->in, line, kLineLength)) return false;
    line.erase(static_cast<std::size_t>(trimmed_length(line)));
    ++file->line_number;
    return true;
  };
  lines.place = [file] {
    return file->line_number == 0 ? std::string()
                                  : "line " + std::to_string(file->line_number) + " of " + file->name;
  };
  lines.included = [] { return false; };
  lines.close = [file] {
    file->in.close();
    return 0;
  };
  return lines;
}

}  // namespace tervalix
