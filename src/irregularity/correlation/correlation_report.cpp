// Correlation reports: the log tables of the auto-, partial auto- and cross-
// correlations and Kendall's tau, and the correlation graph.
#include "irregularity/correlation/correlation_report.h"

#include <cmath>
#include <cstdlib>

#include "graphics/graph_text.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// Computes all correlation measures for two series and turns them into fixed-width log tables and
// a four-panel graph script. correlate_series fills one correlation_results, which
// correlation_log_lines and correlation_graph then read without changing it. Two index rules run
// through the file: vectors for lags -maxlag .. maxlag are read at k + maxlag, and the standard
// errors and partial autocorrelations, which start at lag 1, at k - 1. The small formatters keep
// columns and graph records uniform.
std::string g15(double value) { return format_values("(1PG15.5)", value); }
std::string i5(int value) { return format_values("(I5)", value); }

// Appends one series' table. acf must hold lags 0 .. maxlag, while its se and pac hold lags 1 ..
// maxlag.
void append_series_report(std::vector<std::string>& lines, const autocorrelation& acf,
                          const std::vector<double>& pac, int maxlag, bool series_a) {
  lines.push_back("");
  lines.push_back(std::string(series_a ? " Mean of A-series = " : " Mean of B-series = ") + trim(g15(acf.mean)));
  lines.push_back(std::string(series_a ? " Variance of A-series = " : " Variannce of B-series = ") +
                  trim(g15(std::sqrt(std::fabs(acf.acv[0])))));
  lines.push_back(" S.E. per Moran, 1947");
  lines.push_back("  Lag   Autocovar       Autocorr         S.E.           PACF");
  // Lag 0 has no standard error or partial value, and 15 blanks fill the autocovariance column so
  // that ac[0] stands under its heading.
  lines.push_back(i5(0) + std::string(15, ' ') + g15(acf.ac[0]));
  for (int k = 1; k <= maxlag; ++k) {
    lines.push_back(i5(k) + g15(acf.acv[k]) + g15(acf.ac[k]) + g15(acf.se[k - 1]) + g15(pac[k - 1]));
  }
}

// Graph line forms.
std::string point_line(double x, double y) { return " " + g15(x) + g15(y); }
std::string bar_line(double x, double low, double high) { return " " + g15(x) + g15(low) + g15(high); }
// The count must equal the number of data lines that follow it, so each caller derives it from the
// bounds of its own loop.
std::string curve_count(int count) { return count_field(count, 4) + "  1"; }
// Lags are turned into time in single precision, like dt itself; the axis ends use the same
// function and so coincide with the outermost points.
float lag_time(int k, float dt) { return static_cast<float>(k) * dt; }

// Draws the frame shared by the autocorrelation and cross-correlation panels. The vertical axis is
// fixed at -1 to 1, the range of a correlation, so the panels can be compared by eye.
void append_panel_axes(graph_lines& lines, const char* window, const char* x_axis, const std::string& x_range,
                       const char* label_place, const char* label) {
  lines.add_lines({"COLOR BLACK", "WINDOW BOX x_marker y_marker", window, x_axis, x_range, "STRING",
                   label_place, label, "AXIS Y no_high no_low", " -1.0 1.0 4 0"});
}

}  // namespace

std::string count_field(int value, int width) {
  const std::string digits = std::to_string(value);
  // Testing the size first also keeps the unsigned subtraction from wrapping round. At width 4, 12
  // becomes two blanks and 12, while 12345 is returned whole.
  return digits.size() >= static_cast<std::size_t>(width)
             ? digits
             : std::string(width - digits.size(), ' ') + digits;
}

