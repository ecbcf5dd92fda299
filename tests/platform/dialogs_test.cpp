// Dialogs from resources: loading by id, field round trips, display formats
// with full values behind the text, grids, field states, and the events the
// user's actions turn into.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QListWidget>
#include <QSlider>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "platform/qt_internal.h"
#include "platform/questions.h"
#include "numeric_text/edit_format.h"

namespace tervalix {
namespace {

constexpr int kTestDialog = 9001;
constexpr int kText = 1001, kNotes = 1002, kCount = 1003, kRate = 1004, kDose = 1005, kPlot = 1006, kGrid = 1007;
constexpr int kFirstRadio = 1008, kSecondRadio = 1009, kChoice = 1010, kList = 1011, kPulses = 1012,
              kWidth = 1013, kLevel = 1014, kLabel = 1015, kGroup = 1016, kCalculate = 1017;

// A formatter standing in for the program's: "(1PG15.5)" gives five
// significant digits in a 15-character field.
std::string five_digits(const std::string& format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%15.4E", value);
  return format == "(1PG15.5)" ? text : "?";
}

class Dialogs : public testing::Test {
 protected:
  void SetUp() override {
    set_display_formatter(five_digits);
    ASSERT_TRUE(load_dialog(kTestDialog));
  }
  void TearDown() override {
    set_display_formatter(nullptr);
  }
  // The widget of a field of the current dialog.
  template <class Widget>
  Widget* widget_of(int field) {
    for (Widget* w : current_dialog_widget()->findChildren<Widget*>())
      if (w->property("fieldId").toInt() == field) return w;
    return nullptr;
  }
  // Shows the dialog with the focus in focus, then switches field-change
  // events on (or leaves them off).
  void listen_from(QWidget* focus, bool field_changes = true) {
    show_dialog();
    focus->setFocus();
    QApplication::processEvents();
    drain();
    enable_field_change_events(field_changes);
  }
  // The one event the last action gave.
  Event single_event() {
    std::vector<Event> events = drain();
    EXPECT_EQ(events.size(), 1u);
    return events.size() == 1 ? events[0] : Event{};
  }
  static void expect_field_change(const Event& event, int left, int entered) {
    EXPECT_EQ(event.kind, kEventFieldChanged);
    EXPECT_EQ(event.window, kTestDialog);
    EXPECT_EQ(event.value1, left);
    EXPECT_EQ(event.value2, entered);
  }
  std::vector<Event> drain() {
    std::vector<Event> events;
    while (auto event = poll_event()) events.push_back(*event);
    return events;
  }
};

TEST_F(Dialogs, LoadsByIdAndRefusesUnknownIds) {
  EXPECT_EQ(current_dialog(), kTestDialog);
  EXPECT_EQ(dialog_title(), "Test Dialog");
  EXPECT_FALSE(load_dialog(4242));
  EXPECT_FALSE(select_dialog(4242));
  EXPECT_EQ(current_dialog(), kTestDialog);
  for (int field = kText; field <= 1018; ++field) EXPECT_TRUE(field_exists(field)) << field;
  unload_dialog();
  EXPECT_EQ(current_dialog(), 0);
  EXPECT_FALSE(dialog_loaded(kTestDialog));
  EXPECT_FALSE(field_exists(kText));
  EXPECT_EQ(get_field_text(kText), "");  // no current dialog: harmless
}

// A handle acts on its own dialog's fields while another dialog is current,
// and leaves the current one as it is; showing it makes it current.
TEST_F(Dialogs, HandleActsOnItsOwnDialogWhileAnotherIsCurrent) {
  constexpr int kGoldDialog = 131, kGoldRemove = 1001;
  const DialogHandle test(kTestDialog);
  const DialogHandle gold = load_dialog(kGoldDialog);
  ASSERT_TRUE(gold);
  EXPECT_EQ(gold.id(), kGoldDialog);
  test.put_field_text(kText, "razevir");
  test.set_grid_rows(kGrid, 2);
  test.put_grid_cell_text(kGrid, 1, 2, "pulse");
  EXPECT_EQ(current_dialog(), kGoldDialog);
  EXPECT_EQ(get_field_text(kGoldRemove), "Remove");
  EXPECT_EQ(test.get_field_text(kText), "razevir");
  EXPECT_EQ(gold.get_field_text(kGoldRemove), "Remove");
  ASSERT_TRUE(select_dialog(kTestDialog));
  EXPECT_EQ(get_field_text(kText), "razevir");
  EXPECT_EQ(get_grid_cell_text(kGrid, 1, 2), "pulse");
  gold.show();
  EXPECT_EQ(current_dialog(), kGoldDialog);
  EXPECT_TRUE(dialog_visible());
  gold.hide();
  EXPECT_FALSE(dialog_visible());
}

// A handle whose dialog was unloaded finds no field and changes nothing, not
// even the dialog current now.
TEST_F(Dialogs, HandleOfAnUnloadedDialogIsHarmless) {
  const DialogHandle test(kTestDialog);
  test.unload();
  EXPECT_FALSE(test);
  EXPECT_EQ(current_dialog(), 0);
  const DialogHandle gold = load_dialog(131);
  test.put_field_text(kText, "razevir");
  test.show();
  EXPECT_FALSE(test.field_exists(kText));
  EXPECT_EQ(test.get_field_text(kText), "");
  EXPECT_EQ(current_dialog(), 131);
  EXPECT_EQ(gold.get_field_text(1001), "Remove");
  EXPECT_FALSE(DialogHandle()) << "no dialog";
}

TEST_F(Dialogs, FormattedDoubleKeepsItsFullValue) {
  const double value = 0.1234567890123456789;
  put_field_double(kDose, value);
  EXPECT_EQ(get_field_text(kDose), "1.2346E-01");
  EXPECT_EQ(get_field_double(kDose), value);
  put_field_double(kText, value, "(1PG15.5)");  // a format given with the value
  EXPECT_EQ(get_field_text(kText), "1.2346E-01");
  EXPECT_EQ(get_field_double(kText), value);
  put_field_real(kRate, 3.14159274f);
  EXPECT_EQ(get_field_real(kRate), 3.14159274f);
}

TEST_F(Dialogs, DisplayFormatShowsFortranTexts) {
  // The program's formatter, as the shell installs it; the texts are
  // gfortran's (reference/display_format.f90).
  set_display_formatter([](const std::string& format, double value) { return format_values(format, value); });
  struct Case {
    double value;
    const char* shown;
  };
  for (const Case& c : {Case{0.1234567890123456789, "0.12346"}, Case{123456.789, "1.23457E+05"},
                        Case{-2.5e-7, "-2.50000E-07"}}) {
    put_field_double(kDose, c.value);
    EXPECT_EQ(get_field_text(kDose), c.shown);
    EXPECT_EQ(get_field_double(kDose), c.value);
    put_grid_cell_double(kGrid, 1, 1, c.value);
    EXPECT_EQ(get_grid_cell_text(kGrid, 1, 1), c.shown);
    EXPECT_EQ(get_grid_cell_double(kGrid, 1, 1), c.value);
  }
}

TEST_F(Dialogs, EditedTextReplacesTheKeptValue) {
  put_field_double(kDose, 2.0 / 3.0);
  QLineEdit* edit = widget_of<QLineEdit>(kDose);
  ASSERT_NE(edit, nullptr);
  edit->setText("2.5D-1");  // as the user types it
  EXPECT_EQ(get_field_double(kDose), 0.25);
  edit->setText("not a number");
  EXPECT_EQ(get_field_double(kDose), 0.0);
}

TEST_F(Dialogs, UnformattedDoubleShowsAShortestRoundTrip) {
  set_display_formatter(nullptr);
  put_field_double(kDose, 0.1);
  EXPECT_EQ(get_field_text(kDose), "0.1");
  put_field_double(kCount, 1e-300);
  EXPECT_EQ(get_field_text(kCount), "1e-300");
  put_field_real(kRate, 0.1f);  // single precision shows as itself
  EXPECT_EQ(get_field_text(kRate), "0.1");
  EXPECT_EQ(get_field_real(kRate), 0.1f);
  put_grid_cell_real(kGrid, 6, 1, 0.3f);
  EXPECT_EQ(get_grid_cell_text(kGrid, 6, 1), "0.3");
}

TEST_F(Dialogs, FieldsOfEveryKindRoundTrip) {
  put_field_text(kText, "handle one");
  EXPECT_EQ(get_field_text(kText), "handle one");
  put_field_text(kNotes, "first\rsecond\r\nthird");
  EXPECT_EQ(get_field_text(kNotes), "first\nsecond\nthird");
  put_field_integer(kCount, -42);
  EXPECT_EQ(get_field_integer(kCount), -42);
  put_field_text(kCount, "  17 pulses");
  EXPECT_EQ(get_field_integer(kCount), 17);
  put_field_text(kCount, "none");
  EXPECT_EQ(get_field_integer(kCount), 0);

  put_check_box(kPlot, true);
  EXPECT_TRUE(get_check_box(kPlot));
  EXPECT_TRUE(get_check_box(kFirstRadio));  // the resource's default
  put_check_box(kSecondRadio, true);
  EXPECT_TRUE(get_check_box(kSecondRadio));
  EXPECT_FALSE(get_check_box(kFirstRadio));  // one radio of a group at a time

  put_field_integer(kPulses, 7);
  EXPECT_EQ(get_field_integer(kPulses), 7);
  put_field_integer(kPulses, 99);  // beyond the resource's range 0..10
  EXPECT_EQ(get_field_integer(kPulses), 10);
  set_field_range(kWidth, 1.0, 2.0);
  put_field_double(kWidth, 1.25);
  EXPECT_EQ(get_field_double(kWidth), 1.25);
  put_field_double(kWidth, 7.0);
  EXPECT_EQ(get_field_double(kWidth), 2.0);

  put_track_bar(kLevel, 40);
  EXPECT_EQ(get_track_bar(kLevel), 40);
  put_field_text(kLabel, "RMS 1.5");
  EXPECT_EQ(get_field_text(kLabel), "RMS 1.5");
  put_field_text(kGroup, "Half-lives");
  EXPECT_EQ(get_field_text(kGroup), "Half-lives");
  put_field_text(kCalculate, "Go");
  EXPECT_EQ(get_field_text(kCalculate), "Go");
  clear_field(kText);
  EXPECT_EQ(get_field_text(kText), "");
}

TEST_F(Dialogs, ChoiceListsAndListBoxes) {
  EXPECT_EQ(get_choice_selected(kChoice), 2);  // the resource's default selection
  EXPECT_EQ(get_choice_text(kChoice), "Beta");
  EXPECT_EQ(get_choice_selected(kList), 0);
  for (int field : {kChoice, kList}) {
    put_choices(field, {"A1", "B2", "C3", "D4"}, 3);
    EXPECT_EQ(get_choice_selected(field), 3);
    EXPECT_EQ(get_choice_text(field), "C3");
    EXPECT_EQ(get_choices(field).size(), 4u);
    put_choice_selected(field, 1);
    EXPECT_EQ(get_choice_text(field), "A1");
    put_choice_selected(field, 9);  // out of range selects none
    EXPECT_EQ(get_choice_selected(field), 0);
    EXPECT_EQ(get_choice_text(field), "");
  }
}

TEST_F(Dialogs, ColouredBackgroundShows) {
  show_dialog();
  set_field_colour(kText, 0xFF0000);
  QLineEdit* text = widget_of<QLineEdit>(kText);
  EXPECT_EQ(text->grab().toImage().pixelColor(text->width() / 2, text->height() / 2), QColor(255, 0, 0));
}

// Counts the paint events a widget receives.
struct paint_counter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A loop that reads no events still shows its progress: the label is painted
// as its text changes, and a plain text change waits for the event loop.
TEST_F(Dialogs, ProgressTextIsPaintedWithoutReadingEvents) {
  show_dialog();
  QApplication::processEvents();
  QLabel* label = widget_of<QLabel>(kLabel);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->isVisible());
  paint_counter counter;
  label->installEventFilter(&counter);
  put_field_text(kLabel, "    1   2.50000E-02");
  EXPECT_EQ(counter.paints, 0);
  show_progress_text(kLabel, "    2   1.25000E-02");
  EXPECT_EQ(counter.paints, 1);
  EXPECT_EQ(label->text().toStdString(), "    2   1.25000E-02");
  label->removeEventFilter(&counter);
  {
    const busy_cursor busy;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Dialogs, FieldStates) {
  struct Case {
    int field;
    FieldState state;
    FieldState expected;
  };
  for (const Case& c : {Case{kText, FieldState::kReadOnly, FieldState::kReadOnly},
                        Case{kText, FieldState::kEnabled, FieldState::kEnabled},
                        Case{kCalculate, FieldState::kDisabled, FieldState::kDisabled},
                        Case{kCalculate, FieldState::kHidden, FieldState::kHidden},
                        Case{kCalculate, FieldState::kEnabled, FieldState::kEnabled},
                        Case{kPlot, FieldState::kReadOnly, FieldState::kDisabled},  // no read-only form: greyed
                        Case{kGrid, FieldState::kReadOnly, FieldState::kReadOnly}}) {
    set_field_state(c.field, c.state);
    EXPECT_EQ(field_state(c.field), c.expected) << c.field << " " << static_cast<int>(c.state);
  }
}

TEST_F(Dialogs, GridRowsAreCappedByTheResource) {
  EXPECT_EQ(grid_rows(kGrid), 3);
  EXPECT_EQ(grid_row_limit(kGrid), 5);
  EXPECT_EQ(set_grid_rows(kGrid, 9), 5);
  EXPECT_EQ(grid_rows(kGrid), 5);
  EXPECT_EQ(set_grid_rows(kGrid, 2), 2);
  EXPECT_EQ(grid_columns(kGrid), 6);
  const GridColumnKind kinds[] = {GridColumnKind::kDouble,  GridColumnKind::kCheckBox, GridColumnKind::kSpinner,
                                  GridColumnKind::kInteger, GridColumnKind::kText,     GridColumnKind::kReal};
  for (int column = 1; column <= 6; ++column) EXPECT_EQ(grid_column_kind(kGrid, column), kinds[column - 1]);
}

// A new column layout shows every header and a whole number in every
// column: none is left at the width a stretched last column had.
TEST_F(Dialogs, NewGridColumnsShowTheirHeadersAndWholeNumbers) {
  set_grid_column_layout(kGrid, {GridColumnKind::kInteger, GridColumnKind::kReal, GridColumnKind::kReal,
                                 GridColumnKind::kReal, GridColumnKind::kInteger},
                         {"N", "TIME", "CONCENTRATION", "SEM", "REPS"});
  set_grid_rows(kGrid, 1);
  put_grid_cell_text(kGrid, 3, 1, "-1.23456E+05");
  auto* table = widget_of<QTableWidget>(kGrid);
  const QFontMetrics header(table->horizontalHeader()->font());
  const QFontMetrics cells(table->font());
  EXPECT_GE(table->columnWidth(2), header.horizontalAdvance("CONCENTRATION"));
  for (int column = 0; column < 5; ++column)
    EXPECT_GE(table->columnWidth(column), cells.horizontalAdvance("-1.23456E+05")) << column;
}

TEST_F(Dialogs, GridCellsAndColumnsRoundTrip) {
  set_grid_rows(kGrid, 4);
  const std::vector<double> values = {1.0 / 3.0, -2.5e-7, 1e12, 0.1};
  put_grid_column_double(kGrid, 1, values);
  EXPECT_EQ(get_grid_column_double(kGrid, 1), values);
  EXPECT_EQ(get_grid_cell_text(kGrid, 1, 1), "3.3333E-01");  // the column's format
  put_grid_cell_double(kGrid, 1, 2, 0.5, "(1PG15.5)");
  EXPECT_EQ(get_grid_cell_double(kGrid, 1, 2), 0.5);

  put_grid_column_check_box(kGrid, 2, {true, false, true, false});
  EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 1));
  EXPECT_FALSE(get_grid_cell_check_box(kGrid, 2, 2));
  put_grid_cell_check_box(kGrid, 2, 2, true);
  EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 2));

  put_grid_column_integer(kGrid, 4, {5, -6, 7, 8});
  EXPECT_EQ(get_grid_column_integer(kGrid, 4), (std::vector<int>{5, -6, 7, 8}));
  put_grid_cell_text(kGrid, 5, 3, "POSITION-1");
  EXPECT_EQ(get_grid_cell_text(kGrid, 5, 3), "POSITION-1");
  put_grid_cell_real(kGrid, 6, 1, 2.5f);
  EXPECT_EQ(get_grid_cell_real(kGrid, 6, 1), 2.5f);
  put_grid_column_real(kGrid, 6, {1.5f, 2.5f});
  EXPECT_EQ(get_grid_column_real(kGrid, 6), (std::vector<float>{1.5f, 2.5f, 0.0f, 0.0f}));

  set_grid_row_label(kGrid, 2, "CONC (t=0)");
  EXPECT_EQ(grid_row_label(kGrid, 2), "CONC (t=0)");
  // A label stays with its row while the grid shrinks and grows, and a row
  // up to the limit (5) may be labelled before the grid has it.
  set_grid_row_label(kGrid, 4, "POSITION-1");
  set_grid_row_label(kGrid, 5, "LogHEIGHT-1");
  set_grid_row_label(kGrid, 6, "beyond the limit");
  EXPECT_EQ(grid_row_label(kGrid, 5), "");  // not a row yet
  set_grid_rows(kGrid, 1);
  set_grid_rows(kGrid, 5);
  EXPECT_EQ(grid_row_label(kGrid, 2), "CONC (t=0)");
  EXPECT_EQ(grid_row_label(kGrid, 4), "POSITION-1");
  EXPECT_EQ(grid_row_label(kGrid, 5), "LogHEIGHT-1");
  set_grid_rows(kGrid, 4);
  // Cells outside the grid are ignored, never created.
  put_grid_cell_double(kGrid, 1, 9, 1.0);
  put_grid_cell_double(kGrid, 7, 1, 1.0);
  EXPECT_EQ(get_grid_cell_double(kGrid, 1, 9), 0.0);
  EXPECT_EQ(grid_rows(kGrid), 4);

  set_grid_current_cell(kGrid, 3, 2);
  int column = 0, row = 0;
  grid_current_cell(kGrid, column, row);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 2);
}

