// Dialogs loaded from resources by id, and their fields by id. load_dialog
// gives a handle whose field operations act on that dialog; one dialog is
// current at a time (select_dialog), and the free field operations act on it.
// Field kinds: text (one or several lines), integer, real and double with a
// display format such as "(1PG15.5)", check box, radio button, choice list
// and drop-down, list box, spinner, track bar, static text, group box, push
// button and grid. The dialog's data (choice lists, ranges, default
// selections, display formats, grid layouts and row limits) come from its
// resource; resources/README.md describes the format.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/events.h"

namespace tervalix {

class DialogHandle;
// Loads dialog dialog_id from resources (again from scratch when it is
// loaded already) and makes it current. The handle is false when no such
// resource exists.
DialogHandle load_dialog(int dialog_id);
// Makes a loaded dialog current. False when it is not loaded.
bool select_dialog(int dialog_id);
// The current dialog's id, 0 when none.
int current_dialog();
bool dialog_loaded(int dialog_id);

enum class DialogShowKind {
  kModeless,      // shown beside the other windows
  kOwnEventLoop,  // the other windows are disabled; the caller reads the dialog's events
};
// The position that lets the kit place a dialog.
constexpr int kDefaultDialogPosition = std::numeric_limits<int>::min();
// Shows the current dialog with its top-left corner at x, y pixels from the
// top-left corner of the main window's client area (below its menu bar), as
// a dialog resource's position is relative to its owner; or where the kit
// places it when no position is given. A modeless dialog the user closed
// (its close box, Alt+F4) is not shown modeless again until
// forget_closed_dialogs() or its unload.
// The button a dialog's window reports as pressed when the user closes it
// (close box, Alt+F4) or presses Escape: its Cancel, by the resources' rule.
inline constexpr int kDialogCloseButton = 2;
void show_dialog(DialogShowKind kind = DialogShowKind::kModeless, int x = kDefaultDialogPosition,
                 int y = kDefaultDialogPosition);
// The next event while a dialog runs its own event loop. With nobody to
// answer (no display) only queued events are taken, and when none is left a
// press of the dialog's cancel button stands for the user's answer.
Event next_own_loop_event(int cancel_button);

// The user asked for the dialogs back (chose an analysis, or the start
// notice comes back): the dialogs the user closed may be shown again.
void forget_closed_dialogs();

// Hides the current dialog (and enables the other windows again).
void hide_dialog();
bool dialog_visible();
// Unloads the current dialog; no dialog is current afterwards.
void unload_dialog();
// Unloads the current dialog and makes previous, the one current before it
// was loaded, current again when that is still loaded (0: none): a dialog
// that asks something over an analysis's leaves that one current for its
// driver, which unloads it when another analysis is chosen.
void unload_dialog_back_to(int previous);
void set_dialog_title(const std::string& title);
std::string dialog_title();
// Every text the current dialog shows a user by its controls, without their
// mnemonic marks: buttons, check boxes and radio buttons, labels, group
// titles, the entries of choice lists and the headers of grids.
std::vector<std::string> dialog_texts();
// Sets the size in dialog units (as the resources give sizes); 0 keeps that
// dimension.
void set_dialog_size(int width, int height);
// Saves a picture of the current dialog as a PNG file; false when no dialog
// is loaded or the file cannot be written.
bool save_dialog_picture(const std::string& png_path);


// Display formats. Reals and doubles shown with a format such as
// "(1PG15.5)" take their text from the installed formatter; without one, a
// plain shortest round-trip text is shown. The shell installs the program's
// edit-descriptor formatter at start-up.
using DisplayFormatter = std::function<std::string(const std::string& format, double value)>;
void set_display_formatter(DisplayFormatter formatter);
// The text shown for value with format (blanks at both ends removed).
std::string display_text(const std::string& format, double value);

enum class FieldState : int { kDisabled = 0, kEnabled = 1, kReadOnly = 2, kHidden = 3 };
enum class GridColumnKind { kText, kInteger, kReal, kDouble, kCheckBox, kSpinner };

// A loaded dialog, by its id: its own fields, whichever dialog is current. A
// handle to a dialog that is not loaded (or was unloaded since) finds no
// field and changes nothing. Showing, hiding and unloading make the dialog
// current first, as the program's own dialogs (the spreadsheet, help, the
// export questions) take the current one for the analysis's and put it back.
class DialogHandle {
 public:
  constexpr DialogHandle() = default;
  constexpr explicit DialogHandle(int dialog_id) : id_(dialog_id) {}
  int id() const { return id_; }
  bool loaded() const;
  explicit operator bool() const { return loaded(); }

