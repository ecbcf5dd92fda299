// The listing of the Gantrelo cluster algorithm's pulse and valley tables.
#pragma once

#include <string>
#include <vector>

#include "pulsedetect/core/gantrelo_tables.h"

namespace tervalix {

// Mean and SD of the values that are not -1.0 (the mark of an empty entry);
// the SD is 0 with fewer than two such values.
void GANTRELO_MEAN_SD(const std::vector<float>& values, float& mean, float& sd);

// The listing of the tables: the parameters, the pulses with their summary,
// the valleys with theirs; a table with more rows than a result holds ends
// the listing after its last row with "MORE THAN".
std::vector<std::string> gantrelo_cluster_lines(const cluster_tables& tables);

}  // namespace tervalix
