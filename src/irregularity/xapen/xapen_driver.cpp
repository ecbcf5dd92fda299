// The cross-approximate entropy driver (algorithm row 14): dialog 133 with
// the series pair, R and the Monte-Carlo cycles, the commands XAPEN_CALCULATE
// and XApEn_PRINT, and the calculation's listing, log lines, result lines and
// hits graph.
#include <string>
#include <vector>

#include "irregularity/core/approximate_entropy.h"
#include "irregularity/irregularity_drivers.h"
#include "irregularity/series_pair.h"
#include "irregularity/xapen/xapen_report.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"

namespace tervalix {

namespace {

// Runs the cross-ApEn analysis: takes two series, R and a cycle count, has the Monte-Carlo
// calculation done and puts its results into the dialog, the log, a listing file and a graph.
// xapen_driver makes one xapen_run, whose steps pair_driver_interface calls: start first, then
// fill and reload when data sets change, and act_on for the driver's own events. A replayed
// command is first written into the dialog, so both routes read their input there. reload hides
// the Print button, and a finished calculation enables it.
constexpr int kDialog = ui::cross_approximate_entropy::kDialog;
constexpr const char* kXApEnPrintKeyword = "XApEn_PRINT";
constexpr int kRField = ui::cross_approximate_entropy::kRValue;
constexpr int kCyclesField = ui::cross_approximate_entropy::kCycles;
namespace line = ui::cross_approximate_entropy;
// fill blanks these fields; one left out would keep its text from an earlier calculation when the
// menus are filled anew.
constexpr int kResultFields[] = {line::kXapenM1, line::kNoiseM1,    line::kRandomM1,   line::kRatioM1,
                                 line::kFreeLine1, line::kFreeLine2, line::kXapenM2,  line::kNoiseM2,
                                 line::kRandomM2, line::kRatioM2,   line::kFreeLine3, line::kFreeLine4};
const std::string kAnalysis = "Cross-ApEn";

// The arguments of XAPEN_CALCULATE: the series pair (chosen in the menus),
// R and the MC Cycles.
struct xapen_arguments {
  int a = 1, b = 2;
  double r = 0.2;
  int cycles = 1000;
};

const command_table<xapen_arguments>& xapen_command() {
  using P = xapen_arguments;
  // Built once, at the first call, and shared by the argument checks, replay, recording and the
  // declaration, so a changed limit or argument order reaches all of them.
  static const command_table<P> table{
      {"XAPEN_CALCULATE", false, ""},
      series_pair_arguments<P>(
          {argument<&P::r>({"R", 0.01, 0.99}).in(number_field(kRField)).shown("(1pg15.3)").recorded_as("(1PG15.5)"),
           argument<&P::cycles>({"MC Cycles", 3, 10000}).in(number_field(kCyclesField)).recorded_as("(I10)")})};
  return table;
}

// The arguments as the dialog holds them.
xapen_arguments dialog_arguments(const DialogHandle& dialog) {
  xapen_arguments arguments{menu_series(dialog, kSeriesMenuA), menu_series(dialog, kSeriesMenuB)};
  take_arguments(xapen_command(), arguments);
  return arguments;
}

// The dialog's inputs: the series pair and the texts of R and MC Cycles.
struct xapen_inputs {
  // R and the cycles are compared as text, so 0.2 changed to 0.20 counts as an edit.
  int a = 0, b = 0;
  std::string r, cycles;
  bool operator==(const xapen_inputs&) const = default;
};

xapen_inputs dialog_inputs(const DialogHandle& dialog) {
  return {menu_series(dialog, kSeriesMenuA), menu_series(dialog, kSeriesMenuB), dialog.get_field_text(kRField),
          dialog.get_field_text(kCyclesField)};
}

struct xapen_state {
  // A reference, so sets chosen here stay chosen for the next analysis that holds the same pair.
  series_pair& pair;
  DialogHandle dialog{};
  series_copy a{}, b{};
  int sets_in_menus = 0;
  std::string listing_name{};
  // The inputs as the last reload or calculation took them: a field event
  // that leaves them so (the focus moved on, nothing edited) reloads nothing
  // and keeps the results with their Print Results button.
  xapen_inputs taken{};
};

void show_xapen_dialog(const xapen_state& state) {
  state.dialog.show(DialogShowKind::kModeless, 0, 0);
  enable_field_change_events(true);
}

void fill(xapen_state& state, analysis_context& context) {
  for (int field : kResultFields) state.dialog.put_field_text(field, std::string(26, ' '));
  // The loop compares this count with the loaded sets on each pass; were it not updated here, the
  // menus would be filled again every time and the driver's events would never reach act_on.
  state.sets_in_menus = context.set_count();
  fill_series_menus(context, state.dialog, state.pair);
}

// Both series copied from the menus, B made current, the data graph drawn.
void reload(xapen_state& state, analysis_context& context, working_copy& current) {
  // The listing belongs to the last calculation, while the series are about to be taken anew, so
  // its button goes until the next result.
  state.dialog.set_field_state(kPrintButton, FieldState::kHidden);
  state.pair.a = menu_series(state.dialog, kSeriesMenuA);
  state.a.load(context, state.pair.a);
  state.pair.b = menu_series(state.dialog, kSeriesMenuB);
  context.select_set(state.pair.b);
  state.b.load(context, state.pair.b);
  current.load();
  show_pair_data_graph(state.a, state.b);
  state.taken = dialog_inputs(state.dialog);
}

// Reads the four argument lines of a replayed XAPEN_CALCULATE into the dialog.
bool replay_calculation(const xapen_state& state) {
  xapen_arguments arguments;
  // A failed replay returns before the dialog is touched.
  if (!replay_arguments(xapen_command(), arguments)) return false;
  select_menu_series(state.dialog, kSeriesMenuA, arguments.a);
  select_menu_series(state.dialog, kSeriesMenuB, arguments.b);
  show_arguments(xapen_command(), arguments);
  return true;
}

// The calculation and its listing, log lines, result lines and graph; false
// when the user stopped it.
bool write_results(const xapen_state& state, analysis_context& context, double r, int cycles) {
  // A's length serves as the index limit for B too; load_menu_pair has let through only pairs of
  // equal length.
  const int n = static_cast<int>(state.a.points.size());
  std::vector<double> u, uu, v, vv;
  for (int i = 0; i < n; ++i) {
    u.push_back(state.a.points[i].Y);
    uu.push_back(state.a.points[i].DY);
    v.push_back(state.b.points[i].Y);
    vv.push_back(state.b.points[i].DY);
  }
  xapen_results results;
  // A stop ends here, before the listing, the result fields or the graph are touched, so those of
  // the last calculation stay.
  if (!computed_unless_stopped(kAnalysis, [&](const between_steps& look) {
        const uniform_source uniform = [&context] { return context.random().uniform(); };
        results = cross_apen_monte_carlo(u, uu, v, vv, r, cycles, uniform, look);
      })) {
    return false;
  }
  std::string listing;
  for (const std::string& line : xapen_listing_heading(state.a.record.FILENAME, state.b.record.FILENAME, r, cycles)) {
    listing += line + "\n";
  }
  for (const xapen_line& line : xapen_result_lines(r, n, results)) {
    context.log(line.text);
    if (line.field != 0) state.dialog.put_field_text(line.field, line.text);
    listing += "     " + line.text + "\n";
  }
  // A failed listing is reported but does not end the work: the hits are still logged and drawn,
  // and the calculation counts as finished.
  if (!write_file_atomically(state.listing_name, listing, kListingDurability)) {
    context.fail("The X_ApEn listing could not be written to\r" + state.listing_name, "Cross-Approximate-Entropy");
  }
  for (const std::string& line : xapen_hits_log_lines(results.hits, n)) context.log(line);
  // Reading points 0 and 1 relies on calculate's demand for at least 3 points. The step comes from
  // these two times alone: 0 and 10 give 10.
  const float dt = state.a.points[1].X - state.a.points[0].X;
  show_session_graph([&](graph_lines& lines) { xapen_hits_graph(lines, results.hits, n, dt); });
  return true;
}

void calculate(xapen_state& state, analysis_context& context, const driver_event& event) {
  if (event.from_command_file() && !replay_calculation(state)) return;
  xapen_arguments arguments = dialog_arguments(state.dialog);
  // The numbers are checked before anything is loaded, so a refused R leaves the pair and the
  // copies as they were.
  if (!arguments_accepted(xapen_command(), arguments)) return;
  const int cycles = arguments.cycles;
  const double r = arguments.r;
  if (!load_menu_pair(context, state.dialog, state.pair, state.a, state.b, kAnalysis)) return;
  if (state.a.points.size() < 3) {
    context.box(kButtonsOk, kIconInformation, kAnalysis + " requires at least 3 data points.",
                "Please get more data.");
    context.fail(kAnalysis + " requires at least 3 data points.");
    return;
  }
  // The heading is logged before the calculation, so it remains in the log when the user stops the
  // run.
  for (const std::string& line : xapen_log_heading(state.a.record.FILENAME, state.b.record.FILENAME, r, cycles)) {
    context.log(line);
  }
  if (!write_results(state, context, r, cycles)) return;
  // Only a finished calculation is recorded, with the set numbers that load_menu_pair stored in
  // the pair.
  arguments.a = state.pair.a;
  arguments.b = state.pair.b;
  record_arguments(xapen_command(), arguments);
  state.dialog.set_field_state(kPrintButton, FieldState::kEnabled);
  // Marks these inputs as dealt with, so that a field event without an edit does not reload and
  // hide the button just enabled.
  state.taken = dialog_inputs(state.dialog);
}

}  // namespace

command_declaration xapen_command_declaration() { return xapen_command().declaration(); }

namespace {

// One run of the analysis on the pair, which outlives it.
struct xapen_run {
  xapen_state state;
  working_copy current{};
};

bool start(xapen_run& run, analysis_context& context) {
  // Tested first, so a refusal returns before a scratch file is named or the dialog on show is
  // hidden.
  if (lacks_two_series(context, kAnalysis)) return false;
  xapen_state& state = run.state;
  state.listing_name = NEW_SCRATCH_FILE("", ".lst");
  // B starts at the current set while A keeps its number: with 1 and 2 kept and set 3 current, the
  // menus show 1 and 3. This must precede fill, which selects from the pair, and reload, which
  // reads the menus back.
  state.pair.b = context.current_set();
  hide_dialog();
  state.dialog = load_dialog(kDialog);
  set_dialog_ranges(xapen_command().declaration());
  show_xapen_dialog(state);
  fill(state, context);
  reload(state, context, run.current);
  return true;
}

void act_on(xapen_run& run, analysis_context& context, const driver_event& event) {
  xapen_state& state = run.state;
  if (event.type == kEventFieldChanged) {
    // Moving onto either button must not reload: that would hide the Print button being reached
    // for, and calculate reads the dialog itself.
    const bool onto_a_button = event.message.value2 == kPrintButton || event.message.value2 == kPairCalculateButton;
    if (!onto_a_button && dialog_inputs(state.dialog) != state.taken) reload(state, context, run.current);
  } else if (event.is(kPrintButton, kXApEnPrintKeyword)) {
    print_listing(kXApEnPrintKeyword, " ", " ", state.listing_name);
  } else if (event.is_control(kPairCalculateButton) || event.mentions_command(xapen_command().heading.keyword)) {
    calculate(state, context, event);
  }
}

}  // namespace

driver_interface xapen_driver(series_pair& pair) {
  // The run is owned by the step closures and by the pointer to current, which points at that
  // member but shares ownership of the whole run. So the dialog handle and the set count, passed
  // by reference, stay alive with them.
  auto run = std::make_shared<xapen_run>(xapen_state{pair});
  return pair_driver_interface(run->state.dialog, pair, std::shared_ptr<working_copy>(run, &run->current),
                               run->state.sets_in_menus,
                               {[run](analysis_context& context) { return start(*run, context); },
                                [run] { show_xapen_dialog(run->state); },
                                [run](analysis_context& context) { fill(run->state, context); },
                                [run](analysis_context& context) { reload(run->state, context, run->current); },
                                [run](analysis_context& context, const driver_event& event) {
                                  act_on(*run, context, event);
                                }});
}

void X_APEN_ANALYSIS(int row, series_pair& pair) {
  run_driver(row, [&pair](int) { return xapen_driver(pair); });
}

// The driver function holds its own share of the pair, so the chosen sets last between visits,
// while the dialog handle, the copies and the listing name are new in each run.
analysis_entry xapen_analysis(const std::shared_ptr<series_pair>& pair) {
  return {.key = "X_ApEn",
          .title = "Cross Approxiamte Entropy",
          .needs_two_sets = true,
          .two_sets_name = "Cross-ApEn",
          .guide_page = "16_xapen.md",
          .driver = [pair](int) { return xapen_driver(*pair); },
          .commands = {xapen_command_declaration()}};
}

}  // namespace tervalix
