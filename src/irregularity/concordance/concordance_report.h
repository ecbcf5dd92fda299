// What the concordance analysis writes: the dialog's count labels, the
// listing with its coincidences, the result grid's probability rows, and the
// concordance graph.
#pragma once

#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "irregularity/core/concordance.h"
#include "irregularity/series_graph.h"

namespace tervalix {

// "  143 points      7 peaks" for a series' label.
std::string concordance_series_label(int points, int events);
// "    3 coincident".
std::string concordance_count_label(int count);

// The listing's title line, which alone stands in it until a calculation.
inline const std::string kConcordanceTitle = " MC-Concordance Calculation";

// The whole listing of a calculation with events in both series.
struct concordance_series {
  const data_set_record* record;
  const std::vector<data_point>* points;
  std::vector<secretion_event> events;
};
std::vector<std::string> concordance_listing(const concordance_series& a, const concordance_series& b, float lower,
                                             float upper, const coincidence_pairs& matches);

// The grid rows of P(k) and the probability of k or more, k = 0 .. m.
std::vector<std::string> concordance_probability_rows(const std::vector<double>& p);

void concordance_graph(graph_lines& lines, const concordance_series& a, const concordance_series& b,
                       const coincidence_pairs& matches);

}  // namespace tervalix
