// The summary books' tests: a session in a scratch root whose data-set store
// is filled with razevir series built in the test, and helpers that read the
// books and the log back.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "books/summary_books.h"
#include "data/data_store.h"
#include "data/data_store_state.h"
#include "platform/dialogs.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix::books_testing {

using testing_support::read_lines;
using testing_support::read_text;
using testing_support::write_text;

// A record as a newly read set starts: every result missing or unset.
inline data_set_record empty_record(const std::string& handle) {
  data_set_record record;
  record.HANDLE = handle;
  for (int i = 1; i <= kAnswerRows; ++i) record.ANSWER(i) = kMissingValue;
  record.REAL_TABLE.fill(kMissingValue);
  for (int i = 1; i <= kIntegerRows; ++i) record.INTEGER(i) = kUnsetInteger;
  return record;
}

// A one-half-life pulse model: basal secretion, secretion SD, half-life and
// the events as (position, log height) pairs from ANSWER(5) on.
inline void set_one_half_life_model(data_set_record& record, double basal, double sd, double half_life,
                                    const std::vector<std::pair<double, double>>& events) {
  record.ANSWER(1) = basal;
  record.ANSWER(2) = 1.5;
  record.ANSWER(3) = sd;
  record.ANSWER(4) = half_life;
  record.INTEGER(1) = 1;
  record.INTEGER(2) = 4;
  record.INTEGER(3) = static_cast<int>(events.size());
  record.INTEGER(4) = 5;
  for (std::size_t p = 0; p < events.size(); ++p) {
    record.ANSWER(5 + 2 * static_cast<int>(p)) = events[p].first;
    record.ANSWER(6 + 2 * static_cast<int>(p)) = events[p].second;
  }
}

// The worked razevir set S1: basal secretion 0.02, SD 4, half-life 45, events
// at 10, 70 and 160 with log heights 0.5, 0.3 and 0.5.
inline data_set_record worked_record() {
  data_set_record record = empty_record("S1");
  set_one_half_life_model(record, 0.02, 4.0, 45.0, {{10.0, 0.5}, {70.0, 0.3}, {160.0, 0.5}});
  return record;
}

// Points every 10 minutes with the given concentrations, one replicate each
// and no model concentration.
inline std::vector<data_point> series(const std::vector<float>& y) {
  std::vector<data_point> points;
  for (std::size_t i = 0; i < y.size(); ++i) {
    data_point p;
    p.X = 10.0f * static_cast<float>(i);
    p.Y = y[i];
    p.DY = 0.1f;
    p.REPS = 1;
    points.push_back(p);
  }
  return points;
}

// Appends the set to the store as the reader would, and makes it current.
inline void add_data_set(data_set_record record, const std::vector<data_point>& points) {
  data_store_state& store = store_state();
  GROW_DATA_SET_RECORDS();
  const int n = ++store.number_of_sets;
  record.FIRST_POINT = store.points_in_use + 1;
  record.LAST_POINT = record.FIRST_POINT + static_cast<int>(points.size()) - 1;
  record.NUMBER_OF_POINTS = static_cast<int>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    GROW_DATA_POINTS(record.FIRST_POINT + static_cast<int>(i));
    store.point(record.FIRST_POINT + static_cast<int>(i)) = points[i];
  }
  store.points_in_use = record.LAST_POINT;
  store.set(n) = record;
  store.current_set = n;
}

// The comma-separated fields of a book row (no quoting).
inline std::vector<std::string> fields_of(const std::string& row) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(row + ",");
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

// The 0-based field index of a spreadsheet column ("A" is 0, "AA" 26).
inline int column_index(const std::string& letters) {
  int index = 0;
  for (char c : letters) index = index * 26 + (c - 'A' + 1);
  return index - 1;
}

class BooksTest : public ::testing::Test {
 public:
  void SetUp() override {
    start_kit_for_tests();
    start_session_in(scratch_.folder());
    INIT_DATA_SET_STORE();
    log_start_ = log_lines().size();
  }

  std::string root() const { return scratch_.folder(); }
  static std::vector<std::string> log_lines() { return read_lines(session_files().log_file); }
  // The log lines written since the test began.
  std::vector<std::string> new_log_lines() const {
    const std::vector<std::string> all = log_lines();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(log_start_, all.size())), all.end());
  }

 private:
  testing_support::scratch_root scratch_;
  std::size_t log_start_ = 0;
};

}  // namespace tervalix::books_testing
