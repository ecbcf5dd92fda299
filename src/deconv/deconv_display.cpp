// How the deconvolution driver shows its working model: the refresh (quick
// arrays, default model, grid, track bars, row labels), the evaluation of
// the model with its goodness of fit and results graph, the words of the
// states a fit shows in the status fields, and the grid's value column read
// back.
#include <algorithm>

#include "deconv/core/peak_triage.h"
#include "deconv/deconv_calculate.h"
#include "deconv/deconv_state.h"
#include "deconv/parameter_set.h"
#include "deconv/pulse_test_questions.h"
#include "graphics/crosshair.h"
#include "graphics/grf_viewer.h"
#include "model/core/ppi_lag.h"
#include "model/core/pulse_model.h"
#include "model/fit_results_plot.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "numeric_text/number_text.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

using namespace deconv_field;

// The bars of parameters 1..6, in parameter order.
constexpr std::array<int, 6> kBars{kBasalBar, kC0Bar, kSdBar, kHalfLife1Bar, kFraction2Bar, kHalfLife2Bar};

int shown_rows(const deconv_state& s) { return std::min(s.grid_rows, s.dialog.grid_rows(kGrid)); }

// Takes one waiting event: the dialog's Cancel (its close button or Escape)
// stops the fit, a mouse move moves the crosshair, anything else is dropped.
bool cancel_requested() {
  const std::optional<Event> event = poll_event_during_work();
  if (!event) return false;
  if (event->kind == kEventPushButton && event->value1 == kCancel) return true;
  if (event->kind == kEventMouseMove) {
    float x = 0.0f, y = 0.0f;
    int window = 0;
    TRACK_CROSSHAIR(event->x, event->y, x, y, window);
  }
  return false;
}

void position_track_bars(deconv_state& s) {
  if (s.bars.first_refresh) start_track_bars(s.bars, s.copy.points);
  const std::array<int, 6> positions = track_bar_positions(s.bars, s.copy.record);
  const int bars = const_pulse_model_view(s.copy.record).nHL() == 1 ? 4 : 6;
  for (std::size_t k = 0; k < static_cast<std::size_t>(bars); ++k) s.dialog.put_track_bar(kBars[k], positions[k]);
}

}  // namespace

int status_field(fit_report kind) {
  switch (kind) {
    case fit_report::kQuality:
      return kFitStatus;
    case fit_report::kProgress:
      return kFitCounts;
    case fit_report::kPulseTestProgress:
      return kPulseTestStatus;
    case fit_report::kAutomaticStatus:
      break;
  }
  return kAutomaticStatus;
}

std::string words_of(const fit_quality& quality) {
  if (!quality.defined) return "RMS Weighted Residual and Res. Var. undefined";
  return "RMS Weighted Residual = " + REAL_TO_TEXT(quality.rms) + ";     Res. Var. = " +
         REAL_TO_TEXT(quality.residual_variance) + " %";
}

std::string words_of(const fit_status& status) {
  switch (status.is) {
    case fit_status::what::kRefused:
      return words_of(status.refusal);
    case fit_status::what::kTooManyIterations:
      return "Error too many iterations";
    case fit_status::what::kAborted:
      return "Aborted by the user";
    case fit_status::what::kBestResidual:
      return "RMS Weighted Residual = " + REAL_TO_TEXT(status.quality.rms);
    case fit_status::what::kQuality:
      return words_of(status.quality);
    case fit_status::what::kModelError:
      return "Error Reported by Decon";
  }
  return "";
}

fit_report shown_as(const fit_status& status) {
  switch (status.is) {
    case fit_status::what::kRefused:
    case fit_status::what::kTooManyIterations:
    case fit_status::what::kAborted:
      return fit_report::kProgress;
    case fit_status::what::kBestResidual:
    case fit_status::what::kQuality:
    case fit_status::what::kModelError:
      break;
  }
  return fit_report::kQuality;
}

std::string method_name(const deconv_state& s) { return s.mode == 0 ? kQuillotanMethod : kDeconvMethod; }

void refresh_model(deconv_state& s) {
  data_set_record& record = s.copy.record;
  s.quick = make_quick_arrays(s.copy.points);
  s.refresh_set = s.context->current_set();
  s.dialog.put_field_text(kHandleField, record.HANDLE);
  record.FILESUBTYPE = method_name(s);
  // A model whose counts do not fit the answer table is shown as no model.
  if (pulse_model_view(record).nHL() <= 0 || !pulse_model_counts_usable(record))
    set_default_pulse_model(record, s.copy.points);
  s.grid_rows = pulse_model_parameter_count(record);
  REFRESH_PARAMETER_GRID(s);
  s.dialog.put_field_integer(kHalfLives, pulse_model_view(record).nHL());
  position_track_bars(s);
  show_row_labels(s);
  UPDATE_FIT_DISPLAY(s);
}