// A cell with a range steps within it by its arrow keys, from what it holds,
// and keeps a number typed outside it as typed; a cell without a range edits
// as text.
TEST_F(Dialogs, ACellWithARangeStepsWithinItAndKeepsWhatIsTyped) {
  show_dialog();
  QWidget* window = current_dialog_widget();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  set_grid_cell_range(kGrid, 3, 2, 0.5, 4.0);
  set_grid_spinner_step(kGrid, 3, 2, 0.25, 1.0);
  QTableWidget* grid = widget_of<QTableWidget>(kGrid);
  struct Case {
    const char* held;
    const char* typed;  // replaces the text, "" for none
    Qt::Key key;        // then pressed in the editor
    const char* kept;
  };
  const Case cases[] = {
      {"1.5", "", Qt::Key_Up, "1.75"},    {"1.5", "", Qt::Key_Down, "1.25"},  {"3.9", "", Qt::Key_Up, "4"},
      {"0.6", "", Qt::Key_Down, "0.5"},   {"0.5", "", Qt::Key_Down, "0.5"},   {"1.5", "0", Qt::Key_Return, "0"},
      {"1.5", "7.25", Qt::Key_Return, "7.25"}, {"1.5", "12e-9", Qt::Key_Return, "12e-9"},
      {"1.5", "x", Qt::Key_Return, "x"},  {"9", "", Qt::Key_Down, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " " + c.typed + " " + std::to_string(c.key));
    put_grid_cell_text(kGrid, 3, 2, c.held);
    grid->setFocus();
    grid->setCurrentCell(1, 2);
    if (*c.typed != '\0') {
      QTest::keyClick(grid, c.typed[0]);  // opens the editor
      QTest::keyClicks(QApplication::focusWidget(), c.typed + 1);
    } else {
      grid->editItem(grid->item(1, 2));
    }
    auto* editor = qobject_cast<QAbstractSpinBox*>(grid->indexWidget(grid->model()->index(1, 2)));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, c.key);
    if (c.key != Qt::Key_Return) QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the commit that Return queues
    EXPECT_EQ(get_grid_cell_text(kGrid, 3, 2), c.kept);
  }
  put_grid_cell_text(kGrid, 1, 1, "1.5");
  grid->editItem(grid->item(0, 0));
  EXPECT_NE(qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(0, 0))), nullptr);
}

