// The per-pass menu and toolbar rules. Commands never set item states
// themselves: these rules derive all of them from the number of data sets,
// the loaded graph and the open spreadsheet.
#include "shell/menu_states.h"

#include <algorithm>

#include "platform/main_window.h"
#include "session/menu_ids.h"

namespace tervalix {

namespace {

// Sets id to enabled, replacing an earlier state of the same id (the later
// setting wins, as the refresh sets some items twice).
void set(std::vector<item_state>& states, int id, bool enabled) {
  auto found = std::find_if(states.begin(), states.end(), [id](const item_state& s) { return s.id == id; });
  if (found != states.end()) {
    found->enabled = enabled;
  } else {
    states.push_back({id, enabled});
  }
}

}  // namespace

std::vector<item_state> shell_item_states(const shell_facts& facts) {
  std::vector<item_state> states;
  const bool data = facts.data_sets >= 1;
  const bool graph = facts.graph_loaded;
  // Reset, spreadsheet and the Write popup follow the data; loading a
  // graphics file is offered only without data.
  for (int id : {kResetItem, kSpreadsheetItem, kWriteDataPopup}) set(states, id, data);
  for (int id : {kLoadGraphItem, kOpenGraphButton}) set(states, id, !data);
  if (!data && graph) set(states, kResetItem, true);
  set(states, kDataSelectPopup, facts.data_sets > 1);
  for (int id : {kNextGraphItem, kNextGraphButton}) set(states, id, facts.next_graph);
  for (int id : {kPreviousGraphItem, kPreviousGraphButton}) set(states, id, facts.previous_graph);
  for (int id : {kPrintGraphItem, kPrintGraphButton, kGraphSaveAsPopup, kSaveGraphButton, kEditGraphSourceItem,
                 kGraphClipboardItem, kClipboardButton, kCurrentGraphPopup})
    set(states, id, graph);
  set(states, kEditGraphInitItem, !graph);
  if (facts.spreadsheet_open) {
    for (int id : {kFileRunBatchItem, kAlgorithmPopup, kSpreadsheetItem, kToolsRunBatchItem}) set(states, id, false);
  } else {
    if (data) set(states, kWriteDataPopup, true);
    set(states, kFileRunBatchItem, true);
    set(states, kAlgorithmPopup, true);
    set(states, kSpreadsheetItem, data);
    set(states, kToolsRunBatchItem, true);
  }
  return states;
}

void apply_shell_item_states(const shell_facts& facts) {
  for (const item_state& state : shell_item_states(facts)) menu_set_enabled(state.id, state.enabled);
}

}  // namespace tervalix
