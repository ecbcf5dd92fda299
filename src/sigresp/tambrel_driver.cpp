// The Tambrel driver: dialog 139 with the choice of inputs A to E and
// response F, the model options and the parameter grid, and its event loop.
// Every change of a choice or option rebuilds the model from the step it
// affects (copy of the data, grid, evaluation), so that the sums of squares
// and the graph always show the current parameters. The settings and the
// parameter table stay in the state the analysis' entry holds from one entry
// to the next.
#include "sigresp/tambrel.h"

#include <cmath>
#include <memory>
#include <sstream>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "numeric_text/edit_format.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/main_program.h"
#include "sigresp/core/sr_model.h"
#include "sigresp/fit_engine.h"
#include "sigresp/sr_data.h"
#include "sigresp/sr_plot.h"
#include "sigresp/tambrel_dialog.h"
#include "sigresp/tambrel_fields.h"

namespace tervalix {
namespace {

using namespace tambrel;

constexpr int kNarrowWidth = 355;  // dialog units
constexpr int kWideWidth = 460;
// Choices count from 1, so off is choice 1 and on is choice 2, while input_on holds 0 or 1; hence
// the + 1 when showing and the - 1 when reading.
const std::vector<std::string> kOnOff = {"     ", "Data "};

// The fields whose every change the driver hears of.
constexpr int kReportingFields[] = {
    dialog::kInputSetA,   dialog::kInputSetB,   dialog::kInputSetC,       dialog::kInputSetD,    dialog::kInputSetE,
    dialog::kTransformA,  dialog::kTransformB,  dialog::kTransformC,      dialog::kTransformD,   dialog::kTransformE,
    dialog::kResponseSet, dialog::kCombination, dialog::kSpreading,       dialog::kExponentials, dialog::kMaxSpread,
    dialog::kMaxDelay,    dialog::kConvLimit,   dialog::kDerivativeRange, dialog::kCcLimit,      dialog::kMaxIterations,
    dialog::kMethod,      dialog::kCriterion,   dialog::kConfidence,      dialog::kStepSize,
    // the fields the driver has handlers for besides
    dialog::kInputOnA, dialog::kInputOnB, dialog::kInputOnC, dialog::kInputOnD, dialog::kInputOnE, dialog::kConvCycles};

// The focus moving onto one of these, or onto a reporting field, is no
// change for the driver.
constexpr int kButtonFields[] = {dialog::kOptionsButton, dialog::kEstimate, dialog::kPrintResults, dialog::kView,
                                 dialog::kPlotAsYouGo};

// The field tables are indexed by input number from 1 and slot 0 is skipped. The result 0
// therefore means not found, which lets callers test it directly in an if.
template <std::size_t N>
int index_of(const std::array<int, N>& fields, int field) {
  for (std::size_t i = 1; i < N; ++i)
    if (fields[i] == field) return static_cast<int>(i);
  return 0;
}

bool contains(const int* begin, const int* end, int field) { return std::find(begin, end, field) != end; }

void set_options_width(bool hidden) {
  kTambrelDialog.set_size(hidden ? kNarrowWidth : kWideWidth, 0);
  // The caption names what the next press will do, so it is the opposite of the present state.
  kTambrelDialog.put_field_text(kOptionsButton, hidden ? "Show Options" : "Hide Options");
}

void show_tambrel_dialog() { kTambrelDialog.show(DialogShowKind::kModeless, 0, 0); }

void clear_result_labels() {
  for (int label = kFirstLabel; label <= kLastLabel; ++label)
    kTambrelDialog.put_field_text(label, std::string(12, ' '));
}

// A chain started by a change in the dialog; the last fit's result lines no
// longer apply after it.
void run_chain(sr_state& s, analysis_context& context, tambrel_chain from) {
  // The result labels are cleared only when every step passed. After a failure they keep their
  // text, and the box names the step that stopped the chain, for example "The CREATE_NEW_MODEL
  // returned an error."
  const tambrel_step* failed = rebuild_tambrel_model(s, context, from);
  if (failed == nullptr) {
    clear_result_labels();
    return;
  }
  context.box(kButtonsOk, kIconInformation, std::string("The ") + failed->name + " returned an error.", failed->title,
              1);
}

void fill_on_off_lists(const sr_state& s) {
  for (int i = 1; i <= kSrInputs; ++i) kTambrelDialog.put_choices(kInputOnField[i], kOnOff, s.input_on[i] + 1);
}

// The last data set becomes the response and the sets before it the inputs, as far as there are
// inputs. With 3 sets the response is 3 and inputs 1 and 2 are on; with 8 sets the response is 8,
// the inputs take 1 to 5, and sets 6 and 7 stay unassigned.
void set_first_entry_choices(sr_state& s) {
  set_sr_parameter_defaults(s.parameters);
  s.input_on.fill(0);
  s.response_set = s.n_sets;
  for (int i = 1; i <= std::min(s.n_sets - 1, kSrInputs); ++i) {
    s.input_on[i] = 1;
    s.input_set[i] = i;
  }
  // Later entries on the same state skip these defaults and keep the choices and parameters made
  // before.
  s.first_entry = false;
}

void start_listing(sr_state& s) {
  // Every entry starts a listing in a new scratch file. The heading is written at once, so that
  // the file exists when append_unknown_event appends to it.
  s.listing_file = NEW_SCRATCH_FILE("LIST_", ".lst");
  write_file_noting_failure(s.listing_file, list_values(std::string("Dose_Response Modeller")) + "\n",
                            kListingDurability);
}

void enter(sr_state& s) {
  hide_dialog();
  load_dialog(kDialog);
  set_options_width(s.options_hidden);
  kTambrelDialog.show(DialogShowKind::kModeless, 0, 0);
  // These lists are provisional; fill_on_off_lists replaces them below, once the state's own
  // choices are settled.
  kTambrelDialog.put_choices(kInputOnField[1], kOnOff, 2);
  for (int i = 2; i <= kSrInputs; ++i) kTambrelDialog.put_choices(kInputOnField[i], kOnOff, 1);
  SET_CHANGE_REPORTS(1);
  // The defaults must be in the state before the fields are filled, since the lines below show
  // what the state holds.
  if (s.first_entry) set_first_entry_choices(s);
  kTambrelDialog.put_choice_selected(kCombination, s.combination);
  kTambrelDialog.put_choice_selected(kSpreading, s.spreading);
  for (int i = 1; i <= kSrInputs; ++i) kTambrelDialog.put_choice_selected(kTransformField[i], s.transform[i]);
  fill_on_off_lists(s);
  kTambrelDialog.put_field_double(kMaxDelay, s.max_delay(), "(1pG15.5)");
  kTambrelDialog.put_field_double(kMaxSpread, s.max_spread(), "(1pG15.5)");
  kTambrelDialog.put_field_double(kStepSize, s.step_size, "(f5.2)");
  kTambrelDialog.set_spinner_step(kStepSize, 0.1, 0.2);
  kTambrelDialog.put_field_integer(kExponentials, s.n_exponentials);
  PUT_FIT_OPTIONS(kFitFields);
  set_dialog_ranges(estimate_command_declaration());
  // The fields show the options the driver holds, so that a replay that
  // keeps them runs what the dialog shows.
  show_engine_options(s);
  start_listing(s);
}

void leave(sr_state& s) {
  // The arrays are given up, but the state itself outlives the run. The next start runs the whole
  // chain from the data copy again.
  release_sr_arrays(s);
  // The reports are switched off while the dialog is still loaded, because the call goes through
  // its fields.
  SET_CHANGE_REPORTS(0);
  kTambrelDialog.hide();
  kTambrelDialog.unload();
}

// The delays (or spreads) of all inputs kept inside a new maximum.
void clamp_to_maximum(sr_state& s, int role, double maximum) {
  // The margin is one hundredth of dt. With dt = 0.5 and a maximum of 10 the margin is 0.005: a
  // value of 0.001 or of 9.996 becomes 4, and a value of 3 is left alone.
  const double eps = 0.01 * s.dt;
  // Inputs that are switched off are treated as well, so their values already fit the maximum when
  // they are switched on.
  for (int i = 1; i <= kSrInputs; ++i) {
    double& d = s.parameters.value[kSrInputOffset[i] + role];
    // The negated comparison also holds for a value that is not a number, which d < eps would let
    // through.
    if (!(d >= eps)) d = 0.4 * maximum;
  }
  for (int i = 1; i <= kSrInputs; ++i) {
    double& d = s.parameters.value[kSrInputOffset[i] + role];
    if (d >= maximum - eps) d = 0.4 * maximum;
  }
}

void toggle_options(sr_state& s) {
  s.options_hidden = !s.options_hidden;
  set_options_width(s.options_hidden);
}

// A value cell entered: spinner steps by its size, range by its constraint.
void prepare_value_cell(const sr_state& s, int row) {
  const int p = s.parameters.grid_param[row];
  // A grid row that shows no parameter has index 0 and gets neither step nor range.
  if (p == 0) return;
  const double v = s.parameters.value[p];
  // The steps are 1 and 5 percent of the value: 20 steps by 0.2 and 1.0. Near zero that would
  // leave the spinner almost still, so below 1.0E-4 in magnitude the steps are 0.01 and 0.05.
  const double step = std::fabs(v) >= 1.0E-4 ? v : 1.0;
  kTambrelDialog.set_grid_spinner_step(kGrid, 1, row, 0.01 * step, 0.05 * step);
  // The range is worked out at every entry into the cell, because it depends on the current
  // maximum delay and spread as well as on the constraint.
  const parameter_value_range range =
      parameter_cell_range(s.parameters.constraint_type[p], s.max_delay(), s.max_spread());
  kTambrelDialog.set_grid_cell_range(kGrid, 1, row, range.lowest, range.highest);
}

struct grid_move {
  // The value -1 marks a side of the move that lies outside the grid.
  int left_column = -1, left_row = -1, entered_column = -1, entered_row = -1;
};

// The message describes a move: value2 and y tell where the focus went, value1 and x where it came
// from. Each side is unpacked only when it is the grid, as its packed cell has a meaning only
// then.
grid_move grid_cells(const Event& m) {
  grid_move g;
  if (m.value2 == kGrid) unpack_grid_cell(m.y, g.entered_column, g.entered_row);
  if (m.value1 == kGrid) unpack_grid_cell(m.x, g.left_column, g.left_row);
  return g;
}

// Entering and leaving value cells; true when the event is taken.
bool grid_value_event(sr_state& s, analysis_context& context, const driver_event& event) {
  if (event.type != kEventFieldChanged) return false;
  const grid_move g = grid_cells(event.message);
  const bool same_cell = g.entered_column == g.left_column && g.entered_row == g.left_row;
  // One event can do both jobs. Moving from the value cell of row 3 to that of row 4 prepares row
  // 4 here and then stores row 3 below.
  if (event.message.value2 == kGrid && g.entered_column == 1 && !same_cell) prepare_value_cell(s, g.entered_row);
  if (event.message.value1 == kGrid && g.left_column == 1) {
    const double t = kTambrelDialog.get_grid_cell_double(kGrid, 1, g.left_row);
    const int p = s.parameters.grid_param[g.left_row];
    // Passing through a cell without changing its number costs no evaluation.
    if (p != 0 && t != s.parameters.value[p]) {
      s.parameters.value[p] = t;
      // A parameter value enters at the evaluation step; the data copy and the grid stay as they
      // are.
      if (rebuild_tambrel_model(s, context, tambrel_chain::kEvaluate) != nullptr) return true;
    }
  }
  // Leaving a value cell for another column or field is stored but not claimed, so a move from a
  // value straight onto a Fit box still reaches check_box_event.
  return event.message.value2 == kGrid && g.entered_column == 1;
}

// A click toggles a Fit box as it enters the cell, so every entry into the
// Fit column takes the box, not only a second click within the cell.
void check_box_event(sr_state& s, const driver_event& event) {
  const grid_move g = grid_cells(event.message);
  // The row test also keeps the -1 of a move outside the grid from being used as an index.
  if (g.entered_column != 2 || g.entered_row < 1) return;
  const int p = s.parameters.grid_param[g.entered_row];
  if (p != 0) s.parameters.fit_flag[p] = kTambrelDialog.get_grid_cell_check_box(kGrid, 2, g.entered_row) ? 1 : 0;
}

// The chain that follows a change; false when the event is not a change the
// table handles.
bool field_change(sr_state& s, analysis_context& context, const driver_event& event) {
  const Event& m = event.message;
  // Equal values mean a change inside one field; different ones mean that the focus moved, which
  // is no change of a setting.
  if (event.type != kEventFieldChanged || m.value1 != m.value2) return false;
  const int field = m.value1;
  if (int i = index_of(kInputSetField, field)) {
    s.input_set[i] = kTambrelDialog.get_choice_selected(field);
    // A newly chosen set has to be copied out of the store first, so the chain runs from its first
    // step.
    run_chain(s, context, tambrel_chain::kRecopy);
  } else if (field == kResponseSet) {
    s.response_set = kTambrelDialog.get_choice_selected(field);
    run_chain(s, context, tambrel_chain::kRecopy);
  } else if (int t = index_of(kTransformField, field)) {
    s.transform[t] = kTambrelDialog.get_choice_selected(field);
    run_chain(s, context, tambrel_chain::kRecopy);
  } else if (field == kCombination) {
    s.combination = kTambrelDialog.get_choice_selected(field);
    run_chain(s, context, tambrel_chain::kRecopy);
  } else if (field == kSpreading) {
    s.spreading = kTambrelDialog.get_choice_selected(field);
    // The spreading choice leaves the copied data valid, so the chain starts at the model grid.
    run_chain(s, context, tambrel_chain::kRebuild);
  } else if (field == kExponentials) {
    const int n = kTambrelDialog.get_field_integer(field);
    // An event that brings the same number again does not rebuild the model.
    if (n != s.n_exponentials) {
      s.n_exponentials = n;
      run_chain(s, context, tambrel_chain::kRebuild);
    }
  } else if (field == kMaxIterations) {
    // The engine options are just stored, here and in the branches like this one. They steer the
    // next fit and do not alter the model on show, so no chain runs.
    s.max_iterations = kTambrelDialog.get_field_integer(field);
  } else if (field == kConvCycles) {
    s.conv_cycles = kTambrelDialog.get_field_integer(field);
  } else if (field == kStepSize) {
    const double t = kTambrelDialog.get_field_double(field);
    // The tolerance ignores differences that are mere rounding: 0.10005 against 0.1 counts as
    // unchanged, 0.2 against 0.1 rebuilds the grid.
    if (std::fabs(s.step_size - t) > static_cast<double>(1.0E-4f)) {
      s.step_size = t;
      run_chain(s, context, tambrel_chain::kRebuild);
    }
  } else if (field == kConvLimit) {
    s.conv_limit = kTambrelDialog.get_field_double(field);
  } else if (field == kCcLimit) {
    s.cc_limit = kTambrelDialog.get_field_double(field);
  } else if (field == kDerivativeRange) {
    s.derivative_range = kTambrelDialog.get_field_double(field);
  } else if (field == kMaxDelay) {
    s.parameters.value[kSrMaxDelay] = kTambrelDialog.get_field_double(field);
    // The delays are brought inside the new maximum before the model is rebuilt with them.
    // Lowering the maximum from 10 to 5 turns a delay of 8 into 2.
    clamp_to_maximum(s, kSrDelay, s.max_delay());
    run_chain(s, context, tambrel_chain::kRebuild);
  } else if (field == kMaxSpread) {
    s.parameters.value[kSrMaxSpread] = kTambrelDialog.get_field_double(field);
    clamp_to_maximum(s, kSrSpread, s.max_spread());
    run_chain(s, context, tambrel_chain::kRebuild);
  } else if (field == kMethod) {
    s.fit_method = kTambrelDialog.get_choice_selected(field);
  } else if (field == kCriterion) {
    s.fit_criterion = kTambrelDialog.get_choice_selected(field);
  } else if (field == kConfidence) {
    s.fit_confidence = kTambrelDialog.get_choice_selected(field);
  } else {
    // The false result lets own_event go on to its print and view commands.
    return false;
  }
  return true;
}

void append_unknown_event(const sr_state& s, const driver_event& event) {
  ring_bell();
  const Event& m = event.message;
  std::ostringstream listing;
  listing << list_values(std::string("Unknwon Message")) << '\n';
  listing << list_values(std::string("ITYPE="), event.type) << '\n';
  listing << list_directed({std::string("message="), m.window, m.value1, m.value2, m.value3, m.value4, m.x, m.y,
                            m.real[0], m.real[1], m.real[2], m.real[3], m.extra[0], m.extra[1], m.extra[2]})
          << '\n';
  int column = 0, row = 0;
  // Grid cells arrive packed in x and y, so they are written once raw in the message line and
  // again as column and row.
  if (m.value1 == kGrid) {
    unpack_grid_cell(m.x, column, row);
    listing << list_values(std::string("  from IDF_GRID1 col="), column, std::string("  row="), row) << '\n';
  }
  if (m.value2 == kGrid) {
    unpack_grid_cell(m.y, column, row);
    listing << list_values(std::string("  to IDF_GRID1 col="), column, std::string("  row="), row) << '\n';
  }
  append_to_existing_file(s.listing_file, listing.str());
}

// The driver's own commands and controls; false when none took the event.
bool own_event(sr_state& s, analysis_context& context, const driver_event& event) {
  const Event& m = event.message;
  // A list change is taken only when it comes from the dialog; an event from a command file passes
  // on to the tests below.
  if (int i = index_of(kInputOnField, m.value1); i != 0 && m.value1 == m.value2 && !event.from_command_file()) {
    s.input_on[i] = kTambrelDialog.get_choice_selected(m.value1) - 1;
    run_chain(s, context, tambrel_chain::kRecopy);
    return true;
  }
  // From the dialog only a push of the button counts, so another event on that field does not
  // start a fit.
  if (event.is(kEstimate, kEstimateKeyword) && (event.from_command_file() || event.type == kEventPushButton)) {
    tambrel_estimate(s, context, event);
    return true;
  }
  if (event.type == kEventPushButton && m.value1 == kOptionsButton) {
    toggle_options(s);
    return true;
  }
  // Every remaining move into the grid ends here, whether or not it touched a Fit box, so
  // field_change does not see it. Entries into value cells were already claimed by
  // grid_value_event.
  if (event.type == kEventFieldChanged && m.value2 == kGrid) {
    check_box_event(s, event);
    return true;
  }
  if (field_change(s, context, event)) return true;
  if ((event.type == kEventPushButton && m.value1 == kPrintButton) || event.is_command(kPrintKeyword)) {
    print_listing(kPrintKeyword, " ", " ", s.listing_file);
    return true;
  }
  if (event.type == kEventPushButton && m.value1 == kView) {
    view_listing("", s.listing_file);
    show_tambrel_dialog();
    return true;
  }
  return false;
}

}  // namespace

void show_engine_options(const sr_state& s) {
  kTambrelDialog.put_field_integer(kMaxIterations, s.max_iterations);
  kTambrelDialog.put_field_double(kConvLimit, s.conv_limit, "(F10.8)");
  kTambrelDialog.set_spinner_step(kConvLimit, 0.00001, 0.00001);
  kTambrelDialog.put_field_double(kDerivativeRange, s.derivative_range, "(1pg15.1)");
  kTambrelDialog.put_field_double(kCcLimit, s.cc_limit, "(F10.8)");
  kTambrelDialog.put_field_integer(kConvCycles, s.conv_cycles);
  kTambrelDialog.put_choice_selected(kMethod, s.fit_method);
  kTambrelDialog.put_choice_selected(kCriterion, s.fit_criterion);
  kTambrelDialog.put_choice_selected(kConfidence, s.fit_confidence);
}

void SET_CHANGE_REPORTS(int flag) {
  // Reporting is switched at two levels, for change events as a whole and for each listed field. A
  // new field with a handler also has to be added to kReportingFields.
  enable_field_change_events(flag != 0);
  for (int field : kReportingFields) kTambrelDialog.set_field_reports_changes(field, flag != 0);
}

const tambrel_step* rebuild_tambrel_model(sr_state& s, analysis_context& context, tambrel_chain from) {
  // The table stands in the order of the enumeration, and the loop relies on that: starting from
  // kRebuild skips the copy, then creates the grid and evaluates.
  static constexpr tambrel_step steps[] = {
      {tambrel_chain::kRecopy, GET_NEW_DATA, "GET_NEW_DATA", "Get Data Error ", "Error Reading Data"},
      {tambrel_chain::kRebuild, CREATE_NEW_MODEL, "CREATE_NEW_MODEL", "Model Creation Error ", "Error Creating Model"},
      {tambrel_chain::kEvaluate, EVAL_THE_FUNCTION, "EVAL_THE_FUNCTION", "Function Evaluation Error ",
       "Error Evaluating Model"}};
  for (const tambrel_step& st : steps) {
    if (st.chain < from) continue;
    // The flag is cleared before each step because the operations set it to 1 on failure and do
    // not set it back.
    s.model_error = 0;
    st.operation(s, context, s.model_error);
    if (s.model_error == 0) continue;
    s.model_error = 0;
    // The steps after the failed one are not run, and what the earlier ones built stays. The table
    // is static, so the pointer remains valid for the caller.
    return &st;
  }
  return nullptr;
}

namespace {

// One run of the analysis: the state outlives it (its entry or the caller
// keeps it), the copy is the run's own.
struct tambrel_run {
  sr_state* state = nullptr;
  working_copy copy;
};

bool start(sr_state& s, analysis_context& context, working_copy& copy) {
  s.n_sets = context.set_count();
  // The refusal comes before the dialog is loaded or a listing started, so there is nothing to
  // undo.
  if (s.n_sets <= 1) {
    context.box(kButtonsOk, kIconInformation,
                "Dose-Response requires at least two data sets.\rTherefore, please read another data set.",
                "More data needed.", 1);
    return false;
  }
  enter(s);
  // The chain needs the choices that enter settles on a first entry. If it fails, its box is shown
  // and the run still starts, so the choices can be corrected in the dialog.
  run_chain(s, context, tambrel_chain::kRecopy);
  copy.load();
  return true;
}

// Before every event the spreading field stands enabled.
void enable_spreading() {
  kTambrelDialog.set_field_state(kSpreading, FieldState::kEnabled);
  kTambrelDialog.set_field_state(kSpreadingLabel, FieldState::kEnabled);
}

void act_on(sr_state& s, analysis_context& context, working_copy& copy, const driver_event& event, driver_pass pass) {
  switch (pass) {
    case driver_pass::kLeave:
    case driver_pass::kBooksHandled:
    case driver_pass::kMouseDown:
      return;
    case driver_pass::kSpreadsheetDone:
      // After the spreadsheet the dialog and its change reports are restored first; then the
      // working copy is loaded anew and the model rebuilt from the data.
      show_tambrel_dialog();
      SET_CHANGE_REPORTS(1);
      copy.load();
      run_chain(s, context, tambrel_chain::kRecopy);
      return;
    case driver_pass::kDataSetChanged:
      // The sets may differ from those last copied, so the model is rebuilt from the copying step.
      copy.load();
      run_chain(s, context, tambrel_chain::kRecopy);
      return;
    case driver_pass::kOwnEvent:
      break;
  }
  // This has to come before the filter below. A move from an edited value cell onto a listed field
  // is dropped there, and the new value would be lost with it.
  if (grid_value_event(s, context, event)) return;
  const Event& m = event.message;
  // The grid is in neither list, so a move into its Fit column passes this filter and reaches
  // check_box_event.
  if (event.type == kEventFieldChanged && m.value1 != m.value2 &&
      (contains(std::begin(kReportingFields), std::end(kReportingFields), m.value2) ||
       contains(std::begin(kButtonFields), std::end(kButtonFields), m.value2)))
    return;
  if (own_event(s, context, event)) return;
  // What no handler took rings the bell and is recorded in the listing; the run goes on.
  append_unknown_event(s, event);
}

}  // namespace

driver_interface tambrel_driver(sr_state& s) {
  auto run = std::make_shared<tambrel_run>();
  run->state = &s;
  // This pointer leads to the working copy but shares ownership of the whole run, so the copy
  // lives as long as any holder of it or any of the step functions. The state is only borrowed
  // through run->state.
  return driver_of_steps(std::shared_ptr<working_copy>(run, &run->copy),
                         {[run](analysis_context& context) { return start(*run->state, context, run->copy); },
                          [](analysis_context&) { enable_spreading(); },
                          [run](analysis_context& context, const driver_event& event, driver_pass pass) {
                            act_on(*run->state, context, run->copy, event, pass);
                            return true;
                          },
                          [run](analysis_context&) { leave(*run->state); }});
}

void TAMBREL_ANALYSIS(int row, sr_state& s) {
  // Capturing the state by reference is enough, since run_driver returns when the analysis is
  // left.
  run_driver(row, [&s](int) { return tambrel_driver(s); });
}

analysis_entry tambrel_analysis() {
  // The state is made once for the entry and held by its driver function. Each call of that
  // function starts a new run on the same state, while a second call of tambrel_analysis would
  // make an entry with a state of its own.
  auto state = std::make_shared<sr_state>();
  return {.key = "Tambrel",
          .title = "Signal-Response Quantification",
          .needs_two_sets = true,
          .guide_page = "15_tambrel.md",
          .driver = [state](int) { return tambrel_driver(*state); },
          .commands = {estimate_command_declaration()}};
}

void install_tambrel_driver() { install_analysis(tambrel_analysis()); }

}  // namespace tervalix
