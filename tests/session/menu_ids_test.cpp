// The named menu and toolbar ids against the menu and toolbar resources: every
// entry of the resources has exactly one name, every name stands for an entry,
// and a name's ending says the entry's kind.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "platform/main_window.h"
#include "session/menu_ids.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::read_lines;

const std::string kSourceDir = TERVALIX_SOURCE_DIR;

// Entry kind ("popup", "item", "button") by id, from a menu or toolbar file.
void add_resource_entries(const std::string& path, std::map<int, std::string>& kinds) {
  const auto lines = read_lines(path);
  ASSERT_FALSE(lines.empty()) << path;
  const std::regex entry(R"(^\s*(popup|item|button)\s+(\d+)\s)");
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_search(line, m, entry)) continue;
    EXPECT_TRUE(kinds.emplace(std::stoi(m[2]), m[1]).second) << "id " << m[2] << " stands twice";
  }
}

// The entry kind a constant's name announces.
std::string kind_of_name(const std::string& name) {
  for (const char* kind : {"Popup", "Item", "Button"}) {
    const std::string suffix = kind;
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      std::string lower = suffix;
      lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
      return lower;
    }
  }
  return "";
}

TEST(MenuIds, EveryEntryOfTheMenuAndToolbarHasOneNameOfItsKind) {
  std::map<int, std::string> resource_kinds;
  add_resource_entries(kSourceDir + "/resources/menus/" + std::to_string(kMainMenu) + ".menu", resource_kinds);
  add_resource_entries(kSourceDir + "/resources/menus/" + std::to_string(kMainToolbar) + ".toolbar",
                       resource_kinds);

  std::map<int, std::string> named;
  const std::regex constant(R"(inline constexpr int (k\w+) = (\d+);)");
  for (const std::string& line : read_lines(kSourceDir + "/src/session/menu_ids.h")) {
    std::smatch m;
    if (!std::regex_search(line, m, constant)) continue;
    const std::string name = m[1];
    if (name == "kMainMenu" || name == "kMainToolbar") continue;
    const int id = std::stoi(m[2]);
    EXPECT_TRUE(named.emplace(id, name).second) << name << " names " << id << ", already " << named[id];
    const auto entry = resource_kinds.find(id);
    if (entry == resource_kinds.end()) {
      ADD_FAILURE() << name << " = " << id << " is no entry of the menu or toolbar";
    } else {
      EXPECT_EQ(kind_of_name(name), entry->second) << name << " = " << id;
    }
  }
  for (const auto& [id, kind] : resource_kinds) EXPECT_TRUE(named.contains(id)) << kind << " " << id << " has no name";
}

// The platform's test menu and toolbar (ids 9001 and up) are built into its
// test programs only, not into the program and the other suites.
TEST(MenuIds, ThePlatformsTestMenuAndToolbarAreNotBuiltIn) {
  EXPECT_FALSE(load_main_menu(9001));
  EXPECT_FALSE(load_toolbar(9001));
}

}  // namespace
}  // namespace tervalix
