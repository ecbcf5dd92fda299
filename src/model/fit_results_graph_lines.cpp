// Line forms of the fit results graph, shared by its sections. Every line
// ends in '\n'; numbers go through the one formatter.
#include "model/fit_results_graph_lines.h"

#include "graphics/graph_options.h"
#include "graphics/plot_symbols.h"

namespace tervalix {

// The text is not checked: a '\n' inside it starts a further graph line, and only the last line
// gets its ending here.
void put_line(std::string& graph, std::string_view line) {
  graph.append(line);
  graph.push_back('\n');
}

void put_records(std::string& graph, const std::string& records) { put_line(graph, records); }

void put_declaration(std::string& graph, const std::string& default_state, const std::string& label) {
  put_line(graph, CHECK_BOX_LINE(default_state, label));
}

void put_if_checked(std::string& graph, const std::string& label) {
  put_line(graph, "#IFCHECKED \"" + label + "\"");
}

// Both lines get the same label, so the block tests the option just declared. The block is left
// open: the caller appends its contents and then calls put_end_if.
void put_option_block(std::string& graph, const std::string& default_state, const std::string& label) {
  put_declaration(graph, default_state, label);
  put_if_checked(graph, label);
}

void put_if_not_checked(std::string& graph, const std::string& label) {
  put_line(graph, "#IF.NOT.CHECKED \"" + label + "\"");
}

void put_end_if(std::string& graph) { put_line(graph, "#ENDIF"); }

void put_symbol_size(std::string& graph, std::string_view size) {
  put_format(graph, "(/,'SYMB_SIZE',/,1X,A)", std::string(size));
}

// The count is written before the rows, so put_rows must append exactly that many lines; nothing
// here compares the two.
void put_data_points_block(std::string& graph, int count, const std::function<void()>& put_rows) {
  for (const char* line : kDataSymbolSizeLines) put_line(graph, line);
  put_line(graph, "POINTS");
  put_count_line(graph, count, "5");
  put_rows();
  for (const char* line : kDefaultSymbolSizeLines) put_line(graph, line);
}

// A count of 12 with style "5" gives nine blanks, 12, a blank and 5.
void put_count_line(std::string& graph, int count, std::string_view style) {
  put_format(graph, "(1X,I10,1X,A)", count, std::string(style));
}

void put_pair_line(std::string& graph, double a, double b) { put_format(graph, "(1X,1P,2G15.5)", a, b); }

void put_triple_line(std::string& graph, double a, double b, double c) {
  put_format(graph, "(1X,1P,3G15.5)", a, b, c);
}

// The member pointer picks the column, so one loop serves Y and FX1 alike. The count and the loop
// both come from fit.points, so they agree.
void put_column_curve(std::string& graph, const fit_graph_input& fit, float data_point::*column) {
  put_line(graph, "CURVE");
  put_count_line(graph, fit.n(), "1");
  for (const data_point& p : fit.points) put_pair_line(graph, p.X, p.*column);
}

void put_data_panel_time_axis(std::string& graph, const fit_graph_input& fit) {
  put_format(graph, "('AXIS X no_low no_high',/,1X,1P,2G15.5,' 0 0',/,'STRING',/,' 8.86 5.85 0.0 0',/,'TIME')",
             fit.tmin, fit.tmax);
}

// The callback runs twice per call, so apart from the marker words it must append the same text
// each time and keep no state between runs.
void put_crosshair_window(std::string& graph, const std::function<void(const std::string& markers)>& window) {
  put_if_checked(graph, "Position Crosshairs");
  window("x_marker y_marker");
  put_end_if(graph);
  put_line(graph, "#IF.not.CHECKED \"Position Crosshairs\"");
  window(" ");
  put_end_if(graph);
}

}  // namespace tervalix
