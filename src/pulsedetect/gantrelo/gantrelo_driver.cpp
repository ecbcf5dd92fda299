// The Gantrelo driver (algorithm row 3, dialog 103 "CLUSTER ANALYSIS"): the
// cluster method of pulse detection run on the driver's copy of the current
// data set. A Calculate finds the pulses, builds a one-half-life pulse model
// from them, scales it to the data, tests for outliers and writes the
// listing, the session answer file and the results graph; Store Results puts
// the model into the data set and its Gantrelo results slot.
#include "pulsedetect/gantrelo/gantrelo_driver.h"

#include <cmath>
#include <memory>

#include "graphics/axis_scales.h"
#include "graphics/grf_viewer.h"
#include "model/core/answer_file.h"
#include "model/core/pulse_model.h"
#include "model/core/secretion_summary.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "pulsedetect/core/gantrelo_cluster.h"
#include "pulsedetect/core/gantrelo_scaling.h"
#include "pulsedetect/gantrelo/gantrelo_outliers.h"
#include "pulsedetect/gantrelo/gantrelo_report.h"
#include "pulsedetect/pulse_frame.h"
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

// The results slot of a record that keeps the cluster model.
constexpr int kGantreloSlot = 2;

constexpr int kDialog = ui::cluster_analysis::kDialog;
constexpr int kClusterGrid = ui::cluster_analysis::kClusterGrid;   // the two integers
constexpr int kThresholdGrid = ui::cluster_analysis::kThresholdGrid; // the two T-scores and the minimum peak size
constexpr int kOutlierGrid = ui::cluster_analysis::kOutlierGrid;   // half-life and outlier T-score
constexpr int kMostClusterPoints = 1000;  // a run of points for a peak or a nadir
constexpr int kPeakStatus = ui::cluster_analysis::kStatusPeaks;
constexpr int kNadirStatus = ui::cluster_analysis::kStatusNadirs;
constexpr int kProbableStatus = ui::cluster_analysis::kStatusProbable;
constexpr int kQuestionableStatus = ui::cluster_analysis::kStatusQuestionable;
constexpr int kLastStatus = ui::cluster_analysis::kStatusLast;
constexpr const char* kRealFormat = "(1PG15.5)";
constexpr const char* kDefaultsName = "cluster";
constexpr const char* kClusterPrintKeyword = "CLUSTER_PRINT";
constexpr const char* kClusterViewKeyword = "CLUSTER_VIEW";
// A pulse whose rise is zero contributes nothing to the model at this log
// height (the model passes over heights at or below it).
constexpr double kNoPulseLogHeight = -35.0;

// What the driver keeps from its entry until it is left.
struct gantrelo_state {
  DialogHandle dialog;
  std::string pulse_data_file;
  std::string listing;
  working_copy copy;
  gantrelo_parameters par;
  bool results = false;
};

// The seven arguments of CLUSTER_CALCULATE, as the dialog, do_cluster.ini and
// the history hold them. Negative T-scores for increase and decrease act as
// their absolute values.
const command_table<gantrelo_parameters>& cluster_command() {
  using P = gantrelo_parameters;
  const auto real = [](auto argument, int grid, int row, int place) {
    return argument.in(grid_cell(grid, row)).shown(kRealFormat).saved(place, "(1P,G15.5)");
  };
  static const command_table<P> table{
      {"CLUSTER_CALCULATE", false, kDefaultsName},
      {argument<&P::points_for_peak>({"# Points for Peak", 1, kMostClusterPoints})
           .in(grid_cell(kClusterGrid, 1))
           .saved(1, "(I5)"),
       argument<&P::points_for_nadir>({"# Points for Nadir", 1, kMostClusterPoints})
           .in(grid_cell(kClusterGrid, 2))
           .saved(2, "(I5)"),
       real(argument<&P::t_up>({"T-Score for Increase", -kLargestScore, kLargestScore}), kThresholdGrid, 1, 3),
       real(argument<&P::t_down>({"T-Score for Decrease", -kLargestScore, kLargestScore}), kThresholdGrid, 2, 4),
       real(argument<&P::minimum_peak>({"Minimum Peak Size", 0.0, kLargestConcentration}), kThresholdGrid, 3, 5),
       real(argument<&P::half_life>({"Half-Life", 0.0, kLongestTime, true}), kOutlierGrid, 1, 6),
       real(argument<&P::outlier_t>({"Outlier T-Score", 0.0, kLargestScore}), kOutlierGrid, 2, 7)}};
  return table;
}

