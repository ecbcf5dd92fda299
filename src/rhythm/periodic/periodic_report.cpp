// The periodic analysis's graph in the graphics command language. Numbers
// go through the one formatter.
#include "rhythm/periodic/periodic_report.h"

#include <algorithm>

#include "model/fit_results_graph_lines.h"
#include "rhythm/series_graph_lines.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// Builds the graph as one string that the helpers append to in turn. The order of the panels
// matters: the average cycle first draws into the box the data panel opened, and opens its own box
// afterwards. Each panel gets its ranges from span_of before it calls put_axes, since the axis
// lines come ahead of the curves. The lists in the state are read by index alongside the points,
// the periods or the cycle's places, so they must be at least as long as these.
constexpr float kWholeVariance = 1.0f;

// The smallest and largest of the values; 0 and 0 when there are none.
void span_of(std::initializer_list<std::span<const float>> lists, float& low, float& high) {
  // The first value sets both ends whatever low and high held before, so a caller's starting 0
  // does not leak into the range: 3, 5 gives 3 to 5, not 0 to 5.
  bool first = true;
  for (const auto& list : lists) {
    for (float v : list) {
      if (first || v < low) low = v;
      if (first || v > high) high = v;
      first = false;
    }
  }
  if (first) low = high = 0.0f;
}

void put_axes(std::string& graph, float xmin, float xmax, float ymin, float ymax) {
  // One format writes both axes, so the order of the four values counts: the first 2G15.5 takes
  // the x range, the second the y range.
  put_format(graph, "('AXIS X no_low NO_HIGH',/,1X,1P,2G15.5,' 0 0',/,'AXIS Y ',1X,'NO_LOW NO_HIGH',/,1X,1P,2G15.5,' 0 0')",
             xmin, xmax, ymin, ymax);
}

void put_scan_panel(std::string& graph, const data_set_record& record, const periodic_state& s) {
  put_format(graph, "('ALLOCATE',/,' 14.3 11.0',/,'WINDOW BOX x_marker y_marker',/,' 8.75 13.75 6.25 10.')");
  float pmin = 0.0f, pmax = 0.0f, fmin = 0.0f, fmax = 0.0f;
  span_of({s.period}, pmin, pmax);
  // SVR is not drawn here but widens the y range together with the fractions.
  span_of({s.fraction, s.SVR}, fmin, fmax);
  // The range reaches the whole variance, the most a fraction can be, so
  // that the round axis ends a step above it: a curve near 1 would
  // otherwise run along the panel's top edge.
  put_axes(graph, pmin, pmax, fmin, std::max(fmax, kWholeVariance));
  put_format(graph, "('STRING',/,' 11.25 5.6 0 0',/,'PERIOD',/,'STRING CENTER',/,' 7.6 8.125 90. 0',/,"
                    "'% RESIDUAL VARIANCE',/,'COLOR BLACK')");
  put_name_captions(graph, record, " 8.75 10.5 0. 0");
  put_line(graph, "Color RED");
  put_line(graph, "CURVE");
  // The count must equal the number of pairs written after it, so both come from the size of
  // period.
  put_count_line(graph, static_cast<int>(s.period.size()), "1");
  for (std::size_t k = 0; k < s.period.size(); ++k) put_pair_line(graph, s.period[k], s.fraction[k]);
  put_line(graph, "Color BLACK");
}

