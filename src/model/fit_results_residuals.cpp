// The residual section of the fit results graph: the weighted residuals of
// every point, the outliers among the measured points (a residual more than
// 4 times the root mean square of the other measured residuals), the
// residual panel and the autocorrelation inset with its significant lags.
// A point whose DY cannot weight its residual is drawn at 0 and is never an
// outlier, so that no residual is infinite or undefined.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/fit_outliers.h"
#include "model/fit_results_graph_lines.h"
#include "model/fit_results_plot.h"

namespace tervalix {
namespace {

constexpr int kMaxPlottedLags = 29;
constexpr int kFewestPointsForLags = 10;
constexpr float kSignificance = 1.96f;

struct lag_value {
  float k = 0.0f;
  float AC = 0.0f;
  float SE = 0.0f;
};

// Autocorrelations of the residuals at lags 1..L with their standard errors;
// none for fewer than 10 points or residuals without variance.
std::vector<lag_value> residual_autocorrelation(const std::vector<float>& R) {
  const int n = static_cast<int>(R.size());
  if (n < kFewestPointsForLags) return {};
  double mean = 0.0;
  for (float r : R) mean += r;
  mean /= n;
  double var = 0.0;
  for (float r : R) var += (r - mean) * (r - mean);
  var /= n;
  if (var == 0.0) return {};
  const int L = std::min(static_cast<int>(0.75f * static_cast<float>(n)), kMaxPlottedLags);
  std::vector<lag_value> lags;
  for (int k = 1; k <= L; ++k) {
    double sum = 0.0;
    for (int i = 0; i + k < n; ++i) sum += (R[i] - mean) * (R[i + k] - mean);
    const float AC = static_cast<float>(sum / (n * var));
    const float SE = std::sqrt(static_cast<float>(n - k) / (static_cast<float>(n) * static_cast<float>(n + 2)));
    lags.push_back({static_cast<float>(k), AC, SE});
  }
  return lags;
}

// ERRORBARS (AC - SE to AC + SE) and POINTS of the lags.
void put_lag_series(std::string& graph, const std::vector<lag_value>& lags) {
  put_line(graph, "ERRORBARS");
  put_count_line(graph, static_cast<int>(lags.size()), "1");
  for (const lag_value& lag : lags) put_triple_line(graph, lag.k, lag.AC - lag.SE, lag.AC + lag.SE);
  put_symbol_size(graph, "0.05");
  put_line(graph, "POINTS");
  put_count_line(graph, static_cast<int>(lags.size()), "1");
  for (const lag_value& lag : lags) put_pair_line(graph, lag.k, lag.AC);
  put_symbol_size(graph, "0.1");
}

// The residual panel's window in page units.
constexpr float kPanelLeft = 5.5f, kPanelRight = 11.8f, kPanelBottom = 4.85f, kPanelTop = 6.5f;

// Where the outlier count may stand: inside the panel in one of its corners,
// clear of its borders (a text is centred on its height, so at a border it
// is crossed by the line between the panels) and of the left axis, whose
// ticks point inwards.
struct label_place {
  float x, y;
  bool right;          // the text ends at x
  const char* string;  // the STRING lines that put it there
};
constexpr label_place kLabelPlaces[] = {{5.7f, 6.3f, false, "STRING LEFT\n 5.7 6.3 0. 0"},
                                        {11.6f, 6.3f, true, "STRING RIGHT\n 11.6 6.3 0. 0"},
                                        {5.7f, 5.05f, false, "STRING LEFT\n 5.7 5.05 0. 0"},
                                        {11.6f, 5.05f, true, "STRING RIGHT\n 11.6 5.05 0. 0"}};
// The label's extent in page units: the text is a fortieth of the 11-unit
// page high and its letters a little over half as wide, with room for the
// symbols around it.
constexpr float kLabelHalfHeight = 0.2f;
constexpr float kLabelLetterWidth = 0.17f;

// The corner whose label covers the fewest residual points (the first of
// equals): the count stands where no data are drawn when any corner is free.
label_place outlier_label_place(const fit_graph_input& fit, const weighted_residuals& w, std::size_t letters) {
  const float span_t = fit.tmax - fit.tmin, span_r = w.rmax - w.rmin;
  const float width = kLabelLetterWidth * static_cast<float>(letters);
  std::size_t best_covered = w.R.size() + 1;
  label_place best = kLabelPlaces[0];
  for (const label_place& place : kLabelPlaces) {
    const float left = place.right ? place.x - width : place.x;
    std::size_t covered = 0;
    for (std::size_t i = 0; i < w.R.size(); ++i) {
      const float x = kPanelLeft + (fit.points[i].X - fit.tmin) / span_t * (kPanelRight - kPanelLeft);
      const float y = kPanelBottom + (w.R[i] - w.rmin) / span_r * (kPanelTop - kPanelBottom);
      if (x >= left && x <= left + width && std::fabs(y - place.y) <= kLabelHalfHeight) ++covered;
    }
    if (covered < best_covered) {
      best_covered = covered;
      best = place;
    }
  }
  return best;
}

void put_outliers(std::string& graph, const fit_graph_input& fit, const weighted_residuals& w,
                  const std::vector<bool>& flags, int count) {
  put_line(graph, "#CHECKED \"Show Outliers\"");
  put_if_checked(graph, "Show Outliers");
  put_symbol_size(graph, "0.07");
  put_line(graph, "COLOR RED");
  const std::string label = count == 1 ? " 1 OUTLIER" : format_values("(I3,' OUTLIERS')", count);
  const label_place place = outlier_label_place(fit, w, label.size());
  put_line(graph, place.string);
  put_line(graph, label);
  put_line(graph, "POINTS");
  put_count_line(graph, count, "1");
  for (std::size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) put_pair_line(graph, fit.points[i].X, w.R[i]);
  put_line(graph, "COLOR BLACK");
  put_end_if(graph);
}

void put_residual_panel(std::string& graph, const fit_graph_input& fit, const weighted_residuals& w,
                        const std::vector<bool>& flags, int count) {
  put_crosshair_window(graph, [&](const std::string& markers) {
    put_format(graph,
               "('WINDOW BOX ',A,/,' 5.5 11.8 4.85 6.5',/,'AXIS X no_numbers',/,1X,1P,2G15.5,' 0 0',/,"
               "'AXIS Y NO_LOW NO_HIGH',/,1X,2G15.5,' 0 0',/,'STRING',/,' 4.5 5.675 90. 0',/,A)",
               markers, fit.tmin, fit.tmax, w.rmin, w.rmax, std::string("RESIDUALS"));
  });
  put_symbol_size(graph, "0.05");
  put_line(graph, "POINTS");
  put_count_line(graph, fit.n(), "1");
  for (std::size_t i = 0; i < w.R.size(); ++i) put_pair_line(graph, fit.points[i].X, w.R[i]);
  if (count > 0) put_outliers(graph, fit, w, flags, count);
  put_symbol_size(graph, "0.1");
  put_format(graph, "('CURVE',/,1X,'2 4',/,(1X,1P,2G15.5))", fit.tmin, 0.0f, fit.tmax, 0.0f);
}

void put_autocorrelation_inset(std::string& graph, const std::vector<lag_value>& lags) {
  put_crosshair_window(graph, [&](const std::string& markers) {
    put_format(graph,
               "('WINDOW BOX ',A,/,' .8 3.5 .85 3.85 ',/,'AXIS X ',/,' 0. 30. 6 0',/,'AXIS Y ',/,"
               "' -1. 1.  2 0',/,'STRING',/,' 2.15 .25 0. 0',/,'LAG',/,'STRING',/,' .25 2.35 90. 0',/,"
               "'AUTOCORRELATION')",
               markers);
  });
  put_line(graph, "CURVE");
  put_line(graph, " 2 4");
  put_line(graph, " 0. 0.");
  put_line(graph, "30. 0.");
  put_lag_series(graph, lags);
  std::vector<lag_value> significant;
  std::copy_if(lags.begin(), lags.end(), std::back_inserter(significant),
               [](const lag_value& lag) { return std::fabs(lag.AC) > kSignificance * std::fabs(lag.SE); });
  if (significant.empty()) return;
  put_line(graph, "COLOR RED");
  put_lag_series(graph, significant);
  put_line(graph, "COLOR BLACK");
}

}  // namespace


void put_residual_section(std::string& graph, const fit_graph_input& fit) {
  const weighted_residuals w = compute_residuals(fit.points);
  std::vector<bool> flags = find_outliers(w);
  const int count = static_cast<int>(std::count(flags.begin(), flags.end(), true));
  fit.record.INTEGER(kOutlierCountInteger) = count;

  const bool optional = fit.panel_options != 0;
  if (optional) {
    put_option_block(graph, "CHECKED", "Show Residuals");
  }
  put_residual_panel(graph, fit, w, flags, count);
  if (optional) {
    put_end_if(graph);
    put_if_not_checked(graph, "Show Residuals");
    put_data_panel_time_axis(graph, fit);
    put_end_if(graph);
    put_option_block(graph, "CHECKED", "Show Correlation");
  }
  put_autocorrelation_inset(graph, residual_autocorrelation(w.R));
  if (optional) put_end_if(graph);
  set_outlier_results(count, std::move(flags));
}

}  // namespace tervalix
