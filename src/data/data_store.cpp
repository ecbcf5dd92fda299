// The data-set store: the records of the loaded sets and one shared array of
// their points, each set owning a contiguous range of it. Sets are appended by
// the native reader and only the newest one is ever removed; the store keeps
// the Data_Select menu items (text, check mark) in step with the sets. Every
// operation that names a set checks the number and refuses, without writing,
// a request that would reach outside the set's own points.
#include "data/data_store.h"

#include <algorithm>

#include "data/data_store_state.h"
#include "platform/main_window.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

constexpr int kInitialSetCapacity = 10;
constexpr int kSetGrowth = 10;
constexpr int kInitialPointCapacity = 2000;
constexpr int kPointGrowth = 1000;

bool is_loaded_set(int n) { return n >= 1 && n <= store_state().number_of_sets; }

// A range may be stored for set n when it is consistent, lies within the
// points in use and meets no point of another set.
bool range_fits_set(int n, const data_set_record& record) {
  const data_store_state& store = store_state();
  if (record.FIRST_POINT < 1 || record.LAST_POINT < record.FIRST_POINT - 1) return false;
  if (record.NUMBER_OF_POINTS != record.LAST_POINT - record.FIRST_POINT + 1) return false;
  if (record.LAST_POINT > store.points_in_use) return false;
  for (int k = 1; k <= store.number_of_sets; ++k) {
    if (k == n) continue;
    const data_set_record& other = store.data_sets[k];
    const bool apart = record.LAST_POINT < other.FIRST_POINT || record.FIRST_POINT > other.LAST_POINT;
    if (!apart && other.NUMBER_OF_POINTS > 0 && record.NUMBER_OF_POINTS > 0) return false;
  }
  return true;
}

// The points set n may hold from its first point on without moving another
// set's: up to the first point of the next set in the array, or to the end
// of the points in use.
int room_of_set(int n) {
  const data_store_state& store = store_state();
  const data_set_record& set = store.data_sets[n];
  int end = store.points_in_use + 1;
  for (int k = 1; k <= store.number_of_sets; ++k) {
    const data_set_record& other = store.data_sets[k];
    if (k != n && other.NUMBER_OF_POINTS > 0 && other.FIRST_POINT > set.FIRST_POINT) end = std::min(end, other.FIRST_POINT);
  }
  return end - set.FIRST_POINT;
}

}  // namespace

data_store_state& store_state() { return session_part<data_store_state>(); }

void INIT_DATA_SET_STORE() {
  data_store_state& store = store_state();
  store.number_of_sets = 0;
  store.current_set = 0;
  store.points_in_use = 0;
  store.next_menu_id = kDataSetMenuIdBase;
  if (store.data_points.empty()) {
    store.point_capacity = kInitialPointCapacity;
    store.data_points.resize(store.point_capacity + 1);
  }
  if (store.data_sets.empty()) {
    store.set_capacity = kInitialSetCapacity;
    store.data_sets.resize(store.set_capacity + 1);
  }
}

void CLEAR_DATA_SET_STORE() {
  data_store_state& store = store_state();
  for (int n = 2; n <= store.number_of_sets; ++n) menu_delete_item(store.data_sets[n].MENU_ID);
  INIT_DATA_SET_STORE();
}

int DATA_SET_COUNT() { return store_state().number_of_sets; }

int CURRENT_DATA_SET() { return store_state().current_set; }

bool SELECT_DATA_SET(int n) {
  if (!is_loaded_set(n)) return false;
  data_store_state& store = store_state();
  if (store.current_set != 0) menu_set_checked(store.data_sets[store.current_set].MENU_ID, false);
  store.current_set = n;
  menu_set_checked(store.data_sets[n].MENU_ID, true);
  return true;
}

bool GET_DATA_SET_RECORD(data_set_record& record, int n) {
  if (!is_loaded_set(n)) return false;
  record = store_state().data_sets[n];
  return true;
}

