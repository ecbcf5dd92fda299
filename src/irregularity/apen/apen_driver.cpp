// The ApEn analysis driver (algorithm row 1): dialog 107, its defaults file
// do_apen.ini, the commands APEN_CALCULATE and ApEn_PRINT, and the
// calculation that writes the listing, the log, the result lines and the
// result slots of the current data set.
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "irregularity/apen/apen_report.h"
#include "irregularity/core/approximate_entropy.h"
#include "irregularity/irregularity_drivers.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

constexpr int kDialog = ui::approximate_entropy::kDialog;
constexpr int kFirstDifferenceBox = ui::approximate_entropy::kFirstDifference;
constexpr int kSdFractionBox = ui::approximate_entropy::kSdFraction;
constexpr int kParameterGrid = ui::approximate_entropy::kParameters;

constexpr const char* kDefaultsName = "apen";
constexpr const char* kApEnPrintKeyword = "ApEn_PRINT";

// What the driver keeps from its entry until it is left.
struct apen_driver {
  DialogHandle dialog;
  working_copy copy;
  std::string listing_name;
  bool results_shown = false;
};

struct apen_parameters {
  int first_difference = 0;
  int sd_fraction = 1;
  float r = 0.2f;
  int mc = 1000;
};

// A replayed APEN_CALCULATE runs with any value its types hold, those the
// dialog does not offer too (a flag other than 1 is off; one cycle or none
// leaves the SDs and P not numbers). It refuses only a negative count of
// cycles, which no count can be, and more cycles than memory holds: their
// values are kept, two floats a cycle for each length, so their count is
// held where that store stays a modest part of memory.
constexpr int kMostReplayedCycles = 10'000'000;
constexpr double kLowestInteger = std::numeric_limits<int>::min();
constexpr double kHighestInteger = std::numeric_limits<int>::max();
constexpr double kLargestReal = std::numeric_limits<float>::max();

// The four arguments of APEN_CALCULATE, as the dialog, do_apen.ini and the
// history hold them.
const command_table<apen_parameters>& apen_command() {
  using P = apen_parameters;
  static const command_table<P> table{
      {"APEN_CALCULATE", false, kDefaultsName},
      {argument<&P::first_difference>({"First Difference Detrend", 0, 1})
           .in(check_box(kFirstDifferenceBox))
           .saved(1, "(I5)")
           .replayed_within(kLowestInteger, kHighestInteger),
       argument<&P::sd_fraction>({"Use R as a Fraction of the Data's SD", 0, 1})
           .in(check_box(kSdFractionBox))
           .saved(2, "(I5)")
           .replayed_within(kLowestInteger, kHighestInteger),
       argument<&P::r>({"R", 0.001, 1000.0})
           .in(grid_cell(kParameterGrid, 1))
           .shown("(1PG15.5)")
           .saved(3, "(1P,G15.5)")
           .replayed_within(-kLargestReal, kLargestReal),
       argument<&P::mc>({"MC Cycles", 100, 10000})
           .in(grid_cell(kParameterGrid, 1, 2))
           .saved(4, "(I5)")
           .replayed_within(0, kMostReplayedCycles)}};
  return table;
}

apen_parameters saved_or_built_in_parameters() {
  apen_parameters parameters;
  read_command_defaults(apen_command(), parameters);
  return parameters;
}

apen_parameters dialog_parameters() {
  apen_parameters parameters;
  take_arguments(apen_command(), parameters);
  return parameters;
}

void blank_result_lines(const apen_driver& d) {
  for (int field : kApenResultFields) d.dialog.put_field_text(field, std::string(26, ' '));
}

void save_parameters_as_default(apen_parameters& parameters, analysis_context& context) {
  if (!write_command_defaults(apen_command(), parameters)) {
    context.fail("The defaults could not be written to\r" + defaults_file_name(kDefaultsName), "Approximate Entropy");
  }
}

// Reads the four argument lines of a replayed APEN_CALCULATE and shows the
// values; false, with nothing changed, when a line is refused.
bool replay_parameters(apen_parameters& parameters) {
  if (!replay_arguments(apen_command(), parameters)) return false;
  show_arguments(apen_command(), parameters);
  return true;
}

// Writes an item to its dialog field, the log and the listing.
void write_item(const apen_driver& d, analysis_context& context, const apen_item& item, std::string& listing) {
  d.dialog.put_field_text(item.field, item.dialog);
  context.log(item.line);
  listing += " " + item.line + "\n";
}

// The series the calculation works on: the copy's points, first-differenced
// when asked (Z-scores come with the calculation).
apen_series prepared_series(const working_copy& copy, const apen_parameters& parameters) {
  apen_series series;
  for (const data_point& p : copy.points) {
    series.Y.push_back(p.Y);
    series.DY.push_back(p.DY);
    series.REPS.push_back(p.REPS);
  }
  if (parameters.first_difference == 1) apen_first_difference(series);
  return series;
}

// ApEn measures the values against their spread: valid values that are all
// equal (SD 0) leave no Z-scores, no ratio to the shuffled series and no P.
bool series_varies(const working_copy& copy, analysis_context& context, const apen_series& series) {
  const double sd = apen_valid_sd(series);
  if (std::isfinite(sd) && sd > 0.0) return true;
  context.fail("ApEn cannot use the data set " + trim(copy.record.HANDLE) +
                   ":\rits valid values are all equal (their SD is 0), and ApEn measures them against their spread.",
               "Please select a new data set.");
  return false;
}