void put_parameters(gantrelo_state& state) { show_arguments(cluster_command(), state.par); }

void get_parameters(gantrelo_state& state) { take_arguments(cluster_command(), state.par); }

// Built-in defaults, then do_cluster.ini when it can be read whole.
void set_default_parameters(gantrelo_state& state) {
  state.par = gantrelo_parameters{};
  read_command_defaults(cluster_command(), state.par);
}

void save_default_parameters(gantrelo_state& state, analysis_context& context) {
  if (!write_command_defaults(cluster_command(), state.par)) {
    context.fail("Could not write " + defaults_file_name(kDefaultsName), "ERROR In GANTRELO");
  }
}

const entry_plot_style& gantrelo_plot_style() {
  static const entry_plot_style style{"Position Markers", "Mark Missing Values", false};
  return style;
}

void show_session_graph() {
  std::string graph = session_files().graphics_file;
  int failed = 0;
  SHOW_GRF_FILE(graph, failed);
}

// Plot, handle, parameters and pulse data file for the copy as it stands;
// the status lines of a calculation on the copy as it stood go with its
// pulses from the graph.
void prepare(gantrelo_state& state) {
  const working_copy& copy = state.copy;
  for (int field : kStatusLines) clear_status_line(state.dialog, field);
  write_lines_file(session_files().graphics_file, entry_plot_lines(copy.record, copy.points, gantrelo_plot_style()));
  state.dialog.put_field_text(kHandleField, copy.record.HANDLE);
  set_default_parameters(state);
  put_parameters(state);
  write_lines_file(state.pulse_data_file, pulse_data_lines(copy.points, false));
}

void refresh(const gantrelo_state& state) {
  show_results_controls(state.dialog, state.results);
  show_session_graph();
}

void load(gantrelo_state& state) {
  state.results = false;
  hide_dialog();
  state.dialog = load_dialog(kDialog);
  set_dialog_ranges(cluster_command().declaration());
  state.copy.load();
  prepare(state);
  refresh(state);
}

// Halfway between the pulse's first point and its top, in real times.
float pulse_position(const std::vector<data_point>& points, const cluster_pulse& pulse) {
  auto X = [&](int i) { return points[static_cast<std::size_t>(i - 1)].X; };
  return (X(pulse.top) + X(pulse.start)) * 0.5f;
}

// Basal secretion, C0 and SD as the data set holds them: the scaling of a
// Calculate changes them in the copy, and the next Calculate on the same data
// must not start from there, or each one answers differently.
void start_from_stored_values(analysis_context& context, working_copy& copy) {
  data_set_record stored;
  if (!context.record(copy.set, stored)) return;
  const pulse_model_view model(copy.record);
  const const_pulse_model_view held(stored);
  model.basal() = held.basal();
  model.start_concentration() = held.start_concentration();
  model.SD() = held.SD();
}