// Gathers every measure in one pass. between_lags goes to each kernel that works lag by lag, 8
// maxlag + 4 calls in all, or 84 for maxlag = 10; if it throws, no results are returned.
correlation_results correlate_series(const data_set_record& record_a, const std::vector<data_point>& a,
                                     const data_set_record& record_b, const std::vector<data_point>& b, int maxlag,
                                     const std::function<void()>& between_lags) {
  correlation_results results;
  results.n = static_cast<int>(a.size());
  results.maxlag = maxlag;
  // The step comes from the first two points of A and is applied to every lag of both series, so
  // the data are taken as equally spaced. B's X values are not read.
  results.dt = a[1].X - a[0].X;
  results.handle_a = trim_right(record_a.HANDLE);
  results.handle_b = trim_right(record_b.HANDLE);
  // The moment-based kernels take double and Kendall's tau takes float, so the Y values are copied
  // in both precisions.
  std::vector<double> x_a, x_b;
  std::vector<float> data1, data2;
  for (int i = 0; i < results.n; ++i) {
    x_a.push_back(a[i].Y);
    x_b.push_back(b[i].Y);
    data1.push_back(a[i].Y);
    data2.push_back(b[i].Y);
  }
  results.acf_a = DACF(x_a, maxlag, between_lags);
  // Needs the autocorrelations from the line before, lags 0 .. maxlag included.
  results.pac_a = DPACF(results.acf_a.ac, maxlag, between_lags);
  results.acf_b = DACF(x_b, maxlag, between_lags);
  results.pac_b = DPACF(results.acf_b.ac, maxlag, between_lags);
  results.ccf = DCCF(x_a, x_b, maxlag, between_lags);
  results.secc = cross_correlation_errors(results.n, maxlag);
  results.tau = kendall_by_lag(data1, data2, maxlag, between_lags);
  return results;
}

std::vector<std::string> correlation_log_lines(const correlation_results& r) {
  std::vector<std::string> lines{" Delta Time Interval = " + trim(g15(r.dt))};
  append_series_report(lines, r.acf_a, r.pac_a, r.maxlag, true);
  append_series_report(lines, r.acf_b, r.pac_b, r.maxlag, false);
  lines.push_back("");
  lines.push_back("  Lag   CrossCovar      CrossCorr        S.E.");
  for (int k = -r.maxlag; k <= r.maxlag; ++k) {
    // Shifts the lag to a 0-based index: with maxlag = 3, lag -3 is at 0, lag 0 at 3 and lag 3 at
    // 6.
    const int at = k + r.maxlag;
    lines.push_back(i5(k) + g15(r.ccf.ccv[at]) + g15(r.ccf.cc[at]) + g15(r.secc[at]));
  }
  lines.push_back("");
  lines.push_back("  Lag       Kendall's Tau       S.E.");
  for (int k = -r.maxlag; k <= r.maxlag; ++k) {
    const kendall_result& tau = r.tau[k + r.maxlag];
    lines.push_back(i5(k) + "     " + g15(tau.tau) + g15(tau.sigma));
  }
  // Done once at the end, so the padded columns can be joined freely above and no line keeps
  // trailing blanks.
  for (std::string& line : lines) line = trim_right(line);
  return lines;
}

