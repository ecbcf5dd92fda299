// The data-set store: every series loaded in the session, numbered 1 to
// DATA_SET_COUNT in the order of loading, one of them the current set. Other
// modules reach the sets only through these operations, which copy records and
// points in and out whole. The store keeps the Data_Select menu in step with
// the sets: one checkable item per set, its text the set's HANDLE.
#pragma once

#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "session/menu_ids.h"

namespace tervalix {

// Empties the store (counters 0, menu ids counted from the base again); the
// arrays keep their size and are allocated on the first call.
void INIT_DATA_SET_STORE();
// Deletes the menu items of sets 2 to n, then empties the store.
void CLEAR_DATA_SET_STORE();

int DATA_SET_COUNT();
int CURRENT_DATA_SET();  // 0 when no set is loaded

// The operations below take a set number n. A number outside 1 to
// DATA_SET_COUNT, or a request that would write over points another set owns,
// is refused: nothing is written and the result is false (or blank).

// Moves the check mark to set n and makes it current.
bool SELECT_DATA_SET(int n);
bool GET_DATA_SET_RECORD(data_set_record& record, int n);
// Stores the whole record and renames the set's menu item after its HANDLE.
// The record's point range may only lie within points no other set owns and
// below the end of the points in use, with NUMBER_OF_POINTS matching it.
bool PUT_DATA_SET_RECORD(int n, const data_set_record& record);
// Stores only REAL(1..35) and column 1 of INTEGER(1..9).
bool PUT_DATA_SET_PARAMETERS(int n, const data_set_record& record);
// Copies the set's NUMBER_OF_POINTS points into points (resized to fit).
bool GET_DATA_SET_POINTS(int n, std::vector<data_point>& points);
// Writes the first LAST_POINT - FIRST_POINT + 1 points of the caller's array
// over the set's range as its record now stands; refused when the array is
// shorter.
bool PUT_DATA_SET_POINTS(int n, const std::vector<data_point>& points);
// Stores the record and the points of set n, its range widened to hold them
// all where they are more than it holds: the points of the sets after it
// move up to make room. The record's FIRST_POINT, LAST_POINT and
// NUMBER_OF_POINTS become the set's range; its other fields are stored as
// PUT_DATA_SET_RECORD stores them.
bool PUT_DATA_SET(int n, data_set_record& record, const std::vector<data_point>& points);
std::string DATA_SET_HANDLE(int n);
std::string DATA_SET_FILE_NAME(int n);
int DATA_SET_MENU_ID(int n);  // 0 for a number outside the store

// Growth of the two arrays: 10 more records when every record is in use,
// 1000 more points while the needed index lies beyond the capacity.
void GROW_DATA_SET_RECORDS();
void GROW_DATA_POINTS(int needed_index);

}  // namespace tervalix
