// Writes the state of a Gold's-method computation as one graph of up to four
// panels on a 13.3 x 11 page: data (with the model from stage 3), kernel
// (from stage 2), secretion and residuals (from stage 3), the secretion's
// uncertainties at stage 5. Values are written in single precision.
#include "deconv/gold/gold_plot.h"

#include <algorithm>
#include <cmath>

#include "model/fit_results_graph_lines.h"
#include "platform/files.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

// Each of these four names is written at several places in the graph text, first where the option
// is introduced and again in later tests, so the spelling has to be the same everywhere.
constexpr const char* kMarkers = "Position Markers";
constexpr const char* kLogScale = "Log Concentration Scale";
constexpr const char* kDataPoints = "Show Data Points";
constexpr const char* kErrorBars = "Show Error Bars";

// Starts inverted, so the first value taken sets both ends: after take(4) alone, lo and hi are
// both 4. With nothing taken it stays at +infinity..-infinity. A NaN fails both comparisons and
// leaves the range unchanged.
struct range {
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  void take(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

float single(double v) { return static_cast<float>(v); }

// A range line: two numbers in G15.5 (G15.6 for the residual panel), " 0 0".
void put_range(std::string& graph, const range& r, const char* format = "(1X,1P,2G15.5,' 0 0')") {
  put_format(graph, format, single(r.lo), single(r.hi));
}

void put_pair(std::string& graph, double a, double b) { put_pair_line(graph, single(a), single(b)); }

void put_triple(std::string& graph, double a, double b, double c) {
  put_triple_line(graph, single(a), single(b), single(c));
}

// A panel's window, once in each state of Position Markers.
void put_window(std::string& graph, const char* corners) {
  put_if_checked(graph, kMarkers);
  put_line(graph, "WINDOW BOX x_marker y_marker");
  put_line(graph, corners);
  put_end_if(graph);
  put_if_not_checked(graph, kMarkers);
  put_line(graph, "WINDOW BOX ");
  put_line(graph, corners);
  put_end_if(graph);
}

// The ranges start empty, but the residual half-height starts at 0.01, so a perfect fit still gets
// an axis of nonzero height.
struct plot_ranges {
  range x, data, kernel_x, kernel_y, secretion;
  double residual = 0.01;
};

// Collects the ranges of all panels in one pass, before anything is written. It reads the
// calculated concentrations and secretion whatever the stage, so those arrays need n_obs elements
// even when only the data panel is drawn.
plot_ranges ranges_of(const gold_state& s) {
  plot_ranges r;
  for (int i = 0; i < s.n_obs; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    r.x.take(s.disp_time[k]);
    // The ends of the error bar count, not just the point: 10 with an uncertainty of 0.5 widens
    // the range to 9.5..10.5.
    r.data.take(s.obs_conc[k] - s.obs_dy[k]);
    r.data.take(s.obs_conc[k] + s.obs_dy[k]);
    // Before a kernel exists the calculated concentrations are kept out, so they cannot stretch
    // the data axis.
    if (s.plot_stage != kGoldLoaded) r.data.take(s.calc_conc[k]);
    r.secretion.take(s.calc_sec[k]);
    // The largest weighted residual by size, used for both ends of the axis: observed 5.0,
    // calculated 4.4 and uncertainty 0.2 give 3, hence an axis of -3..3.
    r.residual = std::max(r.residual, std::fabs(s.calc_conc[k] - s.obs_conc[k]) / s.obs_dy[k]);
  }
  // One lag of margin on each side: lags -3..3 with a delta_t of 2 give -8..8. The left edge is
  // also where the exponential's extra first point falls.
  r.kernel_x.take(single(static_cast<float>(s.k_lo() - 1) * s.delta_t));
  r.kernel_x.take(single(static_cast<float>(s.k_hi() + 1) * s.delta_t));
  for (int k = s.k_lo(); k <= s.k_hi(); ++k) r.kernel_y.take(s.calc_s(k));
  return r;
}

// From the iterating stage the residual panel adjoins this one from below and the secretion panel
// adjoins that, all over the same times, so the numbers are left to the secretion panel's axis.
void put_data_axes(std::string& graph, const gold_state& s, const plot_ranges& r, const char* y_options) {
  put_line(graph, s.plot_stage >= kGoldIterating ? "AXIS X no_numbers" : "AXIS X ");
  put_range(graph, r.x);
  put_line(graph, std::string("AXIS Y  ") + y_options);
  put_range(graph, r.data);
  put_line(graph, "String");
  put_line(graph, " 6.8 8.25 90. 0");
  put_line(graph, "CONCENTRATION");
}

// Panel 1: the data, its inserted points in green.
void put_data_panel(std::string& graph, const gold_state& s, const plot_ranges& r) {
  // The option is introduced only here, while put_window tests it for every panel, so the data
  // panel has to be written first.
  put_declaration(graph, "CHECKED", kMarkers);
  put_window(graph, " 8. 13. 6.5 10.0");
  put_declaration(graph, ".NOT.CHECKED", kLogScale);
  put_if_not_checked(graph, kLogScale);
  put_data_axes(graph, s, r, "NO_LOW NO_HIGH");
  put_end_if(graph);
  put_if_checked(graph, kLogScale);
  put_data_axes(graph, s, r, "LOG NO_DECADE ");
  put_end_if(graph);
  // This label lies at height 5.5, inside the 5..6.5 band that the residual panel takes later, so
  // it is written only while that panel is absent.
  if (s.plot_stage <= kGoldKernelBuilt) {
    put_line(graph, "STRING");
    put_line(graph, " 10.5 5.5 0. 0");
    put_line(graph, "DELTA TIME");
  }
  const int n = s.n_obs;
  const auto all = [](std::size_t) { return true; };
  const auto inserted = [&](std::size_t i) { return s.obs_reps[i] <= 0; };
  // The count goes out ahead of the points, so it must equal the number of points that pass the
  // test. For the full set this means obs_conc holds exactly n_obs elements.
  const auto put_points = [&](const auto& chosen, int count) {
    put_data_points_block(graph, count, [&] {
      for (std::size_t i = 0; i < s.obs_conc.size(); ++i) {
        if (chosen(i)) put_pair(graph, s.disp_time[i], s.obs_conc[i]);
      }
    });
  };
  const auto put_bars = [&](const auto& chosen, int count) {
    put_line(graph, "ERRORBARS");
    put_count_line(graph, count, "1");
    for (std::size_t i = 0; i < s.obs_conc.size(); ++i) {
      if (chosen(i)) put_triple(graph, s.disp_time[i], s.obs_conc[i] - s.obs_dy[i], s.obs_conc[i] + s.obs_dy[i]);
    }
  };
  put_option_block(graph, ".NOT.CHECKED", kDataPoints);
  put_points(all, n);
  put_end_if(graph);
  put_option_block(graph, "CHECKED", kErrorBars);
  put_bars(all, n);
  put_end_if(graph);
  put_option_block(graph, "CHECKED", "Show Connecting Curve");
  put_line(graph, "CURVE");
  put_count_line(graph, n, "1");
  for (int i = 0; i < n; ++i) put_pair(graph, s.disp_time[static_cast<std::size_t>(i)], s.obs_conc[static_cast<std::size_t>(i)]);
  put_end_if(graph);
  // Uses the same test as the inserted filter above, so the count agrees with the lines written.
  // With no inserted points the whole option is left out.
  const int m = static_cast<int>(std::count_if(s.obs_reps.begin(), s.obs_reps.end(), [](int r) { return r <= 0; }));
  if (m == 0) return;
  put_option_block(graph, "CHECKED", "Show Missing Values");
  put_line(graph, "COLOR Green");
  // Nested tests: the green bars and points appear only when the ordinary ones are also switched
  // on, since they redraw a part of those.
  put_if_checked(graph, kErrorBars);
  put_bars(inserted, m);
  put_end_if(graph);
  put_if_checked(graph, kDataPoints);
  put_points(inserted, m);
  put_end_if(graph);
  // Set back inside the block, so that the green does not carry over to what is drawn next.
  put_line(graph, "COLOR BLACK");
  put_end_if(graph);
}

// The count comes from n_obs but the loop runs over the values, so both must have the same length.
void put_series_curve(std::string& graph, const gold_state& s, const char* command,
                      const std::vector<double>& values) {
  put_line(graph, command);
  put_count_line(graph, s.n_obs, "1");
  for (std::size_t i = 0; i < values.size(); ++i) put_pair(graph, s.disp_time[i], values[i]);
}

// A panel's window, its x axis with the label under it, and its y axis.
void put_panel_axes(std::string& graph, const char* corners, const range& x, const char* x_label_place,
                    const char* x_label, const range& y) {
  put_window(graph, corners);
  put_line(graph, "AXIS X ");
  put_range(graph, x);
  put_line(graph, "String");
  put_line(graph, x_label_place);
  put_line(graph, x_label);
  put_line(graph, "AXIS Y NO_LOW NO_HIGH");
  put_range(graph, y);
}

// Any shape other than the two pure ones is labelled as the combined kernel.
const char* kernel_name(int shape) {
  switch (shape) {
    case kGoldGaussian: return "GAUSSIAN";
    case kGoldExponential: return "EXPONENTIAL";
    default: return "GAUSS&EXP";
  }
}

// Panel 2: the kernel over its lags; the exponential starts at the lag
// before 0, where it is 0.
void put_kernel_panel(std::string& graph, const gold_state& s, const plot_ranges& r) {
  put_panel_axes(graph, " 1.5 6.5 1.5 5.", r.kernel_x, " 4. .5 0. 0", "TIME", r.kernel_y);
  put_line(graph, "String");
  put_line(graph, " .5 3.25 90. 0");
  put_line(graph, kernel_name(s.shape_choice));
  // The count below follows from this start: lags 0..5 of an exponential begin at -1 and give 7
  // points. calc_s must therefore accept the lag k_lo - 1.
  const int first = s.shape_choice == kGoldExponential ? s.k_lo() - 1 : s.k_lo();
  put_line(graph, "CURVE ");
  put_count_line(graph, s.k_hi() - first + 1, "1");
  for (int k = first; k <= s.k_hi(); ++k) put_pair(graph, static_cast<float>(k) * s.delta_t, s.calc_s(k));
}

// Panel 3: the secretion, with its uncertainties at stage 5.
void put_secretion_panel(std::string& graph, const gold_state& s, const plot_ranges& r) {
  put_panel_axes(graph, " 8. 13. 1.5 5.", r.x, " 10.5 .5 0. 0", "DELTA TIME", r.secretion);
  put_line(graph, "COLOR RED");
  put_series_curve(graph, s, "CURVE ", s.calc_sec);
  put_line(graph, "COLOR BLACK");
  // The uncertainties are read at this stage alone; earlier stages end with the plain curve.
  if (s.plot_stage != kGoldUncertainties) return;
  put_option_block(graph, "CHECKED", "Show Deconvolved Errors");
  put_line(graph, "ERRORBARS");
  put_count_line(graph, s.n_obs, "1");
  for (std::size_t i = 0; i < s.calc_sec.size(); ++i) {
    put_triple(graph, s.disp_time[i], s.calc_sec[i] - s.calc_dy[i], s.calc_sec[i] + s.calc_dy[i]);
  }
  put_end_if(graph);
}

// Panel 4: the weighted residuals, on an axis of at least -0.01..0.01.
void put_residual_panel(std::string& graph, const gold_state& s, const plot_ranges& r) {
  put_window(graph, " 8. 13. 5. 6.5");
  put_line(graph, "AXIS X no_numbers");
  put_range(graph, r.x, "(1X,1P,2G15.6,' 0 0')");
  put_line(graph, "AXIS Y no_high no_low");
  // Symmetric, so that zero lies in the middle of the panel.
  put_range(graph, range{-r.residual, r.residual}, "(1X,1P,2G15.6,' 0 0')");
  put_line(graph, "POINTS");
  put_count_line(graph, s.n_obs, "1");
  for (std::size_t i = 0; i < s.obs_conc.size(); ++i) {
    // Observed minus calculated, so a point above zero means the data lie above the model: 5.0
    // against 4.4 with an uncertainty of 0.2 is plotted at +3.
    put_pair(graph, s.disp_time[i], (s.obs_conc[i] - s.calc_conc[i]) / s.obs_dy[i]);
  }
}

}  // namespace

// The stage tests use >=, so the stage constants must rise in the order of the computation. One
// panel is drawn for loaded data, two once the kernel is built and four from the iterating stage.
std::string gold_plot_text(const gold_state& s) {
  const plot_ranges r = ranges_of(s);
  std::string graph;
  put_line(graph, "ALLOCATE");
  put_line(graph, " 13.3 11.0");
  put_data_panel(graph, s, r);
  // The model curve opens no window of its own and belongs with the data, so it has to come before
  // the kernel panel opens the next window.
  if (s.plot_stage >= kGoldIterating) {
    put_option_block(graph, "CHECKED", "Show Calculated Concentration");
    put_line(graph, "COLOR RED");
    put_series_curve(graph, s, "CURVE", s.calc_conc);
    put_line(graph, "COLOR black");
    put_end_if(graph);
  }
  if (s.plot_stage >= kGoldKernelBuilt) put_kernel_panel(graph, s, r);
  if (s.plot_stage >= kGoldIterating) {
    put_secretion_panel(graph, s, r);
    put_residual_panel(graph, s, r);
  }
  put_line(graph, "CLOSE");
  return graph;
}

// The text is complete before the file is touched, and the result of the write is passed on to the
// caller.
bool write_gold_plot(const gold_state& s, const std::string& name) {
  return write_file_atomically(name, gold_plot_text(s), kGraphicsFileDurability);
}

}  // namespace tervalix
