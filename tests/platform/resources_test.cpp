// Every resource in the repository loads: dialogs by id with unique field
// ids and grids whose column kinds match their columns, menus and toolbars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QWidget>
#include <filesystem>
#include <set>

#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "platform/qt_internal.h"
#include "session/core/session.h"

namespace tervalix {
namespace {

std::vector<int> resource_ids(const std::string& folder, const std::string& extension) {
  std::vector<int> ids;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TERVALIX_SOURCE_DIR) + "/resources/" + folder))
    if (entry.path().extension() == extension) ids.push_back(std::stoi(entry.path().stem().string()));
  return ids;
}

TEST(Resources, EveryDialogLoadsWithUniqueFieldIds) {
  for (int id : resource_ids("dialogs", ".ui")) {
    tervalix::session fresh;  // this dialog alone loaded
    session_scope in_fresh(fresh);
    ASSERT_TRUE(load_dialog(id)) << "dialog " << id;
    QWidget* dialog = current_dialog_widget();
    ASSERT_NE(dialog, nullptr) << "dialog " << id;
    std::set<int> seen;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
      const QVariant field = child->property("fieldId");
      if (!field.isValid()) continue;
      EXPECT_TRUE(seen.insert(field.toInt()).second) << "dialog " << id << " repeats field " << field.toInt();
      if (auto* grid = qobject_cast<QTableWidget*>(child)) {
        const QString kinds = grid->property("columnKinds").toString();
        EXPECT_EQ(kinds.split(';').size(), grid->columnCount()) << "dialog " << id << " grid " << field.toInt();
      }
    }
  }
}

TEST(Resources, EveryMenuAndToolbarLoads) {
  for (int id : resource_ids("menus", ".menu")) {
    tervalix::session fresh;  // a window of its own for each menu
    session_scope in_fresh(fresh);
    EXPECT_TRUE(load_main_menu(id)) << id;
    EXPECT_FALSE(menu_bar_titles().empty()) << id;
  }
  for (int id : resource_ids("menus", ".toolbar")) EXPECT_TRUE(load_toolbar(id)) << id;
}

}  // namespace
}  // namespace tervalix
