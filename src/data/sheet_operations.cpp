// The data spreadsheet's operations on its working copy: every real
// computation is in single precision, as the points hold their values, and
// the points are changed in place (a row is written only after every row that
// feeds it was read). Operations that would leave fewer than 2 rows, and
// parameters that are not positive or out of range, are refused with a
// message before anything changes, so that a bad value replayed from a
// command file can never loop, read outside the sheet or empty it.
#include "data/sheet_operations.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "data/formula_compiler.h"
#include "data/formula_evaluator.h"
#include "numeric_text/number_text.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

constexpr std::string_view kSheetTitle = "Data Spread Sheet";
constexpr std::string_view kParseErrorTitle = "Function Parse Error";
constexpr std::string_view kEvaluationErrorTitle = "Function Evaluation Error";
constexpr std::size_t kFormulaLength = 1024;
constexpr std::size_t kLeftSideLength = 80;
constexpr std::size_t kBoundLength = 10;

// The point fields in column order, with the index of their title in the
// record (titles are kept in the order Y, DY, X, REPS, FX1..FX4).
struct field_title {
  sheet_field field;
  int title_index;
};
constexpr std::array<field_title, 8> kFieldOrder = {{{sheet_field::X, 2},
                                                     {sheet_field::Y, 0},
                                                     {sheet_field::DY, 1},
                                                     {sheet_field::REPS, 3},
                                                     {sheet_field::FX1, 4},
                                                     {sheet_field::FX2, 5},
                                                     {sheet_field::FX3, 6},
                                                     {sheet_field::FX4, 7}}};

sheet_message refusal(std::string text) { return {std::move(text), std::string(kSheetTitle)}; }
sheet_message fewer_than_two_rows() { return refusal("*** Fewer Than 2 Rows Would Remain"); }

// The real field of a point (data_point or const data_point).
template <class Point>
auto& real_field(Point& point, sheet_field field) {
  switch (field) {
    case sheet_field::X: return point.X;
    case sheet_field::Y: return point.Y;
    case sheet_field::DY: return point.DY;
    case sheet_field::FX1: return point.FX1;
    case sheet_field::FX2: return point.FX2;
    case sheet_field::FX3: return point.FX3;
    default: return point.FX4;
  }
}

int row_count(const data_set_record& record, const std::vector<data_point>& points) {
  return std::clamp(record.NUMBER_OF_POINTS, 0, static_cast<int>(points.size()));
}

void set_row_count(data_set_record& record, std::vector<data_point>& points, int count) {
  record.NUMBER_OF_POINTS = count;
  record.LAST_POINT = record.FIRST_POINT + count - 1;
  points.resize(static_cast<std::size_t>(count));
}

// Row i of the sheet, counting from 1.
data_point& row(std::vector<data_point>& points, int i) { return points[static_cast<std::size_t>(i - 1)]; }
const data_point& row(const std::vector<data_point>& points, int i) { return points[static_cast<std::size_t>(i - 1)]; }

// One column of one bin (rows last - b + 1 .. last) averaged as the column
// demands; the cells are added from the bin's last row backwards.
void average_bin_column(const std::vector<data_point>& points, int last, int b, const sheet_column& column,
                        data_point& result) {
  if (!column.is_real) {
    long long s = 0;
    for (int i = last; i > last - b; --i) s += row(points, i).REPS;
    result.REPS = static_cast<int>(s / b);
    return;
  }
  float s = 0.0f;
  bool missing = false;
  for (int i = last; i > last - b; --i) {
    const float cell = real_field(row(points, i), column.field);
    missing = missing || is_missing(cell);
    s += column.is_uncertainty ? cell * cell : cell;
  }
  const float mean = s / static_cast<float>(b);
  real_field(result, column.field) = missing ? kMissingValue : column.is_uncertainty ? std::sqrt(std::fabs(mean)) : mean;
}

// Exchanges the (Y, DY) pairs of rows count, count - 1, ..., 2 with a row
// drawn at random at or above them: count - 1 draws.
void shuffle_pairs(std::vector<data_point>& points, int count) {
  for (int i = count; i >= 2; --i) {
    const double r = UNIFORM_RANDOM();
    const int j = std::clamp(static_cast<int>(i * r + 1.0), 1, i);
    std::swap(row(points, i).Y, row(points, j).Y);
    std::swap(row(points, i).DY, row(points, j).DY);
  }
}

