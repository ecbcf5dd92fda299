// The data spreadsheet's dialog and its event loop, nested in the driver that
// offered the opening event. The working copy (sheet record and points) is
// shown in grid 1007; every event is taken through HANDLE_COMMON_EVENT so the
// common commands keep working, and the sheet routes what is left over: the
// write-back, the closing, a change of the current set, the data operations
// and the crop limits dragged in the sheet's graph.
//
// The grid keeps full values behind its "(1pG15.5)" texts, and the working
// copy is taken from the grid only where the user changed a cell, so a pass
// through the sheet never rounds the data. Each such edit is recorded as the
// Evaluate command the user could have typed ("CONC(3) = 5.5"), so that
// replaying the session history gives the data the session gave.
#include "shell/data_spreadsheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "data/core/data_conditioner.h"
#include "data/data_store.h"
#include "data/sheet_operations.h"
#include "graphics/crosshair.h"
#include "platform/dialogs.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/introduction_dialog.h"
#include "shell/spreadsheet_plot.h"

namespace tervalix {

namespace {

constexpr int kSheetDialog = ui::data_spread_sheet::kDialog;
constexpr int kGrid = ui::data_spread_sheet::kSheetGrid;
constexpr int kFormulaField = ui::data_spread_sheet::kFormulaText;
constexpr int kAcceptButton = ui::data_spread_sheet::kAcceptButton;
constexpr int kEvaluateButton = ui::data_spread_sheet::kEvaluateButton;
constexpr int kAverageButton = ui::data_spread_sheet::kAverageButton;
constexpr int kBinSizeField = ui::data_spread_sheet::kBinSize;
constexpr int kSelectButton = ui::data_spread_sheet::kSelectButton;
constexpr int kSelectStepField = ui::data_spread_sheet::kSelectStep;
constexpr int kSelectStartField = ui::data_spread_sheet::kSelectStart;
constexpr int kFinishButton = ui::data_spread_sheet::kFinishButton;
constexpr int kCropButton = ui::data_spread_sheet::kCropButton;
constexpr int kShuffleButton = ui::data_spread_sheet::kShuffleButton;
constexpr int kCorruptButton = ui::data_spread_sheet::kCorruptButton;
constexpr int kCorruptPercentField = ui::data_spread_sheet::kCorruptPercent;
constexpr const char* kRealFormat = "(1pG15.5)";

struct sheet_state {
  int set = 0;  // the data set shown
  data_set_record record;
  std::vector<data_point> points;  // element i - 1 is grid row i
  std::vector<sheet_column> columns;
  int previous_dialog = 0;
  // The crosshair reading of the last mouse-button press.
  float press_x = 0.0f;
  int press_window = 0;
};

sheet_state& sheet() { return session_part<sheet_state>(); }

// Appends a line, trailing blanks removed, to the session log and history.
void record_line(const std::string& line) {
  const std::string text = trim_right(line);
  WRITE_LOG_LINE(text);
  WRITE_COMMAND_FILE_LINE(text);
}

int row_count() { return sheet().record.NUMBER_OF_POINTS; }

// The grid rows that show points: the grid holds at most its row limit.
int shown_rows() { return std::min(row_count(), grid_rows(kGrid)); }

data_point& sheet_row(int i) { return sheet().points[static_cast<std::size_t>(i - 1)]; }

bool same_point(const data_point& a, const data_point& b) {
  return a.Y == b.Y && a.DY == b.DY && a.X == b.X && a.REPS == b.REPS && a.FX1 == b.FX1 && a.FX2 == b.FX2 &&
         a.FX3 == b.FX3 && a.FX4 == b.FX4;
}

// ---- Building the sheet ----

// Writes one point-field cell from the working copy.
void show_cell(const sheet_column& column, int grid_column, int row) {
  if (column.is_real) {
    put_grid_cell_real(kGrid, grid_column, row, sheet_real_field(sheet_row(row), column.field), kRealFormat);
  } else {
    put_grid_cell_integer(kGrid, grid_column, row, sheet_row(row).REPS);
  }
}

// Writes the row numbers and every point-field cell from the working copy.
void fill_grid() {
  set_grid_rows(kGrid, row_count());
  for (int i = 1; i <= shown_rows(); ++i) put_grid_cell_integer(kGrid, 1, i, i);
  for (std::size_t k = 1; k < sheet().columns.size(); ++k) {
    for (int i = 1; i <= shown_rows(); ++i) show_cell(sheet().columns[k], static_cast<int>(k) + 1, i);
  }
  set_grid_column_state(kGrid, 1, FieldState::kReadOnly);
}

void show_sheet_dialog() {
  set_dialog_title("SpreadSheet -- " + trim_right(sheet().record.HANDLE));
  show_dialog(DialogShowKind::kModeless);
}

// Loads dialog 128 afresh (its fields back at their defaults) and shows the
// working copy in it.
void build_sheet() {
  if (current_dialog() != 0) hide_dialog();
  load_dialog(kSheetDialog);
  put_field_text(kFormulaField, " ");
  sheet().columns = sheet_column_list(sheet().record);
  std::vector<GridColumnKind> kinds;
  std::vector<std::string> labels;
  for (const sheet_column& column : sheet().columns) {
    kinds.push_back(column.is_real ? GridColumnKind::kReal : GridColumnKind::kInteger);
    labels.push_back(column.title);
  }
  set_grid_column_layout(kGrid, kinds, labels);
  fill_grid();
  show_sheet_dialog();
}

// Takes a copy of the driver's set as the working copy.
void load_set(const data_set_record& record, const std::vector<data_point>& points) {
  sheet().set = CURRENT_DATA_SET();
  const auto count = static_cast<std::size_t>(std::max(record.NUMBER_OF_POINTS, 0));
  sheet().points.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(std::min(count, points.size())));
  sheet().points.resize(count);
  sheet().record = record;
}

// ---- Cell edits ----

// A number text that the formula reader turns back into exactly value.
std::string exact_real_text(float value) {
  char text[32];
  const auto shortest = std::to_chars(text, text + sizeof text, value);
  double read = 0.0;
  std::from_chars(text, shortest.ptr, read);
  if (static_cast<float>(read) == value) return std::string(text, shortest.ptr);
  const auto nine_digits = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                         std::chars_format::general, 9);
  return std::string(text, nine_digits.ptr);
}