TEST_F(Dialogs, EditedGridCellReplacesTheKeptValue) {
  put_grid_cell_double(kGrid, 1, 1, 2.0 / 3.0);
  widget_of<QTableWidget>(kGrid)->item(0, 0)->setText("0.75");
  EXPECT_EQ(get_grid_cell_double(kGrid, 1, 1), 0.75);
}

TEST_F(Dialogs, PushButtonReportsItsId) {
  listen_from(widget_of<QLineEdit>(kText), false);
  QTest::mouseClick(widget_of<QPushButton>(kCalculate), Qt::LeftButton);
  Event press = single_event();
  EXPECT_EQ(press.kind, kEventPushButton);
  EXPECT_EQ(press.window, kTestDialog);
  EXPECT_EQ(press.value1, kCalculate);
  EXPECT_EQ(press.value2, kCalculate);
  // With field-change events on, a press is still one push-button event.
  enable_field_change_events(true);
  QTest::mouseClick(widget_of<QPushButton>(kCalculate), Qt::LeftButton);
  EXPECT_EQ(single_event().kind, kEventPushButton);
}

TEST_F(Dialogs, MovingTheFocusNamesTheFieldLeftAndEntered) {
  QLineEdit* text = widget_of<QLineEdit>(kText);
  listen_from(text);
  QTest::keyClicks(text, "abc");
  widget_of<QLineEdit>(kDose)->setFocus();
  expect_field_change(single_event(), kText, kDose);
  enable_field_change_events(false);
  text->setFocus();
  EXPECT_TRUE(drain().empty());
}

