// The Tambrel estimate command (button "Estimate Values" and the command
// word DOSE-RESPONSE-OPTIMIZE): its arguments from the dialog or from the
// argument lines of a replay (each value checked against its range before
// any is used), the recorded command in exactly the layout a replay reads,
// the listing with its header, the conversion of the starting values to
// constrained values, the fit, the estimated parameters and the residual
// tests, the copy into the session log, and the model rebuilt with the
// estimates.
#include <cmath>
#include <sstream>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "sigresp/core/sr_model.h"
#include "sigresp/core/sr_residual_tests.h"
#include "sigresp/core/tambrel_report.h"
#include "sigresp/fit_engine.h"
#include "sigresp/sr_data.h"
#include "sigresp/tambrel.h"
#include "sigresp/tambrel_dialog.h"
#include "sigresp/tambrel_fields.h"

namespace tervalix {
namespace {

using namespace tambrel;

// The settings and parameter values one estimate runs with, with the names
// and grid rows of the parameters as the model holds them.
struct estimate_arguments {
  std::array<int, kSrInputs + 1> input_on{}, input_set{}, transform{};
  int response_set = 0, combination = 0, n_exponentials = 0, spreading = 0;
  double max_delay = 0.0, max_spread = 0.0, step_size = 0.0;
  int max_iterations = 0;
  double conv_limit = 0.0, cc_limit = 0.0, derivative_range = 0.0;
  int conv_cycles = 0, fit_method = 0, fit_criterion = 0, fit_confidence = 0;
  int n_parameters = 0;
  std::array<double, kSrSlots + 1> value{};
  std::array<int, kSrSlots + 1> fit_flag{};
  std::array<std::string, kSrSlots + 1> name;
  std::array<int, kSrSlots + 1> grid_row{};
};

estimate_arguments held_arguments(const sr_state& s) {
  estimate_arguments a;
  a.input_on = s.input_on;
  a.input_set = s.input_set;
  a.transform = s.transform;
  a.response_set = s.response_set;
  a.combination = s.combination;
  a.n_exponentials = s.n_exponentials;
  a.spreading = s.spreading;
  a.max_delay = s.max_delay();
  a.max_spread = s.max_spread();
  a.step_size = s.step_size;
  a.max_iterations = s.max_iterations;
  a.conv_limit = s.conv_limit;
  a.cc_limit = s.cc_limit;
  a.derivative_range = s.derivative_range;
  a.conv_cycles = s.conv_cycles;
  a.fit_method = s.fit_method;
  a.fit_criterion = s.fit_criterion;
  a.fit_confidence = s.fit_confidence;
  a.n_parameters = s.parameters.n_parameters;
  a.value = s.parameters.value;
  a.fit_flag = s.parameters.fit_flag;
  a.name = s.parameters.name;
  a.grid_row = s.parameters.grid_row;
  return a;
}

void apply_arguments(sr_state& s, const estimate_arguments& a) {
  s.input_on = a.input_on;
  s.input_set = a.input_set;
  s.transform = a.transform;
  s.response_set = a.response_set;
  s.combination = a.combination;
  s.n_exponentials = a.n_exponentials;
  s.spreading = a.spreading;
  s.step_size = a.step_size;
  s.max_iterations = a.max_iterations;
  s.conv_limit = a.conv_limit;
  s.cc_limit = a.cc_limit;
  s.derivative_range = a.derivative_range;
  s.conv_cycles = a.conv_cycles;
  s.fit_method = a.fit_method;
  s.fit_criterion = a.fit_criterion;
  s.fit_confidence = a.fit_confidence;
  s.parameters.n_parameters = a.n_parameters;
  s.parameters.value = a.value;
  s.parameters.fit_flag = a.fit_flag;
  s.parameters.value[kSrMaxDelay] = a.max_delay;
  s.parameters.value[kSrMaxSpread] = a.max_spread;
}

// The constraint of each slot, which no setting changes.
int slot_constraint_type(int k) {
  static const SR_PARAMETERS defaults = [] {
    SR_PARAMETERS table;
    set_sr_parameter_defaults(table);
    return table;
  }();
  return defaults.constraint_type[k];
}

// A parameter's value: Max_Delay and Max_Spread (slots 1 and 2) as their
// fields take them, the others as their grid cells do by their constraint.
field_range parameter_range(const estimate_arguments& a, int k) {
  if (k == kSrMaxDelay || k == kSrMaxSpread) return {"parameter value", 0.0, kLargestSrMaximum};
  const parameter_value_range range = parameter_cell_range(slot_constraint_type(k), a.max_delay, a.max_spread);
  return {"parameter value", range.lowest, range.highest};
}

// The grid row of a parameter the model uses; the others have no place in
// the dialog.
dialog_place value_place(const estimate_arguments& a, int k) {
  return a.grid_row[k] == 0 ? dialog_place{} : grid_cell(kGrid, a.grid_row[k], 1);
}
dialog_place flag_place(const estimate_arguments& a, int k) {
  return a.grid_row[k] == 0 ? dialog_place{} : grid_check_box(kGrid, a.grid_row[k], 2);
}

// Input I's line (A to E): on or off, data set, transform, then "!A" to "!E".
constexpr std::array<std::string_view, kSrInputs + 1> kSwitchLabel = {
    "", "input A switch", "input B switch", "input C switch", "input D switch", "input E switch"};
constexpr std::array<std::string_view, kSrInputs + 1> kSetLabel = {
    "", "input A data set", "input B data set", "input C data set", "input D data set", "input E data set"};
constexpr std::array<std::string_view, kSrInputs + 1> kTransformLabel = {
    "", "input A transform", "input B transform", "input C transform", "input D transform", "input E transform"};
constexpr std::array<std::string_view, kSrInputs + 1> kTransformFormat = {
    "", "(I10,10X,'!A')", "(I10,10X,'!B')", "(I10,10X,'!C')", "(I10,10X,'!D')", "(I10,10X,'!E')"};

template <int I>
std::vector<command_argument<estimate_arguments>> input_line() {
  using P = estimate_arguments;
  return {argument<&P::input_on, I>({kSwitchLabel[I], 0, 1}).in(choice_list(kInputOnField[I], 0)).recorded_as("(I10)"),
          argument<&P::input_set, I>({kSetLabel[I]}).loaded_set().on_same_line().in(choice_list(kInputSetField[I]))
              .recorded_as("(I10)"),
          argument<&P::transform, I>({kTransformLabel[I], 1, 4}).on_same_line().in(choice_list(kTransformField[I]))
              .recorded_as(kTransformFormat[I])};
}

// DOSE-RESPONSE-OPTIMIZE: the lines of inputs A to E and response F, the
// model and the engine's options in fixed columns, each line with its
// comment, then the parameter count and one line per parameter slot, its
// value and fit flag followed by its name. The reals keep all 17 digits, so
// that a replay starts from the same values.
const command_table<estimate_arguments>& estimate_command() {
  using P = estimate_arguments;
  static const command_table<P> table = [] {
    command_table<P> t{{kEstimateKeyword, true, "", false, true}, {}};
    const auto add = [&](std::vector<command_argument<P>> line) {
      t.arguments.insert(t.arguments.end(), line.begin(), line.end());
    };
    add(input_line<1>());
    add(input_line<2>());
    add(input_line<3>());
    add(input_line<4>());
    add(input_line<5>());
    add({argument<&P::response_set>({"response data set"}).loaded_set().in(choice_list(kResponseSet)).recorded_as(
             "(I10)"),
         argument<&P::combination>({"combination", 1, 2}).on_same_line().in(choice_list(kCombination)).recorded_as(
             "(I10)"),
         argument<&P::n_exponentials>({"number of exponentials", 0, 2}).on_same_line().in(number_field(kExponentials))
             .recorded_as("(I10,10X,'!F')")});
    add({argument<&P::max_delay>({"maximum delay", 0.0, kLargestSrMaximum}).in(number_field(kMaxDelay)).recorded_as(
             "(1P,G24.17)"),
         argument<&P::max_spread>({"maximum spread", 0.0, kLargestSrMaximum}).on_same_line().in(number_field(kMaxSpread))
             .recorded_as("(1P,G24.17)"),
         argument<&P::spreading>({"spreading", 1, 3}).on_same_line().in(choice_list(kSpreading)).recorded_as(
             "(I10,2X,'!max_delay,max_spread,spread_type')")});
    add({argument<&P::step_size>({"step size", 0.025, 2.0}).in(number_field(kStepSize)).recorded_as("(1P,G24.17)"),
         argument<&P::max_iterations>({"maximum iterations", 5, 2147483647}).on_same_line()
             .in(number_field(kMaxIterations)).recorded_as("(I11)"),
         argument<&P::conv_limit>({"convergence limit", 1.0E-8, 2.0}).on_same_line().in(number_field(kConvLimit))
             .recorded_as("(1P,G24.17,2X,'!step,iterations,conv')")});
    add({argument<&P::cc_limit>({"cross-correlation limit", 0.9, 1.0}).in(number_field(kCcLimit)).recorded_as(
             "(1P,G24.17)"),
         argument<&P::derivative_range>({"derivative range", 1000.0, 1.0E9}).on_same_line()
             .in(number_field(kDerivativeRange)).recorded_as("(1P,G24.17)"),
         argument<&P::conv_cycles>({"convergence cycles", 1, 100}).on_same_line().in(number_field(kConvCycles))
             .recorded_as("(I3)"),
         argument<&P::fit_method>({"method", 1, 3}).on_same_line().in(choice_list(kMethod)).recorded_as("(I3)"),
         argument<&P::fit_criterion>({"criterion", 1, 3}).on_same_line().in(choice_list(kCriterion)).recorded_as(
             "(I3)"),
         argument<&P::fit_confidence>({"confidence interval", 1, 2}).on_same_line().in(choice_list(kConfidence))
             .recorded_as("(I3,2X,'!cc,range,cycles,method,crit,ci')")});
    add({argument<&P::n_parameters>({"parameter count", 1, kSrSlots}).recorded_as("(I10,2X,'!parameters')")});

    const argument_declaration value = row_argument({"parameter value"}, argument_kind::kDouble, "(1P,G24.17)");
    const argument_declaration flag = row_argument({"fit flag", 0, 1}, argument_kind::kInteger, "(I10,2X,'!')", true);
    t.repeated.rows = [](const P& a) { return a.n_parameters; };
    t.repeated.most_rows = kSrSlots;
    t.repeated.arguments = {
        {value, [](P& a, int k) -> argument_value { return &a.value[k]; }, parameter_range, value_place, nullptr},
        {flag, [](P& a, int k) -> argument_value { return &a.fit_flag[k]; }, nullptr, flag_place,
         [](const P& a, int k) { return trim_right(a.name[k]); }}};
    return t;
  }();
  return table;
}

// The dialog's settings, and of each parameter in the grid its value and
// Fit box; a parameter the grid does not show is not fitted.
estimate_arguments dialog_arguments(const sr_state& s) {
  estimate_arguments a = held_arguments(s);
  a.fit_flag.fill(0);
  take_arguments(estimate_command(), a);
  return a;
}

// The choice field of a list the listing's header names.
int choice_field(tambrel_choice choice, int input) {
  switch (choice) {
    case tambrel_choice::kTransform:
      return kTransformField[input];
    case tambrel_choice::kCombination:
      return kCombination;
    case tambrel_choice::kSpreading:
      return kSpreading;
    case tambrel_choice::kMethod:
      return kMethod;
    case tambrel_choice::kCriterion:
      return kCriterion;
    case tambrel_choice::kConfidence:
      return kConfidence;
  }
  return 0;
}

std::string option_text(tambrel_choice choice, int input, int selected) {
  const int field = choice_field(choice, input);
  kTambrelDialog.put_choice_selected(field, selected);
  return trim_right(kTambrelDialog.get_choice_text(field));
}

tambrel_listing_options listing_options() {
  tambrel_listing_options options;
  options.option_text = option_text;
  options.max_iterations = kTambrelDialog.get_field_integer(kMaxIterations);
  options.conv_limit = kTambrelDialog.get_field_double(kConvLimit);
  options.conv_cycles = kTambrelDialog.get_field_integer(kConvCycles);
  options.cc_limit = kTambrelDialog.get_field_double(kCcLimit);
  options.derivative_range = kTambrelDialog.get_field_double(kDerivativeRange);
  return options;
}

std::vector<tambrel_grid_row> grid_lines(const sr_state& s) {
  std::vector<tambrel_grid_row> lines;
  const DialogHandle& dialog = kTambrelDialog;
  const int rows = dialog.grid_rows(kGrid);
  for (int r = 1; r <= rows; ++r)
    lines.push_back({s.parameters.constraint_type[s.parameters.grid_param[r]], trim(dialog.grid_row_label(kGrid, r)),
                     dialog.get_grid_cell_double(kGrid, 1, r), dialog.get_grid_cell_check_box(kGrid, 2, r)});
  return lines;
}

const char* kSecondLines[] = {"", "to initialize the fit!", "and less than 0.99999 to initialize the fit!",
                              "and less than the Maximum Delay to initialize the fit!",
                              "and less than the Maximum Spread to initialize the fit!"};

// The starting values of the fitted slots as constrained values; false after
// the box for the first slot outside its range.
bool convert_starting_values(analysis_context& context, SR_PARAMETERS& table) {
  for (int k = 1; k <= kSrSlots; ++k) table.constrained_value[k] = table.value[k];
  for (int k = 1; k <= kSrSlots; ++k) {
    const int type = table.constraint_type[k];
    if (table.fit_flag[k] == 0 || type < 1 || type > 4) continue;
    if (constrained_from_model_value(type, table.value[k], table.value[kSrMaxDelay], table.value[kSrMaxSpread],
                                     table.constrained_value[k]))
      continue;
    const std::string name = trim_right(table.name[k]);
    context.box(kButtonsOk, kIconInformation,
                name + " must be greater than 0.00001 \r" + kSecondLines[type], "Cannot fit to " + name, 1);
    context.fail("Cannot fit to " + name + ": " + name + " must be greater than 0.00001");
    return false;
  }
  return true;
}

void show_fit_outcome(const FIT_SETTINGS& settings, const fit_outcome& outcome) {
  kTambrelDialog.put_field_text(kEstimate, "Estimate Values");
  for (int l = 0; l < kFitResultLines; ++l) kTambrelDialog.put_field_text(kFirstLabel + l, settings.lines[l]);
  const char* state = outcome.abort && outcome.error ? "User Abort and Error"
                      : outcome.error                ? "Error in Fit"
                      : outcome.abort                ? "User Abort"
                                                     : nullptr;
  if (state) kTambrelDialog.put_field_text(kFirstLabel + 6, state);
}

void rebuild_with_estimates(sr_state& s, analysis_context& context) {
  if (const tambrel_step* failed = rebuild_tambrel_model(s, context, tambrel_chain::kRecopy))
    kTambrelDialog.put_field_text(kLastLabel, failed->estimate_label);
}

// A replay with a value out of range changes nothing; the listing and the
// session log say why.
void refuse_replay(const sr_state& s, const std::string& refusal) {
  append_to_existing_file(s.listing_file, " " + refusal + "\n");
}

}  // namespace

command_declaration estimate_command_declaration() { return estimate_command().declaration(); }

void tambrel_estimate(sr_state& s, analysis_context& context, const driver_event& event) {
  const bool batch = event.is_command(kEstimateKeyword);
  estimate_arguments arguments = held_arguments(s);
  if (batch) {
    std::string refusal;
    if (!replay_arguments(estimate_command(), arguments, &refusal)) {
      refuse_replay(s, refusal);
      return;
    }
  } else {
    for (int label = kFirstLabel; label <= kLastLabel; ++label)
      kTambrelDialog.put_field_text(label, std::string(12, ' '));
    arguments = dialog_arguments(s);
    if (!arguments_accepted(estimate_command(), arguments)) return;
  }
  apply_arguments(s, arguments);
  estimate_arguments applied = held_arguments(s);
  record_arguments(estimate_command(), applied);
  // The values are taken: the grid may now show any value the fit reaches.
  for (int r = 1; r <= kTambrelDialog.grid_rows(kGrid); ++r)
    kTambrelDialog.set_grid_cell_range(kGrid, 1, r, -1.0E300, 1.0E300);
  if (const tambrel_step* failed = rebuild_tambrel_model(s, context, tambrel_chain::kRecopy)) {
    context.fail(std::string("Tambrel: ") + failed->estimate_label + ", nothing was fitted");
    return;
  }
  if (s.n_used == 0) {
    // Nothing to compare the model with: no range of rows to fit.
    context.box(kButtonsOk, kIconInformation, "The response has no usable data\rin the range of the model.",
                "No usable data", 1);
    context.fail("Tambrel: the response has no usable data in the range of the model, nothing was fitted");
    return;
  }
  show_engine_options(s);
  // The listing is written whole when the fit is done (or cannot start), as
  // a new file that replaces whatever had its name.
  std::ostringstream listing;
  write_tambrel_header(listing, s, listing_options(), grid_lines(s), batch);
  if (!convert_starting_values(context, s.parameters)) {
    write_file_noting_failure(s.listing_file, listing.str(), kListingDurability);
    return;
  }
  kTambrelDialog.put_field_text(kEstimate, "Abort");
  fit_problem problem = tambrel_fit_problem(s, context, batch ? 1 : 0);
  fit_state fit;
  fit_outcome outcome;
  RUN_FIT(context, kFitFields, fit, problem, outcome, &listing);
  write_estimated_parameters(listing, grid_lines(s));
  show_fit_outcome(fit.settings, outcome);
  if (outcome.error) context.fail("Tambrel: Error in Fit");
  SR_RUNS_TEST({s.residuals.data(), static_cast<std::size_t>(s.n_used)}, &listing);
  SR_RESIDUAL_ACF({s.residuals.data(), static_cast<std::size_t>(s.n_used)}, &listing);
  write_file_noting_failure(s.listing_file, listing.str(), kListingDurability);
  context.log_file(s.listing_file);
  rebuild_with_estimates(s, context);
}

}  // namespace tervalix