// The Evaluate formula that sets one cell: an integer column stores the
// integer part of value + 0.1, so a negative count is written as n - 0.5. A
// one-letter label keeps a blank before the range, which would otherwise be
// read as part of the name.
std::string cell_formula(const sheet_column& column, int row, const data_point& point) {
  const float real_value = static_cast<float>(sheet_cell_value(point, column.field, row));
  const std::string value = column.is_real ? exact_real_text(real_value)
                                           : std::to_string(point.REPS) + (point.REPS < 0 ? ".5" : "");
  const std::string separator = column.title.size() < 2 ? " " : "";
  return column.title + separator + "(" + std::to_string(row) + ") = " + value;
}

// Records an edit of one cell (the point before and after it) as the
// Evaluate command that gives the same point on replay; an edit no formula
// can reproduce (a label the formulas cannot name) is noted as not replayed.
void record_cell_edit(const sheet_column& column, int row, const data_point& edited) {
  const std::string formula = cell_formula(column, row, edited);
  data_set_record record = sheet().record;
  std::vector<data_point> replayed = sheet().points;
  if (sheet_evaluate(record, replayed, formula).empty() &&
      same_point(replayed[static_cast<std::size_t>(row - 1)], edited)) {
    record_line("SPREADSHEET_FUNCTION");
    record_line(formula);
  } else {
    record_line("!SPREADSHEET edit of " + column.title + " row " + std::to_string(row) + " is not replayed");
  }
}

// A cell that does not hold a number is refused: the user is told, the cell
// shows its old value again, and the edit is a failed step.
void refuse_cell(const sheet_column& column, int grid_column, int row) {
  const std::string text = trim(get_grid_cell_text(kGrid, grid_column, row));
  show_cell(column, grid_column, row);
  const std::string refusal = "*** " + column.title + "(" + std::to_string(row) + "): \"" + text + "\" Is Not A Number";
  message_box(kButtonsOk, kIconExclamation, refusal, "Data SpreadSheet");
  fail_step("Data SpreadSheet: " + refusal);
}

