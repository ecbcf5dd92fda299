// Graph options: the options of the graph on screen, their menu items, and the
// choices the user made, remembered for the run and in the option-state file
// so that the next graph with the same label starts as last chosen.
#include "graphics/graph_options.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "graphics/graph_work_files.h"
#include "graphics/grf_lines.h"
#include "graphics/plot_state.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"

namespace tervalix {
namespace {

// Holds two lists with different lifetimes. Each drawing clears on_screen and declares its options
// again, while stored outlives the graph and mirrors the option-state file. A menu choice flips
// the entry in on_screen, then carries the new state to stored, to the file and to the graph's own
// declaration lines, so a redraw or a later graph starts from it. menu_items is kept apart from
// the size of on_screen because the menu can still show the items of an earlier drawing.
struct option_tables {
  std::vector<graph_option> on_screen;
  std::vector<graph_option> stored;
  int menu_items = 0;  // option items now in the menu
};

option_tables& tables() { return session_part<option_tables>(); }

// Cuts before trimming, so a blank left at the cut goes too. Declaring and finding share this
// form, which lets a label longer than 40 characters find its own entry.
std::string table_label(const std::string& label) {
  return trim_right(std::string_view(label).substr(0, kOptionLabelLength));
}

std::string declaration_line(bool checked, const std::string& label) {
  return std::string(checked ? "#CHECKED" : "#.NOT.CHECKED") + " \"" + label + "\"";
}

// Labels are compared with case here, and a known label keeps its place in the table.
void remember_choice(const graph_option& option) {
  for (graph_option& stored : tables().stored) {
    if (stored.label == option.label) {
      stored.checked = option.checked;
      return;
    }
  }
  // The table holds 400 choices; a new label beyond them is kept for this
  // graph only.
  if (static_cast<int>(tables().stored.size()) < kMaxStoredOptions) tables().stored.push_back(option);
}

// Rewrites the whole file, one record per choice: the state letter, then the label directly after
// it, as LOAD_CHECK_DEFINITIONS expects.
void save_choices() {
  std::string text;
  for (const graph_option& stored : tables().stored)
    text += (stored.checked ? "T" : "F") + stored.label + "\n";
  if (!write_file_atomically(check_definitions_path(), text))
    WRITE_LOG_LINE("ERROR Writing Graph Options File " + check_definitions_path());
}

// A declaration line of the option: a #CHECKED or #.NOT.CHECKED line whose
// quoted label is the option's label (a label that merely contains it is
// another option).
bool declares_option(const std::string& line, const std::string& label) {
  // index_no_case counts from 1 and gives 0 for no match. Both spellings need a test, since
  // "#.NOT.CHECKED" does not contain "#CHECKED".
  if (index_no_case(line, "#CHECKED") == 0 && index_no_case(line, "#.NOT.CHECKED") == 0) return false;
  std::string declared;
  return extract_quoted_label(line, declared) && equal_no_case(trim_right(declared), label);
}

// Changes work file 1 because work file 2 is made from it; a state put only into file 2 would be
// lost when the #define names are applied again.
void rewrite_declarations(const graph_option& option) {
  const std::string path = graph_work_file_1();
  std::ifstream in(path_in_session_folder(path), std::ios::binary);
  if (!in) return;
  std::string text, line;
  while (read_text_line(in, line, kBufferLineLength)) {
    text += declares_option(line, option.label) ? declaration_line(option.checked, option.label) + " "
                                                : work_file_line(line);
    text += '\n';
  }
  // Closed before the same file is written, as an open stream can block its replacement on
  // Windows.
  in.close();
  write_file_atomically(path, text);
}

}  // namespace

const std::vector<graph_option>& graph_options() { return tables().on_screen; }
const std::vector<graph_option>& stored_options() { return tables().stored; }

// An option's position in the list fixes its menu id, so a repeated declaration changes the state
// in place.
void declare_graph_option(const std::string& label, bool checked) {
  const int index = find_graph_option(label);
  if (index >= 0) {
    tables().on_screen[index].checked = checked;
  } else if (static_cast<int>(tables().on_screen.size()) < kMaxOptions) {
    tables().on_screen.push_back({table_label(label), checked});
  }
}

int find_graph_option(const std::string& label) {
  const std::string wanted = table_label(label);
  for (std::size_t i = 0; i < tables().on_screen.size(); ++i)
    if (tables().on_screen[i].label == wanted) return static_cast<int>(i);
  return -1;
}

std::string check_definitions_path() { return SYSTEM_FOLDER() + PROGRAM_BASE_NAME() + "_check.def"; }

void LOAD_CHECK_DEFINITIONS() {
  tables().stored.clear();
  std::ifstream in(path_in_session_folder(check_definitions_path()), std::ios::binary);
  std::string record;
  while (static_cast<int>(tables().stored.size()) < kMaxStoredOptions &&
         read_text_line(in, record, kBufferLineLength)) {
    const char state =
        record.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(record[0])));
    // The first record without a state letter ends the load. An empty record also stops here, so
    // substr(1) below is never reached with one.
    if (state != 'T' && state != 'F') break;
    tables().stored.push_back({table_label(trim(record.substr(1, kOptionLabelLength))), state == 'T'});
  }
}

