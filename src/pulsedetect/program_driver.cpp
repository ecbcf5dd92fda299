// The loop of the drivers that hand their copy of the data set to a pulse
// program (Pulse, Pulse2, Pulse4): load and prepare the copy, the entry data
// plot and the pulse data file; Store, Recall, Save Parameters, Print and
// View; the failure step and the results of a Calculate. The Calculate
// itself and the parameters are each driver's.
#include "pulsedetect/program_driver.h"

#include <algorithm>

#include "graphics/grf_viewer.h"
#include "model/core/pulse_model.h"
#include "model/core/secretion_summary.h"
#include "model/fit_results_plot.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "pulsedetect/core/detector_checks.h"
#include "pulsedetect/pulse_readback.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/command_files.h"

namespace tervalix {

namespace {


void show_session_graph() {
  std::string graph = session_files().graphics_file;
  int failed = 0;
  SHOW_GRF_FILE(graph, failed);
}

}  // namespace

float half_first_interval(const working_copy& copy) {
  return copy.points.size() < 2 ? 0.0f : 0.5f * (copy.points[1].X - copy.points[0].X);
}

stored_elimination stored_half_lives(const data_set_record& record) {
  stored_elimination e;
  const const_pulse_model_view model(record);
  const int nHL = model.nHL();
  const int kHL = model.kHL();
  if ((nHL != 1 && nHL != 2) || kHL < 1 || kHL + 2 > kAnswerRows) return e;
  e.nHL = nHL;
  e.half_life1 = static_cast<float>(model.half_life(1));
  if (nHL == 2) {
    e.fraction2 = static_cast<float>(model.fraction(2));
    e.half_life2 = static_cast<float>(model.half_life(2));
  }
  return e;
}

void program_driver::name_pul2_scratch_files() {
  data_file_ = NEW_SCRATCH_FILE("pul2_FIX_", ".fix");
  listing_ = NEW_SCRATCH_FILE("LIST2_", ".lst");
  o1_file_ = NEW_SCRATCH_FILE("o1_", ".o1");
  command_file_ = NEW_SCRATCH_FILE("pul2_cmd_", ".cmd");
}

void program_driver::clear_status_lines() {
  for (int field : kStatusLines) clear_status_line(dialog_, field);
}

bool program_driver::start_run() {
  clear_status_lines();
  copy_.has_results = false;
  boxes_before_run_ = context().boxes_asked();
  return analysable_series(copy_.record, copy_.points, texts_.name);
}

void program_driver::fail_calculate(int error) {
  clear_status_lines();
  const bool cancelled = error == kPulseProgramCancelled;
  dialog_.put_field_text(kStatusLines[0], cancelled ? "Cancelled by the user" : "Error Reported by " + texts_.name);
  results_ = false;
  copy_.has_results = false;
  context().log(texts_.name + (cancelled ? " CANCELLED BY THE USER" : " ERROR"));
  if (cancelled) return;
  context().fail(texts_.name + " failed: the session log names the cause above; nothing was calculated");
  // What went wrong after the program's run (its answer file or listing
  // unreadable) was only logged.
  if (context().boxes_asked() == boxes_before_run_) {
    context().box(kButtonsOk, kIconExclamation,
                "The results of " + texts_.name + " could not be read: the session log names the cause.",
                "ERROR In " + texts_.name);
  }
}

void program_driver::report_left_out(int held, const std::vector<double>& left_out) {
  if (left_out.empty()) return;
  std::vector<std::string> lines;
  read_file_lines(listing_, lines);
  report_pulses_left_out(context(), texts_.name, held + static_cast<int>(left_out.size()), left_out, lines);
  write_lines_file(listing_, lines);
}

void program_driver::show_fit_warning() {
  std::vector<std::string> lines;
  read_file_lines(listing_, lines);
  const auto warning = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(detector::kFitWarningLead);
  });
  if (warning == lines.end()) return;
  context().log(texts_.name + " " + trim(*warning));
  const std::string last = trim(dialog_.get_field_text(status_line::kStatusLast));
  const std::string status(kFitWarningStatus);
  dialog_.put_field_text(status_line::kStatusLast, last.empty() ? status : " " + last + "; " + status);
}

void program_driver::show_results() {
  copy_.has_results = true;
  show_fit_warning();
  SECRETION_SUMMARY(listing_, copy_.record, copy_.points);
  context().log_file(listing_);
  WRITE_FIT_RESULTS_PLOT(copy_.record, copy_.points, session_files().graphics_file, 1);
}

// The status lines of a calculation on the copy as it stood go with its
// pulses from the graph.
void program_driver::prepare() {
  clear_status_lines();
  write_lines_file(session_files().graphics_file, entry_plot_lines(copy_.record, copy_.points, texts_.plot));
  dialog_.put_field_text(kHandleField, copy_.record.HANDLE);
  set_parameters();
  put_parameters();
  write_lines_file(data_file_, pulse_data_lines(copy_.points, texts_.skip_inserted_points));
}

void program_driver::refresh() {
  show_results_controls(dialog_, results_);
  show_session_graph();
}

void program_driver::load() {
  results_ = false;
  hide_dialog();
  dialog_ = load_dialog(texts_.dialog);
  set_dialog_ranges(declaration());
  copy_.load();
  prepare();
  refresh();
}

// A failed Calculate leaves a half-read model in the copy: it is not stored.
void program_driver::store() {
  if (!results_to_store(copy_)) return;
  copy_model_to_slot(copy_.record, texts_.slot);
  store_results(copy_);
}

void program_driver::act_on(const driver_event& event) {
  if (event.is(kStoreButton, kStoreResultsKeyword)) return store();
  if (event.is(kRecallButton, kRecallResultsKeyword)) {
    note_results_recalled(true);
    return load();
  }
  if (event.is_control(kSaveDefaultsButton)) return save_parameters();
  if (const std::string print_keyword = texts_.name + "_PRINT"; event.is(kPrintButton, print_keyword)) {
    return print_listing(print_keyword, copy_.record.FILESUBTYPE, copy_.record.FILENAME, listing_);
  }
  if (event.is_control(kViewButton)) return view_listing(texts_.name + "_VIEW", listing_);
  // Results belong to the Calculate that made them: one refused before its
  // run (a replayed line out of range) leaves none to store.
  const bool had_results = copy_.has_results;
  copy_.has_results = false;
  if (!calculate_event(event)) copy_.has_results = had_results;
  refresh();
}

void program_driver::leave() {
  dialog_.hide();
  for (const std::string& file : result_files()) delete_file(file);
}

driver_interface program_driver::interface_of(const std::shared_ptr<program_driver>& driver) {
  program_driver* d = driver.get();
  return pulse_driver_interface(
      d->dialog_, std::shared_ptr<working_copy>(driver, &d->copy_),
      {[driver](analysis_context& context) {
         driver->context_ = &context;
         driver->name_scratch_files();
         driver->load();
       },
       [driver](analysis_context&) { driver->load(); }, [driver](analysis_context&) { driver->prepare(); },
       [driver](analysis_context&) { driver->refresh(); }, [driver](analysis_context&) { driver->get_parameters(); },
       [driver](analysis_context&, const driver_event& event) { driver->act_on(event); },
       [driver](analysis_context&) { driver->leave(); }});
}

}  // namespace tervalix