// The pulse model of the cluster result: missing basal secretion, C0 and SD
// get starting values, one half-life, a position and a log height per pulse
// (as many as the answer table holds), and FX3 marks the points in pulses.
// The positions of the pulses the table cannot hold come back.
std::vector<double> build_model(gantrelo_state& state, analysis_context& context, const cluster_result& result) {
  data_set_record& r = state.copy.record;
  std::vector<data_point>& points = state.copy.points;
  const float dt = points[1].X - points[0].X;
  start_from_stored_values(context, state.copy);
  const pulse_model_view model(r);
  if (is_no_result(model.basal(), -1.0E29f)) model.basal() = 0.0;
  if (is_no_result(model.start_concentration(), -1.0E29f)) model.start_concentration() = points[0].Y;
  if (is_no_result(model.SD(), -1.0E29f)) model.SD() = 0.5f * dt;
  model.nHL() = 1;
  pulse_model_layout layout;
  layout.kHL = model.kHL();
  layout.kPk = model.kPk();
  r.ANSWER(layout.kHL) = state.par.half_life;
  for (int k = layout.kPk; k <= kAnswerRows; ++k) r.ANSWER(k) = kMissingValue;
  const int found = static_cast<int>(result.pulses.size());
  layout.nPk = std::min(found, model_pulse_room(layout.kPk));
  model.nPk() = layout.nPk;
  auto point = [&](int i) -> const data_point& { return points[static_cast<std::size_t>(i - 1)]; };
  for (int p = 1; p <= layout.nPk; ++p) {
    const cluster_pulse& pulse = result.pulses[static_cast<std::size_t>(p - 1)];
    r.ANSWER(layout.position_index(p)) = pulse_position(points, pulse);
    const float rise = std::fabs(point(pulse.top).Y - point(pulse.start - 1).Y);
    r.ANSWER(layout.log_height_index(p)) = rise > 0.0f ? std::log10(rise) : kNoPulseLogHeight;
  }
  for (data_point& p : points) p.FX3 = 0.0f;
  for (const cluster_pulse& pulse : result.pulses) {
    for (int i = pulse.start; i < pulse.end; ++i) points[static_cast<std::size_t>(i - 1)].FX3 = 1.0f;
  }
  std::vector<double> left_out;
  for (std::size_t p = static_cast<std::size_t>(layout.nPk); p < result.pulses.size(); ++p) {
    left_out.push_back(pulse_position(points, result.pulses[p]));
  }
  return left_out;
}

void show_count(const gantrelo_state& state, int field, int count, const char* what) {
  if (count != 0) state.dialog.put_field_text(field, trim(INTEGER_TO_TEXT(count)) + what);
}

void report_failure(gantrelo_state& state, analysis_context& context, const std::vector<std::string>& listing,
                    const std::string& reason) {
  state.dialog.put_field_text(kPeakStatus, "Error Reported by Gantrelo");
  for (int field : {kNadirStatus, kProbableStatus, kQuestionableStatus, kLastStatus})
    clear_status_line(state.dialog, field);
  state.results = false;
  context.log("GANTRELO ERROR");
  context.log("GANTRELO: " + reason);
  write_lines_file(state.listing, listing);
  context.fail("Gantrelo failed: " + reason);
}

// The run after the arguments are settled: detection, model, scaling,
// answer file, results graph, outliers, summary.
void run_calculation(gantrelo_state& state, analysis_context& context) {
  working_copy& copy = state.copy;
  copy.record.FILESUBTYPE = gantrelo_method_label(state.par);
  context.log("GANTRELO < " + trim(copy.record.FILENAME));
  std::vector<std::string> pulse_data;
  read_file_lines(state.pulse_data_file, pulse_data);
  const gantrelo_parameters& p = state.par;
  std::vector<std::string> listing;
  const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(
      pulse_data, {p.points_for_peak, p.points_for_nadir, p.t_up, p.t_down, p.minimum_peak}, listing);
  if (result.failed) {
    report_failure(state, context, listing, result.reason);
    return;
  }
  copy.has_results = true;
  state.dialog.put_field_text(kPeakStatus, trim(INTEGER_TO_TEXT(static_cast<int>(result.pulses.size()))) + " Peaks");
  state.dialog.put_field_text(kNadirStatus, trim(INTEGER_TO_TEXT(result.nadir_count)) + " Nadirs");
  const std::vector<double> left_out = build_model(state, context, result);
  report_pulses_left_out(context, "GANTRELO", static_cast<int>(result.pulses.size()), left_out, listing);
  const int first = result.pulses.empty() ? 1 : result.pulses.front().start;
  const auto last_kept = static_cast<std::size_t>(const_pulse_model_view(copy.record).nPk());
  const int last = result.pulses.empty() ? 1 : result.pulses[last_kept - 1].end;
  GANTRELO_SCALE_MODEL(copy.points, copy.record, first, last);
  write_lines_file(session_files().answer_file, gantrelo_answer_lines(copy.record));

  const plot_range range = entry_plot_range(copy.points);
  float lo = 0, hi = 0;
  int intervals = 0;
  NICE_AXIS_RANGE(range.ymin, range.ymax, lo, hi, intervals);
  std::vector<std::string> block = gantrelo_results_curve(copy.points, lo, hi);
  const outlier_result outliers = GANTRELO_OUTLIERS_PLOT(copy.points, p.half_life, p.outlier_t, block, &listing);
  const int probable = static_cast<int>(outliers.probable.size());
  copy.record.INTEGER(kOutlierCountInteger) = probable;
  show_count(state, kProbableStatus, probable, " Probable Outliers");
  show_count(state, kQuestionableStatus, static_cast<int>(outliers.questionable.size()) - probable,
             " Questionable Outliers");
  const std::vector<std::string> text = gantrelo_parameter_text(copy.record.FILESUBTYPE);
  block.insert(block.end(), text.begin(), text.end());

  write_lines_file(state.listing, listing);
  SECRETION_SUMMARY(state.listing, copy.record, copy.points);
  std::vector<std::string> graph;
  read_file_lines(session_files().graphics_file, graph);
  write_lines_file(session_files().graphics_file, replace_results_block(graph, block));
  context.log_file(state.listing);
}

