// Lines the single cosine analysis writes: argument lines, fit results and
// its graph in the graphics command language. Numbers go through the one
// formatter; texts from the data through graph_text_line.
#include "rhythm/cosine/cosine_report.h"

#include <algorithm>

#include "graphics/graph_text.h"
#include "model/fit_results_graph_lines.h"
#include "rhythm/core/lsfit2.h"
#include "rhythm/series_graph_lines.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// A limit as its G15.5 field, or "not bounded" in those 15 columns for a
// side of the box that the confidence region reaches well past.
std::string limit_field(double limit, int open) {
  // Both branches fill exactly 15 columns (four blanks and eleven letters in the text case), so a
  // line keeps its width whichever side of the region is open.
  return open != 0 ? format_values("(A15)", std::string("    not bounded")) : format_values("(1P,G15.5)", limit);
}

// "Label      =  value" and, for a fitted parameter, " (lower , upper)".
std::string parameter_line(const cosine_fit_state& s, int k) {
  // k counts from 1 as the parameter numbers do, while the label, flag and limit arrays start at
  // 0.
  const auto i = static_cast<std::size_t>(k - 1);
  std::string line = format_values("(1X,A10,' = ',1P,G15.5)", cosine_labels()[i], s.fit[i]);
  // A held parameter has no confidence region, so its line ends after the value.
  if (s.fit_flags[i] != 0) {
    line += " (" + limit_field(s.lower[i], s.lower_open[i]) + " , " + limit_field(s.upper[i], s.upper_open[i]) + ")";
  }
  return trim_right(line);
}

// Writes the window twice, once under each state of the "Position Markers" option, because the
// graph text carries both cases and the option selects one. The option must already be declared;
// put_scan_panel does that before its own call, and the upper panel's call relies on it.
void put_window(std::string& graph, const std::string& place) {
  for (const bool markers : {true, false}) {
    put_line(graph, std::string(markers ? "#IFCHECKED" : "#IF.NOT.CHECKED") + " \"Position Markers\"");
    put_line(graph, markers ? "WINDOW BOX x_marker y_marker" : "WINDOW BOX ");
    put_line(graph, place);
    put_end_if(graph);
  }
}

void put_data_axes(std::string& graph, const std::string& options, float xmin, float xmax, float ymin, float ymax,
                   const std::string& filetype) {
  // The arguments follow the order of the format's descriptors, with the Y options between the two
  // pairs of limits, not the order of the parameter list.
  put_format(graph, "('AXIS X no_low NO_HIGH no_numbers',/,1X,1P,2G15.5,' 0 0',/,'AXIS Y ',1X,A,/,1X,2G15.5,' 0 0')",
             xmin, xmax, options, ymin, ymax);
  // The positions are the middles of the upper window's sides: (5.75 + 13.8) / 2 = 9.775 and (4.25
  // + 10) / 2 = 7.125. The second STRING is left without its text, so the FILETYPE line must come
  // directly after it.
  put_format(graph, "('STRING',/,' 9.775 0.6 0 0',/,'TIME',/,'STRING',/,' 4.6 7.125 90. 0')");
  put_line(graph, graph_text_line(trim_right(filetype)));
}

void put_scan_panel(std::string& graph, const cosine_fit_state& s, float xmin, float xmax) {
  put_declaration(graph, "CHECKED", "Position Markers");
  put_window(graph, " 5.75 13.8 1.5 4.25 ");
  put_format(graph, "('AXIS X no_low NO_HIGH ',/,1X,1P,2G15.5,' 0 0')", xmin, xmax);
  // With fewer than two trials there is no curve to draw, and the panel keeps its window and time
  // axis. This also keeps min_element below from being dereferenced on an empty scan.
  if (s.scan.size() < 2) return;
  const float smallest =
      std::min_element(s.scan.begin(), s.scan.end(), [](const auto& a, const auto& b) { return a.percent < b.percent; })->percent;
  // Scan percentages are capped at 100, so a smallest value of 100 means a flat scan, whose axis
  // would run from 100 to 100. The negated test stops on NaN too.
  if (!(smallest < 100.0f)) return;
  put_format(graph, "('AXIS Y no_low NO_HIGH ',/,1X,1P,2G15.5,' 0 0')", smallest, 100.0f);
  put_format(graph, "('STRING',/,' 4.6 2.875 90. 0',/,'PERCENT',/,'CURVE')");
  put_count_line(graph, static_cast<int>(s.scan.size()), "1");
  for (const cosine_scan_row& row : s.scan) put_pair_line(graph, row.period, row.percent);
}

void put_series(std::string& graph, const data_set_record& record, std::span<const data_point> points) {
  const int n = static_cast<int>(points.size());
  put_name_captions(graph, record, " 5.75 10.5 0. 0");
  put_declaration(graph, ".NOT.CHECKED", "Show Data Points");
  put_if_checked(graph, "Show Data Points");
  put_data_points_block(graph, n, [&] {
    for (const data_point& p : points) put_pair_line(graph, p.X, p.Y);
  });
  put_end_if(graph);
  put_option_block(graph, "CHECKED", "Show Error Bars");
  put_line(graph, "ERRORBARS");
  put_count_line(graph, n, "1");
  // Each bar runs from Y - DY to Y + DY, the same extent cosine_graph takes for its Y limits, so
  // the bars fit the axis.
  for (const data_point& p : points) put_triple_line(graph, p.X, p.Y - p.DY, p.Y + p.DY);
  put_end_if(graph);
  put_option_block(graph, "CHECKED", "Show Connecting Curve");
  put_line(graph, "CURVE");
  put_count_line(graph, n, "1");
  for (const data_point& p : points) put_pair_line(graph, p.X, p.Y);
  put_end_if(graph);
}

