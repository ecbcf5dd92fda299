// The per-pass menu and toolbar states, checked against the final state of
// every item for every combination of the facts they depend on.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/main_window.h"
#include "session/menu_ids.h"
#include "shell/menu_states.h"

namespace tervalix {
namespace {

using rule = std::function<bool(const shell_facts&)>;

// The enabled state of each item, as the menu's state column gives it.
std::map<int, rule> expected_rules() {
  const rule data = [](const shell_facts& f) { return f.data_sets >= 1; };
  const rule no_data = [](const shell_facts& f) { return f.data_sets == 0; };
  const rule graph = [](const shell_facts& f) { return f.graph_loaded; };
  const rule no_sheet = [](const shell_facts& f) { return !f.spreadsheet_open; };
  std::map<int, rule> rules = {
      {kWriteDataPopup, data},
      {kResetItem, [](const shell_facts& f) { return f.data_sets >= 1 || f.graph_loaded; }},
      {kFileRunBatchItem, no_sheet},
      {kAlgorithmPopup, no_sheet},
      {kToolsRunBatchItem, no_sheet},
      {kSpreadsheetItem, [](const shell_facts& f) { return f.data_sets >= 1 && !f.spreadsheet_open; }},
      {kDataSelectPopup, [](const shell_facts& f) { return f.data_sets > 1; }},
      {kLoadGraphItem, no_data},
      {kOpenGraphButton, no_data},
      {kNextGraphItem, [](const shell_facts& f) { return f.next_graph; }},
      {kNextGraphButton, [](const shell_facts& f) { return f.next_graph; }},
      {kPreviousGraphItem, [](const shell_facts& f) { return f.previous_graph; }},
      {kPreviousGraphButton, [](const shell_facts& f) { return f.previous_graph; }},
      {kEditGraphInitItem, [](const shell_facts& f) { return !f.graph_loaded; }},
  };
  for (int id : {kEditGraphSourceItem, kPrintGraphItem, kGraphSaveAsPopup, kGraphClipboardItem, kCurrentGraphPopup,
                 kSaveGraphButton, kClipboardButton, kPrintGraphButton})
    rules[id] = graph;
  return rules;
}

TEST(MenuStates, EveryItemFollowsItsRuleForEveryCombinationOfFacts) {
  const auto rules = expected_rules();
  for (int n : {0, 1, 2, 5}) {
    for (int bits = 0; bits < 16; ++bits) {
      shell_facts facts;
      facts.data_sets = n;
      facts.graph_loaded = bits & 1;
      facts.next_graph = bits & 2;
      facts.previous_graph = bits & 4;
      facts.spreadsheet_open = bits & 8;
      const auto states = shell_item_states(facts);
      std::map<int, bool> actual;
      for (const item_state& state : states) {
        EXPECT_TRUE(actual.emplace(state.id, state.enabled).second) << "item set twice: " << state.id;
      }
      ASSERT_EQ(actual.size(), rules.size()) << "n=" << n << " bits=" << bits;
      for (const auto& [id, expected] : rules) {
        ASSERT_TRUE(actual.count(id)) << id;
        EXPECT_EQ(actual[id], expected(facts)) << "item " << id << " n=" << n << " bits=" << bits;
      }
    }
  }
}

// Applied to the main menu and toolbar, every state lands on an entry that
// exists: the popups (Write a Data File, Mode, Data_Select, Current Graph,
// the Graphics menu's Save As) as much as the items and buttons.
TEST(MenuStates, ApplyingSetsEveryNamedEntryOfTheMainMenuAndToolbar) {
  ASSERT_TRUE(load_main_menu(kMainMenu));
  ASSERT_TRUE(load_toolbar(kMainToolbar));
  for (int n : {0, 1, 2}) {
    for (int bits = 0; bits < 4; ++bits) {
      shell_facts facts;
      facts.data_sets = n;
      facts.graph_loaded = bits & 1;
      facts.spreadsheet_open = bits & 2;
      apply_shell_item_states(facts);
      for (const item_state& state : shell_item_states(facts)) {
        EXPECT_FALSE(menu_text(state.id).empty()) << "no entry " << state.id;
        EXPECT_EQ(menu_enabled(state.id), state.enabled) << "entry " << state.id << " n=" << n << " bits=" << bits;
      }
    }
  }
}

}  // namespace
}  // namespace tervalix