// Takes the cells the user changed into the working copy, recording each.
void take_cell_edits() {
  for (std::size_t k = 1; k < sheet().columns.size(); ++k) {
    const sheet_column& column = sheet().columns[k];
    const int grid_column = static_cast<int>(k) + 1;
    for (int i = 1; i <= shown_rows(); ++i) {
      if (!grid_cell_holds_number(kGrid, grid_column, i)) {
        refuse_cell(column, grid_column, i);
        continue;
      }
      data_point edited = sheet_row(i);
      if (column.is_real) {
        sheet_real_field(edited, column.field) = get_grid_cell_real(kGrid, grid_column, i);
      } else {
        edited.REPS = get_grid_cell_integer(kGrid, grid_column, i);
      }
      if (same_point(edited, sheet_row(i))) continue;
      record_cell_edit(column, i, edited);
      sheet_row(i) = edited;
    }
  }
}

// ---- Operations ----

bool pressed(const Event& event, int button) { return event.kind == kEventPushButton && event.value1 == button; }

// The argument line of a replayed command; its numbers are read one after
// another, a missing or unreadable one as 0.
int next_argument_integer(std::string& arguments) {
  int value = 0;
  next_integer(arguments, value);
  return value;
}

float next_argument_real(std::string& arguments) {
  float value = 0.0f;
  next_real(arguments, value);
  return value;
}

// An integer parameter: from its dialog field, or from the argument line of
// a replayed command, then shown in the field.
int integer_parameter(bool from_command, std::string& arguments, int field) {
  if (!from_command) return get_field_integer(field);
  const int value = next_argument_integer(arguments);
  put_field_integer(field, value);
  return value;
}

// Shows a refusal or fault of an operation, which is a failed step (the run
// goes on); true when there was none.
bool reported(const sheet_message& message) {
  if (message.empty()) return true;
  WRITE_LOG_LINE("*** " + message.title + ": " + message.text);
  message_box(kButtonsOk, kIconExclamation, message.text, message.title);
  fail_step(message.title + ": " + message.text);
  return false;
}

void run_average(bool from_command) {
  record_line("SPREADSHEET_AVERAGE");
  std::string arguments = from_command ? NEXT_COMMAND_LINE() : "";
  const int bin_size = integer_parameter(from_command, arguments, kBinSizeField);
  record_line(format_values("(I6)", bin_size));
  if (reported(sheet_average(sheet().record, sheet().points, bin_size))) fill_grid();
}

void run_select(bool from_command) {
  record_line("SPREADSHEET_SELECT");
  std::string arguments = from_command ? NEXT_COMMAND_LINE() : "";
  const int step = integer_parameter(from_command, arguments, kSelectStepField);
  const int first_row = integer_parameter(from_command, arguments, kSelectStartField);
  record_line(format_values("(2I6)", step, first_row));
  if (reported(sheet_select(sheet().record, sheet().points, step, first_row))) fill_grid();
}

void run_evaluate(bool from_command) {
  record_line("SPREADSHEET_FUNCTION");
  std::string formula;
  if (from_command) {
    formula = NEXT_COMMAND_LINE();
    put_field_text(kFormulaField, formula);
  } else {
    formula = get_field_text(kFormulaField);
  }
  record_line(formula);
  const sheet_message message = sheet_evaluate(sheet().record, sheet().points, formula);
  fill_grid();  // an evaluation error keeps the rows evaluated before it
  reported(message);
}

void run_shuffle() {
  record_line("SPREADSHEET_SHUFFLE");
  sheet_shuffle(sheet().record, sheet().points);
  build_sheet();
}

void run_corrupt(bool from_command) {
  std::string arguments = from_command ? NEXT_COMMAND_LINE() : "";
  const int percent = integer_parameter(from_command, arguments, kCorruptPercentField);
  record_line("SPREADSHEET_CORRUPT");
  record_line(format_values("(I4)", percent));
  if (reported(sheet_corrupt(sheet().record, sheet().points, percent))) build_sheet();
}

// Crops with the limits as the history records them (five significant
// digits), so that a replay keeps exactly the rows the session kept.
void run_crop(bool from_command) {
  record_line("SPREADSHEET_CROP");
  float crop_start = sheet().record.CROP_Start;
  float crop_end = sheet().record.CROP_End;
  if (from_command) {
    std::string arguments = NEXT_COMMAND_LINE();
    crop_start = next_argument_real(arguments);
    crop_end = next_argument_real(arguments);
  }
  std::string limits = format_values("(1P,2G15.5)", crop_start, crop_end);
  record_line(limits);
  crop_start = next_argument_real(limits);
  crop_end = next_argument_real(limits);
  const int rows_before = row_count();
  if (!reported(sheet_crop(sheet().record, sheet().points, crop_start, crop_end))) return;
  fill_grid();
  show_sheet_dialog();
  // Limits that take in every point crop nothing: the user is told where
  // they are set.
  if (!from_command && row_count() == rows_before) {
    message_box(kButtonsOk, kIconInformation,
                "The crop limits take in every point, so nothing was cropped.\rDrag a limit in the sheet's graph "
                "(press near it, release where it goes), then press Crop.",
                "Crop");
  }
}