TEST_F(Dialogs, FirstFocusOfAShownDialogIsNotReported) {
  enable_field_change_events(true);
  show_dialog();
  QApplication::processEvents();
  EXPECT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(drain().empty());
}

TEST_F(Dialogs, CheckBoxClickIsOneFieldChange) {
  listen_from(widget_of<QLineEdit>(kText));
  // A click on the box itself (the field is wider than its box and text).
  QAbstractButton* box = widget_of<QAbstractButton>(kPlot);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  expect_field_change(single_event(), kText, kPlot);
  EXPECT_TRUE(get_check_box(kPlot));
}

TEST_F(Dialogs, ListPicksAndTrackBarMovesReportTheirField) {
  QListWidget* list = widget_of<QListWidget>(kList);
  listen_from(list);
  // The list already has the focus: the pick itself is the report.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  expect_field_change(single_event(), kList, kList);
  EXPECT_EQ(get_choice_text(kList), "Three");

  QTest::keyClick(widget_of<QSlider>(kLevel), Qt::Key_Right);
  expect_field_change(single_event(), kLevel, kLevel);
  EXPECT_EQ(get_track_bar(kLevel), 1);
  put_track_bar(kLevel, 50);  // the program's own moves are not reported
  EXPECT_TRUE(drain().empty());
}

