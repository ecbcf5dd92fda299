// An analysis as the program installs it: its key, title and needs, the
// results slot it stores its model in, its driver, the declarations of its
// command tables and its page of the user guide. Each analysis folder writes
// the entries of its own analyses; the program hands the shell their list in
// menu order at its start, and the shell holds nothing of any one analysis.
#pragma once

#include <string_view>
#include <vector>

#include "shell/algorithm_table.h"
#include "shell/analysis_command.h"
#include "shell/main_program.h"

namespace tervalix {

struct analysis_entry {
  const char* key = "";    // menu text, option and command word (at most 15 characters)
  const char* title = "";  // status-bar prompt (at most 32 characters)
  bool needs_two_sets = false;
  // The name the box "... requires two data sets." gives a two-series
  // analysis that starts on one set ("" names it by its title).
  const char* two_sets_name = "";
  // The column of ANSWER and INTEGER the analysis keeps its model in (the
  // results slots of a record), 0 when it keeps none.
  int result_slot = 0;
  // Its page of the user guide (a file of docs/guide).
  const char* guide_page = "";
  analysis_driver driver;
  std::vector<command_declaration> commands;
};

// Installs the analyses in menu order, each on the row of its place (from 1),
// and declares their commands there; BUILD_ALGORITHM_MENU builds the menu of
// the list installed last.
void install_analysis_list(std::vector<analysis_entry> analyses);
const std::vector<analysis_entry>& installed_analyses();

// Installs one analysis's driver on the row of its key in the list, over the
// one there, and declares its commands there.
void install_analysis(const analysis_entry& analysis);

// The results slot of the installed analysis whose key this is, 0 when it
// keeps none.
int result_slot_of(std::string_view key);

}  // namespace tervalix