// A drag in plot window 1 of the sheet's graph moves the nearer crop limit
// to where the button was released.
void take_mouse_press(const Event& event) {
  float y = 0.0f;
  TRACK_CROSSHAIR(event.x, event.y, sheet().press_x, y, sheet().press_window);
}

void take_mouse_release(const Event& event) {
  float release_x = 0.0f, y = 0.0f;
  int release_window = 0;
  TRACK_CROSSHAIR(event.x, event.y, release_x, y, release_window);
  if (sheet().press_window == 1 && release_window == 1) {
    move_crop_limit(sheet().record, sheet().points, sheet().press_x, release_x);
  }
  sheet().press_window = 0;
}

// ---- The frame ----

void open_sheet() {
  record_line("SPREADSHEET");
  enable_mouse_up_events(true);
  enable_field_change_events(true);
  sheet().previous_dialog = current_dialog();
  set_spreadsheet_open(true);
}

void close_sheet() {
  record_line("SPREADSHEET_FINISH");
  set_spreadsheet_open(false);
  if (select_dialog(kSheetDialog)) {
    hide_dialog();
    unload_dialog();
  }
  // The start notice is for a session without data: it never comes back
  // over loaded data, even when it was the current dialog at the opening.
  const bool notice_over_data = sheet().previous_dialog == kIntroductionDialog && DATA_SET_COUNT() > 0;
  if (sheet().previous_dialog != 0 && !notice_over_data && select_dialog(sheet().previous_dialog))
    show_dialog(DialogShowKind::kModeless, 0, 0);
  sheet() = sheet_state{};
  enable_mouse_up_events(false);
  enable_field_change_events(false);
}

// The driver's copy becomes the new current set, and the sheet shows it.
void show_current_set(data_set_record& record, std::vector<data_point>& points) {
  const int n = CURRENT_DATA_SET();
  GET_DATA_SET_RECORD(record, n);
  GET_DATA_SET_POINTS(n, points);
  load_set(record, points);
  build_sheet();
}

// Whether the points' samples (time, concentration, uncertainty, count)
// differ from those the stored results were computed from.
bool samples_changed(const std::vector<data_point>& before, int count_before) {
  if (row_count() != count_before || before.size() < static_cast<std::size_t>(row_count())) return true;
  for (int i = 1; i <= row_count(); ++i) {
    const data_point& a = before[static_cast<std::size_t>(i - 1)];
    const data_point& b = sheet_row(i);
    if (!(a.X == b.X && a.Y == b.Y && a.DY == b.DY && a.REPS == b.REPS)) return true;
  }
  return false;
}

// The working copy's points as a read of its data makes them (sorted, gaps
// of two or three sampling intervals filled), into points. False when a read
// would refuse them: a box and a log line then name the cell of the first
// fault.
bool sheet_as_read(std::vector<data_point>& points) {
  const auto rows = static_cast<std::size_t>(std::max(row_count(), 0));
  points.assign(sheet().points.begin(), sheet().points.begin() + static_cast<std::ptrdiff_t>(rows));
  std::vector<std::string> notes;
  const series_fault fault = condition_as_read(sheet().record, sheet().set, points, notes);
  if (fault.reason.empty()) {
    for (const std::string& note : notes) WRITE_LOG_LINE(note);
    return true;
  }
  const std::string text = "The changes are not stored: " + fault.reason + ".";
  WRITE_LOG_LINE("*** SPREADSHEET_UPDATE: " + text);
  message_box(kButtonsOk, kIconExclamation, text + "\rThe data set is unchanged; the sheet keeps the changes.",
              "Accept Changes");
  fail_step("SPREADSHEET_UPDATE: " + text);
  return false;
}

