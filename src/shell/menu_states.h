// The enabled state of every shell menu item and toolbar button, derived
// afresh on every pass of the dispatcher from a few facts.
#pragma once

#include <vector>

namespace tervalix {

struct shell_facts {
  int data_sets = 0;            // DATA_SET_COUNT
  bool graph_loaded = false;    // GRF_LOADED
  bool next_graph = false;      // NEXT_GRAPH_AVAILABLE
  bool previous_graph = false;  // PREVIOUS_GRAPH_AVAILABLE
  bool spreadsheet_open = false;
};

struct item_state {
  int id;
  bool enabled;
};

// The final state of every item the refresh sets, each id once, in the order
// the refresh sets them.
std::vector<item_state> shell_item_states(const shell_facts& facts);

// Applies the states to the menu and toolbar.
void apply_shell_item_states(const shell_facts& facts);

}  // namespace tervalix
