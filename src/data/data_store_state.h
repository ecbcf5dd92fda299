// The store's state, shared only by the modules that build and write sets
// directly: the native reader, the data conditioner and the writers. Every
// other module goes through the operations of data_store.h.
#pragma once

#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// Menu ids of the Data_Select items: the first set takes over the item the
// menu resource holds (kFirstDataSetItem); later sets get ids counted up from
// the base.
inline constexpr int kDataSetMenuIdBase = 27777;

struct data_store_state {
  // Both arrays are numbered from 1 as the sets and points are; element 0 is
  // never used. Their sizes are the capacities plus one.
  std::vector<data_set_record> data_sets;
  std::vector<data_point> data_points;
  int number_of_sets = 0;
  int current_set = 0;
  int points_in_use = 0;
  int next_menu_id = kDataSetMenuIdBase;
  int set_capacity = 0;
  int point_capacity = 0;

  data_set_record& set(int n) { return data_sets.at(n); }
  data_point& point(int index) { return data_points.at(index); }
};

data_store_state& store_state();

}  // namespace tervalix