TEST_F(Dialogs, FieldReportingChangesGivesAnEventPerEdit) {
  QLineEdit* text = widget_of<QLineEdit>(kText);
  listen_from(text);
  set_field_reports_changes(kText, true);
  QTest::keyClicks(text, "ab");
  std::vector<Event> events = drain();
  ASSERT_EQ(events.size(), 2u);
  expect_field_change(events[1], kText, kText);
  put_field_text(kText, "by the program");  // the program's own puts are not reported
  EXPECT_TRUE(drain().empty());
}

TEST_F(Dialogs, SpinnerReportingChangesGivesAnEventPerStepAndKeystroke) {
  for (int field : {kPulses, kWidth}) {
    auto* spinner = widget_of<QAbstractSpinBox>(field);
    listen_from(spinner);
    set_field_reports_changes(field, true);
    QTest::keyClick(spinner, Qt::Key_Up);  // one step
    expect_field_change(single_event(), field, field);
    spinner->selectAll();
    QTest::keyClicks(spinner, "2");  // a keystroke that leaves a new value
    expect_field_change(single_event(), field, field);
    EXPECT_EQ(get_field_integer(field), 2);
    put_field_integer(field, 1);  // the program's own puts are not reported
    EXPECT_TRUE(drain().empty());
  }
}

// The number fields of dialog 131 report a typed value once it is finished
// (Enter, or leaving the field), not at every keystroke of a half-typed number.
TEST_F(Dialogs, SpinnerWithoutKeyboardTrackingReportsTheFinishedValueOnly) {
  constexpr int kGoldDialog = 131, kSecretionSd = 1005;
  ASSERT_TRUE(load_dialog(kGoldDialog));
  auto* spinner = widget_of<QDoubleSpinBox>(kSecretionSd);
  ASSERT_NE(spinner, nullptr);
  listen_from(spinner);
  set_field_reports_changes(kSecretionSd, true);
  spinner->selectAll();
  QTest::keyClicks(spinner, "12.5");
  EXPECT_TRUE(drain().empty());
  QTest::keyClick(spinner, Qt::Key_Return);
  const Event finished = single_event();
  EXPECT_EQ(finished.kind, kEventFieldChanged);
  EXPECT_EQ(finished.window, kGoldDialog);
  EXPECT_EQ(finished.value1, kSecretionSd);
  EXPECT_EQ(finished.value2, kSecretionSd);
  EXPECT_EQ(get_field_real(kSecretionSd), 12.5f);
  QTest::keyClick(spinner, Qt::Key_Up);  // a step is a finished value too
  EXPECT_EQ(single_event().value2, kSecretionSd);
}

TEST_F(Dialogs, MovingBetweenGridCellsNamesBothCells) {
  QTableWidget* grid = widget_of<QTableWidget>(kGrid);
  set_grid_current_cell(kGrid, 1, 1);
  listen_from(grid);
  put_grid_cell_double(kGrid, 1, 1, 1.0);
  EXPECT_TRUE(drain().empty());  // what the program puts is not reported
  grid->item(0, 0)->setText("2.5");  // edited by the user: a change within the cell, at once
  Event edit = single_event();
  expect_field_change(edit, kGrid, kGrid);
  EXPECT_EQ(edit.x, pack_grid_cell(1, 1));
  EXPECT_EQ(edit.y, pack_grid_cell(1, 1));
  QTest::keyClick(grid->viewport(), Qt::Key_Down);
  Event change = single_event();
  expect_field_change(change, kGrid, kGrid);
  EXPECT_EQ(change.x, pack_grid_cell(1, 1));
  EXPECT_EQ(change.y, pack_grid_cell(1, 2));
  EXPECT_EQ(get_grid_cell_double(kGrid, 1, 1), 2.5);
}

