// What the cross-approximate entropy calculation writes: the driver's log
// heading, the listing heading, the eight result lines, and the summary and
// graph of the hits by lag.
#pragma once

#include <string>
#include <vector>

#include "irregularity/core/approximate_entropy.h"
#include "irregularity/series_graph.h"

namespace tervalix {

// The six log lines that head a calculation.
std::vector<std::string> xapen_log_heading(const std::string& file_a, const std::string& file_b, double r, int cycles);
// The listing's seven heading lines.
std::vector<std::string> xapen_listing_heading(const std::string& file_a, const std::string& file_b, double r,
                                               int cycles);

// A result line and the dialog field it goes to; field 0 marks the blank line
// between the two template lengths. Without surrogates the statistics lines
// are empty.
struct xapen_line {
  int field = 0;
  std::string text;
};
std::vector<xapen_line> xapen_result_lines(double r, int n, const xapen_results& results);

// The hits table in the log: title, heading and one row per lag of the range
// in which any template length has hits (every lag when none has).
std::vector<std::string> xapen_hits_log_lines(const xapen_hits& hits, int n);
// The three panels of hits against the time between matches, in a page of
// their own.
void xapen_hits_graph(graph_lines& lines, const xapen_hits& hits, int n, float dt);

}  // namespace tervalix
