// Concordance texts: labels, listing, probability rows and the graph of the
// two series with their secretion events and coincidences.
#include "irregularity/concordance/concordance_report.h"

#include <algorithm>
#include <cmath>

#include "graphics/graph_text.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// Formats the results of a concordance analysis as labels, listing lines, probability rows and
// plot commands. Nothing is kept between calls: the functions work on two series and on matches
// given as index pairs, the first index into A's events and the second into B's. The matches must
// therefore come from the same event lists that are passed along with them. The graph stacks the
// two series over one time range, joins matched events in the strip between them and plots their
// heights against each other in a box.
std::string g15(double value) { return format_values("(1PG15.5)", value); }

// Heights of the coincident pulses (10 to the stored log height).
double height(const secretion_event& event) { return std::pow(10.0, event.log_height); }

void append_events(graph_lines& lines, const std::vector<secretion_event>& events, const char* symbol,
                   const char* level) {
  // No events, no block. concordance_graph declares the switch used here when either series has
  // events, so the condition below does not stand without its declaration.
  if (events.empty()) return;
  lines.add_lines({graph_if("Show Secretion Events"), "COLOR RED"});
  for (const secretion_event& event : events) {
    lines.add("SYMBOL   USER-X");
    // The position is in time units and the level is a fixed height on the page, so the symbol
    // moves with the axis only sideways.
    lines.add(std::string(symbol) + g15(event.position) + level);
  }
  lines.add_lines({"COLOR BLACK", "#ENDIF"});
}

}  // namespace

std::string concordance_series_label(int points, int events) {
  // Fixed widths keep the numbers aligned: 145 points and 12 peaks give "  145 points     12
  // peaks".
  return format_values("(I5,' points   ',I4,' peaks')", points, events);
}

std::string concordance_count_label(int count) { return format_values("(I5,' coincident')", count); }

std::vector<std::string> concordance_listing(const concordance_series& a, const concordance_series& b, float lower,
                                             float upper, const coincidence_pairs& matches) {
  std::vector<std::string> lines{kConcordanceTitle};
  for (const concordance_series* s : {&a, &b}) {
    lines.push_back("     " + trim_right(s->record->FILENAME));
    lines.push_back("          " + concordance_series_label(s->record->NUMBER_OF_POINTS,
                                                            static_cast<int>(s->events.size())));
  }
  lines.push_back(format_values("(15X,'coincidence range of ',1P,G15.5,' to ',G15.5)", lower, upper));
  lines.push_back(format_values("(15X,'yielded',I4,' coincidence peaks')", static_cast<int>(matches.size())));
  lines.push_back("");
  // The rows below have four columns of 15 characters. A fills 1 to 30 and B 31 to 60, so headings
  // at 15 and 45 stand about the middle of each half.
  lines.push_back(format_values("(T15,'Series A',T45,'Series B')"));
  for (const auto& [i, j] : matches) {
    lines.push_back(format_values("(1P,4G15.5)", a.events[i].position, a.events[i].log_height, b.events[j].position,
                                  b.events[j].log_height));
  }
  // Separates the pairs from the probability rows that the driver appends.
  lines.push_back("  ");
  return lines;
}

// The index in p is the number of coincidences. For p = 0.5, 0.3, 0.2 the second column reads 1,
// 0.5, 0.2; an empty p gives no rows.
std::vector<std::string> concordance_probability_rows(const std::vector<double>& p) {
  std::vector<std::string> rows;
  double below = 0;
  for (int k = 0; k < static_cast<int>(p.size()); ++k) {
    const double at_least = 1 - below;
    rows.push_back(format_values("('P(#events=',I3,')=',F6.4,'        P(#events>=',I3,')=',F6.4)", k, p[k], k,
                                 at_least));
    // Added after the row is written, because "at least k" still includes k itself.
    below += p[k];
  }
  return rows;
}

