// The fit results graph: builds the whole graph text in memory (page, data
// panel, the residual and secretion sections, margin windows, parameter
// column), writes it to the graphics file in one piece and loads it into the
// viewer, and tells the panels of the graph on show apart by their page
// rectangles. Texts that come from the data (file name, handle, concentration
// title, method words) pass through the graphics text-line helper, so that
// a name such as "closeup.dat" can never end the graph or run a command.
#include "model/fit_results_plot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/axis_scales.h"
#include "graphics/graph_text.h"
#include "graphics/grf_viewer.h"
#include "graphics/plot_state.h"
#include "model/fit_results_graph_lines.h"
#include "platform/files.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "session/user_teller.h"

namespace tervalix {
namespace {

constexpr const char* kDataPanelAxesFormat =
    "('AXIS X no_numbers',/,1X,1P,2G15.5,' 0 0',/,'AXIS Y ',1X,A,/,1X,2G15.5,' 0 0',/,'STRING',/,"
    "' 4.0 8.5 90. 0',/,A)";
constexpr const char* kMarginWindowFormat =
    "('WINDOW  ',/,A,/,'AXIS X no_numbers no_lines',/,' -1. 0. 1 0',/,'AXIS Y no_numbers no_lines',/,"
    "1X,2G15.5,' 0 0')";
constexpr float kFirstWordY = 10.25f;

// The page rectangles (x1, x2, y1, y2) of the panels, as the graph text
// declares them.
struct panel_rectangle {
  results_panel panel;
  float x1, x2, y1, y2;
};
constexpr std::array<panel_rectangle, 6> kPanelRectangles{{
    {results_panel::kConcentration, 5.5f, 11.8f, 6.5f, 10.5f},
    {results_panel::kConcentrationStrip, 4.5f, 5.5f, 6.5f, 10.5f},
    {results_panel::kResiduals, 5.5f, 11.8f, 4.85f, 6.5f},
    {results_panel::kCorrelation, 0.8f, 3.5f, 0.85f, 3.85f},
    {results_panel::kSecretion, 5.5f, 11.8f, 0.85f, 4.85f},
    {results_panel::kSecretionStrip, 4.5f, 5.5f, 0.85f, 4.85f},
}};
constexpr float kWordSpacing = 0.5f;
constexpr float kLastWordAbove = 0.5f;

// The concentration range: Y - DY and Y + DY of every point, and FX1 where it
// is above 0.
void concentration_range(const fit_graph_input& fit, float& cmin, float& cmax) {
  cmin = cmax = fit.point(1).Y;
  for (const data_point& p : fit.points) {
    cmin = std::min(cmin, p.Y - p.DY);
    cmax = std::max(cmax, p.Y + p.DY);
    if (p.FX1 > 0.0f) {
      cmin = std::min(cmin, p.FX1);
      cmax = std::max(cmax, p.FX1);
    }
  }
}

// A range an axis cannot lay out (its ends equal, or closer than the float
// precision of its size: a constant series, one point, error bars of 0) is
// replaced by the round range around it.
void widen_flat_range(float& lo, float& hi) {
  const float size = std::max(std::fabs(lo), std::fabs(hi));
  if (hi - lo >= 1.0e-5f * size && hi > lo) return;
  int intervals = 0;
  float round_lo = 0.0f, round_hi = 0.0f;
  NICE_AXIS_RANGE(lo, hi, round_lo, round_hi, intervals);
  lo = round_lo;
  hi = round_hi;
}

void put_page_and_data_window(std::string& graph) {
  put_line(graph, "ALLOCATE");
  put_line(graph, " 12.3 11.0");
  put_option_block(graph, "CHECKED", "Position Crosshairs");
  put_line(graph, "WINDOW BOX x_marker y_marker");
  put_line(graph, " 5.5 11.8 6.5 10.5");
  put_end_if(graph);
  put_if_not_checked(graph, "Position Crosshairs");
  put_line(graph, "WINDOW BOX ");
  put_line(graph, " 5.5 11.8 6.5 10.5");
  put_end_if(graph);
}

void put_data_panel_axes(std::string& graph, const fit_graph_input& fit, float cmin, float cmax) {
  const std::string title = graph_text_line(trim_right(fit.record.FILETYPE));
  put_declaration(graph, ".NOT.CHECKED", "Log Concentration Scale");
  put_if_not_checked(graph, "Log Concentration Scale");
  put_format(graph, kDataPanelAxesFormat, fit.tmin, fit.tmax, std::string("NO_LOW NO_HIGH"), cmin, cmax, title);
  put_end_if(graph);
  put_if_checked(graph, "Log Concentration Scale");
  put_format(graph, kDataPanelAxesFormat, fit.tmin, fit.tmax, std::string("LOG NO_DECADE "), cmin, cmax, title);
  put_end_if(graph);
}

void put_name_and_handle(std::string& graph, const fit_graph_input& fit) {
  put_option_block(graph, ".NOT.CHECKED", "Show File Name");
  put_line(graph, "STRING RIGHT");
  put_line(graph, " 11.8 10.75 0. 0");
  put_line(graph, graph_text_line(trim_right(fit.record.FILENAME)));
  put_end_if(graph);
  put_option_block(graph, "CHECKED", "Show File Handle");
  put_line(graph, "STRING LEFT");
  put_line(graph, " 5.5 10.75 0. 0");
  put_line(graph, graph_text_line(trim_right(fit.record.HANDLE)));
  put_end_if(graph);
}

bool is_inserted(const data_point& p) { return p.REPS <= 0; }

// POINTS (symbol 5) of the points that pass the filter.
template <class Filter>
void put_data_symbols(std::string& graph, const fit_graph_input& fit, Filter keep) {
  const auto count = std::count_if(fit.points.begin(), fit.points.end(), keep);
  put_data_points_block(graph, static_cast<int>(count), [&] {
    for (const data_point& p : fit.points)
      if (keep(p)) put_pair_line(graph, p.X, p.Y);
  });
}

template <class Filter>
void put_error_bars(std::string& graph, const fit_graph_input& fit, Filter keep) {
  const auto count = std::count_if(fit.points.begin(), fit.points.end(), keep);
  put_line(graph, "ERRORBARS");
  put_count_line(graph, static_cast<int>(count), "1");
  for (const data_point& p : fit.points)
    if (keep(p)) put_triple_line(graph, p.X, p.Y - p.DY, p.Y + p.DY);
}

void put_data_series(std::string& graph, const fit_graph_input& fit) {
  const auto every_point = [](const data_point&) { return true; };
  put_option_block(graph, ".NOT.CHECKED", "Show Data Points");
  put_data_symbols(graph, fit, every_point);
  put_end_if(graph);

  put_option_block(graph, "CHECKED", "Show Connecting Curve");
  put_line(graph, "COLOR BLUE");
  put_column_curve(graph, fit, &data_point::Y);
  put_line(graph, "COLOR black");
  put_end_if(graph);

  put_option_block(graph, "CHECKED", "Show Error Bars");
  put_error_bars(graph, fit, every_point);
  put_end_if(graph);
}

// Marks at 98 % of the round concentration range, one per pulse.
void put_peak_locations(std::string& graph, const fit_graph_input& fit, float cmin, float cmax) {
  if (fit.layout.nPk <= 0) return;
  float lo = 0.0f, hi = 0.0f;
  int intervals = 0;
  NICE_AXIS_RANGE(cmin, cmax, lo, hi, intervals);
  const float h = lo + 0.98f * (hi - lo);
  put_option_block(graph, "CHECKED", "Show Peak Locations");
  put_line(graph, "COLOR black");
  put_line(graph, "POINTS");
  put_count_line(graph, fit.layout.nPk, "13");
  for (int p = 1; p <= fit.layout.nPk; ++p) put_pair_line(graph, fit.record.ANSWER(fit.layout.position_index(p)), h);
  put_line(graph, "COLOR black");
  put_end_if(graph);
}

void put_calculated_curve(std::string& graph, const fit_graph_input& fit) {
  if (!column_present(fit.point(1).FX1)) return;
  put_option_block(graph, "CHECKED", "Show Calculated Curve");
  put_line(graph, "COLOR RED");
  put_column_curve(graph, fit, &data_point::FX1);
  put_line(graph, "COLOR black");
  put_end_if(graph);
}

// The inserted points once more, in green, under the data options.
void put_missing_values(std::string& graph, const fit_graph_input& fit) {
  if (std::none_of(fit.points.begin(), fit.points.end(), is_inserted)) return;
  put_option_block(graph, "CHECKED", "Show Missing Values");
  put_line(graph, "COLOR Green");
  put_if_checked(graph, "Show Error Bars");
  put_error_bars(graph, fit, is_inserted);
  put_end_if(graph);
  put_if_checked(graph, "Show Data Points");
  put_data_symbols(graph, fit, is_inserted);
  put_end_if(graph);
  put_line(graph, "COLOR BLACK");
  put_end_if(graph);
}

void put_margin_window(std::string& graph, std::string_view bounds, float lo, float hi) {
  put_format(graph, kMarginWindowFormat, std::string(bounds), lo, hi);
}

// Takes the first blank-delimited word off the text; empty when none is left.
std::string first_blank_word(std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) {
    text.clear();
    return {};
  }
  const std::size_t end = std::min(text.find(' ', begin), text.size());
  std::string word = text.substr(begin, end - begin);
  text.erase(0, end);
  return word;
}

// The words of the method label, one under the other, at most 20.
void put_parameter_column(std::string& graph, const fit_graph_input& fit) {
  put_option_block(graph, "CHECKED", "Show Parameters");
  std::string words = fit.record.FILESUBTYPE;
  float y = kFirstWordY;
  for (std::string word = first_blank_word(words); !word.empty() && y > kLastWordAbove;
       word = first_blank_word(words)) {
    put_line(graph, "STRING LEFT");
    put_line(graph, " 0.10 " + format_values("(1P,G15.5)", y) + " 0. 0");
    put_line(graph, graph_text_line(word));
    y -= kWordSpacing;
  }
  put_end_if(graph);
}

std::string graph_text(const fit_graph_input& fit) {
  float cmin = 0.0f, cmax = 0.0f;
  concentration_range(fit, cmin, cmax);
  widen_flat_range(cmin, cmax);

  std::string graph;
  put_page_and_data_window(graph);
  put_data_panel_axes(graph, fit, cmin, cmax);
  put_name_and_handle(graph, fit);
  put_data_series(graph, fit);
  put_peak_locations(graph, fit, cmin, cmax);
  put_calculated_curve(graph, fit);
  put_missing_values(graph, fit);
  if (fit.panel_options == 0) put_margin_window(graph, " 4.5 5.5 6.5 10.5", cmin, cmax);
  if (fit.point(1).FX1 >= -1.0E25f)
    put_residual_section(graph, fit);
  else
    put_data_panel_time_axis(graph, fit);
  float smin = 0.0f, smax = 0.0f;
  put_secretion_section(graph, fit, smin, smax);
  if (fit.panel_options == 0) put_margin_window(graph, " 4.5 5.5 0.85 4.85", smin, smax);
  put_parameter_column(graph, fit);
  if (fit.panel_options != 0) put_line(graph, "CLOSE");
  return graph;
}

// Tells the user and leaves the viewer without a graph, so that the caller's
// redraw cannot show an earlier graph as this result.
bool graph_failed(const std::string& text) {
  tell_user({kButtonsOk, kIconExclamation, text, "Fit Results Graph"});
  RESET_GRAPHICS_VIEWER();
  return false;
}

struct outlier_results {
  int count = 0;
  std::vector<bool> flags;
};

outlier_results& outliers() { return session_part<outlier_results>(); }

}  // namespace