void put_data_panel(std::string& graph, std::span<const data_point> points, const periodic_state& s) {
  put_format(graph, "('WINDOW BOX x_marker y_marker',/,' 1.75 7. 1.25 8.')");
  float xmin = 0.0f, xmax = 0.0f;
  std::vector<float> x, low, high;
  for (std::size_t i = 0; i < points.size(); ++i) {
    x.push_back(points[i].X);
    // The ends of the error bars are kept because they serve twice, for the y range and for the
    // bars: a value of 5 with a deviation of 0.5 gives 4.5 and 5.5.
    low.push_back(s.a[i] - s.a_sd[i]);
    high.push_back(s.a[i] + s.a_sd[i]);
  }
  span_of({x}, xmin, xmax);
  float ymin = 0.0f, ymax = 0.0f, unused = 0.0f;
  // The y range runs from the lowest bar end to the highest, so it takes in the whole bars and not
  // just the curve; unused takes the end that is not wanted.
  span_of({low}, ymin, unused);
  span_of({high}, unused, ymax);
  put_axes(graph, xmin, xmax, ymin, ymax);
  put_format(graph, "('STRING',/,' 4.375 0.6 0 0',/,'TIME',/,'STRING',/,' 0.6 4.625 90. 0',/,'CONCENTRATION')");
  const int n = static_cast<int>(points.size());
  put_option_block(graph, "CHECKED", "Show Data Points");
  put_line(graph, "CURVE");
  put_count_line(graph, n, "1");
  for (std::size_t i = 0; i < points.size(); ++i) put_pair_line(graph, x[i], s.a[i]);
  put_end_if(graph);
  put_option_block(graph, "CHECKED", "Show Error Bars");
  put_line(graph, "ERRORBARS");
  put_count_line(graph, n, "1");
  for (std::size_t i = 0; i < points.size(); ++i) put_triple_line(graph, x[i], low[i], high[i]);
  put_end_if(graph);
  // The markers stay at the data set's own values, also after a Subtract.
  put_inserted_point_markers(graph, points, "Show Missing Values");
}

void put_average_cycle(std::string& graph, std::span<const data_point> points, const periodic_state& s) {
  // m divides the point index below, so shown_m must be above 0; periodic_graph sees to that.
  const auto m = static_cast<std::size_t>(s.shown_m);
  put_format(graph, "('STRING LEFT',/,' 7.75 5.2 0. 0')");
  // The period is the cycle's number of steps times the step: 24 steps of 0.5 give 12. The trim
  // drops the blanks that pad the 16-wide field.
  put_line(graph, "PERIOD = " + trim(format_values("(1PG16.6)", static_cast<float>(s.shown_m) * s.dt)));
  put_line(graph, "COLOR RED");
  put_line(graph, "CURVE");
  put_count_line(graph, static_cast<int>(points.size()), "1");
  // The cycle is repeated along the whole series by the point's index, not its time: with m = 4,
  // point 5 takes av_y[1].
  for (std::size_t i = 0; i < points.size(); ++i) put_pair_line(graph, points[i].X, s.av_y[i % m]);
  put_line(graph, "COLOR BLACK");
  put_format(graph, "('WINDOW BOX x_marker y_marker',/,' 8.75 13.75 1.25 5.')");
  std::vector<float> low, high;
  for (std::size_t j = 0; j < m; ++j) {
    low.push_back(s.av_y[j] - s.av_sd[j]);
    high.push_back(s.av_y[j] + s.av_sd[j]);
  }
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, unused = 0.0f;
  // The added 0 makes the time axis take in the origin: cycle times from 0.5 to 12 give an axis
  // from 0 to 12.
  const std::vector<float> origin{0.0f};
  span_of({origin, s.av_x}, xmin, xmax);
  span_of({low}, ymin, unused);
  span_of({high}, unused, ymax);
  put_axes(graph, xmin, xmax, ymin, ymax);
  // The format ends with CURVE, so the count line has to follow directly.
  put_format(graph, "('STRING',/,' 11.25 .6 0 0',/,'TIME',/,'STRING',/,' 7.6 3.125 90. 0',/,'AVERAGE',/,'CURVE')");
  put_count_line(graph, s.shown_m, "1");
  for (std::size_t j = 0; j < m; ++j) put_pair_line(graph, s.av_x[j], s.av_y[j]);
  put_line(graph, "ERRORBARS");
  put_count_line(graph, s.shown_m, "1");
  for (std::size_t j = 0; j < m; ++j) put_triple_line(graph, s.av_x[j], low[j], high[j]);
}

}  // namespace

std::string periodic_graph(const data_set_record& record, std::span<const data_point> points,
                           const periodic_state& s) {
  std::string graph;
  put_scan_panel(graph, record, s);
  put_data_panel(graph, points, s);
  if (s.shown_m > 0) put_average_cycle(graph, points, s);
  put_line(graph, "CLOSE");
  return graph;
}

}  // namespace tervalix