void concordance_graph(graph_lines& lines, const concordance_series& a, const concordance_series& b,
                       const coincidence_pairs& matches) {
  const std::vector<data_point>& pa = *a.points;
  const std::vector<data_point>& pb = *b.points;
  // One time range covers both series, so equal times stand above each other in the two panels and
  // a joining line shows the true shift.
  const value_range x = time_range({&pa, &pb});
  const value_range ya = concentration_range(pa);
  const value_range yb = concentration_range(pb);
  const int count = static_cast<int>(matches.size());
  lines.add_lines({"ALLOCATE", " 13.3 11.0"});
  if (!a.events.empty() || !b.events.empty()) lines.add(graph_declare("Show Secretion Events", true));
  lines.add(graph_declare("Position Markers", true));
  append_frame(lines, " 6.5 13. 6. 10.25");
  lines.add(graph_declare("Log Concentration Scale", false));
  append_axis_variants(lines, "AXIS X no_numbers", x, ya,
                       {"STRING", " 5.6 6.62 90. 0", graph_text_line(trim_right(a.record->FILETYPE))});
  append_name_and_handle(lines, *a.record, true, " 12.8 10.5 0. 0", " 6.6 10.5 0. 0");
  append_data_blocks(lines, pa, true);
  append_missing_block(lines, pa, "Show Missing Values", true);
  append_events(lines, a.events, " 7 ", " 5.95 ");
  // A narrow window between the panels, from 5.25 to 6, carries the position markers across the
  // gap. The event symbols at 5.95 and 5.30 lie within it.
  lines.add_lines({graph_if("Position Markers"), "WINDOW x_marker y_marker", " 6.5 13. 5.25  6.",
                   "AXIS X NO_NUMBERS NO_Lines ", graph_range(x.low, x.high), "#ENDIF"});
  append_frame(lines, " 6.5 13. 1. 5.25");
  append_axis_variants(lines, "AXIS X NO_LOW NO_HIGH", x, yb, {"STRING", " 9.75 0.4 0 0", "TIME"});
  // B's name and handle stand under its panel, a row below the time axis's
  // title (a long name ran into it): in the strip above the panel the
  // coincidence lines would cross them.
  append_name_and_handle(lines, *b.record, false, " 12.8 0.1 0. 0", " 6.6 0.1 0. 0");
  append_data_blocks(lines, pb, false);
  append_missing_block(lines, pb, "Show Missing Values", false);
  append_events(lines, b.events, " 9 ", " 5.30 ");
  if (count >= 1) {
    // The last window set was B's panel, so A's window is set up again. The axes drawn in it have
    // no numbers or lines and serve to give the joining lines their time scale.
    lines.add_lines({graph_declare("Show Coincidences", true), graph_if("Show Coincidences"),
                     "WINDOW x_marker y_marker", " 6.5 13. 6. 10.25", graph_if("Position Markers", false),
                     "WINDOW ", " 6.5 13. 6. 10.25", "#ENDIF"});
    const std::pair<bool, const char*> variants[] = {{false, "AXIS Y  NO_numbers no_lines"},
                                                     {true, "AXIS Y  LOG NO_DECADE No_numbers No_lines"}};
    // Each setting of the scale switch needs its own axes; leaving one out would leave the lines
    // without a time scale in that setting.
    for (const auto& [log_scale, y_axis] : variants) {
      lines.add_lines({graph_if("Log Concentration Scale", log_scale), "AXIS X no_numbers",
                       graph_range(x.low, x.high), y_axis, graph_range(ya.low, ya.high), "#ENDIF"});
    }
    lines.add("COLOR RED");
    for (const auto& [i, j] : matches) {
      lines.add("VECTOR  USER-X");
      // The ends use the same heights as the event symbols, 5.95 for A and 5.30 for B, so each
      // line runs from symbol to symbol.
      lines.add(" " + g15(a.events[i].position) + " 5.95 ");
      lines.add(g15(b.events[j].position) + " 5.30 ");
    }
    lines.add_lines({"COLOR BLACK", "#ENDIF"});
  }
  // One pair has no spread to plot, so the box of heights needs at least two. This also means the
  // lists are not empty when their extremes are read through the iterators below.
  if (count >= 2) {
    std::vector<float> coin_x, coin_y;
    for (const auto& [i, j] : matches) {
      coin_x.push_back(static_cast<float>(height(a.events[i])));
      coin_y.push_back(static_cast<float>(height(b.events[j])));
    }
    const auto [x_low, x_high] = std::minmax_element(coin_x.begin(), coin_x.end());
    const auto [y_low, y_high] = std::minmax_element(coin_y.begin(), coin_y.end());
    // The margins are 1 percent below the lowest and 2 percent above the highest height: 100 to
    // 200 gives an axis from 99 to 204.
    lines.add_lines({"WINDOW BOX x_marker y_marker", " 1. 5.25 1. 5.25", "AXIS X no_low no_high",
                     graph_range(0.99f * *x_low, 1.02f * *x_high), "STRING", " 3.125 .3 0. 0", "A",
                     "AXIS Y no_low no_high ", graph_range(0.99f * *y_low, 1.02f * *y_high), "STRING",
                     " .1 3.125 0. 0", "B", "POINTS", graph_count(count, " 5")});
    for (const auto& [i, j] : matches) lines.add(" " + g15(height(a.events[i])) + g15(height(b.events[j])));
    // Two points always lie on a line, so a correlation says something only from three pairs on.
    if (count >= 3) {
      const double r = pearson_correlation(coin_x, coin_y);
      // The error given for r is 1 over the root of the number of pairs. Four pairs give 0.50000,
      // and the loop takes off zeros while two stand at the end, leaving 0.50.
      std::string s = trim(g15(1 / std::sqrt(static_cast<double>(count))));
      while (s.size() >= 2 && s.compare(s.size() - 2, 2, "00") == 0) s.pop_back();
      lines.add_lines({"STRING RIGHT", " 5.25 5.5 0. 0", "r = " + trim(g15(r)) + " +/- " + s});
    }
  }
  lines.add("CLOSE");
}

}  // namespace tervalix
