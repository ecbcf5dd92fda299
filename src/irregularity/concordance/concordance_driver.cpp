// The concordance analysis driver (algorithm row 4): dialog 132 with the
// series pair, the coincidence window (kept across visits) and the number of
// Monte-Carlo cycles, the commands Concord_CALCULATE and Concord_PRINT, the
// observed coincidences with their graph, and the Monte-Carlo distribution of
// the coincidence count in the grid, the listing and the log.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "irregularity/concordance/concordance_report.h"
#include "irregularity/irregularity_drivers.h"
#include "irregularity/series_pair.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"
#include "shell/data_spreadsheet.h"

namespace tervalix {

namespace {

// Runs the concordance analysis as a set of steps on one shared run: start, refresh, act on an
// event, leave. Field changes only update the inputs and raise a flag; the refresh step then
// clears old results, counts the observed coincidences and draws them. A calculation adds the
// Monte-Carlo distribution to the grid and the listing file. The window and the series pair live
// outside the run, so they outlast it, while the series copies, matches and scratch listing belong
// to it. Menus must be filled before the series are loaded, because loading reads the menus.
constexpr int kDialog = ui::monte_carlo_concordance::kDialog;
constexpr const char* kConcordPrintKeyword = "Concord_PRINT";
constexpr int kLabelA = ui::monte_carlo_concordance::kACounts;
constexpr int kLabelB = ui::monte_carlo_concordance::kBCounts;
constexpr int kCountLabel = ui::monte_carlo_concordance::kCoincident;
constexpr int kLowerField = ui::monte_carlo_concordance::kLower;
constexpr int kUpperField = ui::monte_carlo_concordance::kUpper;
constexpr int kCyclesField = ui::monte_carlo_concordance::kCycles;
constexpr int kResultGrid = ui::monte_carlo_concordance::kResults;
// Marks a bound that has not been given a value; it lies beyond the -1.0E29 limit that unset()
// passes on.
constexpr float kUnset = -1.0E30f;
const char* const kWindowFormat = "(1pG15.3)";
const std::string kAnalysis = "Monte-Carlo Concordance";

// The coincidence window keeps its last values across visits: the driver's
// entry in the analysis table holds it.
struct coincidence_window {
  float lower = kUnset;
  float upper = kUnset;
  // One missing bound is enough to make the whole window count as unset.
  bool unset() const { return is_no_result(lower, -1.0E29f) || is_no_result(upper, -1.0E29f); }
};

// What the driver keeps from its entry until it is left.
struct concordance_state {
  // The window and pair are references to objects held by shared pointers in concordance_run, so
  // changes made here are still there at the next visit.
  coincidence_window& window;
  series_pair& pair;
  DialogHandle dialog{};
  series_copy a{}, b{};
  // These two point into the members a and b of this same object. A copied or moved state would
  // still point at the old one, so the state is built in place and passed by reference.
  concordance_series series_a{&a.record, &a.points, {}};
  concordance_series series_b{&b.record, &b.points, {}};
  coincidence_pairs matches{};
  // The number of grid rows now filled, which tells blank_results how many to clear.
  int rows_written = 0;
  int cycles = 0;
  // Starts as true so that the first refresh step counts and draws without waiting for a change.
  bool refresh = true;
  std::string listing_name{};
};

// The menu decides which set is loaded, so a caller that wants another set must change the menu
// first. The pair, the events and the label are then all brought in line with the new copy.
void reload_series(concordance_state& state, analysis_context& context, bool series_a) {
  series_copy& copy = series_a ? state.a : state.b;
  copy.load(context, menu_series(state.dialog, series_a ? kSeriesMenuA : kSeriesMenuB));
  (series_a ? state.pair.a : state.pair.b) = copy.set;
  concordance_series& series = series_a ? state.series_a : state.series_b;
  // The events are derived from the record, so they must be taken again after every load;
  // coincidence pairs found earlier no longer fit them.
  series.events = secretion_events(copy.record);
  state.dialog.put_field_text(
      series_a ? kLabelA : kLabelB,
      concordance_series_label(copy.record.NUMBER_OF_POINTS, static_cast<int>(series.events.size())));
}

// The window as its fields show it (three significant digits).
float shown_value(const DialogHandle& dialog, int field) {
  try {
    // A text that does not parse as a number makes stof throw, and the field's own real value is
    // used instead.
    return std::stof(dialog.get_field_text(field));
  } catch (...) {
    return dialog.get_field_real(field);
  }
}

// Writes the bounds and reads them back, so the window used for counting equals the one on the
// screen. A bound of 3.33335 shows as 3.33 and is then counted as 3.33.
void put_window(concordance_state& state, float lower, float upper) {
  state.dialog.put_field_real(kLowerField, lower, kWindowFormat);
  state.dialog.put_field_real(kUpperField, upper, kWindowFormat);
  state.window.lower = shown_value(state.dialog, kLowerField);
  state.window.upper = shown_value(state.dialog, kUpperField);
}

void load(concordance_state& state, analysis_context& context) {
  reload_series(state, context, true);
  reload_series(state, context, false);
  const std::vector<data_point>& points = state.a.points;
  // The first default is half the first sampling step of series A on either side of zero: points
  // at 0 and 10 give -5 to 5. With fewer than two points there is no step, so the window stays
  // unset and its fields are left alone.
  if (state.window.unset() && points.size() >= 2) {
    const float half = (points[1].X - points[0].X) / 2;
    state.window.lower = -half;
    state.window.upper = half;
  }
  if (!state.window.unset()) put_window(state, state.window.lower, state.window.upper);
}

// Replaces the whole file with the given lines, so callers must pass the complete listing and not
// just an addition.
void write_listing(const concordance_state& state, analysis_context& context, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  if (!write_file_atomically(state.listing_name, text, kListingDurability)) {
    context.fail("The concordance listing could not be written to\r" + state.listing_name, kAnalysis);
  }
}

void blank_results(concordance_state& state, analysis_context& context) {
  // The listing goes back to its title along with the grid, so that viewing or printing it does
  // not show results of earlier inputs.
  write_listing(state, context, {kConcordanceTitle});
  for (int row = 1; row <= state.rows_written; ++row)
    state.dialog.put_grid_cell_text(kResultGrid, 1, row, std::string(36, ' '));
  state.rows_written = 0;
}

// The observed coincidences of the current inputs, their label and graph.
void count_and_draw(concordance_state& state) {
  // The matches are pairs of indices into the two event lists. They must be counted again whenever
  // either list or the window changes, before the label and graph use them.
  COUNT_COINCIDENCES(event_times(state.series_a.events), event_times(state.series_b.events), state.window.lower,
                     state.window.upper, &state.matches);
  state.dialog.put_field_text(kCountLabel, concordance_count_label(static_cast<int>(state.matches.size())));
  show_session_graph(
      [&state](graph_lines& lines) { concordance_graph(lines, state.series_a, state.series_b, state.matches); });
}

void refresh(concordance_state& state, analysis_context& context) {
  // Old Monte-Carlo results go first because they belong to the inputs before the change.
  blank_results(state, context);
  count_and_draw(state);
  state.refresh = false;
}

void field_changed(concordance_state& state, analysis_context& context) {
  const DialogHandle& dialog = state.dialog;
  if (menu_series(dialog, kSeriesMenuA) != state.pair.a) {
    reload_series(state, context, true);
    state.refresh = true;
  }
  if (menu_series(dialog, kSeriesMenuB) != state.pair.b) {
    // Choosing B also makes that set the current one. This keeps B in step with start and act_on,
    // which take B from the current set.
    context.select_set(menu_series(dialog, kSeriesMenuB));
    select_menu_series(dialog, kSeriesMenuB, menu_series(dialog, kSeriesMenuB));
    reload_series(state, context, false);
    state.refresh = true;
  }
  for (const auto& [field, bound] :
       {std::pair{kLowerField, &state.window.lower}, {kUpperField, &state.window.upper}}) {
    // A difference of up to 0.001 is ignored, so small rounding between the field and the kept
    // bound does not clear the results.
    if (std::fabs(*bound - dialog.get_field_real(field)) > 0.001f) {
      *bound = dialog.get_field_real(field);
      state.refresh = true;
    }
  }
  if (dialog.get_field_integer(kCyclesField) != state.cycles) {
    state.cycles = dialog.get_field_integer(kCyclesField);
    state.refresh = true;
  }
}

// The arguments of Concord_CALCULATE: the series pair (chosen in the menus),
// the coincidence window (its fields kept by the driver) and the cycles.
struct concordance_arguments {
  // The member order matters: current_arguments fills this struct by position.
  int a = 1, b = 2;
  float lower = 0, upper = 0;
  int cycles = 1;
};

const command_table<concordance_arguments>& concordance_command() {
  using P = concordance_arguments;
  // Built once, on the first call, and then shared by replay, checking, recording and the
  // declaration, so that all of them use the same limits.
  static const command_table<P> table{
      {"Concord_CALCULATE", false, ""},
      series_pair_arguments<P>(
          {argument<&P::lower>({"Coincidence X Range, lower bound", -kLongestTime, kLongestTime})
               .recorded_as("(G15.5)"),
           argument<&P::upper>({"Coincidence X Range, upper bound", -kLongestTime, kLongestTime})
               .recorded_as("(G15.5)"),
           argument<&P::cycles>({"#MC Cycles", 1, 1000000}).in(number_field(kCyclesField)).recorded_as("(I10)")})};
  return table;
}

// Reads the five argument lines of a replayed Concord_CALCULATE into the
// dialog and the series; false when a value is refused.
bool replay_calculation(concordance_state& state, analysis_context& context) {
  // Refused values end the replay here, before the menus, fields or series have been changed.
  concordance_arguments arguments;
  if (!replay_arguments(concordance_command(), arguments)) return false;
  // The menus are set before the reloads, since reload_series asks them which set to copy.
  select_menu_series(state.dialog, kSeriesMenuA, arguments.a);
  select_menu_series(state.dialog, kSeriesMenuB, arguments.b);
  reload_series(state, context, true);
  reload_series(state, context, false);
  state.dialog.put_field_real(kLowerField, arguments.lower, kWindowFormat);
  state.dialog.put_field_real(kUpperField, arguments.upper, kWindowFormat);
  // The window takes the replayed numbers themselves and not the rounded ones in the fields,
  // unlike put_window. A replayed 3.33335 is therefore counted as 3.33335.
  state.window.lower = arguments.lower;
  state.window.upper = arguments.upper;
  // This has to come before calculate goes on, because calculate reads the cycles back from their
  // field.
  show_arguments(concordance_command(), arguments);
  count_and_draw(state);
  return true;
}

// The arguments as the calculation takes them.
concordance_arguments current_arguments(const concordance_state& state) {
  return {state.pair.a, state.pair.b, state.window.lower, state.window.upper, state.cycles};
}

// The Monte-Carlo distribution of the coincidence count; false when the
// user stopped the run.
bool monte_carlo_distribution(const concordance_state& state, analysis_context& context, std::vector<double>& p) {
  const int na = static_cast<int>(state.series_a.events.size());
  const int nb = static_cast<int>(state.series_b.events.size());
  const uniform_source uniform = [&context] { return static_cast<double>(context.random().uniform_float()); };
  // The result p is to be used only when this returns true. The state is const here, so a stopped
  // run leaves the matches and the window as they were.
  return computed_unless_stopped(kAnalysis, [&](const between_steps& look) {
    p = concordance_distribution(na, nb, event_span_of(state.a.points), event_span_of(state.b.points),
                                 state.window.lower, state.window.upper, state.cycles, uniform, look);
  });
}

void write_monte_carlo(concordance_state& state, analysis_context& context, const std::vector<double>& p) {
  const std::vector<std::string> rows = concordance_probability_rows(p);
  // The grid is sized before it is filled. Its rows count from 1 while the vector counts from 0,
  // hence the k + 1 below.
  state.dialog.set_grid_rows(kResultGrid, static_cast<int>(rows.size()));
  for (std::size_t k = 0; k < rows.size(); ++k)
    state.dialog.put_grid_cell_text(kResultGrid, 1, static_cast<int>(k) + 1, rows[k]);
  state.rows_written = static_cast<int>(rows.size());
  // The listing is built anew from the current matches, with the probability rows after them, and
  // it replaces the title-only file left by blank_results.
  std::vector<std::string> lines = concordance_listing(state.series_a, state.series_b, state.window.lower,
                                                       state.window.upper, state.matches);
  lines.insert(lines.end(), rows.begin(), rows.end());
  write_listing(state, context, lines);
  context.log_file(state.listing_name);
}

// Logs why the calculation can match nothing: a series without stored
// pulses, or a window whose lower bound lies above its upper bound. The
// calculation still runs and gives what it gives (a chance of 1 for no
// coincidence).
void log_why_nothing_can_match(const concordance_state& state, analysis_context& context,
                               const concordance_arguments& arguments) {
  // At most one reason is logged: an empty series ends the function, so the window is looked at
  // only when both series have events.
  const std::string keyword(concordance_command().heading.keyword);
  for (const concordance_series* series : {&state.series_a, &state.series_b}) {
    if (series->events.empty()) {
      context.log(keyword + ": " + trim(series->record->HANDLE) + " has no stored pulses, so nothing can match.");
      return;
    }
  }
  if (arguments.lower > arguments.upper) {
    context.log(keyword + ": the lower bound of the coincidence range, " + trim(DOUBLE_TO_TEXT(arguments.lower)) +
                ", lies above its upper bound, " + trim(DOUBLE_TO_TEXT(arguments.upper)) +
                ", so nothing can match.");
  }
}

// The one grid row of a series pair in which a series has no events.
void write_no_events_row(concordance_state& state) {
  state.dialog.set_grid_rows(kResultGrid, 1);
  // With no events on one side the count is 0 for certain, so the row is fixed text and no cycles
  // are run. The listing keeps only its title.
  state.dialog.put_grid_cell_text(kResultGrid, 1, 1, "P(  0)=1.0000        Sum Q=0.0000");
  state.rows_written = 1;
}

// Replay, checks, clearing and computing follow in this order, so a refused calculation leaves the
// earlier results standing. Arguments are recorded only on the two paths that give a result; a
// stopped run has cleared the old results but records nothing.
void calculate(concordance_state& state, analysis_context& context, const driver_event& event) {
  if (event.from_command_file() && !replay_calculation(state, context)) return;
  // Read from the field again, so that a replayed number of cycles and one just typed are both
  // taken up.
  state.cycles = state.dialog.get_field_integer(kCyclesField);
  if (state.a.points.size() < 2 || state.b.points.size() < 2) {
    context.box(kButtonsOk, kIconInformation, kAnalysis + " requires at least 2 data points in each series.",
                "Please get more data.");
    return;
  }
  concordance_arguments arguments = current_arguments(state);
  if (!arguments_accepted(concordance_command(), arguments)) return;
  tell_of_results_before_edit(state.a.record, kAnalysis);
  // When both menus name the same set, one message is enough.
  if (state.b.set != state.a.set) tell_of_results_before_edit(state.b.record, kAnalysis);
  blank_results(state, context);
  log_why_nothing_can_match(state, context, arguments);
  if (state.series_a.events.empty() || state.series_b.events.empty()) {
    record_arguments(concordance_command(), arguments);
    write_no_events_row(state);
    return;
  }
  std::vector<double> p;
  if (!monte_carlo_distribution(state, context, p)) return;
  record_arguments(concordance_command(), arguments);
  write_monte_carlo(state, context, p);
}

void enable_reporting(const DialogHandle& dialog, bool on) {
  // Two switches work together: change events as a whole, and the reports of each of the three
  // number fields.
  enable_field_change_events(on);
  for (int field : {kLowerField, kUpperField, kCyclesField}) dialog.set_field_reports_changes(field, on);
}

// One run of the analysis on the window and pair its entry keeps.
struct concordance_run {
  std::shared_ptr<coincidence_window> window;
  std::shared_ptr<series_pair> pair;
  // This must stay below window and pair: members are initialised in order of declaration, and the
  // state binds references to what those two point at.
  concordance_state state{*window, *pair};
  working_copy current{};
  int sets_at_entry = 0;
};

bool start(concordance_run& run, analysis_context& context) {
  // Checked first, so a refused start has not yet made a scratch file or loaded the dialog.
  if (lacks_two_series(context, kAnalysis)) return false;
  concordance_state& state = run.state;
  // act_on compares the number of sets with this value to see whether one was added or removed.
  run.sets_at_entry = context.set_count();
  state.listing_name = NEW_SCRATCH_FILE("LIST_", ".lst");
  // Gives the scratch file its title at once, so viewing or printing before a calculation finds a
  // listing.
  write_listing(state, context, {kConcordanceTitle});
  // Only B follows the current set; A keeps the choice of the last visit.
  state.pair.b = context.current_set();
  hide_dialog();
  state.dialog = load_dialog(kDialog);
  set_dialog_ranges(concordance_command().declaration());
  enable_reporting(state.dialog, true);
  fill_series_menus(context, state.dialog, state.pair);
  state.dialog.show(DialogShowKind::kModeless, 0, 0);
  state.cycles = state.dialog.get_field_integer(kCyclesField);
  load(state, context);
  run.current.load();
  return true;
}

// The dialog brought up to date before every event.
void refresh_when_asked(concordance_state& state, analysis_context& context) {
  // field_changed only raises the flag, so several changes found in one event lead to a single
  // count and drawing.
  if (state.refresh) refresh(state, context);
}

// False when the analysis is left: a set was read or removed meanwhile.
bool act_on(concordance_run& run, analysis_context& context, const driver_event& event, driver_pass pass) {
  concordance_state& state = run.state;
  // Comes before everything else, because a changed number of sets may mean that the set numbers
  // in the pair no longer fit.
  if (context.set_count() != run.sets_at_entry) return false;
  // After these passes the current set or its data may differ, so reporting is switched on again,
  // B is taken afresh and both copies are reloaded.
  if (pass == driver_pass::kSpreadsheetDone || pass == driver_pass::kDataSetChanged) {
    state.dialog.select();
    enable_reporting(state.dialog, true);
    state.pair.b = context.current_set();
    select_menu_series(state.dialog, kSeriesMenuB, state.pair.b);
    load(state, context);
    run.current.load();
    return true;
  }
  // Other passes are ignored but keep the analysis open.
  if (pass != driver_pass::kOwnEvent) return true;
  if (event.is(kPrintButton, kConcordPrintKeyword)) {
    print_listing(kConcordPrintKeyword, " ", " ", state.listing_name);
  } else if (event.is_control(kViewButton)) {
    view_listing("", state.listing_name);
  } else if (event.type == kEventFieldChanged) {
    field_changed(state, context);
    // field_changed may have made another set current, so the working copy is loaded again after
    // it.
    run.current.load();
  } else if (event.is_control(kPairCalculateButton) || event.mentions_command(concordance_command().heading.keyword)) {
    calculate(state, context, event);
  }
  return true;
}

void leave(concordance_state& state) {
  state.dialog.hide();
  state.dialog.unload();
  enable_reporting(state.dialog, false);
  // The listing lives only as long as the visit.
  delete_file(state.listing_name);
}

driver_interface concordance_driver(std::shared_ptr<coincidence_window> window, std::shared_ptr<series_pair> pair) {
  auto run = std::make_shared<concordance_run>(std::move(window), std::move(pair));
  // This shared pointer points at the run's working copy but shares ownership of the whole run, so
  // whoever holds it keeps the run alive, as do the lambdas below.
  return driver_of_steps(std::shared_ptr<working_copy>(run, &run->current),
                         {[run](analysis_context& context) { return start(*run, context); },
                          [run](analysis_context& context) { refresh_when_asked(run->state, context); },
                          [run](analysis_context& context, const driver_event& event, driver_pass pass) {
                            return act_on(*run, context, event, pass);
                          },
                          [run](analysis_context&) { leave(run->state); }});
}

}  // namespace

command_declaration concordance_command_declaration() { return concordance_command().declaration(); }

analysis_entry concordance_analysis(const std::shared_ptr<series_pair>& pair) {
  // Made once per table entry and captured by the driver function, so each visit starts a new run
  // on the same window.
  auto window = std::make_shared<coincidence_window>();
  return {.key = "Concordance",
          .title = "Monte-Carlo Concordance",
          .needs_two_sets = true,
          .two_sets_name = kAnalysis.c_str(),
          .guide_page = "06_concordance.md",
          .driver = [window, pair](int) { return concordance_driver(window, pair); },
          .commands = {concordance_command_declaration()}};
}

}  // namespace tervalix