void set_outlier_results(int count, std::vector<bool> flags) {
  outliers().count = count;
  outliers().flags = std::move(flags);
}

results_panel results_panel_of_window(int window) {
  const page_state& page = graph_page();
  if (window < 1 || window > std::min(page.window_count, kMaxWindows)) return results_panel::kNone;
  const window_entry& w = page.window_table[static_cast<std::size_t>(window - 1)];
  const auto same = [](float a, float b) { return std::fabs(a - b) < 1.0E-4f; };
  for (const panel_rectangle& r : kPanelRectangles) {
    if (same(w.x1, r.x1) && same(w.x2, r.x2) && same(w.y1, r.y1) && same(w.y2, r.y2)) return r.panel;
  }
  return results_panel::kNone;
}

int outlier_count() { return outliers().count; }
const std::vector<bool>& outlier_flags() { return outliers().flags; }

bool WRITE_FIT_RESULTS_PLOT(data_set_record& record, std::span<const data_point> points,
                            const std::string& grf_name, int panel_options) {
  pulse_model_layout layout;
  const int n = read_points_and_layout(record, points.size(), layout);
  if (n < 1)
    return graph_failed("The fit results cannot be graphed: the data set has no points or its pulse model "
                        "is unusable.");
  fit_graph_input fit{record, points.first(static_cast<std::size_t>(n)), layout, panel_options, 0.0f, 0.0f};
  fit.tmin = fit.tmax = fit.point(1).X;
  for (const data_point& p : fit.points) {
    fit.tmin = std::min(fit.tmin, p.X);
    fit.tmax = std::max(fit.tmax, p.X);
  }
  widen_flat_range(fit.tmin, fit.tmax);

  std::string name = trim_right(grf_name);
  if (!write_file_atomically(name, graph_text(fit), kGraphicsFileDurability))
    return graph_failed("The fit results graph could not be written to\r" + name);
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
  if (failed != 0) return graph_failed("The fit results graph could not be loaded from\r" + name);
  return true;
}

}  // namespace tervalix
