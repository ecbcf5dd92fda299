// The Gold's-method driver (row 8, dialog 131 "Gold's Method
// Deconvolution"): its copy of the current data set, the deconvolution run
// on every load and every accepted change of the shape, secretion SD,
// half-life and basal fields, the progress and event-count labels, and the
// store that replaces the set's points by the deconvolved secretion. Each
// change of the four values records them (GOLD_PARAMETERS and its four
// argument lines) as it starts its computation, so that a replay computes
// the same before whatever followed (a graph saved, a store).
#include "deconv/gold/gold_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "data/core/data_conditioner.h"
#include "deconv/core/gold_method.h"
#include "deconv/gold/gold_plot.h"
#include "graphics/grf_viewer.h"
#include "model/core/pulse_model.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

constexpr int kDialog = ui::gold_method::kDialog;
constexpr int kShapeList = ui::gold_method::kShape;
constexpr int kBasalField = ui::gold_method::kBasal;
constexpr int kSdCaption = ui::gold_method::kSdCaption;
constexpr int kSdField = ui::gold_method::kSecSd;
constexpr int kHalfLifeCaption = ui::gold_method::kHalfLifeCaption;
constexpr int kHalfLifeField = ui::gold_method::kHalfLife;
constexpr int kMainProgress = ui::gold_method::kMainProgress;
constexpr int kErrorProgress = ui::gold_method::kErrorProgress;
constexpr int kEventCount = ui::gold_method::kEvents;
constexpr int kWatchedFields[] = {kShapeList, kSdField, kHalfLifeField, kBasalField};
constexpr const char* kFieldFormat = "(1pG15.5)";
constexpr const char* kRecordedFormat = "(1P,G16.9)";
constexpr std::string_view kParametersKeyword = "GOLD_PARAMETERS";
constexpr const char* kTitle = "Gold's Method Deconvolution";
// A change smaller than this, relative to the sum of the old and new
// values, does not recompute.
constexpr double kLeastChange = 1.0e-4;
constexpr float kSmallestStoredDy = 1.0e-7f;

// The values the secretion SD and half-life take, set at each load: those
// of the field's spinner that the examination of its changes takes too (it
// ignores a width below delta_t/3.001). A replay takes the same, so that
// every value the dialog records replays, also after a store has changed
// the record's widths.
struct width_ranges {
  field_range sd;
  field_range half_life;
};

// The values GOLD_PARAMETERS records and replays, with the ranges of the
// last load.
struct gold_parameters {
  int shape = kGoldGaussianExponential;
  float sd = 0.0f;
  float half_life = 0.0f;
  float basal = 0.0f;
  width_ranges widths;
};

struct gold_driver {
  DialogHandle dialog;
  driver_event event;
  working_copy copy;
  gold_state gold;
  width_ranges widths;
  bool computed = false;  // the last computation ran (a refused command does not undo it)
  bool reports_before = false;  // whether field changes were reported at entry
};

// The lowest secretion SD and half-life the examination takes.
float lowest_width(float dt) { return dt / 3.001f; }

// The values a width field takes: its limits as the single-precision values
// the field gives at them.
field_range width_range(std::string_view label, float dt, double lowest, double highest) {
  return {label, std::max(static_cast<float>(lowest), lowest_width(dt)), static_cast<float>(highest)};
}

// The largest secretion SD and half-life the fields accept: a thousand
// sampling intervals, or a thousand times the record's own value.
double highest_width(double stored, float dt) { return std::max(1000.0 * dt, 1000.0 * stored); }

// The SD and half-life start from the record's pulse model when it has
// them, else from the sampling interval; basal starts at 0.
gold_parameters loaded_parameters(const data_set_record& record, const std::vector<data_point>& points) {
  const float dt = points[1].X - points[0].X;
  const const_pulse_model_view model(record);
  const double sd = model.SD();
  const double hl = model.value(kFirstHalfLifeParameter);
  const bool has_sd = !is_no_result(sd, -1.0E28f);
  const bool has_hl = !is_no_result(hl, -1.0E28f);
  gold_parameters p;
  p.sd = static_cast<float>(has_sd ? std::max(sd, dt / 3.0) : dt / 3.0);
  p.widths.sd = width_range("SecretionSD", dt, has_sd ? 0.1 * dt : 0.25 * dt, highest_width(sd, dt));
  p.half_life = static_cast<float>(has_hl ? std::max(hl, 0.5 * dt) : 5.0 * dt);
  p.widths.half_life = width_range("Half-Life", dt, has_hl ? dt / 3.0 : 0.25 * dt, highest_width(hl, dt));
  return p;
}

