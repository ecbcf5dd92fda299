// What the sections of the fit results graph share: the fit they draw, and the
// line forms of the graph text they append to (option declarations and
// blocks, count, pair and triple lines, symbol sizes).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/core/data_set.h"
#include "model/core/pulse_model.h"
#include "numeric_text/edit_format.h"

namespace tervalix {

// The fit being drawn: the set's n points (exactly those), its pulse model
// and the time range of the points.
struct fit_graph_input {
  data_set_record& record;
  std::span<const data_point> points;
  pulse_model_layout layout;
  int panel_options = 0;
  float tmin = 0.0f;
  float tmax = 0.0f;

  int n() const { return static_cast<int>(points.size()); }
  // Point i, counted from 1.
  const data_point& point(int i) const { return points[static_cast<std::size_t>(i) - 1]; }
};

// A column is present when point 1 holds a value in it.
inline bool column_present(float first_value) { return !is_no_result(first_value, -1.0E29f); }

void put_line(std::string& graph, std::string_view line);
// The formatter's records, one line each.
void put_records(std::string& graph, const std::string& records);
template <class... Values>
void put_format(std::string& graph, std::string_view format, Values&&... values) {
  put_records(graph, format_values(format, std::forward<Values>(values)...));
}

// The option's declaration with the state the user chose last, else
// default_state ("CHECKED" or ".NOT.CHECKED").
void put_declaration(std::string& graph, const std::string& default_state, const std::string& label);
void put_if_checked(std::string& graph, const std::string& label);
// The option's declaration and the opening of its if-block.
void put_option_block(std::string& graph, const std::string& default_state, const std::string& label);
void put_if_not_checked(std::string& graph, const std::string& label);
void put_end_if(std::string& graph);

// An empty line, "SYMB_SIZE" and the size.
void put_symbol_size(std::string& graph, std::string_view size);
// A POINTS block (symbol 5) of data points, at the size that shows on screen;
// the default symbol size holds again after it. The block's rows are put by
// put_rows.
void put_data_points_block(std::string& graph, int count, const std::function<void()>& put_rows);
// One blank, the count in ten columns, a blank and the style or symbol.
void put_count_line(std::string& graph, int count, std::string_view style);
void put_pair_line(std::string& graph, double a, double b);
void put_triple_line(std::string& graph, double a, double b, double c);
// CURVE in line style 1 through (X, the column) of every point.
void put_column_curve(std::string& graph, const fit_graph_input& fit, float data_point::*column);
// "AXIS X no_low no_high", the time range, and "TIME" under the data panel.
void put_data_panel_time_axis(std::string& graph, const fit_graph_input& fit);

// A framed window written twice: with the crosshair words "x_marker
// y_marker" in the block of "Position Crosshairs", and with a single blank in
// their place in its "#IF.not.CHECKED" block.
void put_crosshair_window(std::string& graph, const std::function<void(const std::string& markers)>& window);

// Replaces the outlier results that outlier_count() and outlier_flags() give.
void set_outlier_results(int count, std::vector<bool> flags);

// The residual section: residual panel, outliers and autocorrelation inset.
// Sets the outlier results and INTEGER(5) of the record.
void put_residual_section(std::string& graph, const fit_graph_input& fit);

// The secretion section: secretion panel, model-independent secretion and
// the PPI curve and markers. Returns the secretion range in smin, smax.
void put_secretion_section(std::string& graph, const fit_graph_input& fit, float& smin, float& smax);

}  // namespace tervalix