  // Makes this dialog current, for what acts on the current dialog: the
  // command tables' arguments shown and read in its fields, the dialogs the
  // program asks over it. False when it is not loaded.
  bool select() const;
  // As show_dialog(), hide_dialog(), unload_dialog(), set_dialog_title() and
  // set_dialog_size() below, on this dialog.
  void show(DialogShowKind kind = DialogShowKind::kModeless, int x = kDefaultDialogPosition,
            int y = kDefaultDialogPosition) const;
  void hide() const;
  void unload() const;
  void set_title(const std::string& title) const;
  void set_size(int width, int height) const;

  // ---- Fields ----
  bool field_exists(int field) const;

  void set_field_state(int field, FieldState state) const;
  FieldState field_state(int field) const;
  // Lets the field report every change of its value as a field-change event
  // (value1 = value2 = the field) while field-change events are enabled.
  void set_field_reports_changes(int field, bool on) const;

  // Text of a text field, static text, group box title or push button label.
  void put_field_text(int field, const std::string& text) const;
  // The same, painted at once: for progress shown by a loop that reads no
  // events (painting reads none either).
  void show_progress_text(int field, const std::string& text) const;
  std::string get_field_text(int field) const;
  // Empties a text or number field.
  void clear_field(int field) const;

  void put_field_integer(int field, int value) const;
  int get_field_integer(int field) const;  // 0 when the text holds no integer

  // format "" uses the field's own format from the resource, if any.
  void put_field_real(int field, float value, const std::string& format = "") const;
  float get_field_real(int field) const;
  void put_field_double(int field, double value, const std::string& format = "") const;
  double get_field_double(int field) const;  // the full value put, unless the user edited the text

  // Range of a real, double or integer spinner or field, and the spinner's steps.
  void set_field_range(int field, double minimum, double maximum) const;
  void set_spinner_step(int field, double small_step, double large_step) const;

  // Check boxes and radio buttons.
  void put_check_box(int field, bool checked) const;
  bool get_check_box(int field) const;

  // Choice lists, drop-downs and list boxes: items numbered from 1; 0 selects none.
  void put_choices(int field, const std::vector<std::string>& items, int selected) const;
  void put_choice_selected(int field, int selected) const;
  int get_choice_selected(int field) const;
  std::string get_choice_text(int field) const;  // "" when none is selected
  std::vector<std::string> get_choices(int field) const;
  // Background colour of a field as 0xRRGGBB.
  void set_field_colour(int field, std::uint32_t rgb) const;

  // Track bars.
  void put_track_bar(int field, int value) const;
  int get_track_bar(int field) const;

  // While a long computation polls for Cancel: every field of this dialog but
  // keep_field (its Cancel or Abort button), and the main window's menus and
  // toolbar, are disabled. unlock_controls() restores what was enabled before.
  void lock_controls_except(int keep_field) const;

  // ---- Grids ----

  // Row count, capped at the resource's row limit. Returns the count set.
  int set_grid_rows(int grid, int rows) const;
  int grid_rows(int grid) const;
  int grid_row_limit(int grid) const;
  int grid_columns(int grid) const;
  GridColumnKind grid_column_kind(int grid, int column) const;
  // Defines the grid's columns afresh: their kinds and header labels (one
  // each; the cells are emptied, the rows stay).
  void set_grid_column_layout(int grid, const std::vector<GridColumnKind>& kinds,
                              const std::vector<std::string>& labels) const;
  // Makes the cells of a column's present rows read-only (kReadOnly) or
  // editable (any other state).
  void set_grid_column_state(int grid, int column, FieldState state) const;

  // Rows and columns are numbered from 1. A row may be labelled before the
  // grid has it (up to its row limit); a label stays with its row number while
  // the grid shrinks and shows again when the grid grows.
  void set_grid_row_label(int grid, int row, const std::string& label) const;
  std::string grid_row_label(int grid, int row) const;

  void put_grid_cell_text(int grid, int column, int row, const std::string& text) const;
  std::string get_grid_cell_text(int grid, int column, int row) const;
  // True when the cell shows a number its column can hold (an integer in an
  // integer column), or the value put there and not edited since.
  bool grid_cell_holds_number(int grid, int column, int row) const;
  void put_grid_cell_integer(int grid, int column, int row, int value) const;
  int get_grid_cell_integer(int grid, int column, int row) const;
  void put_grid_cell_real(int grid, int column, int row, float value, const std::string& format = "") const;
  float get_grid_cell_real(int grid, int column, int row) const;
  void put_grid_cell_double(int grid, int column, int row, double value, const std::string& format = "") const;
  double get_grid_cell_double(int grid, int column, int row) const;
  // The user toggles a check-box cell by clicking it while it is the current
  // cell (a first click only enters it) or with the space bar; the toggle is a
  // field change whose cell left and cell entered are that cell.
  void put_grid_cell_check_box(int grid, int column, int row, bool checked) const;
  bool get_grid_cell_check_box(int grid, int column, int row) const;
  // Range and steps of a number cell: its arrows and keys step within the
  // range; a number the user types stays as typed, even outside it.
  void set_grid_cell_range(int grid, int column, int row, double minimum, double maximum) const;
  void set_grid_spinner_step(int grid, int column, int row, double small_step, double large_step) const;

