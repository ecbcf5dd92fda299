// The data spreadsheet's graph: concentration against time with error bars,
// a connecting curve, optional symbols, the inserted points (REPS 0 or less)
// again in green, the set's handle and file name, and a strip above the data
// that marks the crop limits.
#pragma once

#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// The lines of the graph for the record's first NUMBER_OF_POINTS points (at
// most as many as points holds), one graph ending in "CLOSE".
std::vector<std::string> spreadsheet_plot_lines(const data_set_record& record, const std::vector<data_point>& points);

// Writes the graph into the session graphics file, replacing what it held,
// and shows it in the viewer.
void WRITE_SPREADSHEET_PLOT(const data_set_record& record, const std::vector<data_point>& points);

}  // namespace tervalix
