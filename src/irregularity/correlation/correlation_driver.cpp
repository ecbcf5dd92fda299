// The correlation analysis driver (algorithm row 5): dialog 135 with the
// series pair and the largest lag, the command CORR_CALCULATE, and the log
// report and graph of the auto- and cross-correlations and Kendall's tau.
#include <algorithm>
#include <string>

#include "irregularity/correlation/correlation_report.h"
#include "irregularity/irregularity_drivers.h"
#include "irregularity/series_pair.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"

namespace tervalix {

namespace {

// Runs the correlation analysis as an event-driven dialog that can equally be replayed from a
// command file. start loads and fills the dialog, then act_on sends each event either to reload,
// which copies and draws the chosen series, or to calculate. calculate checks the arguments,
// limits the lag, computes, and then records, logs and graphs the result. Everything shares one
// correlation_run, held by the callbacks that correlation_driver hands out, while the series pair
// belongs to the caller.
constexpr int kDialog = ui::cross_correlation::kDialog;
constexpr int kMaxLagField = ui::cross_correlation::kMaxLag;
const std::string kAnalysis = "Cross-Correlation";

// The arguments of CORR_CALCULATE: the series pair (chosen in the menus) and
// the largest lag.
struct correlation_arguments {
  // These defaults also apply when the struct is assigned from a shorter list, as calculate does
  // with the two menu choices.
  int a = 1, b = 2;
  int lag = 1;
};

// The table is built on the first call and then shared, so replaying, checking, recording and the
// declaration all use the same definition. The limit of 1000000 is just a bound on the entry;
// calculate lowers the lag further to fit the data.
const command_table<correlation_arguments>& correlation_command() {
  using P = correlation_arguments;
  static const command_table<P> table{
      {"CORR_CALCULATE", false, ""},
      series_pair_arguments<P>(
          {argument<&P::lag>({"Max Lag", 1, 1000000}).in(number_field(kMaxLagField)).recorded_as("(I10)")})};
  return table;
}

// What one run remembers between events. pair is a reference, so choices made here are seen by its
// owner, who must keep it alive for the whole run.
struct correlation_state {
  series_pair& pair;
  DialogHandle dialog{};
  series_copy a{}, b{};
  int sets_in_menus = 0;
};

// Used both by start and by the driver interface to bring the dialog up. Field-change events are
// switched on here because act_on relies on them to reload the series.
void show_correlation_dialog(const correlation_state& state) {
  state.dialog.show(DialogShowKind::kModeless, 0, 0);
  enable_field_change_events(true);
}

void fill(correlation_state& state, analysis_context& context) {
  // Remembers the number of sets for which the menus were filled; the driver interface is given
  // this count too.
  state.sets_in_menus = context.set_count();
  fill_series_menus(context, state.dialog, state.pair);
}

// B of the pair becomes current; both series are copied from the menus and drawn.
void reload(correlation_state& state, analysis_context& context, working_copy& current) {
  context.select_set(state.pair.b);
  state.pair.a = menu_series(state.dialog, kSeriesMenuA);
  state.a.load(context, state.pair.a);
  state.pair.b = menu_series(state.dialog, kSeriesMenuB);
  state.b.load(context, state.pair.b);
  current.load();
  show_pair_data_graph(state.a, state.b);
}

void calculate(correlation_state& state, analysis_context& context, const driver_event& event) {
  correlation_arguments arguments;
  if (event.from_command_file()) {
    // A replay puts its arguments into the menus and the dialog first, so that from here on both
    // ways of starting follow the same path and read the same places.
    if (!replay_arguments(correlation_command(), arguments)) return;
    select_menu_series(state.dialog, kSeriesMenuA, arguments.a);
    select_menu_series(state.dialog, kSeriesMenuB, arguments.b);
    show_arguments(correlation_command(), arguments);
  }
  // The assignment names two members, so lag falls back to 1 and a replayed lag does not carry
  // over in the struct; take_arguments completes it.
  arguments = {menu_series(state.dialog, kSeriesMenuA), menu_series(state.dialog, kSeriesMenuB)};
  take_arguments(correlation_command(), arguments);
  if (!arguments_accepted(correlation_command(), arguments)) return;
  int lag = arguments.lag;
  if (!load_menu_pair(context, state.dialog, state.pair, state.a, state.b, kAnalysis)) return;
  // The length is read from A, and correlate_series indexes B up to the same n, so both copies
  // must be equally long by now.
  const int n = static_cast<int>(state.a.points.size());
  const int asked_lag = lag;
  // At half the length, every lag keeps at least n / 2 overlapping points: n = 101 with 80 asked
  // gives 50. With n = 0 or 1 the result is 0 and the series are refused, which also ensures the
  // two points that correlate_series reads for the time step.
  lag = std::min(n / 2, lag);
  if (lag < 1) {
    refuse_series(context, kAnalysis + " requires a largest lag of at least 1", "and at least two data points.");
    return;
  }
  state.dialog.put_field_integer(kMaxLagField, lag);
  // The lag actually used is recorded, so a replay logs no such note.
  if (lag < asked_lag) {
    context.log("Maximum lag " + std::to_string(asked_lag) + " lowered to " + std::to_string(lag) +
                ", half of the " + std::to_string(n) + " data points.");
  }
  correlation_results results;
  // look is called between lags. When the calculation is stopped, the function returns before
  // anything is recorded, logged or drawn.
  if (!computed_unless_stopped(kAnalysis, [&](const between_steps& look) {
        results = correlate_series(state.a.record, state.a.points, state.b.record, state.b.points, lag, look);
      })) {
    return;
  }
  // Taken from state.pair and the lowered lag, so the record describes what was computed and not
  // what was asked.
  arguments = {state.pair.a, state.pair.b, lag};
  record_arguments(correlation_command(), arguments);
  for (const std::string& line : {std::string(), std::string("Correlation Analysis"),
                                  "A-series=" + trim_right(state.a.record.FILENAME),
                                  "B-series=" + trim_right(state.b.record.FILENAME)}) {
    context.log(line);
  }
  for (const std::string& line : correlation_log_lines(results)) context.log(line);
  show_session_graph([&results](graph_lines& lines) { correlation_graph(lines, results); });
}

}  // namespace

command_declaration correlation_command_declaration() { return correlation_command().declaration(); }

namespace {

// One run of the analysis on the pair, which outlives it.
struct correlation_run {
  correlation_state state;
  working_copy current{};
};

bool start(correlation_run& run, analysis_context& context) {
  // Tested before the dialog is touched, so a refused start leaves the screen as it was.
  if (lacks_two_series(context, kAnalysis)) return false;
  correlation_state& state = run.state;
  hide_dialog();
  state.dialog = load_dialog(kDialog);
  set_dialog_ranges(correlation_command().declaration());
  show_correlation_dialog(state);
  // The menus must be filled before reload, which reads the chosen series back from them.
  fill(state, context);
  reload(state, context, run.current);
  return true;
}

// A changed field reloads and redraws but does not calculate; calculation waits for the button or
// for the command's keyword. Other events are ignored.
void act_on(correlation_run& run, analysis_context& context, const driver_event& event) {
  if (event.type == kEventFieldChanged) {
    reload(run.state, context, run.current);
  } else if (event.is_control(kPairCalculateButton) || event.mentions_command(correlation_command().heading.keyword)) {
    calculate(run.state, context, event);
  }
}

}  // namespace

driver_interface correlation_driver(series_pair& pair) {
  // Every callback below holds a share of the run, so it lives as long as any of them does.
  auto run = std::make_shared<correlation_run>(correlation_state{pair});
  // The aliasing shared_ptr points at current but owns the whole run, so a holder of the working
  // copy keeps the state alive as well.
  return pair_driver_interface(run->state.dialog, pair, std::shared_ptr<working_copy>(run, &run->current),
                               run->state.sets_in_menus,
                               {[run](analysis_context& context) { return start(*run, context); },
                                [run] { show_correlation_dialog(run->state); },
                                [run](analysis_context& context) { fill(run->state, context); },
                                [run](analysis_context& context) { reload(run->state, context, run->current); },
                                [run](analysis_context& context, const driver_event& event) {
                                  act_on(*run, context, event);
                                }});
}

void CORRELATION_ANALYSIS(int row, series_pair& pair) {
  // A new run is built for each call, while the pair, taken by reference, carries the chosen
  // series from one run to the next.
  run_driver(row, [&pair](int) { return correlation_driver(pair); });
}

// The driver lambda keeps a share of the pair, whereas the run it creates holds a plain reference;
// the lambda or another owner must therefore outlive the run.
analysis_entry correlation_analysis(const std::shared_ptr<series_pair>& pair) {
  return {.key = "Correlation",
          .title = "Cross,Auto-Correlation Analysis",
          .needs_two_sets = true,
          .two_sets_name = "Cross-Correlation",
          .guide_page = "07_correlation.md",
          .driver = [pair](int) { return correlation_driver(*pair); },
          .commands = {correlation_command_declaration()}};
}

}  // namespace tervalix