const command_table<gold_parameters>& gold_command() {
  using P = gold_parameters;
  const auto width = [](auto member, field_range (*range)(const P&), int field) {
    return member.ranged_by(range).in(number_field(field)).shown(kFieldFormat).recorded_as(kRecordedFormat);
  };
  constexpr double kLargest = std::numeric_limits<float>::max();
  static const command_table<P> table{
      {kParametersKeyword, true, ""},
      {argument<&P::shape>({"Remove", kGoldGaussian, kGoldGaussianExponential}).in(choice_list(kShapeList)),
       width(argument<&P::sd>({"SecretionSD", 0.0, kLargest}), [](const P& p) { return p.widths.sd; }, kSdField),
       width(argument<&P::half_life>({"Half-Life", 0.0, kLargest}), [](const P& p) { return p.widths.half_life; },
             kHalfLifeField),
       argument<&P::basal>({"Basal Conc.", 0.0, kLargest})
           .in(number_field(kBasalField))
           .shown(kFieldFormat)
           .recorded_as(kRecordedFormat)},
      {},
      loaded_parameters};
  return table;
}

gold_parameters parameters_of(const gold_state& s, const width_ranges& widths) {
  return {s.shape_choice, s.sec_sd, s.half_life, s.basal_conc, widths};
}

void read_fields(gold_driver& d) {
  gold_state& s = d.gold;
  s.shape_choice = d.dialog.get_choice_selected(kShapeList);
  s.sec_sd = d.dialog.get_field_real(kSdField);
  s.half_life = d.dialog.get_field_real(kHalfLifeField);
  s.basal_conc = d.dialog.get_field_real(kBasalField);
}

void clear_labels(const DialogHandle& dialog) {
  for (int label : {kMainProgress, kErrorProgress, kEventCount}) dialog.put_field_text(label, std::string(26, ' '));
}

// WRITE_GOLD_PLOT: the session graphics file rewritten with the graph and
// shown. A file that cannot be written is logged; the graph shown stays.
void WRITE_GOLD_PLOT(const gold_state& s, analysis_context& context) {
  std::string name = session_files().graphics_file;
  if (!write_gold_plot(s, name)) {
    context.log("ERROR In GOLD_METHOD_ANALYSIS: the graph could not be written to " + name);
    context.fail("Gold's method: the graph could not be written to " + name);
    return;
  }
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
}

void load(gold_driver& d, analysis_context& context) {
  d.copy.load();
  clear_labels(d.dialog);
  gold_parameters loaded = loaded_parameters(d.copy.record, d.copy.points);
  loaded.shape = d.dialog.get_choice_selected(kShapeList);
  d.widths = loaded.widths;
  // The command table shows its arguments in the current dialog.
  d.dialog.select();
  set_dialog_ranges(gold_command(), loaded);
  show_arguments(gold_command(), loaded);
  read_fields(d);
  GOLD_LOAD_SERIES(d.gold, d.copy.points);
  WRITE_GOLD_PLOT(d.gold, context);
}

void show_shape_fields(const DialogHandle& dialog, int shape) {
  const FieldState sd = shape == kGoldExponential ? FieldState::kHidden : FieldState::kEnabled;
  const FieldState hl = shape == kGoldGaussian ? FieldState::kHidden : FieldState::kEnabled;
  dialog.set_field_state(kSdCaption, sd);
  dialog.set_field_state(kSdField, sd);
  dialog.set_field_state(kHalfLifeCaption, hl);
  dialog.set_field_state(kHalfLifeField, hl);
}

gold_progress progress_on(const DialogHandle& dialog, int label) {
  return [dialog, label](int iteration, double reference) {
    dialog.show_progress_text(label, format_values("(I5,1X,1P,G15.5)", iteration, reference));
  };
}

