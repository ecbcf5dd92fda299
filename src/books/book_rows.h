// The rows of the three summary books: one row per data set in the Most
// Results book, one per secretion event in the Secretion Areas book and one
// per interval between events in the Secretion Intervals book. Rows are
// comma-separated without quoting, a missing or non-finite value an empty
// field; each writer appends its lines, '\n' ended, to the book's text.
#pragma once

#include <span>
#include <string>

#include "data/core/data_set.h"

namespace tervalix {

// Appends the set's Most Results row: the handle and the 58 fields B to BG.
void WRITE_MOST_RESULTS_ROW(const data_set_record& record, std::span<const data_point> points, std::string& book);

// Appends a row for every stored secretion event; the first event gets one
// only when include_partial_rows holds, as its previous values do not exist.
void WRITE_SECRETION_AREA_ROWS(const data_set_record& record, bool include_partial_rows, std::string& book);

// Appends a row for every interval between consecutive events; the first
// interval gets one only when include_partial_rows holds.
void WRITE_SECRETION_INTERVAL_ROWS(const data_set_record& record, bool include_partial_rows, std::string& book);

// The handle as the books' first field: a comma becomes ';' so that the row
// keeps its columns, and a handle beginning with '=', '+', '-' or '@' is
// preceded by an apostrophe so that a spreadsheet takes it as text, never as
// a formula.
std::string book_handle(const std::string& handle);

// The number of stored events the books use: 0 when the record's events do
// not lie in ANSWER(5..200); a negative count stays negative (unset).
int book_event_count(const data_set_record& record);

}  // namespace tervalix
