// The Algorithm menu built from the installed analyses, and which one is selected.
#pragma once

#include <string>
#include <string_view>

#include "platform/events.h"
#include "session/menu_ids.h"

namespace tervalix {

// The name the algorithm popup (kAlgorithmPopup) takes at start-up, which is
// also the command word that chooses an analysis ("Algorithm ApEn").
inline constexpr std::string_view kAlgorithmMenuName = "Algorithm";

// What the menu and the main loop know of an installed analysis.
struct algorithm_row {
  const char* key;    // menu text, option and command word (at most 15 characters)
  const char* title;  // status-bar prompt (at most 32 characters)
  bool needs_two_sets;
};

// The analyses installed (install_analysis_list), in menu order: an
// analysis's row is its place there, from 1.
int algorithm_count();
// Row 1 .. algorithm_count() of the installed analyses.
algorithm_row ALGORITHM_ROW(int row);
// The row of the installed analysis whose key this is (case counts), 0 when
// none has it.
int algorithm_row_of(std::string_view key);

// The menu item id of a row: kFirstAlgorithmItem for row 1, 26000 + row from row 2 on.
int algorithm_item_id(int row);

// The row chosen by the "-" + key options of the program's arguments: the
// last row in menu order whose option stands as an argument of its own (any
// case), else current. A folder or file name that contains "-" + key chooses
// nothing.
int algorithm_option_row(const std::string& saved_command_line, int current);

// Fills the algorithm popup from the installed analyses, applies the algorithm option of
// the arguments, checks the selected item and records the selection.
void BUILD_ALGORITHM_MENU();

int SELECTED_ALGORITHM();
void set_selected_algorithm(int row);  // start-up and tests; records nothing

// The algorithm choice by menu item or by the command "Algorithm <key>".
// Returns 1 when an algorithm was selected.
int HANDLE_ALGORITHM_CHOICE(int& event_type, Event& event_message, std::string& command_text);


}  // namespace tervalix