TEST_F(Dialogs, GridCellsTellWhetherTheyHoldANumber) {
  set_grid_rows(kGrid, 4);
  put_grid_cell_double(kGrid, 1, 1, 2.0 / 3.0);
  put_grid_cell_text(kGrid, 1, 2, "1.5d2");
  put_grid_cell_text(kGrid, 1, 3, "abc");
  EXPECT_TRUE(grid_cell_holds_number(kGrid, 1, 1));
  EXPECT_TRUE(grid_cell_holds_number(kGrid, 1, 2));
  EXPECT_FALSE(grid_cell_holds_number(kGrid, 1, 3));
  for (const char* text : {"", "nan", "inf", "1.5.2"}) {
    put_grid_cell_text(kGrid, 1, 3, text);
    EXPECT_FALSE(grid_cell_holds_number(kGrid, 1, 3)) << text;
  }
  // An integer column holds integers only.
  put_grid_cell_text(kGrid, 4, 1, "-7");
  put_grid_cell_text(kGrid, 4, 2, "2.5");
  EXPECT_TRUE(grid_cell_holds_number(kGrid, 4, 1));
  EXPECT_FALSE(grid_cell_holds_number(kGrid, 4, 2));
}

TEST_F(Dialogs, CheckCellTogglesOnASingleClick) {
  QTableWidget* grid = widget_of<QTableWidget>(kGrid);
  put_grid_column_check_box(kGrid, 2, {false, false, false});
  set_grid_current_cell(kGrid, 1, 1);
  listen_from(grid);
  const QPoint check_cell = grid->visualItemRect(grid->item(0, 1)).center();
  struct Step {
    const char* action;
    int left_column, entered_column;  // of the change reported, in row 1
    bool checked_after;
  };
  const Step steps[] = {
      {"click", 1, 2, true},    // the first click enters the cell and toggles it
      {"click", 2, 2, false},   // a click on the current cell toggles it
      {"space", 2, 2, true},
  };
  for (const Step& step : steps) {
    if (std::string(step.action) == "click") QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, check_cell);
    else QTest::keyClick(grid, Qt::Key_Space);
    const Event change = single_event();
    expect_field_change(change, kGrid, kGrid);
    EXPECT_EQ(change.x, pack_grid_cell(step.left_column, 1)) << step.action;
    EXPECT_EQ(change.y, pack_grid_cell(step.entered_column, 1)) << step.action;
    EXPECT_EQ(get_grid_cell_check_box(kGrid, 2, 1), step.checked_after) << step.action;
  }
  // A grid that is read-only keeps its boxes.
  set_field_state(kGrid, FieldState::kReadOnly);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, check_cell);
  EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 1));
  EXPECT_TRUE(drain().empty());
}

// A driver may act on the move into a check-box cell before the button is
// released: Deconv's Fit column flips the row's flag and puts it into the
// cell. The
// release changes nothing then: the grid's picture of the cell shows the
// tick the moment the cell holds it, with no repaint asked for.
TEST_F(Dialogs, CheckCellEnteredByAClickShowsItsTickWhileTheDriverActsBeforeTheRelease) {
  QTableWidget* grid = widget_of<QTableWidget>(kGrid);
  put_grid_column_check_box(kGrid, 2, {false, false, false});
  set_grid_current_cell(kGrid, 1, 1);
  listen_from(grid);
  const QRect box = grid->visualItemRect(grid->item(1, 1));
  const auto picture = [&] {
    QApplication::processEvents();
    return grid->viewport()->grab(box).toImage();
  };
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, box.center());
  const Event move = single_event();
  expect_field_change(move, kGrid, kGrid);
  EXPECT_EQ(move.y, pack_grid_cell(2, 2));
  // The driver flips its flag of the row entered and puts it into the cell.
  const bool flag = true;
  put_grid_cell_check_box(kGrid, 2, 2, flag);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_TRUE(get_grid_cell_check_box(kGrid, 2, 2)) << "the cell holds the driver's flag";
  const QImage shown = picture();
  put_grid_cell_check_box(kGrid, 2, 2, false);
  const QImage unticked = picture();
  put_grid_cell_check_box(kGrid, 2, 2, true);
  EXPECT_EQ(shown, picture());
  EXPECT_NE(shown, unticked);
  EXPECT_TRUE(drain().empty());
}

// A position is taken from the top-left corner of the main window's client
// area, below its menu bar, so that a dialog at (0, 0) leaves the menus in
// sight; shown again with no position, a dialog stands where it stood from
// that corner; without the main window on show, positions are the screen's.
TEST_F(Dialogs, ShownAtTheGivenPositionBelowTheMenuBarOrWhereItWas) {
  QMainWindow* owner = main_window_widget();
  owner->menuBar()->addMenu("File");
  owner->move(120, 80);
  owner->show();
  QCoreApplication::processEvents();
  const QPoint client = owner->mapToGlobal(QPoint(0, owner->menuBar()->height()));
  ASSERT_GT(client.y(), owner->mapToGlobal(QPoint(0, 0)).y());
  struct Case {
    int x, y;
    QPoint shown_at;
  };
  const Case cases[] = {
      {0, 0, client},
      {100, 100, client + QPoint(100, 100)},
      {kDefaultDialogPosition, kDefaultDialogPosition, client + QPoint(100, 100)},  // where it stood
  };
  QWidget* dialog = current_dialog_widget();
  for (const Case& c : cases) {
    hide_dialog();
    dialog->move(300, 200);
    show_dialog(DialogShowKind::kModeless, c.x, c.y);
    EXPECT_EQ(dialog->pos(), c.shown_at) << c.x << " " << c.y;
  }
  owner->hide();
  hide_dialog();
  show_dialog(DialogShowKind::kModeless, 10, 20);
  EXPECT_EQ(dialog->pos(), QPoint(10, 20));
}