  // Whole columns, from row 1 on (the grid keeps its row count).
  void put_grid_column_integer(int grid, int column, const std::vector<int>& values) const;
  std::vector<int> get_grid_column_integer(int grid, int column) const;
  void put_grid_column_real(int grid, int column, const std::vector<float>& values,
                            const std::string& format = "") const;
  std::vector<float> get_grid_column_real(int grid, int column) const;
  void put_grid_column_double(int grid, int column, const std::vector<double>& values,
                              const std::string& format = "") const;
  std::vector<double> get_grid_column_double(int grid, int column) const;
  void put_grid_column_check_box(int grid, int column, const std::vector<bool>& values) const;

  void set_grid_current_cell(int grid, int column, int row) const;
  void grid_current_cell(int grid, int& column, int& row) const;


 private:
  int id_ = 0;
};

// ---- The same field operations on the current dialog ----
bool field_exists(int field);
void set_field_state(int field, FieldState state);
FieldState field_state(int field);
void set_field_reports_changes(int field, bool on);
void put_field_text(int field, const std::string& text);
void show_progress_text(int field, const std::string& text);
std::string get_field_text(int field);
void clear_field(int field);
void put_field_integer(int field, int value);
int get_field_integer(int field);
void put_field_real(int field, float value, const std::string& format = "");
float get_field_real(int field);
void put_field_double(int field, double value, const std::string& format = "");
double get_field_double(int field);
void set_field_range(int field, double minimum, double maximum);
void set_spinner_step(int field, double small_step, double large_step);
void put_check_box(int field, bool checked);
bool get_check_box(int field);
void put_choices(int field, const std::vector<std::string>& items, int selected);
void put_choice_selected(int field, int selected);
int get_choice_selected(int field);
std::string get_choice_text(int field);
std::vector<std::string> get_choices(int field);
void set_field_colour(int field, std::uint32_t rgb);
void put_track_bar(int field, int value);
int get_track_bar(int field);
void lock_controls_except(int keep_field);
// Enables again what lock_controls_except() disabled.
void unlock_controls();
int set_grid_rows(int grid, int rows);
int grid_rows(int grid);
int grid_row_limit(int grid);
int grid_columns(int grid);
GridColumnKind grid_column_kind(int grid, int column);
void set_grid_column_layout(int grid, const std::vector<GridColumnKind>& kinds,
                            const std::vector<std::string>& labels);
void set_grid_column_state(int grid, int column, FieldState state);
void set_grid_row_label(int grid, int row, const std::string& label);
std::string grid_row_label(int grid, int row);
void put_grid_cell_text(int grid, int column, int row, const std::string& text);
std::string get_grid_cell_text(int grid, int column, int row);
bool grid_cell_holds_number(int grid, int column, int row);
void put_grid_cell_integer(int grid, int column, int row, int value);
int get_grid_cell_integer(int grid, int column, int row);
void put_grid_cell_real(int grid, int column, int row, float value, const std::string& format = "");
float get_grid_cell_real(int grid, int column, int row);
void put_grid_cell_double(int grid, int column, int row, double value, const std::string& format = "");
double get_grid_cell_double(int grid, int column, int row);
void put_grid_cell_check_box(int grid, int column, int row, bool checked);
bool get_grid_cell_check_box(int grid, int column, int row);
void set_grid_cell_range(int grid, int column, int row, double minimum, double maximum);
void set_grid_spinner_step(int grid, int column, int row, double small_step, double large_step);
void put_grid_column_integer(int grid, int column, const std::vector<int>& values);
std::vector<int> get_grid_column_integer(int grid, int column);
void put_grid_column_real(int grid, int column, const std::vector<float>& values, const std::string& format = "");
std::vector<float> get_grid_column_real(int grid, int column);
void put_grid_column_double(int grid, int column, const std::vector<double>& values,
                            const std::string& format = "");
std::vector<double> get_grid_column_double(int grid, int column);
void put_grid_column_check_box(int grid, int column, const std::vector<bool>& values);
void set_grid_current_cell(int grid, int column, int row);
void grid_current_cell(int grid, int& column, int& row);

}  // namespace tervalix
