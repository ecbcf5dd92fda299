// Every dialog of the resources, shown offscreen with the fonts the build
// machine installs: each label, button, check box and group box shows its
// whole text, no two visible fields overlap, and each grid shows the rows its
// resource declares without scroll bars of its own. (The analyses' graphs are
// measured alike in tests/shell/graph_layout_test.cpp.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/qt_internal.h"

namespace tervalix {
namespace {

std::vector<int> dialog_ids() {
  std::vector<int> ids;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TERVALIX_SOURCE_DIR) + "/resources/dialogs"))
    if (entry.path().extension() == ".ui") ids.push_back(std::stoi(entry.path().stem().string()));
  return ids;
}

// The resource's widgets: the dialog's own children and those of its group
// boxes, with their places in the dialog.
struct Placed {
  QWidget* widget;
  QRect place;
};
void collect(QWidget* dialog, QWidget* parent, std::vector<Placed>& placed) {
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || !child->isVisibleTo(dialog)) continue;
    placed.push_back({child, QRect(child->mapTo(dialog, QPoint(0, 0)), child->size())});
    if (qobject_cast<QGroupBox*>(child) != nullptr) collect(dialog, child, placed);
  }
}

QString name_of(const QWidget* widget) {
  const QVariant field = widget->property("fieldId");
  return QString("%1 %2").arg(widget->metaObject()->className(), field.isValid() ? field.toString() : widget->objectName());
}

// The text a widget shows and the room the style gives it there.
bool text_room(QWidget* widget, QString& text, QRect& room) {
  QStyle* style = widget->style();
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    text = label->text();
    room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    text = button->text();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    const bool push = qobject_cast<QPushButton*>(widget) != nullptr;
    const bool check = qobject_cast<QCheckBox*>(widget) != nullptr;
    room = style->subElementRect(push ? QStyle::SE_PushButtonContents
                                 : check ? QStyle::SE_CheckBoxContents
                                         : QStyle::SE_RadioButtonContents,
                                 &option, button);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    text = group->title();
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = text;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    room = QRect(label.topLeft(), QPoint(group->rect().right() - label.left(), label.bottom()));
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    text = line->text();
    QStyleOptionFrame option;
    option.initFrom(line);
    option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line);
    // QLineEdit keeps two pixels between its frame and its text.
    room = style->subElementRect(QStyle::SE_LineEditContents, &option, line).adjusted(2, 0, -2, 0);
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    text = combo->currentText();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    room = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).adjusted(2, 0, -2, 0);
  } else {
    return false;
  }
  return !text.isEmpty();
}

// Fields that share a place and are never shown together: the program hides
// one of them at every use.
struct Alternatives {
  int dialog;
  int first;
  int second;
};
constexpr Alternatives kAlternatives[] = {{102, 1005, 1006}};
bool alternatives(int dialog, const QWidget* a, const QWidget* b) {
  const int first = a->property("fieldId").toInt(), second = b->property("fieldId").toInt();
  for (const Alternatives& pair : kAlternatives)
    if (pair.dialog == dialog && ((pair.first == first && pair.second == second) ||
                                  (pair.first == second && pair.second == first)))
      return true;
  return false;
}

class DialogLayout : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(load_dialog(GetParam()));
    show_dialog();
    QApplication::processEvents();
    dialog_ = current_dialog_widget();
    collect(dialog_, dialog_, placed_);
  }
  QWidget* dialog_ = nullptr;
  std::vector<Placed> placed_;
};

TEST_P(DialogLayout, EveryTextShowsWhole) {
  for (const Placed& field : placed_) {
    QString text;
    QRect room;
    if (!dialog_->rect().intersects(field.place) || !text_room(field.widget, text, room)) continue;
    auto* label = qobject_cast<QLabel*>(field.widget);
    QSize needed;
    if (label != nullptr && label->wordWrap()) {
      needed = QSize(room.width(), label->heightForWidth(label->width()));
      room.setHeight(label->height());
    } else {
      needed = QFontMetrics(field.widget->font()).size(Qt::TextShowMnemonic, text);
    }
    const std::string what = name_of(field.widget).toStdString() + " \"" + text.toStdString() + "\"";
    EXPECT_LE(needed.width(), room.width()) << what;
    EXPECT_LE(needed.height(), room.height()) << what;
  }
}

