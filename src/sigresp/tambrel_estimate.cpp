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
#include <optional>

#include "data/data_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "session/edit_format.h"
#include "session/session_files.h"
#include "session/text_utils.h"
#include "sigresp/fit_engine.h"
#include "sigresp/sr_data.h"
#include "sigresp/sr_model.h"
#include "sigresp/sr_residual_tests.h"
#include "sigresp/tambrel.h"
#include "sigresp/tambrel_fields.h"
#include "sigresp/tambrel_report.h"

namespace tervalix {
namespace {

using namespace tambrel;

// The settings and parameter values one estimate runs with.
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

estimate_arguments dialog_arguments(const sr_state& s) {
  estimate_arguments a = held_arguments(s);
  for (int i = 1; i <= kSrInputs; ++i) {
    a.input_on[i] = get_choice_selected(kInputOnField[i]) - 1;
    a.input_set[i] = get_choice_selected(kInputSetField[i]);
    a.transform[i] = get_choice_selected(kTransformField[i]);
  }
  a.response_set = get_choice_selected(kResponseSet);
  a.combination = get_choice_selected(kCombination);
  a.n_exponentials = get_field_integer(kExponentials);
  a.spreading = get_choice_selected(kSpreading);
  a.step_size = get_field_double(kStepSize);
  a.max_iterations = get_field_integer(kMaxIterations);
  a.conv_limit = get_field_double(kConvLimit);
  a.cc_limit = get_field_double(kCcLimit);
  a.derivative_range = get_field_double(kDerivativeRange);
  a.conv_cycles = get_field_integer(kConvCycles);
  a.fit_method = get_choice_selected(kMethod);
  a.fit_criterion = get_choice_selected(kCriterion);
  a.fit_confidence = get_choice_selected(kConfidence);
  a.max_delay = get_field_double(kMaxDelay);
  a.max_spread = get_field_double(kMaxSpread);
  a.fit_flag.fill(0);
  const int rows = grid_rows(kGrid);
  for (int r = 1; r <= rows; ++r) {
    const int k = s.parameters.grid_param[r];
    if (k == 0) continue;
    a.value[k] = get_grid_cell_double(kGrid, 1, r);
    a.fit_flag[k] = get_grid_cell_check_box(kGrid, 2, r) ? 1 : 0;
  }
  return a;
}

// The argument lines of a replayed estimate, each field checked against its
// range; empty, with the refusal logged, when a field is refused.
std::optional<estimate_arguments> replayed_estimate(const sr_state& s, std::string& refusal) {
  estimate_arguments a = held_arguments(s);
  replayed_arguments in(kEstimateKeyword);
  const double sets = DATA_SET_COUNT();
  const char* names[] = {"", "A", "B", "C", "D", "E"};
  for (int i = 1; i <= kSrInputs; ++i) {
    in.next_line();
    const std::string input = std::string("input ") + names[i];
    in.take_field(a.input_on[i], {input + " switch", 0, 1});
    in.take_field(a.input_set[i], {input + " data set", 1, sets});
    in.take_field(a.transform[i], {input + " transform", 1, 4});
  }
  in.next_line();
  in.take_field(a.response_set, {"response data set", 1, sets});
  in.take_field(a.combination, {"combination", 1, 2});
  in.take_field(a.n_exponentials, {"number of exponentials", 0, 2});
  in.next_line();
  constexpr double kHuge = 1.0E300;
  in.take_field(a.max_delay, {"maximum delay", 0.0, kHuge});
  in.take_field(a.max_spread, {"maximum spread", 0.0, kHuge});
  in.take_field(a.spreading, {"spreading", 1, 3});
  in.next_line();
  in.take_field(a.step_size, {"step size", 0.025, 2.0});
  in.take_field(a.max_iterations, {"maximum iterations", 5, 2147483647});
  in.take_field(a.conv_limit, {"convergence limit", 1.0E-8, 2.0});
  in.next_line();
  in.take_field(a.cc_limit, {"cross-correlation limit", 0.9, 1.0});
  in.take_field(a.derivative_range, {"derivative range", 1000.0, 1.0E9});
  in.take_field(a.conv_cycles, {"convergence cycles", 1, 100});
  in.take_field(a.fit_method, {"method", 1, 3});
  in.take_field(a.fit_criterion, {"criterion", 1, 3});
  in.take_field(a.fit_confidence, {"confidence interval", 1, 2});
  in.next_line();
  const int n_parameters = in.take_field(a.n_parameters, {"parameter count", 1, kSrSlots});
  for (int k = 1; k <= n_parameters; ++k) {
    in.next_line();
    const parameter_value_range range =
        parameter_cell_range(s.parameters.constraint_type[k], a.max_delay, a.max_spread);
    in.take_field(a.value[k], {"parameter value", range.lowest, range.highest});
    in.take_field(a.fit_flag[k], {"fit flag", 0, 1});
  }
  refusal = in.refusal();
  if (!in.accept()) return std::nullopt;
  return a;
}

// The argument lines exactly as a replay reads them, each within the 80
// characters a replay reads, the reals with all 17 digits so that a replay
// starts from the same values.
std::vector<std::string> recorded_lines(const sr_state& s) {
  std::vector<std::string> lines;
  const char* names[] = {"", "A", "B", "C", "D", "E"};
  for (int i = 1; i <= kSrInputs; ++i)
    lines.push_back(format_values("(3I10,10X,'!',A)", s.input_on[i], s.input_set[i], s.transform[i],
                                  std::string(names[i])));
  lines.push_back(format_values("(3I10,10X,'!F')", s.response_set, s.combination, s.n_exponentials));
  lines.push_back(format_values("(1P,2G24.17,I10,2X,'!max_delay,max_spread,spread_type')", s.max_delay(),
                                s.max_spread(), s.spreading));
  lines.push_back(format_values("(1P,G24.17,I11,G24.17,2X,'!step,iterations,conv')", s.step_size,
                                s.max_iterations, s.conv_limit));
  lines.push_back(format_values("(1P,2G24.17,4I3,2X,'!cc,range,cycles,method,crit,ci')", s.cc_limit,
                                s.derivative_range, s.conv_cycles, s.fit_method, s.fit_criterion, s.fit_confidence));
  lines.push_back(format_values("(I10,2X,'!parameters')", s.parameters.n_parameters));
  for (int k = 1; k <= s.parameters.n_parameters; ++k)
    lines.push_back(format_values("(1P,G24.17,I10,2X,'!',A)", s.parameters.value[k], s.parameters.fit_flag[k],
                                  trim_right(s.parameters.name[k])));
  return lines;
}

std::string option_text(int field, int selected) {
  put_choice_selected(field, selected);
  return trim_right(get_choice_text(field));
}

tambrel_listing_options listing_options() {
  tambrel_listing_options options;
  options.option_text = option_text;
  options.max_iterations = get_field_integer(kMaxIterations);
  options.conv_limit = get_field_double(kConvLimit);
  options.conv_cycles = get_field_integer(kConvCycles);
  options.cc_limit = get_field_double(kCcLimit);
  options.derivative_range = get_field_double(kDerivativeRange);
  return options;
}

std::vector<tambrel_grid_row> grid_lines(const sr_state& s) {
  std::vector<tambrel_grid_row> lines;
  const int rows = grid_rows(kGrid);
  for (int r = 1; r <= rows; ++r)
    lines.push_back({s.parameters.constraint_type[s.parameters.grid_param[r]], trim(grid_row_label(kGrid, r)),
                     get_grid_cell_double(kGrid, 1, r), get_grid_cell_check_box(kGrid, 2, r)});
  return lines;
}

const char* kSecondLines[] = {"", "to initialize the fit!", "and less than 0.99999 to initialize the fit!",
                              "and less than the Maximum Delay to initialize the fit!",
                              "and less than the Maximum Spread to initialize the fit!"};

// The starting values of the fitted slots as constrained values; false after
// the box for the first slot outside its range.
bool convert_starting_values(SR_PARAMETERS& table) {
  for (int k = 1; k <= kSrSlots; ++k) table.constrained_value[k] = table.value[k];
  for (int k = 1; k <= kSrSlots; ++k) {
    const int type = table.constraint_type[k];
    if (table.fit_flag[k] == 0 || type < 1 || type > 4) continue;
    if (constrained_from_model_value(type, table.value[k], table.value[kSrMaxDelay], table.value[kSrMaxSpread],
                                     table.constrained_value[k]))
      continue;
    const std::string name = trim_right(table.name[k]);
    message_box(kButtonsOk, kIconInformation,
                name + " must be greater than 0.00001 \r" + kSecondLines[type], "Cannot fit to " + name, 1);
    return false;
  }
  return true;
}

void show_fit_outcome(const FIT_SETTINGS& settings, const fit_outcome& outcome) {
  put_field_text(kEstimate, "Estimate Values");
  for (int l = 0; l < kFitResultLines; ++l) put_field_text(kFirstLabel + l, settings.lines[l]);
  const char* state = outcome.abort && outcome.error ? "User Abort and Error"
                      : outcome.error                ? "Error in Fit"
                      : outcome.abort                ? "User Abort"
                                                     : nullptr;
  if (state) put_field_text(kFirstLabel + 6, state);
}

void rebuild_with_estimates() {
  sr_state& s = signal_response_state();
  struct step {
    void (*operation)(int&);
    const char* failure;
  };
  constexpr step steps[] = {{GET_NEW_DATA, "Error Reading Data"},
                            {CREATE_NEW_MODEL, "Error Creating Model"},
                            {EVAL_THE_FUNCTION, "Error Evaluating Model"}};
  for (const step& st : steps) {
    s.model_error = 0;
    st.operation(s.model_error);
    if (s.model_error == 0) continue;
    s.model_error = 0;
    put_field_text(kLastLabel, st.failure);
    return;
  }
}

// A replay with a value out of range changes nothing; the listing and the
// session log say why.
// The refusal of a replay goes into the listing too; the log has it.
void refuse_replay(const sr_state& s, const std::string& refusal) {
  append_to_existing_file(s.listing_file, " " + refusal + "\n");
}

}  // namespace

void tambrel_estimate(const driver_event& event) {
  sr_state& s = signal_response_state();
  const int rows = grid_rows(kGrid);
  for (int r = 1; r <= rows; ++r) set_grid_cell_range(kGrid, 1, r, -1.0E300, 1.0E300);
  const bool batch = event.is_command(kEstimateKeyword);
  std::optional<estimate_arguments> arguments;
  if (batch) {
    std::string refusal;
    arguments = replayed_estimate(s, refusal);
    if (!arguments) {
      refuse_replay(s, refusal);
      return;
    }
  } else {
    for (int label = kFirstLabel; label <= kLastLabel; ++label) put_field_text(label, std::string(12, ' '));
    arguments = dialog_arguments(s);
  }
  apply_arguments(s, *arguments);
  record_command(kEstimateKeyword, recorded_lines(s));
  if (!rebuild_tambrel_model(tambrel_chain::kRecopy, false)) return;
  if (s.n_used == 0) {
    // Nothing to compare the model with: no range of rows to fit.
    message_box(kButtonsOk, kIconInformation, "The response has no usable data\rin the range of the model.",
                "No usable data", 1);
    return;
  }
  show_engine_options(s);
  // The listing is written whole when the fit is done (or cannot start), as
  // a new file that replaces whatever had its name.
  std::ostringstream listing;
  write_tambrel_header(listing, s, listing_options(), grid_lines(s), batch);
  if (!convert_starting_values(s.parameters)) {
    write_file_atomically(s.listing_file, listing.str(), kListingDurability);
    return;
  }
  put_field_text(kEstimate, "Abort");
  fit_problem problem = tambrel_fit_problem(s, batch ? 1 : 0);
  fit_state fit;
  fit.fields = kFitFields;
  fit_outcome outcome;
  RUN_FIT(fit, problem, outcome, &listing);
  write_estimated_parameters(listing, grid_lines(s));
  show_fit_outcome(fit.settings, outcome);
  SR_RUNS_TEST({s.residuals.data(), static_cast<std::size_t>(s.n_used)}, &listing);
  SR_RESIDUAL_ACF({s.residuals.data(), static_cast<std::size_t>(s.n_used)}, &listing);
  write_file_atomically(s.listing_file, listing.str(), kListingDurability);
  APPEND_FILE_TO_LOG(s.listing_file);
  rebuild_with_estimates();
}

}  // namespace tervalix
