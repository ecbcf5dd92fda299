// What the two dialog files share: dialogs.cpp (dialogs and their fields) and
// dialog_grids.cpp (grid fields). A dialog's field widgets, the
// mark of changes the program makes itself, number texts, and field-change
// events.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <string>

#include "platform/events.h"

class QLabel;
class QTableWidget;
class QWidget;

namespace tervalix {
class DialogHandle;
}

namespace tervalix::dialog_detail {

// A field of a dialog; nullptr when there is none (field_widget asserts that
// a loaded dialog has it).
QWidget* find_field(int dialog_id, int field);
// The current dialog's handle, on which the free field operations act.
DialogHandle current_handle();
QWidget* field_widget(int dialog_id, int field);
template <class Widget>
Widget* field_as(int dialog_id, int field) {
  return qobject_cast<Widget*>(field_widget(dialog_id, field));
}

// Held while the program itself changes widgets, so that no change is
// reported as the user's.
struct ProgrammaticChange {
  ProgrammaticChange();
  ~ProgrammaticChange();
  ProgrammaticChange(const ProgrammaticChange&) = delete;
  ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;
};
bool programmatic_change_running();

enum class Precision { kSingle, kDouble };
// The text shown for a number: through the display format when there is one
// and a formatter is installed, else the shortest text of its precision.
QString number_text(const QString& format, double value, Precision precision);
// Reads a number the user typed; Fortran's D exponent is accepted. 0 when
// the text holds no number.
double parse_number(QString text);
int parse_integer(const QString& text);

// A field-change event of the dialog: the field left and the field entered.
Event field_event(int dialog_id, int left, int entered);

// Gives a dialog just loaded its font and turns the dialog units of its
// resource into pixels: its size, its fields' places, its grids' rows.
void place_in_pixels(QWidget* dialog);
// The width a window needs for its caption to show uncut in its title bar,
// at most the screen's.
int width_for_title(const QString& title);
// Widens a dialog whose caption would be cut in its title bar.
void widen_for_title(QWidget* dialog);
// Widens a one-line label, or a choice list, whose text (a choice list: its
// widest item) is wider than the room its resource gave it, into the free
// room to its right (never over another field on show nor past the dialog's
// edge), so that a result line or a choice shows whole; only what still does
// not fit is condensed (fit_text).
void widen_for_text(QWidget* field);
// A field whose text (a combo box: its widest item) is wider than its room
// shows it in a condensed face, as little condensed as will do; a field whose
// text fits shows it in the dialog's font.
void fit_text(QWidget* field);
// Widens the labels into free room and fits every field's text.
void fit_texts(QWidget* dialog);
// A size in dialog units of the dialog, in pixels.
QSize units_to_pixels(const QWidget* dialog, QSize units);

// Sets up a grid of a loaded dialog: cells with a range step within it,
// check-box cells toggle, and moves between cells are reported.
void watch_grid(int dialog_id, int field, QTableWidget* grid);

}  // namespace tervalix::dialog_detail
