// The data operations of the data spreadsheet, on its working copy of a data
// set: a record and its points, point i being grid row i. Average, Select,
// Evaluate, Shuffle, Corrupt, Crop and the crop limits dragged with the mouse.
// They compute only: the dialog, its grid, the recorded command lines and the
// plot belong to the spreadsheet itself.
//
// The row count is the record's NUMBER_OF_POINTS (the point array holds as
// many). An operation that shortens the sheet sets the count, the last point
// index (first + count - 1; the first stays) and the array's size together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// The point field behind a grid column; N is the row number.
enum class sheet_field { N, X, Y, DY, REPS, FX1, FX2, FX3, FX4 };

struct sheet_column {
  sheet_field field = sheet_field::N;
  std::string title;            // the column label (the record's title, trimmed)
  bool is_real = false;         // false for N and REPS
  bool is_uncertainty = false;  // true for DY only
};

// The sheet's columns: N first, then X, Y, DY, REPS, FX1, FX2, FX3, FX4, each
// only when its title in the record is not blank.
std::vector<sheet_column> sheet_column_list(const data_set_record& record);

// The value of a cell as the formulas see it: the row number for N (rows
// count from 1), the field's value otherwise.
double sheet_cell_value(const data_point& point, sheet_field field, int row);

// The field of a point behind a real column (X, Y, DY, FX1 .. FX4).
float& sheet_real_field(data_point& point, sheet_field field);

// What an operation reports: nothing when it was done, else a message for a
// box with an OK button, and the box's title. A refused operation changes
// nothing; an Evaluate stopped by an evaluation error keeps the rows it
// evaluated before the failing one.
struct sheet_message {
  std::string text;
  std::string title;
  bool empty() const { return text.empty(); }
};

// Replaces every run of bin_size rows by one row: the means of the real
// columns, the root mean square of DY, the truncated mean of REPS. A bin that
// holds a missing value gives a missing value in that column. Rows after the
// last full bin are dropped. Refused for a bin size below 1 and when fewer
// than 2 rows would remain.
sheet_message sheet_average(data_set_record& record, std::vector<data_point>& points, int bin_size);

// Keeps rows first_row, first_row + step, ... Refused for a step or first row
// below 1 and when fewer than 2 rows would remain.
sheet_message sheet_select(data_set_record& record, std::vector<data_point>& points, int step, int first_row);

// Computes a column, or rows of it, from a formula "label = expression" or
// "label(first:last) = expression" over the columns of the same row (labels
// and functions in any case). The messages are those of the formula's parse
// and evaluation; a row range outside the sheet is an invalid range.
sheet_message sheet_evaluate(data_set_record& record, std::vector<data_point>& points, std::string_view formula);

// Permutes the (Y, DY) pairs at random over the rows; the other fields stay.
void sheet_shuffle(data_set_record& record, std::vector<data_point>& points);

// Moves every Y and DY percent % of the way towards the pair that a shuffle
// brings to its row. A missing value stays missing; at 0 % and 100 % the
// result is the row's own pair and the shuffled pair. Refused for a
// percentage outside 0..100.
sheet_message sheet_corrupt(data_set_record& record, std::vector<data_point>& points, int percent);

// Sets the crop limits to crop_start and crop_end, keeps the rows whose time
// lies between them (both included), then sets the limits to the first and
// last time kept. Refused, limits included, when fewer than 2 rows would
// remain.
sheet_message sheet_crop(data_set_record& record, std::vector<data_point>& points, float crop_start, float crop_end);

// A drag in the sheet's plot from press_x to release_x (both in its first
// plot window) moves the nearer crop limit (the end on a tie) to release_x.
// Limits that become equal are reset to the first and last time; crossed
// limits are exchanged.
void move_crop_limit(data_set_record& record, const std::vector<data_point>& points, float press_x, float release_x);

}  // namespace tervalix