// The main window moved or resized, a dialog on show keeps its place from
// the client area; one the user moved keeps its new place from there.
TEST_F(Dialogs, ADialogFollowsTheMainWindow) {
  QMainWindow* owner = main_window_widget();
  owner->menuBar()->addMenu("File");
  owner->move(120, 80);
  owner->show();
  QCoreApplication::processEvents();
  show_dialog(DialogShowKind::kModeless, 30, 40);
  QWidget* dialog = current_dialog_widget();
  const auto client = [owner] { return owner->mapToGlobal(QPoint(0, owner->menuBar()->height())); };
  owner->move(260, 150);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog->pos(), client() + QPoint(30, 40));
  owner->resize(owner->width() + 100, owner->height() + 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog->pos(), client() + QPoint(30, 40));
  dialog->move(client() + QPoint(70, 10));  // the user drags it
  QCoreApplication::processEvents();
  owner->move(200, 90);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog->pos(), client() + QPoint(70, 10));
  owner->hide();
}

// Calculate, which had the focus, drops it while it is disabled and holds it
// again afterwards.
TEST_F(Dialogs, ComputationLocksEveryControlButCancel) {
  constexpr int kCancel = 1018;
  show_dialog();
  QWidget* window = current_dialog_widget();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  widget_of<QPushButton>(kCalculate)->setFocus();
  set_field_state(kDose, FieldState::kDisabled);
  lock_controls_except(kCancel);
  EXPECT_NE(QApplication::focusWidget(), widget_of<QPushButton>(kCalculate));
  EXPECT_EQ(field_state(kCancel), FieldState::kEnabled);
  for (int field : {kText, kGrid, kCalculate, kChoice}) EXPECT_EQ(field_state(field), FieldState::kDisabled) << field;
  EXPECT_FALSE(main_window_widget()->menuBar()->isEnabled());
  unlock_controls();
  EXPECT_EQ(field_state(kText), FieldState::kEnabled);
  EXPECT_EQ(field_state(kCalculate), FieldState::kEnabled);
  EXPECT_EQ(field_state(kDose), FieldState::kDisabled);  // as it was before
  EXPECT_TRUE(main_window_widget()->menuBar()->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), widget_of<QPushButton>(kCalculate));
}

// The close button (or Alt+F4) and Escape press Cancel. A modeless dialog
// closed so goes from the screen, and its driver's shows at each pass leave
// it hidden until the user asks for the dialogs again or it is unloaded;
// Escape, and a dialog that runs its own event loop, leave the ending to the
// program.
TEST_F(Dialogs, ClosingADialogPressesCancel) {
  const struct {
    const char* name;
    DialogShowKind kind;
    bool escape;
    bool still_shown;
  } cases[] = {
      {"modeless, closed", DialogShowKind::kModeless, false, false},
      {"modeless, Escape", DialogShowKind::kModeless, true, true},
      {"own loop, closed", DialogShowKind::kOwnEventLoop, false, true},
      {"own loop, Escape", DialogShowKind::kOwnEventLoop, true, true},
  };
  QWidget* dialog = current_dialog_widget();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget_closed_dialogs();
    show_dialog(c.kind);
    if (c.escape) QTest::keyClick(dialog, Qt::Key_Escape);
    else dialog->close();
    Event press = single_event();
    EXPECT_EQ(press.kind, kEventPushButton);
    EXPECT_EQ(press.value1, 2);
    EXPECT_EQ(dialog_visible(), c.still_shown);
    show_dialog(DialogShowKind::kModeless, 0, 0);  // the driver's next pass
    EXPECT_EQ(dialog_visible(), c.still_shown) << "at the driver's next pass";
    hide_dialog();
  }
  dialog->close();
  drain();
  show_dialog(DialogShowKind::kOwnEventLoop);  // a question of the program's own shows
  EXPECT_TRUE(dialog_visible());
  hide_dialog();
  dialog->close();
  drain();
  forget_closed_dialogs();
  show_dialog();
  EXPECT_TRUE(dialog_visible());
  dialog->close();
  drain();
  unload_dialog();
  ASSERT_TRUE(load_dialog(kTestDialog));
  show_dialog();
  EXPECT_TRUE(dialog_visible()) << "loaded afresh after its unload";
}

