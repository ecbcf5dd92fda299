// The Gantrelo outlier test: a fall between two successive samples that
// first-order elimination with the analysis' half-life cannot explain marks a
// questionable outlier; where the neighbours allow it, the odd sample of the
// pair is a probable outlier. The test writes its markers into the results
// graph and its lists into the listing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

struct outlier_result {
  std::vector<int> questionable;  // point numbers from 1, in the order found
  std::vector<int> probable;
};

// The two lists for the points, with half-life H and critical T-score T.
outlier_result find_gantrelo_outliers(std::span<const data_point> points, float H, float T);

// GANTRELO_OUTLIERS_PLOT: runs the test and appends its graph block and its
// listing lines; with no questionable outlier nothing is appended.
outlier_result GANTRELO_OUTLIERS_PLOT(std::span<const data_point> points, float H, float T,
                                      std::vector<std::string>& graph, std::vector<std::string>* listing);

}  // namespace tervalix
