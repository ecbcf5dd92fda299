// The single cosine analysis driver (row 6, dialog 126): its working copy of
// the current data set, the event loop with Calculate, Subtract Results,
// Reset Data, Print and View Results, Store Data and a click in the scan
// panel, and the commands COSINE_CALCULATE (five argument lines),
// COSINE_SUBTRACT and STORE_RESULTS that it records and replays.

#include "graphics/crosshair.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "resources/dialog_fields.h"
#include "rhythm/core/cosine_fit.h"
#include "rhythm/core/lsfit2.h"
#include "rhythm/cosine/cosine_report.h"
#include "rhythm/rhythm_drivers.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"

namespace tervalix {

namespace {

constexpr int kCosineDialog = ui::cosine_analysis::kDialog;
constexpr int kParameterGrid = ui::cosine_analysis::kParameters;
constexpr int kResultLine1 = ui::cosine_analysis::kResult1;
constexpr int kResultLine2 = ui::cosine_analysis::kResult2;
constexpr int kSubtractButton = ui::cosine_analysis::kSubtract;
constexpr int kResetButton = ui::cosine_analysis::kReset;
constexpr int kStoreDataButton = ui::cosine_analysis::kStore;  // "Store Data"
constexpr int kValueColumn = 1;
constexpr int kFitColumn = 2;
constexpr const char* kValueFormat = "(1PG15.5)";
constexpr std::string_view kCalculateKeyword = "COSINE_CALCULATE";
constexpr std::string_view kSubtractKeyword = "COSINE_SUBTRACT";
constexpr int kScanPanel = 1;

struct cosine_driver {
  DialogHandle dialog;
  std::string listing;
  driver_event event;
  working_copy copy;
  cosine_fit_state fit;
};

// The five argument lines of COSINE_CALCULATE, one a row of the grid: its
// value (or "<default>" to keep it; the Period row then holds the scan's best
// period) and its Fit flag.
// The fit computes in double precision: a value's bound is where its text in
// the history would lose the E of its exponent.
constexpr double kLargestCosineValue = 1.0E99;

const command_table<cosine_fit_state>& cosine_command() {
  using P = cosine_fit_state;
  const auto value = [](auto argument, int row) {
    return argument.in(grid_cell(kParameterGrid, row, kValueColumn)).shown(kValueFormat).recorded_as("(1X,1P,G15.6)");
  };
  const auto fit = [](auto argument, int row) {
    return argument.logical().on_same_line().in(grid_check_box(kParameterGrid, row, kFitColumn));
  };
  static const command_table<P> table{
      {kCalculateKeyword, true, ""},
      {value(argument<&P::grid_values, 0>({"Period", 0.0, kLongestTime, true}), 1),
       fit(argument<&P::grid_flags, 0>({"Fit Period"}), 1),
       value(argument<&P::grid_values, 1>({"Amplitude", -kLargestCosineValue, kLargestCosineValue}), 2),
       fit(argument<&P::grid_flags, 1>({"Fit Amplitude"}), 2),
       value(argument<&P::grid_values, 2>({"Phase", -kLongestTime, kLongestTime}), 3),
       fit(argument<&P::grid_flags, 2>({"Fit Phase"}), 3),
       value(argument<&P::grid_values, 3>({"Mean", -kLargestCosineValue, kLargestCosineValue}), 4),
       fit(argument<&P::grid_flags, 3>({"Fit Mean"}), 4),
       value(argument<&P::grid_values, 4>({"Slope", -kLargestCosineValue, kLargestCosineValue}), 5),
       fit(argument<&P::grid_flags, 4>({"Fit Slope"}), 5)}};
  return table;
}

void put_grid(cosine_fit_state& s) { show_arguments(cosine_command(), s); }

void show_graph(const cosine_driver& d) {
  std::string name = session_files().graphics_file;
  write_file_noting_failure(name, cosine_graph(d.copy.record, d.copy.points, d.fit), kGraphicsFileDurability);
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
}

// The reference fit of the mean could not be made: no scan, and no fit of
// this copy is stored.
void report_reference_failure(const cosine_fit_state& s, analysis_context& context) {
  const std::string code = trim(format_values("(I20)", s.reference_error));
  const std::string cause = lsfit2_error_cause(s.reference_error);
  const std::string text = "The mean could not be fitted: LSFIT2 return error code = " + code + ".\n" + cause +
                           "\nThere is no period scan, and no results are stored.";
  context.log("ERROR In COSINE_ANALYSIS: the mean could not be fitted, LSFIT2 return error code = " + code + ". " +
              cause);
  context.fail(text, "ERROR In COSINE_ANALYSIS");
}

// Every fit of the copy needs each of its concentrations.
bool series_usable(const cosine_driver& d) { return analysable_series(d.copy.record, d.copy.points, "Cosine"); }

// The initial analysis of the working copy and its graph; a series with a
// missing concentration has neither.
void reanalyse(cosine_driver& d, analysis_context& context) {
  d.dialog.put_field_text(kHandleField, d.copy.record.HANDLE);
  context.log("");
  context.log("Cosine Analysis of " + trim(d.copy.record.HANDLE));
  if (!series_usable(d)) {
    d.fit = cosine_fit_state{};
    return;
  }
  // The period scan takes N^2 steps: a long series can be stopped in it.
  if (!computed_unless_stopped("Cosine", [&d](const between_steps& look) {
        cosine_initial_analysis(d.fit, d.copy.points, look);
      })) {
    d.fit = cosine_fit_state{};
    return;
  }
  if (d.fit.reference_error != 0) report_reference_failure(d.fit, context);
  put_grid(d.fit);
  show_graph(d);
}

void load(cosine_driver& d, analysis_context& context) {
  d.fit.results_available = false;
  d.fit.fit_curve_shown = false;
  d.dialog.put_field_text(kResultLine1, " ");
  d.dialog.put_field_text(kResultLine2, " ");
  d.copy.load();
  d.copy.has_results = false;  // Store Data waits for a fit
  reanalyse(d, context);
}

// The five argument lines of a replayed COSINE_CALCULATE. False, with the
// grid unchanged, when a value is refused.
bool replay_calculate(cosine_driver& d) {
  cosine_fit_state replayed = d.fit;
  double best = 0.0;
  if (best_scan_period(replayed, best)) replayed.grid_values[kPeriod - 1] = best;
  if (!replay_arguments(cosine_command(), replayed)) return false;
  d.fit.grid_values = replayed.grid_values;
  d.fit.grid_flags = replayed.grid_flags;
  put_grid(d.fit);
  return true;
}

// Stores the fit's parameters and percent in the copy's cosine results and
// the copy into the set at once.
void store_fit_parameters(cosine_driver& d, analysis_context& context) {
  data_set_record& record = d.copy.record;
  for (int k = 1; k <= kCosineParameters; ++k) record.REAL(kFirstCosineReal + k - 1) = static_cast<float>(d.fit.fit[k - 1]);
  record.REAL(kLastCosineReal) = static_cast<float>(cosine_percent(d.fit));
  context.put_parameters(d.copy.set, record);
}

void calculate(cosine_driver& d, analysis_context& context) {
  cosine_fit_state& s = d.fit;
  d.copy.has_results = false;
  if (!series_usable(d)) return;
  take_arguments(cosine_command(), s);
  if (!arguments_accepted(cosine_command(), s)) return;
  record_arguments(cosine_command(), s);
  {
    const busy_cursor busy;
    cosine_user_fit(s);
  }
  d.copy.has_results = s.results_available;
  const cosine_fit_report report = report_cosine_fit(s);
  std::string listing = " Cosine Analysis of " + trim(d.copy.record.HANDLE) + "\n";
  for (const std::string& line : report.lines) listing += " " + line + "\n";
  write_file_noting_failure(d.listing, listing, kListingDurability);
  d.dialog.put_field_text(kResultLine1, report.line1001);
  d.dialog.put_field_text(kResultLine2, report.line1002);
  if (cosine_fit_succeeded(s)) {
    if (s.reference_error == 0) store_fit_parameters(d, context);
    context.log("");
  }
  for (const std::string& line : report.lines) context.log(line);
  put_grid(s);
  show_graph(d);
}

// A press in the scan panel fits at the period under the pointer.
void pick_period(cosine_driver& d, analysis_context& context) {
  float time = 0.0f;
  float unused = 0.0f;
  int window = 0;
  TRACK_CROSSHAIR(d.event.message.x, d.event.message.y, time, unused, window);
  if (window != kScanPanel) return;
  d.fit.results_available = false;
  d.fit.grid_values[kPeriod - 1] = time;
  d.dialog.put_grid_cell_double(kParameterGrid, kValueColumn, kPeriod, time, kValueFormat);
  calculate(d, context);
}

void subtract(cosine_driver& d, analysis_context& context) {
  record_command(std::string(kSubtractKeyword));
  context.log("");
  context.log(std::string(kSubtractKeyword));
  for (int k = 1; k <= kCosineParameters; ++k)
    d.fit.grid_values[k - 1] = d.dialog.get_grid_cell_double(kParameterGrid, kValueColumn, k);
  cosine_subtract(d.fit, d.copy.record, d.copy.points);
  reanalyse(d, context);
}

// Subtract needs a fit that is still on show: after a subtraction (or a
// re-analysis) the grid holds starting estimates, not a fitted cosine.
bool subtract_allowed(const cosine_fit_state& s) { return s.results_available && s.fit_curve_shown; }

// The driver's own buttons and commands, in the order they are tested.
void act(cosine_driver& d, analysis_context& context) {
  const driver_event& e = d.event;
  const bool results = d.fit.results_available;
  if (e.is_control(kResetButton)) {
    load(d, context);
  } else if (e.is_command(kCalculateKeyword)) {
    d.copy.has_results = false;  // results belong to the command that made them: a refused one leaves none
    if (replay_calculate(d)) calculate(d, context);
  } else if (e.is_control(kCalculateButton)) {
    calculate(d, context);
  } else if (e.is_control(kPrintButton)) {
    if (results) print_listing("", d.copy.record.FILESUBTYPE, d.copy.record.FILENAME, d.listing);
  } else if (e.is_control(kViewButton)) {
    if (results) view_listing("", d.listing);
  } else if (e.is(kSubtractButton, kSubtractKeyword)) {
    if (subtract_allowed(d.fit)) subtract(d, context);
  } else if (e.is(kStoreDataButton, kStoreResultsKeyword)) {
    // Recorded, so that a replayed session stores the same copy.
    store_results(d.copy);
  }
}

void enable_result_buttons(const cosine_driver& d) {
  const cosine_fit_state& s = d.fit;
  for (int id : {kViewButton, kPrintButton, kStoreDataButton}) {
    d.dialog.set_field_state(id, s.results_available ? FieldState::kEnabled : FieldState::kDisabled);
  }
  d.dialog.set_field_state(kSubtractButton, subtract_allowed(s) ? FieldState::kEnabled : FieldState::kDisabled);
}

}  // namespace

command_declaration cosine_command_declaration() { return cosine_command().declaration(); }

namespace {

void start(cosine_driver& d, analysis_context& context) {
  d.listing = NEW_SCRATCH_FILE("", ".lst");
  hide_dialog();
  d.dialog = load_dialog(kCosineDialog);
  set_dialog_ranges(cosine_command().declaration());
  enable_field_change_events(false);
  for (int k = 1; k <= kCosineParameters; ++k)
    d.dialog.set_grid_row_label(kParameterGrid, k, trim(cosine_labels()[k - 1]));
  load(d, context);
}

void show_dialog(const cosine_driver& d) {
  enable_result_buttons(d);
  d.dialog.show(DialogShowKind::kModeless, 0, 0);
}

void act_on(cosine_driver& d, analysis_context& context, const driver_event& event, driver_pass pass) {
  d.event = event;
  switch (pass) {
    case driver_pass::kLeave:
    case driver_pass::kBooksHandled:
      break;
    case driver_pass::kSpreadsheetDone:
      d.dialog.select();
      reanalyse(d, context);
      break;
    case driver_pass::kDataSetChanged:
      load(d, context);
      break;
    case driver_pass::kMouseDown:
      pick_period(d, context);
      break;
    case driver_pass::kOwnEvent:
      act(d, context);
      break;
  }
}

}  // namespace

driver_interface make_cosine_driver(int /*row*/) {
  return dialog_driver(std::make_shared<cosine_driver>(), start, show_dialog, act_on);
}

void COSINE_ANALYSIS(int row) { run_driver(row, make_cosine_driver); }

analysis_entry cosine_analysis() {
  return {.key = "Cosine",
          .title = "Single Cosine Analysis",
          .guide_page = "08_cosine.md",
          .driver = make_cosine_driver,
          .commands = {cosine_command_declaration()}};
}

}  // namespace tervalix