float mix(float own, float partner, float f) {
  if (f == 0.0f) return own;
  if (f == 1.0f) return partner;
  if (is_missing(own) || is_missing(partner)) return kMissingValue;
  return (1.0f - f) * own + f * partner;
}

// A row bound of a formula's range, read as a ten-character integer field: an
// optional sign and digits. Blank bounds are handled by the caller.
bool read_row_bound(std::string_view text, int& value) {
  const std::string bound = trim(text);
  if (bound.size() > kBoundLength) return false;
  const std::size_t skip = !bound.empty() && bound[0] == '+' ? 1 : 0;
  const char* end = bound.data() + bound.size();
  const auto result = std::from_chars(bound.data() + skip, end, value);
  return result.ec == std::errc{} && result.ptr == end;
}

bool is_blank(std::string_view text) { return trimmed_length(text) == 0; }

// Reads "(first:last)", "(row)" and their open forms off the left side of a
// formula; p is the position of the "(" from 0. False for an invalid range,
// which includes a range reaching outside rows 1..count.
bool read_row_range(std::string_view left, std::size_t p, int count, int& first_row, int& last_row) {
  const std::size_t r = left.find(')');
  if (r == std::string_view::npos || r < p + 2) return false;
  const std::size_t c = left.find(':');
  const bool has_colon = c != std::string_view::npos && c > p && c < r;
  const std::string_view first_text = left.substr(p + 1, (has_colon ? c : r) - p - 1);
  const std::string_view last_text = has_colon ? left.substr(c + 1, r - c - 1) : first_text;
  if (!has_colon && is_blank(first_text)) return false;
  first_row = 1;
  last_row = count;
  if (!is_blank(first_text) && !read_row_bound(first_text, first_row)) return false;
  if (!is_blank(last_text) && !read_row_bound(last_text, last_row)) return false;
  return first_row <= last_row && first_row >= 1 && last_row <= count;
}

sheet_message parse_error(std::string text) { return {std::move(text), std::string(kParseErrorTitle)}; }

}  // namespace

std::vector<sheet_column> sheet_column_list(const data_set_record& record) {
  std::vector<sheet_column> columns = {{sheet_field::N, "N", false, false}};
  for (const field_title& entry : kFieldOrder) {
    const std::string title = trim_right(record.COLUMN_TITLE[static_cast<std::size_t>(entry.title_index)]);
    if (title.empty()) continue;
    columns.push_back({entry.field, title, entry.field != sheet_field::REPS, entry.field == sheet_field::DY});
  }
  return columns;
}

double sheet_cell_value(const data_point& point, sheet_field field, int row_number) {
  if (field == sheet_field::N) return row_number;
  if (field == sheet_field::REPS) return point.REPS;
  return real_field(point, field);
}

float& sheet_real_field(data_point& point, sheet_field field) { return real_field(point, field); }

sheet_message sheet_average(data_set_record& record, std::vector<data_point>& points, int bin_size) {
  const int b = bin_size;
  if (b < 1) return refusal("*** Bin Size Must Be At Least 1");
  const int bins = row_count(record, points) / b;
  if (bins < 2) return fewer_than_two_rows();
  const std::vector<sheet_column> columns = sheet_column_list(record);
  for (int k = 1; k <= bins; ++k) {
    const int last = k * b;
    // Fields without a column travel with the bin's first row.
    data_point result = row(points, last - b + 1);
    for (const sheet_column& column : columns) {
      if (column.field != sheet_field::N) average_bin_column(points, last, b, column, result);
    }
    row(points, k) = result;
  }
  set_row_count(record, points, bins);
  return {};
}

sheet_message sheet_select(data_set_record& record, std::vector<data_point>& points, int step, int first_row) {
  const int n = step;
  const int s = first_row;
  if (n < 1) return refusal("*** Step Must Be At Least 1");
  if (s < 1) return refusal("*** First Row Must Be At Least 1");
  const int count = row_count(record, points);
  const int kept = s > count ? 0 : (count - s) / n + 1;
  if (kept < 2) return fewer_than_two_rows();
  for (int k = 1; k <= kept; ++k) row(points, k) = row(points, s + (k - 1) * n);
  set_row_count(record, points, kept);
  return {};
}

