// Graph options: the named on/off choices a graph declares ("#CHECKED" or
// "#.NOT.CHECKED" and a quoted label), their check items in the Graphics menu
// (ids 50001 to 50040), and the choices remembered for the run and in the
// option-state file <system folder><program base name>_check.def.
#pragma once

#include <string>
#include <vector>

namespace tervalix {

inline constexpr int kFirstOptionItem = 50001;
inline constexpr int kMaxOptions = 40;
inline constexpr int kMaxStoredOptions = 400;
inline constexpr std::size_t kOptionLabelLength = 40;

struct graph_option {
  std::string label;  // at most 40 characters, no trailing blanks
  bool checked = false;
};

// The options of the graph on screen, as the last drawing declared them.
const std::vector<graph_option>& graph_options();
// The remembered choices.
const std::vector<graph_option>& stored_options();

// The interpreter's side: declares an option (or sets the state of one
// already declared); ignored when 40 are declared. find_graph_option returns
// the option's index, or -1.
void declare_graph_option(const std::string& label, bool checked);
int find_graph_option(const std::string& label);

void LOAD_CHECK_DEFINITIONS();
// The declaration line for the label: the state of a matching option of the
// graph on screen, else the remembered choice, else default_state ("CHECKED"
// or ".NOT.CHECKED"). Cut to 80 characters, no trailing blanks.
std::string CHECK_BOX_LINE(const std::string& default_state, const std::string& label);
// Toggles the option of the chosen menu item; changed = 1 when it did.
void APPLY_GRAPH_OPTIONS(int menu_item, int& changed);
void REBUILD_GRAPH_OPTION_MENU(int flag, int anchor);
void DELETE_GRAPH_OPTION_ITEMS();
// No options on screen and no open conditional block.
void CLEAR_GRAPH_OPTIONS();

// The option-state file's path.
std::string check_definitions_path();

}  // namespace tervalix