bool PUT_DATA_SET_RECORD(int n, const data_set_record& record) {
  if (!is_loaded_set(n) || !range_fits_set(n, record)) return false;
  data_set_record& stored = store_state().data_sets[n];
  stored = record;
  menu_set_text(stored.MENU_ID, trim_right(stored.HANDLE));
  return true;
}

bool PUT_DATA_SET_PARAMETERS(int n, const data_set_record& record) {
  if (!is_loaded_set(n)) return false;
  data_set_record& stored = store_state().data_sets[n];
  stored.REAL_TABLE = record.REAL_TABLE;
  for (int i = 1; i <= kIntegerRows; ++i) stored.INTEGER(i) = record.INTEGER(i);
  return true;
}

bool GET_DATA_SET_POINTS(int n, std::vector<data_point>& points) {
  if (!is_loaded_set(n)) return false;
  const data_store_state& store = store_state();
  const data_set_record& set = store.data_sets[n];
  const auto first = store.data_points.begin() + set.FIRST_POINT;
  points.assign(first, first + set.NUMBER_OF_POINTS);
  return true;
}

bool PUT_DATA_SET_POINTS(int n, const std::vector<data_point>& points) {
  if (!is_loaded_set(n)) return false;
  data_store_state& store = store_state();
  const data_set_record& set = store.data_sets[n];
  const int count = set.LAST_POINT - set.FIRST_POINT + 1;
  if (count < 0 || static_cast<int>(points.size()) < count) return false;
  std::copy(points.begin(), points.begin() + count, store.data_points.begin() + set.FIRST_POINT);
  return true;
}

bool PUT_DATA_SET(int n, data_set_record& record, const std::vector<data_point>& points) {
  if (!is_loaded_set(n)) return false;
  data_store_state& store = store_state();
  const data_set_record& stored = store.data_sets[n];
  const int count = static_cast<int>(points.size());
  const int room = room_of_set(n);
  if (count > room) {
    const int more = count - room;
    const int end_of_set = stored.FIRST_POINT + room - 1;
    GROW_DATA_POINTS(store.points_in_use + more);
    const auto first_moved = store.data_points.begin() + end_of_set + 1;
    const auto end = store.data_points.begin() + store.points_in_use + 1;
    std::move_backward(first_moved, end, end + more);
    for (int k = 1; k <= store.number_of_sets; ++k) {
      data_set_record& other = store.data_sets[k];
      if (k != n && other.FIRST_POINT > end_of_set) {
        other.FIRST_POINT += more;
        other.LAST_POINT += more;
      }
    }
    store.points_in_use += more;
  }
  record.FIRST_POINT = stored.FIRST_POINT;
  record.LAST_POINT = record.FIRST_POINT + count - 1;
  record.NUMBER_OF_POINTS = count;
  return PUT_DATA_SET_RECORD(n, record) && PUT_DATA_SET_POINTS(n, points);
}

std::string DATA_SET_HANDLE(int n) { return is_loaded_set(n) ? store_state().data_sets[n].HANDLE : std::string(); }

std::string DATA_SET_FILE_NAME(int n) {
  return is_loaded_set(n) ? store_state().data_sets[n].FILENAME : std::string();
}

int DATA_SET_MENU_ID(int n) { return is_loaded_set(n) ? store_state().data_sets[n].MENU_ID : 0; }

void GROW_DATA_SET_RECORDS() {
  data_store_state& store = store_state();
  if (store.number_of_sets < store.set_capacity) return;
  store.set_capacity += kSetGrowth;
  store.data_sets.resize(store.set_capacity + 1);
}

void GROW_DATA_POINTS(int needed_index) {
  data_store_state& store = store_state();
  if (needed_index <= store.point_capacity) return;
  while (needed_index > store.point_capacity) store.point_capacity += kPointGrowth;
  store.data_points.resize(store.point_capacity + 1);
}

}  // namespace tervalix