void UPDATE_FIT_DISPLAY(deconv_state& s) {
  evaluate_model(s);
  show_results_graph(s);
}

void evaluate_model(deconv_state& s) {
  deconv_work work = working_state(s);
  const std::string quality = words_of(evaluate_working_model(work));
  take_working_state(s, work);
  s.dialog.put_field_text(kFitStatus, quality);
}

void show_results_graph(deconv_state& s) {
  COMPUTE_PPI_LAG(s.copy.points, s.copy.record, s.model_error);
  WRITE_FIT_RESULTS_PLOT(s.copy.record, s.copy.points, session_files().graphics_file, 0);
  REDRAW_GRAPH();
}

void REFRESH_PARAMETER_GRID(const deconv_state& s) {
  s.dialog.set_grid_rows(kGrid, s.grid_rows);
  put_fit_flag_boxes(s);
  put_parameter_values(s);
}

void put_parameter_values(const deconv_state& s) {
  std::vector<double> values;
  for (int k = 1; k <= shown_rows(s); ++k) values.push_back(s.copy.record.ANSWER(k));
  s.dialog.put_grid_column_double(kGrid, 1, values, kGridFormat);
}

void put_fit_flag_boxes(const deconv_state& s) {
  const data_set_record& record = s.copy.record;
  std::vector<bool> flags;
  for (int k = 1; k <= shown_rows(s); ++k) flags.push_back(record.FIT_FLAG(k) == 1);
  s.dialog.put_grid_column_check_box(kGrid, 2, flags);
}

// Every row the grid can have is labelled, so that rows added while a fit
// runs (a pulse put back by triage or the cycle) show their names at once.
void show_row_labels(deconv_state& s) {
  s.labels = parameter_row_labels(s.copy.record);
  const int shown = std::max(s.dialog.grid_row_limit(kGrid), s.dialog.grid_rows(kGrid));
  const int rows = std::min(shown, static_cast<int>(s.labels.size()));
  for (int k = 1; k <= rows; ++k) s.dialog.set_grid_row_label(kGrid, k, s.labels[static_cast<std::size_t>(k - 1)]);
}

deconv_work working_state(const deconv_state& s) {
  return {s.copy.record, s.copy.points, s.quick, s.grid_rows, s.rms_weighted, s.model_error};
}

void take_working_state(deconv_state& s, const deconv_work& work) {
  s.copy.record = work.record;
  s.copy.points = work.points;
  s.quick = work.quick;
  s.grid_rows = work.grid_rows;
  s.rms_weighted = work.rms_weighted;
  s.model_error = work.model_error_flag;
}

namespace {

// A fit's trial every 200 calls: its values, and with Plot As You Fit
// checked its graph, the secretion rate at the points formed for it.
void show_fit_trial(deconv_state& s) {
  s.plot_as_you_fit = s.dialog.get_check_box(kPlotAsYouFit) ? 1 : 0;
  if (s.plot_as_you_fit != 1) return;
  put_parameter_values(s);
  SECRETION_RATE_AT_DATA(s.copy.points, s.copy.record);
  show_results_graph(s);
}

void show_changed_model(deconv_state& s, model_shown what) {
  switch (what) {
    case model_shown::kValues:
      return put_parameter_values(s);
    case model_shown::kFlags:
      return put_fit_flag_boxes(s);
    case model_shown::kRows:
      s.dialog.set_grid_rows(kGrid, s.grid_rows);
      return;
    case model_shown::kGraph:
      return show_results_graph(s);
    case model_shown::kFitTrial:
      return show_fit_trial(s);
  }
}

}  // namespace

calculation_observer fit_display(deconv_state& s) {
  calculation_observer display;
  display.cancel_requested = cancel_requested;
  display.progress = [dialog = s.dialog](fit_report kind, const std::string& text) {
    dialog.put_field_text(status_field(kind), text);
  };
  display.status_shown = [dialog = s.dialog](const fit_status& status) {
    dialog.put_field_text(status_field(shown_as(status)), words_of(status));
  };
  display.model_changed = [&s](const deconv_work& work, model_shown what) {
    take_working_state(s, work);
    show_changed_model(s, what);
  };
  display.select_row = [dialog = s.dialog](int row) { dialog.set_grid_current_cell(kGrid, 1, row); };
  display.busy = [](bool busy) { set_cursor_shape(busy ? CursorShape::kHourglass : CursorShape::kArrow); };
  return display;
}

void read_grid_values(deconv_state& s) {
  const std::vector<double> values = s.dialog.get_grid_column_double(kGrid, 1);
  const int rows = std::min(shown_rows(s), static_cast<int>(values.size()));
  for (int k = 1; k <= rows; ++k) s.copy.record.ANSWER(k) = values[static_cast<std::size_t>(k - 1)];
}

}  // namespace tervalix