// One whole computation, from the kernel to the event count; none on a
// series with a missing concentration.
void compute(gold_driver& d, analysis_context& context) {
  const busy_cursor busy;
  gold_state& s = d.gold;
  d.computed = analysable_series(d.copy.record, d.copy.points, "Gold's method");
  d.copy.has_results = d.computed;
  if (!d.computed) return;
  show_shape_fields(d.dialog, s.shape_choice);
  BUILD_GOLD_KERNEL(s);
  WRITE_GOLD_PLOT(s, context);
  GOLD_DECONVOLVE(s, progress_on(d.dialog, kMainProgress));
  // A main iteration that ended at its limit leaves the kernel's graph.
  if (s.plot_stage != kGoldConverged) return;
  GOLD_DECONVOLVE_ERRORS(s, progress_on(d.dialog, kErrorProgress));
  WRITE_GOLD_PLOT(s, context);
  d.dialog.put_field_text(kEventCount, format_values("(I5,' significant events')", COUNT_SIGNIFICANT_EVENTS(s)));
}

bool changed_enough(float value, float current) {
  return std::fabs(value - current) / (value + current) > kLeastChange;
}

}  // namespace

bool take_changed_gold_field(const DialogHandle& dialog, gold_state& s) {
  const int shape = dialog.get_choice_selected(kShapeList);
  if (shape == 0) return false;
  if (shape != s.shape_choice) {
    s.shape_choice = shape;
    return true;
  }
  for (auto [field, value] : {std::pair{kSdField, &s.sec_sd}, std::pair{kHalfLifeField, &s.half_life}}) {
    const float v = dialog.get_field_real(field);
    if (v < lowest_width(s.delta_t)) return false;
    if (changed_enough(v, *value)) {
      *value = v;
      return true;
    }
  }
  const float basal = dialog.get_field_real(kBasalField);
  if (basal < 0.0f || !changed_enough(basal, s.basal_conc)) return false;
  s.basal_conc = basal;
  return true;
}

namespace {

// The values a computation runs with, recorded before it runs (without the
// blanks of their G fields).
void record_parameters(const gold_driver& d) {
  gold_parameters p = parameters_of(d.gold, d.widths);
  std::vector<std::string> lines = argument_lines(gold_command().heading, gold_command().bind(p));
  for (std::string& line : lines) line = trim(line);
  record_command(std::string(kParametersKeyword), lines);
}

// GOLD_PARAMETERS replayed: four lines (shape, SD, half-life, basal), each
// "<default>" to keep its value. A value outside its field's range refuses
// the whole command; accepted values go into the fields, and any difference
// recomputes.
void replay_parameters(gold_driver& d, analysis_context& context) {
  gold_state& s = d.gold;
  gold_parameters p = parameters_of(s, d.widths);
  if (!replay_arguments(gold_command(), p)) {
    d.copy.has_results = false;
    return;
  }
  d.dialog.select();
  show_arguments(gold_command(), p);
  const gold_state before = s;
  read_fields(d);
  record_parameters(d);
  if (s.shape_choice != before.shape_choice || s.sec_sd != before.sec_sd || s.half_life != before.half_life ||
      s.basal_conc != before.basal_conc) {
    compute(d, context);
  } else {
    d.copy.has_results = d.computed;
  }
}

// The uncertainty stored with a deconvolved value: its own, but at least
// 1E-07 and at least what the series check takes beside the value, so that
// the analyses (this one too, which goes on with the stored series) and a
// read of the written set take the program's own result.
float stored_uncertainty(float secretion, double uncertainty) {
  const float least = std::max(kSmallestStoredDy, least_weighable_uncertainty(secretion));
  return uncertainty < least ? least : static_cast<float>(uncertainty);
}

// The copy's record and points as a store leaves them: the deconvolved
// secretion with its uncertainties in place of the data, the widths removed
// in the pulse model, and the handle and type marked "DEC:".
void put_results_into_copy(gold_driver& d) {
  const gold_state& s = d.gold;
  data_set_record& record = d.copy.record;
  const pulse_model_view model(record);
  for (int k = 1; k <= kAnswerRows; ++k) model.value(k) = kMissingValue;
  if (s.shape_choice != kGoldExponential) model.SD() = s.sec_sd;
  if (s.shape_choice != kGoldGaussian) model.value(kFirstHalfLifeParameter) = s.half_life;
  double reps = 0.0;
  for (const data_point& p : d.copy.points) reps += p.REPS;
  const int m = static_cast<int>(reps / static_cast<double>(d.copy.points.size()) + 0.5);
  for (std::size_t i = 0; i < d.copy.points.size(); ++i) {
    data_point& p = d.copy.points[i];
    p.REPS = m;
    p.Y = static_cast<float>(s.calc_sec[i]);
    p.DY = stored_uncertainty(p.Y, s.calc_dy[i]);
    p.FX1 = p.FX2 = p.FX3 = p.FX4 = kMissingValue;
  }
  model.set_layout(pulse_model_layout{});
  record.HANDLE = "DEC:" + record.HANDLE.substr(0, 26);
  record.FILETYPE = "DEC:" + record.FILETYPE.substr(0, 76);
  record.FILESUBTYPE = "GOLD";
}

// Stores only a deconvolution that has reached its uncertainties; the
// dialog then goes on with the stored series as its data.
void store(gold_driver& d, analysis_context& context) {
  gold_state& s = d.gold;
  if (!results_to_store(d.copy)) return;
  if (s.plot_stage != kGoldUncertainties) {
    const std::string text = "The deconvolution of " + trim(d.copy.record.HANDLE) +
                             " has not converged, so there are no results to store.\nThe data set is unchanged.";
    context.log("ERROR In GOLD_METHOD_ANALYSIS: no converged deconvolution to store; the data set is unchanged");
    context.fail(text, kTitle);
    return;
  }
  put_results_into_copy(d);
  if (!store_results(d.copy)) return;
  clear_labels(d.dialog);
  read_fields(d);
  GOLD_LOAD_SERIES(s, d.copy.points);
  WRITE_GOLD_PLOT(s, context);
  compute(d, context);
}

bool store_asked(const driver_event& e) {
  return (e.type == kEventPushButton && e.message.value1 == kStoreButton) || e.is_command(kStoreResultsKeyword);
}

void act(gold_driver& d, analysis_context& context) {
  if (store_asked(d.event)) {
    store(d, context);
  } else if (d.event.is_command(kParametersKeyword)) {
    replay_parameters(d, context);
  } else if (take_changed_gold_field(d.dialog, d.gold)) {
    record_parameters(d);
    compute(d, context);
  }
}

void watch_fields(const DialogHandle& dialog, bool on) {
  for (int field : kWatchedFields) dialog.set_field_reports_changes(field, on);
}

}  // namespace