// Writes the script in drawing order: the legend, the partial autocorrelations on the left, then
// three panels stacked on the right. The right-hand panels share one horizontal range, so equal
// lags stand above one another, and the lowest carries the axis title.
void correlation_graph(graph_lines& lines, const correlation_results& r) {
  const int l = r.maxlag;
  const float span = lag_time(l, r.dt);
  // Half-width of the approximate 95% band for the partial autocorrelations of an uncorrelated
  // series, 2 / sqrt(n): 0.2 for n = 100.
  const double c = 2.0 / static_cast<double>(std::sqrt(static_cast<float>(r.n)));
  const std::string symmetric_range = g15(-span) + g15(span) + " 0 0";
  lines.add_lines({"ALLOCATE", " 15.7 12.1", "COLOR BLACK", "WINDOW BOX x_marker y_marker", " 1.2 7.8 1.2 4.8",
                   "STRING left", " 1.2 9.5 0. 0", "C.I. 95% Two-Sided", "COLOR GREEN", "STRING left",
                   " 1.2 9.1 0. 0", graph_text_line(r.handle_a), "COLOR BLUE", "STRING left", " 1.2 8.7 0. 0",
                   graph_text_line(r.handle_b)});
  // Partial autocorrelations.
  lines.add_lines({"COLOR BLACK", "AXIS X  no_high no_low", " 0. " + g15(span) + " 0 0", "STRING",
                   " 0.3 3.0 90. 0", "PACF", "AXIS Y no_high no_low", " -1.0 1.0 4 0", "STRING",
                   " 4.5 0.3 0. 0", "LAG (units of time)", "curve", " 2 3", " 0. 0.", g15(span) + " 0."});
  // Two horizontal lines from lag 0 to the largest lag, at +c and -c.
  for (double limit : {c, -c}) {
    lines.add_lines({"CURVE ", " 2 3", " 0.  " + g15(limit), point_line(span, limit)});
  }
  const std::pair<const char*, const std::vector<double>*> partials[] = {{"COLOR GREEN", &r.pac_a},
                                                                         {"COLOR blue", &r.pac_b}};
  for (const auto& [colour, pac] : partials) {
    lines.add_lines({colour, "CURVE ", curve_count(l)});
    // Starts at lag 1, where the partial autocorrelations begin, hence l points and not l + 1.
    for (int k = 1; k <= l; ++k) lines.add(point_line(lag_time(k, r.dt), (*pac)[k - 1]));
  }
  // The zero line spans negative lags too and is reused by the three right-hand panels; the left
  // panel draws its own from 0.
  const std::string zero_line[] = {"curve", " 2 3", g15(-span) + " 0.", g15(span) + " 0."};
  // Autocorrelations, drawn on both sides of lag 0; B's bars shifted by 0.2 dt.
  append_panel_axes(lines, " 9. 15.6 4.8 8.4", "AXIS X  no_numbers", symmetric_range, " 8.1 6.6 90. 0", "ACF");
  lines.add_lines(zero_line);
  const std::pair<const char*, const autocorrelation*> autos[] = {{"COLOR GREEN", &r.acf_a}, {"COLOR BLUE", &r.acf_b}};
  for (const auto& [colour, acf] : autos) {
    // Compares addresses, not contents, so two series with identical values are still told apart.
    const bool series_b = acf == &r.acf_b;
    lines.add_lines({colour, "CURVE ", curve_count(2 * l + 1)});
    // An autocorrelation is the same at k and -k, so the stored lags 0 .. l are mirrored through
    // the absolute value.
    for (int k = -l; k <= l; ++k) lines.add(point_line(lag_time(k, r.dt), acf->ac[std::abs(k)]));
    // One fewer than the curve has, since lag 0 has no standard error and is skipped below: l = 3
    // gives 7 points and 6 bars.
    lines.add_lines({"ERRORBARS ", curve_count(2 * l)});
    for (int k = -l; k <= l; ++k) {
      if (k == 0) continue;
      const int m = std::abs(k);
      // The shift keeps B's bars from covering A's: at k = 2 and dt = 0.5, A's bar stands at 1.0
      // and B's at 1.1.
      const float x = series_b ? (static_cast<float>(k) + 0.2f) * r.dt : lag_time(k, r.dt);
      // Two standard errors each way, about 95%: a value of 0.3 with error 0.1 gets a bar from 0.1
      // to 0.5.
      lines.add(bar_line(x, acf->ac[m] - 2 * acf->se[m - 1], acf->ac[m] + 2 * acf->se[m - 1]));
    }
  }
  // Cross-correlations.
  append_panel_axes(lines, " 9. 15.6 8.4 12.", "AXIS X  no_numbers", symmetric_range, " 8.1 10.2 90. 0", "CCF");
  lines.add_lines(zero_line);
  lines.add_lines({"CURVE ", curve_count(2 * l + 1)});
  for (int k = -l; k <= l; ++k) lines.add(point_line(lag_time(k, r.dt), r.ccf.cc[k + l]));
  // Lag 0 has a bar here, unlike in the panel above, because secc covers every lag from -l to l.
  lines.add_lines({"ERRORBARS ", curve_count(2 * l + 1)});
  for (int k = -l; k <= l; ++k) {
    const double cc = r.ccf.cc[k + l];
    lines.add(bar_line(lag_time(k, r.dt), cc - 2 * r.secc[k + l], cc + 2 * r.secc[k + l]));
  }
  // Kendall's tau.
  lines.add_lines({"COLOR BLACK", "WINDOW BOX x_marker y_marker", " 9.0 15.6 1.2 4.8", "COLOR BLACK",
                   "AXIS X  no_high no_low", symmetric_range, "STRING", " 8.1 3.0 90. 0", "Kendall's Tau",
                   "AXIS Y no_high no_low", " -1.0 1.0 4 0", "STRING", " 12.3 0.3 0. 0",
                   "LAG (units of time)"});
  lines.add_lines(zero_line);
  lines.add_lines({"curve", count_field(2 * l + 1, 5) + " 1"});
  for (int k = -l; k <= l; ++k) lines.add(point_line(lag_time(k, r.dt), r.tau[k + l].tau));
  lines.add_lines({"ERRORBARS ", curve_count(2 * l + 1)});
  for (int k = -l; k <= l; ++k) {
    const kendall_result& tau = r.tau[k + l];
    // sigma belongs to the n - |k| pairs of its own lag, so the bars widen towards both ends of
    // the panel.
    lines.add(bar_line(lag_time(k, r.dt), tau.tau - 2 * tau.sigma, tau.tau + 2 * tau.sigma));
  }
  lines.add("CLOSE");
}

}  // namespace tervalix