sheet_message sheet_evaluate(data_set_record& record, std::vector<data_point>& points, std::string_view formula) {
  const std::vector<sheet_column> columns = sheet_column_list(record);
  std::vector<std::string> variable_names;
  for (const sheet_column& column : columns) {
    variable_names.push_back(column.title);
    UPCASE_STRING(variable_names.back());
  }
  const int count = row_count(record, points);

  std::string text(formula.substr(0, kFormulaLength));
  UPCASE_STRING(text);
  const std::size_t equal_sign = text.find('=');
  if (equal_sign == std::string::npos) return parse_error("*** No Equal Sign");
  std::string left = text.substr(0, std::min(equal_sign, kLeftSideLength));
  const std::string right = trim(std::string_view(text).substr(equal_sign + 1));

  int formula_first_row = 1;
  int formula_last_row = count;
  // A "(" in the first two places belongs to the name: Y(1:3) holds no range.
  if (const std::size_t p = left.find('('); p != std::string::npos && p >= 2) {
    if (!read_row_range(left, p, count, formula_first_row, formula_last_row)) {
      return parse_error("*** Invalid Range " + trim_right(left) + " Left Of Equal Sign");
    }
    left.resize(p);
  }
  const int target = VARIABLE_INDEX(left, variable_names);
  if (target == 0) return parse_error("*** Unknown Variable " + trim_right(left) + " Left Of Equal Sign");
  if (target == 1) return parse_error("*** N Cannot Be On Left Of Equal Sign");
  const sheet_column& target_column = columns[static_cast<std::size_t>(target - 1)];

  INIT_FUNCTION_PARSER(1);
  PARSE_FUNCTION(1, right, variable_names);
  if (const std::string message = FUNCTION_PARSER_MESSAGE(); !message.empty()) return parse_error(message);

  std::vector<double> formula_values(columns.size());
  for (int i = formula_first_row; i <= formula_last_row; ++i) {
    data_point& point = row(points, i);
    for (std::size_t k = 0; k < columns.size(); ++k) formula_values[k] = sheet_cell_value(point, columns[k].field, i);
    const float v = static_cast<float>(EVALUATE_FUNCTION(1, formula_values));
    std::string message = EVALUATION_ERROR_MESSAGE();
    if (message.empty() && !target_column.is_real) {
      // An integer column takes the integer part of v + 0.1.
      const float rounded = std::trunc(v + 0.1f);
      if (rounded >= -2147483648.0f && rounded < 2147483648.0f) {
        point.REPS = static_cast<int>(rounded);
      } else {
        message = "Result out of integer range";
      }
    } else if (message.empty()) {
      real_field(point, target_column.field) = v;
    }
    if (!message.empty()) {
      return {message + " N=" + INTEGER_TO_TEXT(i), std::string(kEvaluationErrorTitle)};
    }
  }
  return {};
}

void sheet_shuffle(data_set_record& record, std::vector<data_point>& points) {
  shuffle_pairs(points, row_count(record, points));
}

sheet_message sheet_corrupt(data_set_record& record, std::vector<data_point>& points, int percent) {
  if (percent < 0 || percent > 100) return refusal("*** Percentage Must Be 0 To 100");
  const float f = static_cast<float>(percent) * 0.01f;
  const int count = row_count(record, points);
  const std::vector<data_point> copied(points.begin(), points.begin() + count);
  shuffle_pairs(points, count);
  for (int i = 1; i <= count; ++i) {
    data_point& point = row(points, i);
    point.Y = mix(row(copied, i).Y, point.Y, f);
    point.DY = mix(row(copied, i).DY, point.DY, f);
  }
  return {};
}

sheet_message sheet_crop(data_set_record& record, std::vector<data_point>& points, float crop_start, float crop_end) {
  const int count = row_count(record, points);
  auto inside = [&](const data_point& point) { return crop_start <= point.X && point.X <= crop_end; };
  const auto kept = std::count_if(points.begin(), points.begin() + count, inside);
  if (kept < 2) return fewer_than_two_rows();
  const auto end = std::stable_partition(points.begin(), points.begin() + count, inside);
  set_row_count(record, points, static_cast<int>(end - points.begin()));
  record.CROP_Start = points.front().X;
  record.CROP_End = points.back().X;
  return {};
}

void move_crop_limit(data_set_record& record, const std::vector<data_point>& points, float press_x, float release_x) {
  float& start = record.CROP_Start;
  float& end = record.CROP_End;
  if (std::fabs(press_x - start) < std::fabs(press_x - end)) {
    start = release_x;
  } else {
    end = release_x;
  }
  const int count = row_count(record, points);
  if (start == end && count > 0) {
    start = row(points, 1).X;
    end = row(points, count).X;
  }
  if (start > end) std::swap(start, end);
}

}  // namespace tervalix
