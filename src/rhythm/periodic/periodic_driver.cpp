// The periodic rhythm analysis driver (row 9, dialog 121): its copy of the
// current data set and working series, the scan on every load, a click in
// the scan panel that picks a cycle length, Subtract and Reset. It records
// nothing and never writes the data set back.
#include "graphics/crosshair.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "resources/dialog_fields.h"
#include "rhythm/core/periodic_scan.h"
#include "rhythm/periodic/periodic_report.h"
#include "rhythm/rhythm_drivers.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

constexpr int kPeriodicDialog = ui::periodic_analysis::kDialog;
constexpr int kSubtractButton = ui::periodic_analysis::kSubtract;
constexpr int kResetButton = ui::periodic_analysis::kReset;
constexpr int kScanPanel = 1;

struct periodic_driver {
  DialogHandle dialog;
  working_copy copy;
  periodic_state scan;
};

void show_graph(const periodic_driver& d) {
  std::string name = session_files().graphics_file;
  write_file_noting_failure(name, periodic_graph(d.copy.record, d.copy.points, d.scan), kGraphicsFileDurability);
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
}

// Scans the working series, logs the candidate periods and draws the graph.
void rescan(periodic_driver& d, analysis_context& context) {
  if (!periodic_weights_valid(d.scan)) {
    const std::string text = "Every DY of " + trim(d.copy.record.HANDLE) +
                             " must be above 0 to weight its points.\nThe period scan is skipped.";
    context.log("ERROR In PERIODIC_ANALYSIS: a DY of 0 or less; the period scan is skipped");
    context.fail(text, "ERROR In PERIODIC_ANALYSIS");
  }
  // A scan the user stopped leaves no trial.
  if (!computed_unless_stopped("Periodic", [&d](const between_steps& look) { scan_periodic_series(d.scan, look); })) {
    d.scan.period.clear();
    d.scan.fraction.clear();
    d.scan.SVR.clear();
  }
  for (const std::string& line : periodic_candidate_lines(d.scan, d.copy.record.HANDLE)) context.log(line);
  show_graph(d);
}

// A series with a missing concentration is not scanned: no trial, no cycle.
void rebuild(periodic_driver& d, analysis_context& context) {
  d.dialog.put_field_text(kHandleField, d.copy.record.HANDLE);
  if (!analysable_series(d.copy.record, d.copy.points, "Periodic")) {
    d.scan = periodic_state{};
    return;
  }
  rebuild_periodic_series(d.scan, d.copy.points);
  rescan(d, context);
}

void load(periodic_driver& d, analysis_context& context) {
  d.copy.load();
  context.log("Periodic Analysis of " + trim(d.copy.record.HANDLE));
  rebuild(d, context);
}

void pick_cycle(periodic_driver& d, const driver_event& event) {
  float time = 0.0f;
  float unused = 0.0f;
  int window = 0;
  TRACK_CROSSHAIR(event.message.x, event.message.y, time, unused, window);
  if (window == kScanPanel && pick_periodic_cycle(d.scan, time, d.copy.points)) show_graph(d);
}

// At the client area's corner as the other analyses' dialogs, in the room
// the graph's page leaves free: where the kit centres it, it hid the panels'
// axes.
void show_dialog(const periodic_driver& d) { d.dialog.show(DialogShowKind::kModeless, 0, 0); }

void start(periodic_driver& d, analysis_context& context) {
  NEW_SCRATCH_FILE("", ".lst");  // the analysis's listing name, never written
  hide_dialog();
  d.dialog = load_dialog(kPeriodicDialog);
  load(d, context);
}

void act_on(periodic_driver& d, analysis_context& context, const driver_event& event, driver_pass pass) {
  switch (pass) {
    case driver_pass::kLeave:
    case driver_pass::kBooksHandled:
      break;
    case driver_pass::kSpreadsheetDone:
      d.dialog.select();
      rebuild(d, context);
      break;
    case driver_pass::kDataSetChanged:
      load(d, context);
      break;
    case driver_pass::kMouseDown:
      pick_cycle(d, event);
      break;
    case driver_pass::kOwnEvent:
      if (event.is_control(kSubtractButton) && d.scan.shown_m > 0) {
        context.log(subtract_periodic_cycle(d.scan));
        rescan(d, context);
      } else if (event.is_control(kResetButton)) {
        load(d, context);
      }
      break;
  }
}

driver_interface make_periodic_driver(int /*row*/) {
  return dialog_driver(std::make_shared<periodic_driver>(), start, show_dialog, act_on);
}

}  // namespace

void PERIODIC_ANALYSIS(int row) { run_driver(row, make_periodic_driver); }

analysis_entry periodic_analysis() {
  return {.key = "Periodic",
          .title = "Periodic Rhythm Analysis",
          .guide_page = "11_periodic.md",
          .driver = make_periodic_driver,
          .commands = {}};
}

void install_rhythm_drivers() {
  install_analysis(cosine_analysis());
  install_analysis(periodic_analysis());
}

}  // namespace tervalix