std::string CHECK_BOX_LINE(const std::string& default_state, const std::string& label) {
  const std::string wanted = trim_right(label);
  std::string state = trim_right(std::string_view(default_state).substr(0, 50));
  // Later sources win: this loop overrides the default, and the options on screen override both.
  for (const graph_option& stored : tables().stored)
    if (stored.label == wanted) state = stored.checked ? "CHECKED" : ".NOT.CHECKED";
  std::string line = "#" + state + " \"" + wanted + "\"";
  for (const graph_option& option : tables().on_screen) {
    if (begins_with_no_case(option.label, wanted)) {
      line = declaration_line(option.checked, wanted);
      break;
    }
  }
  return trim_right(std::string_view(line).substr(0, kGraphLineLength));
}

void APPLY_GRAPH_OPTIONS(int menu_item, int& changed) {
  changed = 0;
  // Item 50003 gives index 2; an id outside the declared options leaves changed at 0.
  const int index = menu_item - kFirstOptionItem;
  if (index < 0 || index >= static_cast<int>(tables().on_screen.size())) return;
  changed = 1;
  graph_option& option = tables().on_screen[index];
  // Toggled first, because the three steps after it pass on the new state.
  option.checked = !option.checked;
  remember_choice(option);
  save_choices();
  rewrite_declarations(option);
  DELETE_GRAPH_OPTION_ITEMS();
}

void REBUILD_GRAPH_OPTION_MENU(int, int anchor) {
  if (tables().on_screen.empty()) return;
  DELETE_GRAPH_OPTION_ITEMS();
  const int count = static_cast<int>(tables().on_screen.size());
  // Each item goes directly after the same anchor, so inserting from last to first leaves them
  // ascending: 50003, 50002, 50001 ends as 50001, 50002, 50003.
  for (int i = count; i >= 1; --i) {
    const graph_option& option = tables().on_screen[i - 1];
    menu_insert_item_after(anchor, kFirstOptionItem - 1 + i, option.label);
    menu_set_checked(kFirstOptionItem - 1 + i, option.checked);
  }
  tables().menu_items = count;
}

void DELETE_GRAPH_OPTION_ITEMS() {
  // The larger count covers a list that has changed since the menu was built: with 5 items shown
  // and 3 options now declared, deletion still starts at 50005.
  const int count = std::max(tables().menu_items, static_cast<int>(tables().on_screen.size()));
  for (int i = count; i >= 1; --i)
    if (menu_item_exists(kFirstOptionItem - 1 + i)) menu_delete_item(kFirstOptionItem - 1 + i);
  tables().menu_items = 0;
}

void CLEAR_GRAPH_OPTIONS() {
  tables().on_screen.clear();
  // Without this, a drawing that ended inside a conditional block would pass its depth to the next
  // one.
  graph_drawing().if_depth = 0;
}

}  // namespace tervalix