namespace {

void start(gold_driver& d, analysis_context& context) {
  hide_dialog();
  d.dialog = load_dialog(kDialog);
  d.dialog.show(DialogShowKind::kModeless, 0, 0);
  d.reports_before = enable_field_change_events(true);
  watch_fields(d.dialog, true);
  load(d, context);
  compute(d, context);
}

void act_on(gold_driver& d, analysis_context& context, const driver_event& event, driver_pass pass) {
  d.event = event;
  switch (pass) {
    case driver_pass::kLeave:
    case driver_pass::kBooksHandled:
    case driver_pass::kMouseDown:
      break;
    case driver_pass::kSpreadsheetDone:
    case driver_pass::kDataSetChanged:
      load(d, context);
      compute(d, context);
      break;
    case driver_pass::kOwnEvent:
      act(d, context);
      break;
  }
}

void leave(gold_driver& d) {
  watch_fields(d.dialog, false);
  enable_field_change_events(d.reports_before);
  d.dialog.hide();
  d.dialog.unload();
}

driver_interface make_gold_driver(int /*row*/) {
  auto d = std::make_shared<gold_driver>();
  return driver_of_steps(std::shared_ptr<working_copy>(d, &d->copy),
                         {[d](analysis_context& context) {
                            start(*d, context);
                            return true;
                          },
                          [d](analysis_context&) { d->dialog.show(DialogShowKind::kModeless, 0, 0); },
                          [d](analysis_context& context, const driver_event& event, driver_pass pass) {
                            act_on(*d, context, event, pass);
                            return true;
                          },
                          [d](analysis_context&) { leave(*d); }});
}

}  // namespace

void GOLD_METHOD_ANALYSIS(int row) { run_driver(row, make_gold_driver); }

analysis_entry gold_analysis() {
  return {.key = "Gold_Method",
          .title = "Golds Method Deconvolution",
          .guide_page = "10_gold.md",
          .driver = make_gold_driver,
          .commands = {gold_command().declaration()}};
}

void install_gold_driver() { install_analysis(gold_analysis()); }

}  // namespace tervalix