TEST_P(DialogLayout, NoTwoVisibleFieldsOverlap) {
  const QRect inside = dialog_->rect();
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    const Placed& a = placed_[i];
    // Group boxes frame the fields they hold; fields placed outside the
    // dialog's area are out of sight.
    if (qobject_cast<QGroupBox*>(a.widget) != nullptr || !inside.intersects(a.place)) continue;
    for (std::size_t j = i + 1; j < placed_.size(); ++j) {
      const Placed& b = placed_[j];
      if (qobject_cast<QGroupBox*>(b.widget) != nullptr || !inside.intersects(b.place) ||
          alternatives(GetParam(), a.widget, b.widget))
        continue;
      EXPECT_FALSE(a.place.intersects(b.place))
          << name_of(a.widget).toStdString() << " and " << name_of(b.widget).toStdString();
    }
  }
}

TEST_P(DialogLayout, GridsShowTheirRowsWithoutScrollBars) {
  for (const Placed& field : placed_) {
    auto* grid = qobject_cast<QTableWidget*>(field.widget);
    if (grid == nullptr) continue;
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible()) << name_of(grid).toStdString();
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << name_of(grid).toStdString();
  }
}

TEST_P(DialogLayout, TitleBarHoldsTheCaption) {
  if (dialog_->windowTitle().isEmpty()) return;
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  // The caption beside an icon and three buttons of a title bar.
  const int needed = metrics.horizontalAdvance(dialog_->windowTitle()) + 8 * metrics.lineSpacing();
  EXPECT_GE(dialog_->width(), needed) << dialog_->windowTitle().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogLayout, testing::ValuesIn(dialog_ids()),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace tervalix

namespace tervalix {
namespace {

// Sizes the program sets are in dialog units, as the resources give them:
// Tambrel's narrow form ends before its options column.
TEST(DialogUnits, SizesTheProgramSetsAreDialogUnits) {
  constexpr int kTambrel = 139, kOptionsButton = 1153, kStepSize = 1149;
  ASSERT_TRUE(load_dialog(kTambrel));
  QWidget* dialog = current_dialog_widget();
  auto right_edge = [dialog](int field) {
    for (QWidget* w : dialog->findChildren<QWidget*>())
      if (w->property("fieldId").toInt() == field) return w->geometry().right();
    return -1;
  };
  const int wide = dialog->width();
  set_dialog_size(355, 0);
  EXPECT_LT(dialog->width(), wide);
  EXPECT_LT(right_edge(kOptionsButton), dialog->width());
  EXPECT_GT(right_edge(kStepSize), dialog->width());
  set_dialog_size(460, 0);
  EXPECT_EQ(dialog->width(), wide);
}

// The widget of a field of the current dialog.
template <class Widget>
Widget* field_of(int field) {
  for (auto* widget : current_dialog_widget()->findChildren<Widget*>())
    if (widget->property("fieldId").toInt() == field) return widget;
  return nullptr;
}

int text_width(const QWidget* widget, const std::string& text) {
  return QFontMetrics(widget->font()).horizontalAdvance(QString::fromStdString(text));
}

// A result line the program writes into a label wider than its resource room
// takes the free room to its right, up to the dialog's edge and never over
// another field.
TEST(DialogUnits, AResultLineTakesTheFreeRoomToItsRight) {
  constexpr int kXApEn = 133, kRandomLine = 1020, kTambrel = 139, kSpreadingLabel = 1135, kHalfWidth = 1147;
  ASSERT_TRUE(load_dialog(kXApEn));
  show_dialog();
  QWidget* dialog = current_dialog_widget();
  auto* line = field_of<QLabel>(kRandomLine);
  ASSERT_NE(line, nullptr);
  const int resource_width = line->width();
  const std::string random = "Random XApEn(2,0.25,1440) = 0.796291 +/ 4.196083E-02";
  ASSERT_GT(text_width(line, random), line->contentsRect().width());
  put_field_text(kRandomLine, random);
  EXPECT_GT(line->width(), resource_width);
  EXPECT_LE(text_width(line, random), line->contentsRect().width());
  put_field_text(kRandomLine, std::string(200, 'W'));
  EXPECT_LT(line->geometry().right(), dialog->width());
  EXPECT_GT(line->geometry().right(), dialog->width() - 16);

  ASSERT_TRUE(load_dialog(kTambrel));
  show_dialog();
  auto* spreading = field_of<QLabel>(kSpreadingLabel);
  const QWidget* half_width = field_of<QWidget>(kHalfWidth);
  ASSERT_NE(spreading, nullptr);
  ASSERT_NE(half_width, nullptr);
  put_field_text(kSpreadingLabel, spreading->text().toStdString() + " wider");
  EXPECT_LE(spreading->geometry().right(), half_width->geometry().left());
}

// A field whose text is wider than its room shows it in a condensed face:
// Tambrel's sums of squares as the program writes them, its series
// drop-downs with the example series' names; its fitting method, at the
// dialog's edge, widens the dialog instead.
TEST(DialogUnits, AFieldNarrowerThanItsTextShowsItCondensed) {
  constexpr int kTambrel = 139, kSsr = 1150, kRelativeSsr = 1151, kMethod = 1159;
  ASSERT_TRUE(load_dialog(kTambrel));
  show_dialog();
  put_field_text(kSsr, "9.9858E+08");
  put_field_text(kRelativeSsr, "1.3437E+07");
  std::vector<QComboBox*> series;
  for (auto* combo : current_dialog_widget()->findChildren<QComboBox*>()) {
    if (combo->count() != 0) continue;
    series.push_back(combo);
    put_choices(combo->property("fieldId").toInt(), {"razevir_response", "razevir_pulses"}, 1);
  }
  ASSERT_FALSE(series.empty());
  put_choices(kMethod, {"Particle Swarm", "Nelder-Mead", "Levenberg-Marquardt"}, 3);
  std::vector<QWidget*> fields(series.begin(), series.end());
  fields.push_back(field_of<QComboBox>(kMethod));
  fields.push_back(field_of<QLineEdit>(kSsr));
  fields.push_back(field_of<QLineEdit>(kRelativeSsr));
  for (QWidget* field : fields) {
    ASSERT_NE(field, nullptr);
    QString text;
    QRect room;
    ASSERT_TRUE(text_room(field, text, room));
    EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(text), room.width()) << name_of(field).toStdString();
  }
  put_field_text(kSsr, "1.0");
  EXPECT_EQ(field_of<QLineEdit>(kSsr)->font(), current_dialog_widget()->font());
  // The method at the dialog's right edge takes room from the screen first:
  // the dialog widens, and "Levenberg-Marquardt" shows in the dialog's font.
  const QComboBox* method = field_of<QComboBox>(kMethod);
  EXPECT_EQ(method->font(), current_dialog_widget()->font());
  EXPECT_LT(method->geometry().right(), current_dialog_widget()->width());
}

// A grid of result lines shows them as wide as the grid: Concordance's
// distribution of the coincidence count.
TEST(DialogUnits, AGridOfResultLinesShowsThemWhole) {
  constexpr int kConcordance = 132, kResults = 1007;
  ASSERT_TRUE(load_dialog(kConcordance));
  show_dialog();
  QApplication::processEvents();
  auto* grid = field_of<QTableWidget>(kResults);
  ASSERT_NE(grid, nullptr);
  set_grid_rows(kResults, 30);
  const std::string row = "P(#events= 12)=0.0125        P(#events>= 12)=0.9875";
  put_grid_cell_text(kResults, 1, 1, row);
  QApplication::processEvents();
  EXPECT_LE(text_width(grid, row) + 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid),
            grid->columnWidth(0));
}

// A grid with more rows than it shows scrolls them, and its columns still fit
// beside the scroll bar: Deconv's model of a dozen pulses.
TEST(DialogUnits, AGridThatScrollsItsRowsKeepsItsColumnsInSight) {
  constexpr int kDeconv = 118, kModel = 1007, kRows = 28;
  ASSERT_TRUE(load_dialog(kDeconv));
  show_dialog();
  auto* grid = field_of<QTableWidget>(kModel);
  ASSERT_NE(grid, nullptr);
  set_grid_rows(kModel, kRows);
  for (int row = 1; row <= kRows; ++row) set_grid_row_label(kModel, row, "LogHEIGHT-" + std::to_string(row));
  QApplication::processEvents();
  EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
}

}  // namespace
}  // namespace tervalix