TEST_F(Dialogs, OwnEventLoopDialogBlocksOtherWindows) {
  show_dialog(DialogShowKind::kOwnEventLoop);
  EXPECT_TRUE(dialog_visible());
  EXPECT_NE(QApplication::activeModalWidget(), nullptr);
  hide_dialog();
  EXPECT_FALSE(dialog_visible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Dialogs, ReloadingStartsFromTheResourceAgain) {
  put_field_text(kText, "changed");
  set_dialog_title("Another title");
  ASSERT_TRUE(load_dialog(kTestDialog));
  EXPECT_EQ(get_field_text(kText), "");
  EXPECT_EQ(dialog_title(), "Test Dialog");
}

// A choice is selected by its number from the first to the last item; 0 and
// one past the last select none.
TEST_F(Dialogs, ChoicesAreSelectedFromTheFirstToTheLastItem) {
  for (int field : {kChoice, kList}) {
    put_choices(field, {"A1", "B2", "C3", "D4"}, 1);
    const struct {
      int selected;
      const char* text;
    } cases[] = {{4, "D4"}, {1, "A1"}, {5, ""}, {4, "D4"}, {0, ""}};
    for (const auto& c : cases) {
      put_choice_selected(field, c.selected);
      EXPECT_EQ(get_choice_text(field), c.text) << field << " " << c.selected;
      EXPECT_EQ(get_choice_selected(field), *c.text ? c.selected : 0) << field << " " << c.selected;
    }
  }
}

// A grid whose resource allows one row keeps one; a limit of 0 leaves the
// rows as asked (the dialogs' grids name limits from 1 to 10000).
TEST_F(Dialogs, AGridLimitedToOneRowKeepsOne) {
  QTableWidget* grid = widget_of<QTableWidget>(kGrid);
  grid->setProperty("rowLimit", 1);
  EXPECT_EQ(set_grid_rows(kGrid, 3), 1);
  grid->setProperty("rowLimit", 0);
  EXPECT_EQ(set_grid_rows(kGrid, 7), 7);
}

// The keyboard leaves a grid for the controls beside it: Ctrl+Tab (with
// Shift, backwards) from any cell, an edit in it too (committed as it goes),
// and Tab past the last cell or Shift+Tab before the first; Tab elsewhere
// moves between the cells. The grid is the last control of the dialog: the
// text field comes after it, Cancel before it. The edits are in a text column.
TEST_F(Dialogs, TheKeyboardLeavesAGridByCtrlTabAndPastItsEnds) {
  set_grid_rows(kGrid, 2);
  show_dialog();
  QWidget* window = current_dialog_widget();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* grid = widget_of<QTableWidget>(kGrid);
  QWidget* after = widget_of<QLineEdit>(kText);
  QWidget* before = widget_of<QPushButton>(kCalculate + 1);  // Cancel
  const int last_row = grid->rowCount() - 1, last_column = grid->columnCount() - 1;
  struct Case {
    int row, column;
    bool editing;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* focus;  // null: still in the grid
  };
  const Case cases[] = {
      {0, 0, false, Qt::Key_Tab, Qt::NoModifier, nullptr},
      {0, 0, false, Qt::Key_Tab, Qt::ControlModifier, after},
      {0, 4, true, Qt::Key_Tab, Qt::ControlModifier, after},
      {last_row, last_column, false, Qt::Key_Tab, Qt::NoModifier, after},
      {last_row, last_column - 1, false, Qt::Key_Tab, Qt::NoModifier, nullptr},
      {0, 0, false, Qt::Key_Backtab, Qt::ShiftModifier, before},
      {0, 1, false, Qt::Key_Backtab, Qt::ShiftModifier, nullptr},
      {1, 4, true, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column) + (c.editing ? " editing" : ""));
    grid->setFocus();
    grid->setCurrentCell(c.row, c.column);
    put_grid_cell_text(kGrid, c.column + 1, c.row + 1, "");
    if (c.editing) {
      grid->editItem(grid->item(c.row, c.column));
      QTest::keyClicks(QApplication::focusWidget(), "7");
    }
    QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
    if (c.focus == nullptr) {
      EXPECT_TRUE(QApplication::focusWidget() == grid || grid->isAncestorOf(QApplication::focusWidget()));
    } else {
      EXPECT_EQ(QApplication::focusWidget(), c.focus);
    }
    if (c.editing) {
      EXPECT_EQ(get_grid_cell_text(kGrid, c.column + 1, c.row + 1), "7");
    }
  }
}

// A dialog shown again at its driver's next pass leaves the focus where the
// user put it; one coming onto the screen takes it.
TEST_F(Dialogs, ADialogShownAgainLeavesTheFocusWhereItIs) {
  show_main_window();
  show_dialog();
  QWidget* window = current_dialog_widget();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  main_window_widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_window_widget()));
  show_dialog();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), main_window_widget());
  hide_dialog();
  show_dialog();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  hide_dialog();
}

// Every box stands centred over the window that raised it, by the size it
// has on the screen: the dialog on show that is current, else the main
// window. A short text and a long one (the box sizes itself to its text as
// it is shown) and a dialog far from the main window's centre.
TEST_F(Dialogs, ABoxStandsCentredOverTheWindowThatRaisedIt) {
  set_question_mode(QuestionMode::kInteractive);
  main_window_widget()->move(40, 30);
  show_main_window();
  const std::string long_text(300, 'x');
  struct Case {
    bool dialog_shown;
    std::string text;
  };
  const Case cases[] = {{true, "Accept Changes?"}, {true, long_text}, {false, "Crop"}, {false, long_text}};
  for (const Case& c : cases) {
    if (c.dialog_shown) {
      show_dialog(DialogShowKind::kModeless, 420, 260);
    } else {
      hide_dialog();
    }
    QTest::qWait(20);
    const QWidget* asker = c.dialog_shown ? current_dialog_widget() : main_window_widget();
    QRect box_frame, asker_frame = frame_of(*asker);
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      box_frame = frame_of(*box);
      box->button(QMessageBox::Ok)->click();
    });
    message_box(kButtonsOk, kIconInformation, c.text, "Pulse Program Error");
    SCOPED_TRACE(std::to_string(c.dialog_shown) + " " + std::to_string(c.text.size()));
    EXPECT_FALSE(box_frame.isEmpty());
    EXPECT_NEAR(box_frame.center().x(), asker_frame.center().x(), 1);
    EXPECT_NEAR(box_frame.center().y(), asker_frame.center().y(), 1);
  }
  hide_dialog();
  set_question_mode(QuestionMode::kScripted);
}

}  // namespace
}  // namespace tervalix
