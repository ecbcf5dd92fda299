// Graph lines the rhythm analyses' data panels share.
#pragma once

#include <span>
#include <string>

#include "data/core/data_set.h"

namespace tervalix {

// The file name at the page's top right (option "Show File Name", off at
// first) and the handle at handle_place (option "Show File Handle", on).
void put_name_captions(std::string& graph, const data_set_record& record, const std::string& handle_place);

// The points a conditioner inserted (REPS 0 or less), in green, as error
// bars and points under their own option label; nothing when there are none.
void put_inserted_point_markers(std::string& graph, std::span<const data_point> points, const std::string& label);

}  // namespace tervalix