// Accept Changes: the working copy, as a read of its data would make it,
// into the driver's copy and the store; the sheet then shows it. Nothing is
// stored when a read would refuse the data. The stored models and results
// stay as they are, though they came from the samples before the edit: the
// set keeps a mark of that, and the user is told.
void write_back(data_set_record& record, std::vector<data_point>& points) {
  record_line("SPREADSHEET_UPDATE");
  std::vector<data_point> conditioned;
  if (!sheet_as_read(conditioned)) return;
  const bool results_before_edit = samples_changed(points, record.NUMBER_OF_POINTS) && holds_results(sheet().record);
  if (results_before_edit) sheet().record.results_before_edit = true;
  const int n = CURRENT_DATA_SET();
  if (!PUT_DATA_SET(n, sheet().record, conditioned)) {
    WRITE_LOG_LINE("*** SPREADSHEET_UPDATE could not store the changes");
    fail_step("SPREADSHEET_UPDATE: the changes could not be stored");
    return;
  }
  sheet().points = conditioned;
  record = sheet().record;
  points = sheet().points;
  fill_grid();
  if (results_before_edit) tell_of_results_before_edit(sheet().record, "Accept Changes");
}

enum class pass_end { kNextPass, kClose };

// Routes an event of the sheet's loop that no common handler took.
pass_end route(const Event& event, const std::string& command_text, data_set_record& record,
               std::vector<data_point>& points) {
  auto is = [&](int button, const char* keyword) {
    return pressed(event, button) || recognises_command(command_text, keyword);
  };
  const bool from_command = event.kind == kEventCommandLine;
  // The sheet has no Cancel: its window closed (close box, Alt+F4, Escape)
  // finishes it as Finish does.
  const bool window_closed = pressed(event, kDialogCloseButton) && event.window == kSheetDialog;
  if (event.kind == kEventCloseRequest || window_closed || is(kFinishButton, "SPREADSHEET_FINISH"))
    return pass_end::kClose;
  take_cell_edits();
  if (is(kAcceptButton, "SPREADSHEET_UPDATE")) {
    write_back(record, points);
  } else if (is(kAverageButton, "SPREADSHEET_AVERAGE")) {
    run_average(from_command);
  } else if (is(kSelectButton, "SPREADSHEET_SELECT")) {
    run_select(from_command);
  } else if (is(kEvaluateButton, "SPREADSHEET_FUNCTION")) {
    run_evaluate(from_command);
  } else if (event.kind == kEventMouseDown) {
    take_mouse_press(event);
  } else if (event.kind == kEventMouseUp) {
    take_mouse_release(event);
  } else if (is(kShuffleButton, "SPREADSHEET_SHUFFLE")) {
    run_shuffle();
  } else if (is(kCorruptButton, "SPREADSHEET_CORRUPT")) {
    run_corrupt(from_command);
  } else if (is(kCropButton, "SPREADSHEET_CROP")) {
    run_crop(from_command);
  }
  return pass_end::kNextPass;
}

bool opens_sheet(const Event& event, const std::string& command_text) {
  return (event.kind == kEventMenuSelect && event.value1 == kSpreadsheetItem) ||
         recognises_command(command_text, "SPREADSHEET");
}

}  // namespace

// The sheet's loop takes its events into variables of its own: the driver's
// event stays the one that opened the sheet, and only the command text
// buffer is shared.
int DATA_SPREADSHEET(int& /*event_type*/, Event& event_message, std::string& command_text,
                     data_set_record& record, std::vector<data_point>& points) {
  if (!opens_sheet(event_message, command_text)) return 0;
  open_sheet();
  load_set(record, points);
  build_sheet();
  int sheet_event_type = 0;
  Event sheet_event;
  for (;;) {
    WRITE_SPREADSHEET_PLOT(sheet().record, sheet().points);
    HANDLE_COMMON_EVENT(sheet_event_type, sheet_event, command_text);
    if (DATA_SET_COUNT() == 0) {
      close_sheet();
      return 0;
    }
    if (CURRENT_DATA_SET() != sheet().set) {
      show_current_set(record, points);
      continue;
    }
    if (route(sheet_event, command_text, record, points) == pass_end::kClose) break;
  }
  close_sheet();
  return 1;
}

void tell_of_results_before_edit(const data_set_record& set, const std::string& title) {
  if (!set.results_before_edit) return;
  const std::string first = "The stored results of " + trim(set.HANDLE) +
                            " (models, pulses and the results of analyses) came from its data before an edit in "
                            "the data spreadsheet.";
  const std::string second = "Run and store the analyses again to have results of the data as they are now.";
  WRITE_LOG_LINE(first + " " + second);
  message_box(kButtonsOk, kIconInformation, first + "\r" + second, title);
}

}  // namespace tervalix