void calculate(gantrelo_state& state, analysis_context& context, const driver_event& event) {
  state.copy.has_results = false;
  if (event.from_command_file()) {
    if (!replay_arguments(cluster_command(), state.par)) return;
  } else {
    get_parameters(state);
  }
  for (int field : {kProbableStatus, kQuestionableStatus, kLastStatus}) clear_status_line(state.dialog, field);
  put_parameters(state);
  if (!arguments_accepted(cluster_command(), state.par)) return;
  if (!analysable_series(state.copy.record, state.copy.points, "Gantrelo") ||
      !within_single_precision(state.copy.record, state.copy.points, "Gantrelo"))
    return;
  state.results = true;
  record_arguments(cluster_command(), state.par);
  run_calculation(state, context);
}

void store(gantrelo_state& state) {
  if (!results_to_store(state.copy)) return;
  copy_model_to_slot(state.copy.record, kGantreloSlot);
  store_results(state.copy);
}

// Acts on the driver's own buttons and commands, in the frame's order; an
// event that is none of them refreshes the dialog.
void act_on(gantrelo_state& state, analysis_context& context, const driver_event& event) {
  if (event.is(kStoreButton, kStoreResultsKeyword)) return store(state);
  if (event.is(kRecallButton, kRecallResultsKeyword)) {
    // The stored results come back whole, pulses included.
    note_results_recalled(true);
    return load(state);
  }
  if (event.is_control(kSaveDefaultsButton)) return save_default_parameters(state, context);
  if (event.is(kPrintButton, kClusterPrintKeyword)) {
    return print_listing(kClusterPrintKeyword, state.copy.record.FILESUBTYPE, state.copy.record.FILENAME,
                         state.listing);
  }
  if (event.is_control(kViewButton)) return view_listing(kClusterViewKeyword, state.listing);
  if (event.is(kCalculateButton, cluster_command().heading.keyword)) calculate(state, context, event);
  refresh(state);
}

void leave(const gantrelo_state& state) {
  state.dialog.hide();
  delete_file(state.pulse_data_file);
  delete_file(state.listing);
}

}  // namespace

namespace {

driver_interface make_gantrelo_driver(int /*row*/) {
  auto state = std::make_shared<gantrelo_state>();
  return pulse_driver_interface(state->dialog, std::shared_ptr<working_copy>(state, &state->copy),
                                {[state](analysis_context&) {
                                   state->pulse_data_file = NEW_SCRATCH_FILE("FIX_", ".fix");
                                   state->listing = NEW_SCRATCH_FILE("LIST_", ".lst");
                                   load(*state);
                                 },
                                 [state](analysis_context&) { load(*state); },
                                 [state](analysis_context&) { prepare(*state); },
                                 [state](analysis_context&) { refresh(*state); },
                                 [state](analysis_context&) { get_parameters(*state); },
                                 [state](analysis_context& context, const driver_event& event) {
                                   act_on(*state, context, event);
                                 },
                                 [state](analysis_context&) { leave(*state); }});
}

}  // namespace

void GANTRELO_ANALYSIS(int row) { run_driver(row, make_gantrelo_driver); }

analysis_entry gantrelo_analysis() {
  return {.key = "Gantrelo",
          .title = "Gantrelo Razevir Pulse Analysis",
          .result_slot = kGantreloSlot,
          .guide_page = "05_gantrelo.md",
          .driver = make_gantrelo_driver,
          .commands = {cluster_command().declaration()}};
}

void install_gantrelo_driver() { install_analysis(gantrelo_analysis()); }

}  // namespace tervalix
