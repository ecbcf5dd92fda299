// The column label file of the summary books: for each book a heading line
// with the book's file name, then a line per column with its letters and
// title. The sheet correlations choose their columns by these titles.
#pragma once

#include <string>
#include <vector>

namespace tervalix {

// The 84 lines of the label file for the three books' names (Most Results,
// Secretion Areas, Secretion Intervals), without line ends.
std::vector<std::string> column_label_lines(const std::string& most_results, const std::string& secretion_areas,
                                            const std::string& secretion_intervals);

}  // namespace tervalix
