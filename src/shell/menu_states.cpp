// The per-pass menu and toolbar rules. Commands never set item states
// themselves: these rules derive all of them from the number of data sets,
// the loaded graph and the open spreadsheet.
#include "shell/menu_states.h"

#include <algorithm>

#include "platform/main_window.h"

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
  for (int id : {40029, 40062, 40025}) set(states, id, data);
  for (int id : {40038, 40102}) set(states, id, !data);
  if (!data && graph) set(states, 40029, true);
  set(states, 40026, facts.data_sets > 1);
  for (int id : {40045, 40101}) set(states, id, facts.next_graph);
  for (int id : {40046, 40109}) set(states, id, facts.previous_graph);
  for (int id : {40042, 40108, 40036, 40103, 40037, 40041, 40104, 40047}) set(states, id, graph);
  set(states, 40039, !graph);
  if (facts.spreadsheet_open) {
    for (int id : {40005, 40031, 40062, 40033}) set(states, id, false);
  } else {
    if (data) set(states, 40025, true);
    set(states, 40005, true);
    set(states, 40031, true);
    set(states, 40062, data);
    set(states, 40033, true);
  }
  return states;
}

void apply_shell_item_states(const shell_facts& facts) {
  for (const item_state& state : shell_item_states(facts)) menu_set_enabled(state.id, state.enabled);
}

}  // namespace tervalix