// The ApEn calculation on the prepared series of the copy's points (the
// set's stored points); its parameters and results go into the copy's
// record and into the set's own slots, and the command is recorded. False
// when the user stopped it.
bool calculate(apen_driver& d, analysis_context& context, apen_parameters& parameters, apen_series series) {
  working_copy& copy = d.copy;
  const std::string& listing_name = d.listing_name;
  std::string listing;
  const apen_heading heading = apen_heading_lines(copy.record.FILENAME, parameters.first_difference,
                                                  parameters.sd_fraction, parameters.r, parameters.mc);
  for (const std::string& line : heading.log) context.log(line);
  for (const std::string& line : heading.listing) listing += line + "\n";

  if (parameters.sd_fraction == 1) apen_z_scores(series);
  const int n = static_cast<int>(series.Y.size());

  const uniform_source uniform = [&context] { return static_cast<double>(context.random().uniform_float()); };
  std::array<apen_results_of_length, 2> results;
  const bool computed = computed_unless_stopped("ApEn", [&](const between_steps& look) {
    const auto progress = [&look, &d](int phase, int cycle) {
      look();
      // The noise-added and shuffled lines count the cycles of their phase.
      d.dialog.show_progress_text(phase == 1 ? apen_fields::kNoiseAddedM1 : apen_fields::kShuffledM1,
                                  INTEGER_TO_TEXT(cycle));
    };
    results = apen_monte_carlo(series, parameters.r, parameters.mc, uniform, progress, look);
  });
  if (!computed) return false;
  record_arguments(apen_command(), parameters);
  for (apen_item_kind kind : {apen_item_kind::apen, apen_item_kind::noise_added, apen_item_kind::shuffled,
                              apen_item_kind::ratio, apen_item_kind::z_for_random, apen_item_kind::p_for_random}) {
    for (int m = 1; m <= 2; ++m) {
      write_item(d, context, apen_result_item(kind, m, parameters.r, n, results[m - 1]), listing);
    }
  }
  for (int m = 1; m <= 2; ++m) {
    const std::string undefined = apen_undefined_z_line(m, parameters.r, n, results[m - 1]);
    if (undefined.empty()) continue;
    context.log(undefined);
    listing += " " + undefined + "\n";
  }
  if (!write_file_atomically(listing_name, listing, kListingDurability)) {
    context.fail("The ApEn listing could not be written to\r" + listing_name, "Approximate Entropy");
  }

  store_apen_results(copy.record, results);
  data_set_record stored;
  if (context.record(copy.set, stored)) {
    copy_apen_slots(copy.record, stored);
    context.put_parameters(copy.set, stored);
  }
  return true;
}

// The driver's dialog filled from its copy: graph, handle, parameters from
// do_apen.ini or the built-in defaults, and blank result lines.
void refresh(apen_driver& d) {
  const working_copy& copy = d.copy;
  d.dialog.select();  // the arguments are shown in the current dialog
  show_session_graph([&copy](graph_lines& lines) { apen_data_graph(lines, copy.record, copy.points); });
  d.dialog.put_field_text(kHandleField, copy.record.HANDLE);
  apen_parameters parameters = saved_or_built_in_parameters();
  show_arguments(apen_command(), parameters);
  blank_result_lines(d);
  d.results_shown = false;
}

void load(apen_driver& d) {
  hide_dialog();
  d.dialog = load_dialog(kDialog);
  set_dialog_ranges(apen_command().declaration());
  d.copy.load();
  refresh(d);
}

}  // namespace

command_declaration apen_command_declaration() { return apen_command().declaration(); }

namespace {

void show_dialog(const apen_driver& d) {
  d.dialog.set_field_state(kPrintButton, d.results_shown ? FieldState::kEnabled : FieldState::kHidden);
  d.dialog.show(DialogShowKind::kModeless, 0, 0);
}

void start(apen_driver& d, analysis_context&) {
  d.listing_name = NEW_SCRATCH_FILE("", ".lst");
  load(d);
}

void act_on(apen_driver& d, analysis_context& context, const driver_event& event, driver_pass pass) {
  working_copy& copy = d.copy;
  if (pass == driver_pass::kSpreadsheetDone) refresh(d);
  if (pass == driver_pass::kDataSetChanged) load(d);
  if (pass != driver_pass::kOwnEvent) return;

  apen_parameters parameters = dialog_parameters();
  if (event.is_control(kSaveDefaultsButton)) {
    save_parameters_as_default(parameters, context);
  } else if (event.is(kPrintButton, kApEnPrintKeyword)) {
    print_listing(kApEnPrintKeyword, "ApEn Calculation on ", trim_right(copy.record.FILENAME), d.listing_name);
  } else if (event.is_control(kCalculateButton) || event.mentions_command(apen_command().heading.keyword)) {
    if (event.from_command_file() ? !replay_parameters(parameters) : !arguments_accepted(apen_command(), parameters)) {
      return;
    }
    context.points(copy.set, copy.points);
    if (!analysable_series(copy.record, copy.points, "ApEn")) return;
    const apen_series series = prepared_series(copy, parameters);
    if (!series_varies(copy, context, series)) return;
    store_apen_parameters(copy.record, parameters.first_difference, parameters.sd_fraction, parameters.r,
                          parameters.mc);
    if (calculate(d, context, parameters, series)) d.results_shown = true;
  }
}

}  // namespace

driver_interface make_apen_driver(int /*row*/) {
  return dialog_driver(std::make_shared<apen_driver>(), start, show_dialog, act_on);
}

void APEN_ANALYSIS(int row) { run_driver(row, make_apen_driver); }

analysis_entry apen_analysis() {
  return {.key = "ApEn",
          .title = "Approximate Entropy Analysis",
          .guide_page = "03_apen.md",
          .driver = make_apen_driver,
          .commands = {apen_command_declaration()}};
}

}  // namespace tervalix