// Evaluates the model at the sample times only, so the red curve is straight pieces between
// samples. It takes X from points but the model's time from s.x, so both must hold the same
// samples in the same order.
void put_fitted_model(std::string& graph, std::span<const data_point> points, const cosine_fit_state& s) {
  put_line(graph, "COLOR RED");
  put_line(graph, "CURVE");
  put_count_line(graph, static_cast<int>(points.size()), "1");
  for (std::size_t i = 0; i < points.size(); ++i) {
    int ierr = 0;
    put_pair_line(graph, points[i].X, COSINE_MODEL(s.fit, s.x, static_cast<int>(i) + 1, ierr));
  }
  // Without this the parameter texts below would be red as well.
  put_line(graph, "COLOR BLACK");
  for (int k = 1; k <= kCosineParameters; ++k) {
    put_line(graph, "STRING LEFT");
    // The texts step down by 0.3 per parameter: k = 1 gives 2.2 and k = 5 gives 1.0.
    put_format(graph, "(' 0.01',F5.1,' 0. 0')", 2.5 - 0.3 * k);
    put_line(graph, graph_text_line(trim_right(format_values("(1X,A10,' = ',1P,G15.5)", cosine_labels()[static_cast<std::size_t>(k - 1)],
                                                       s.fit[static_cast<std::size_t>(k - 1)]))));
  }
}

}  // namespace

cosine_fit_report report_cosine_fit(const cosine_fit_state& s) {
  cosine_fit_report report;
  if (!cosine_fit_succeeded(s)) {
    // The code is right-aligned in 20 columns and then trimmed, so code 5 ends the line as "= 5".
    report.line1001 = " LSFIT2 return error code = " + trim(format_values("(I20)", s.error_code));
    report.line1002 = " ";
    report.lines = {report.line1001, " " + lsfit2_error_cause(s.error_code)};
    return report;
  }
  const std::string variance = trim(format_values("(1P,G20.8)", s.fit_variance));
  // A fit variance of 2 against a reference variance of 8 gives "25.0". Unlike the scan rows this
  // ratio is not capped, so it can exceed 100.
  const std::string percent = trim(format_values("(F20.1)", cosine_percent(s)));
  report.line1001 = " Variance = " + variance;
  report.line1002 = " " + percent + " % variance remaining";
  for (int k = 1; k <= kCosineParameters; ++k) report.lines.push_back(parameter_line(s, k));
  report.lines.push_back(" Variance = " + variance + " with " + percent + " % variance remaining");
  return report;
}

// Codes without a case of their own, 0 included, get the confidence limits sentence, so call this
// only after a failure.
std::string lsfit2_error_cause(int ierr) {
  switch (ierr) {
    case 2: return "No parameter is marked to be fitted.";
    case 3: return "The model cannot be evaluated at the starting values.";
    case 4: return "Every DY must be above 0.";
    case 5: return "The fit did not converge in 100 iterations.";
    case 6: return "The model's derivatives cannot be evaluated.";
    case 7: return "The fitted parameters cannot be told apart: their normal equations are singular.";
    case 8: return "Halving a step 100 times found no smaller sum of squares.";
    case 9: return "The fit was cancelled.";
    default: return "The confidence limits of the fit could not be found.";
  }
}

std::string cosine_graph(const data_set_record& record, std::span<const data_point> points,
                         const cosine_fit_state& s) {
  // Starting from the first point rather than from 0 keeps a series far from the origin from
  // stretching its axes; an empty series gets limits of 0.
  float xmin = points.empty() ? 0.0f : points.front().X;
  float xmax = xmin;
  float ymin = points.empty() ? 0.0f : points.front().Y;
  float ymax = ymin;
  for (const data_point& p : points) {
    xmin = std::min(xmin, p.X);
    xmax = std::max(xmax, p.X);
    ymin = std::min(ymin, p.Y - p.DY);
    ymax = std::max(ymax, p.Y + p.DY);
  }
  std::string graph;
  put_format(graph, "('ALLOCATE',/,' 14.3 11.0')");
  // The scan panel goes first: it declares the option that the next put_window tests, and its
  // window becomes number 1.
  put_scan_panel(graph, s, xmin, xmax);
  put_window(graph, " 5.75 13.8 4.25 10.");
  put_declaration(graph, ".NOT.CHECKED", "Log Concentration Scale");
  put_if_not_checked(graph, "Log Concentration Scale");
  put_data_axes(graph, "NO_LOW NO_HIGH", xmin, xmax, ymin, ymax, record.FILETYPE);
  put_end_if(graph);
  put_if_checked(graph, "Log Concentration Scale");
  put_data_axes(graph, "LOG NO_DECADE ", xmin, xmax, ymin, ymax, record.FILETYPE);
  put_end_if(graph);
  put_series(graph, record, points);
  put_inserted_point_markers(graph, points, "Mark Missing Values");
  // A successful user fit sets this flag; a new initial analysis or a subtraction clears it, which
  // drops the curve and its values from the graph.
  if (s.fit_curve_shown) put_fitted_model(graph, points, s);
  put_line(graph, "CLOSE");
  return graph;
}

}  // namespace tervalix
