// The signal-response graph and the progress display of a fit. The graph is
// one page: on the right the secretion, the weighted residuals and the
// response with the model over one time range; on the left, for every input
// in use, its series and the scatter of its spread input against its
// transformed value. The residuals stored on the way are the ones the
// residual tests after a fit read.
#include "sigresp/sr_plot.h"

#include <algorithm>
#include <cmath>

#include "graphics/graph_options.h"
#include "graphics/graph_text.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "sigresp/tambrel_dialog.h"
#include "sigresp/tambrel_fields.h"

namespace tervalix {
namespace {

// Series index of the response; it picks the response's columns in raw_data and its record in
// series.
constexpr int F = sr_state::kResponse;
constexpr const char* kPair = "(1X,1P,2G15.5)";
constexpr const char* kPairNoBlank = "(1P,2G15.5)";
constexpr const char* kRange = "(1X,1P,2G15.5,' 0 0')";
constexpr const char* kBar = "(1X,1P,3G15.5)";

struct plot_lines {
  std::string text;
  void add(const std::string& line) { text += line + '\n'; }
  template <class... Values>
  void put(const char* format, Values&&... values) {
    add(format_values(format, std::forward<Values>(values)...));
  }
};

// The row i counts from 1 in these three accessors, as do the row numbers stored in f_pointer.
double Xf(const sr_state& s, int i) { return s.raw_data(i, sr_state::x_column(F)); }
double Yf(const sr_state& s, int i) { return s.raw_data(i, sr_state::y_column(F)); }
double SDf(const sr_state& s, int i) { return s.raw_data(i, sr_state::dy_column(F)); }

// One record holds the time and both ends of the bar: Y = 10 with DY = 2 gives the ends 8 and 12.
void write_errorbars(plot_lines& out, const sr_state& s, int i) {
  out.put(kBar, Xf(s, i), Yf(s, i) - SDf(s, i), Yf(s, i) + SDf(s, i));
}

void write_secretion_panel(plot_lines& out, const sr_state& s, double xlo, double xhi) {
  const double* S = s.results.column(17);
  // Zero is part of both limits, so the axis includes it: values from 2 to 5 give 0 to 5, and
  // values from -3 to -1 give -3 to 0. The grid needs at least one row, because the result of the
  // search is dereferenced.
  double slo = std::min(0.0, *std::min_element(S, S + s.n_grid));
  double shi = std::max(0.0, *std::max_element(S, S + s.n_grid));
  // The limits can only meet when every value is zero; the axis then runs from 0 to 1 instead of
  // having no length.
  if (slo == shi) shi = slo + 1.0;
  out.add("ALLOCATE");
  out.add(" 17.3 11.0");
  // The label must be the same text that the #IFCHECKED line of the response panel names, so both
  // take it from kShowUnusedValues.
  out.add(trim_right(CHECK_BOX_LINE(".NOT.CHECKED", kShowUnusedValues)));
  out.add("WINDOW BOX x_marker y_marker");
  out.add(" 10.5 17.0 0.85 4.85");
  out.add("AXIS X no_low no_high");
  out.put(kRange, xlo, xhi);
  out.add("AXIS Y NO_LOW NO_HIGH");
  out.put(kRange, slo, shi);
  out.add("STRING");
  out.add(" 9.0 2.85 90. 0");
  out.add("SECRETION");
  out.add("STRING");
  out.add(" 13.86 0.25 0.0 0");
  out.add("TIME");
  out.add("COLOR RED");
  out.add("CURVE");
  out.put("(1X,I10,' 1')", s.n_grid);
  for (int j = 1; j <= s.n_grid; ++j) out.put(kPair, s.results(j, 1), s.results(j, 17));
  out.add("COLOR black");
}

void write_residual_panel(plot_lines& out, const sr_state& s, double xlo, double xhi) {
  // The largest magnitude sets an axis symmetric about zero: residuals of -0.5 and 2 give -2 to 2.
  // With no used points, or all residuals zero, it becomes -1 to 1.
  double R = 0.0;
  for (int u = 0; u < s.n_used; ++u) R = std::max(R, std::fabs(s.residuals[u]));
  if (R == 0.0) R = 1.0;
  out.add("WINDOW BOX x_marker y_marker");
  out.add(" 10.5 17. 4.85 6.5");
  out.add("STRING");
  out.add(" 9.0 5.675 90. 0");
  out.add("RESIDUALS");
  out.add("AXIS X no_numbers ");
  out.put(kRange, xlo, xhi);
  out.add("AXIS Y NO_LOW NO_HIGH");
  out.put(kRange, -R, R);
  out.add("POINTS");
  out.put("(I5,' 5')", s.n_used);
  // The sign is turned here because the stored residual is model minus Y. With a model of 8, Y =
  // 10 and DY = 2 the store holds -1 and the point is drawn at +1, so a measurement above the
  // model lies above the zero line.
  for (int u = 0; u < s.n_used; ++u) out.put(kPairNoBlank, Xf(s, s.f_pointer[u]), -s.residuals[u]);
  // The zero line spans the used points, or the whole range when none is used.
  const double from = s.n_used > 0 ? Xf(s, s.f_pointer[0]) : xlo;
  const double to = s.n_used > 0 ? Xf(s, s.f_pointer[s.n_used - 1]) : xhi;
  out.add("CURVE");
  out.add(" 2 1");
  out.put("(1P,G15.5,' 0.')", from);
  out.put("(1P,G15.5,' 0.')", to);
}

void write_response_panel(plot_lines& out, const sr_state& s, double xlo, double xhi) {
  // Both limits start from the first response row, so the series must have at least one.
  double flo = Yf(s, 1), fhi = Yf(s, 1);
  for (int i = 1; i <= s.n_f; ++i) {
    fhi = std::max(fhi, Yf(s, i) + SDf(s, i));
    flo = std::min(flo, Yf(s, i) - SDf(s, i));
  }
  // The model curve widens the range too, so a model that overshoots the error bars still fits the
  // axis.
  for (int j = 1; j <= s.n_grid; ++j) {
    fhi = std::max(fhi, s.results(j, 18));
    flo = std::min(flo, s.results(j, 18));
  }
  fhi = std::max(fhi, 0.0);
  flo = std::min(flo, 0.0);
  if (flo == fhi) fhi = flo + 1.0;
  out.add("WINDOW BOX x_marker y_marker");
  out.add(" 10.5 17. 6.5 10.5");
  out.add("STRING");
  out.add(" 9.0 8.5 90. 0");
  out.add(graph_text_line(trim_right(s.series[F].record.HANDLE)));
  out.add("AXIS X no_numbers ");
  out.put(kRange, xlo, xhi);
  out.add("AXIS Y NO_LOW NO_HIGH");
  out.put(kRange, flo, fhi);
  // The green bars cover every response row, used or not, and depend on the check box. The used
  // rows are written again in black after #ENDIF, outside the condition.
  out.add(std::string("#IFCHECKED \"") + kShowUnusedValues + "\"");
  out.add("COLOR GREEN");
  out.add("ERRORBARS");
  out.put("(1X,I10,' 1')", s.n_f);
  for (int i = 1; i <= s.n_f; ++i) write_errorbars(out, s, i);
  out.add("#ENDIF");
  out.add("COLOR black");
  out.add("ERRORBARS");
  out.put("(1X,I10,' 1')", s.n_used);
  for (int u = 0; u < s.n_used; ++u) write_errorbars(out, s, s.f_pointer[u]);
  out.add("COLOR RED");
  out.add("CURVE");
  out.put("(1X,I10,' 1')", s.n_grid);
  for (int j = 1; j <= s.n_grid; ++j) out.put(kPair, s.results(j, 1), s.results(j, 18));
  out.add("COLOR black");
}

// min and max of values, seeded so that an empty set keeps the seeds.
void widen(double value, double& lo, double& hi) {
  lo = std::min(lo, value);
  hi = std::max(hi, value);
}

// Draws two boxes side by side between the heights b and b + 2: the series over the shared time
// range ilo to ihi, and the scatter with ranges of its own.
void write_input_panels(plot_lines& out, const sr_state& s, int k, double b, double ilo, double ihi) {
  const int count = s.input_count[k];
  double ylo = 1.0E300, yhi = -1.0E300;
  for (int i = 1; i <= count; ++i) widen(s.raw_data(i, sr_state::y_column(k)), ylo, yhi);
  if (ylo == yhi) yhi += 1.0;
  double ulo = 1.0E300, uhi = -1.0E300, vlo = 1.0E300, vhi = -1.0E300;
  for (int j = 1; j <= s.n_grid; ++j) {
    // Each input owns a pair of result columns: k = 1 reads 3 and 4, k = 5 reads 15 and 16, just
    // below the secretion in 17.
    widen(s.results(j, 3 * k), ulo, uhi);
    widen(s.results(j, 3 * k + 1), vlo, vhi);
  }
  if (ulo == uhi) uhi = ulo + 1.0;
  // A nearly constant transformed value gets one unit of room on each side: a constant 0.4 is
  // drawn on an axis from -0.6 to 1.4.
  if (std::fabs(vhi - vlo) < 0.001) {
    vhi += 1.0;
    vlo -= 1.0;
  }
  // Odd inputs put their label at 0.70 and even ones at 0.45, which staggers the labels of
  // neighbouring inputs.
  const float label_x = static_cast<float>(k % 2) * 0.25f + 0.45f;
  out.add("WINDOW BOX x_marker y_marker");
  out.put("(' 1. 6.',2F6.1)", b, b + 2.0);
  out.add("AXIS Y no_numbers");
  out.put(kRange, ylo, yhi);
  out.add("STRING");
  out.put("(1X,2F6.1,' 90. 0')", label_x, b + 1.0);
  out.add(graph_text_line(trim_right(s.series[k].record.HANDLE)));
  // The lowest panel has b = 1 and the next ones 3, 5 and so on, so this test gives time numbers
  // to the bottom panel alone; the others share its range.
  out.add(b < 2.0 ? "AXIS X no_low no_high" : "AXIS X no_numbers");
  out.put(kRange, ilo, ihi);
  out.add("CURVE");
  out.put("(I6,' 1')", count);
  for (int i = 1; i <= count; ++i)
    out.put(kPairNoBlank, s.raw_data(i, sr_state::x_column(k)), s.raw_data(i, sr_state::y_column(k)));
  out.add("WINDOW BOX x_marker y_marker");
  out.put("(' 6.1 8. ',2F6.1)", b, b + 2.0);
  out.add("axis x no_numbers");
  out.put(kRange, ulo, uhi);
  out.add("axis y no_numbers");
  out.put(kRange, vlo, vhi);
  out.add("POINTS");
  out.put("(I5,' 14')", s.n_grid);
  for (int j = 1; j <= s.n_grid; ++j) out.put(kPairNoBlank, s.results(j, 3 * k), s.results(j, 3 * k + 1));
}

}  // namespace

void fill_sr_residuals(sr_state& state) {
  for (int u = 0; u < state.n_used; ++u) {
    // Residuals are packed by position in f_pointer, not by response row: with rows 2 and 5 in
    // use, residuals[0] belongs to row 2 and residuals[1] to row 5. Entries from n_used on keep
    // their old content.
    const int i = state.f_pointer[u];
    state.residuals[u] = (state.raw_data(i, sr_state::kModelColumn) - Yf(state, i)) / SDf(state, i);
  }
}

std::string sr_plot_text(const sr_state& s) {
  plot_lines out;
  // The range is taken from the first and last rows, not from a search, so it relies on grid and
  // response times in ascending order.
  const double xlo = std::min(s.results(1, 1), Xf(s, 1));
  const double xhi = std::max(s.results(s.n_grid, 1), Xf(s, s.n_f));
  write_secretion_panel(out, s, xlo, xhi);
  write_residual_panel(out, s, xlo, xhi);
  write_response_panel(out, s, xlo, xhi);
  // The inputs get a time range of their own, again from first and last rows. If no input is on,
  // the seeds stay but no panel uses them.
  double ilo = 1.0E300, ihi = -1.0E300;
  for (int k = 1; k <= kSrInputs; ++k) {
    if (!s.input_on[k]) continue;
    ilo = std::min(ilo, s.raw_data(1, sr_state::x_column(k)));
    ihi = std::max(ihi, s.raw_data(s.input_count[k], sr_state::x_column(k)));
  }
  double b = 1.0;
  // Counting down stacks the panels from the bottom without gaps: with inputs 1 and 3 on, input 3
  // stands at b = 1 and input 1 at b = 3.
  for (int k = kSrInputs; k >= 1; --k) {
    if (!s.input_on[k]) continue;
    write_input_panels(out, s, k, b, ilo, ihi);
    b += 2.0;
  }
  out.add("CLOSE");
  return out.text;
}

void WRITE_SR_PLOT(sr_state& state) {
  // The residuals must be stored before the text is built, because the residual panel reads them
  // from the state.
  fill_sr_residuals(state);
  std::string name = trim_right(session_files().graphics_file);
  write_file_noting_failure(name, sr_plot_text(state), kGraphicsFileDurability);
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
}

void FIT_PROGRESS(sr_state& state) {
  const SR_PARAMETERS& table = state.parameters;
  // Parameters held fixed are passed over, as are those with no row in the grid (grid_row 0).
  for (int i = 1; i <= table.n_parameters; ++i)
    if (table.fit_flag[i] && table.grid_row[i] > 0)
      tambrel::kTambrelDialog.put_grid_cell_double(kSrParameterGrid, 1, table.grid_row[i], table.value[i], "(1pg16.6)");
  // The graph shows the results and the model column as they stand; nothing here evaluates the
  // model for the new values.
  WRITE_SR_PLOT(state);
  REDRAW_GRAPH();
}

}  // namespace tervalix
