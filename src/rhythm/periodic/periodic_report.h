// The graph of the periodic analysis: the period scan (plot window 1), the
// working series and, once a cycle length is picked, the average cycle.
#pragma once

#include <span>
#include <string>

#include "data/core/data_set.h"
#include "rhythm/core/periodic_scan.h"

namespace tervalix {

std::string periodic_graph(const data_set_record& record, std::span<const data_point> points,
                           const periodic_state& state);

}  // namespace tervalix
