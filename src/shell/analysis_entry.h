// An analysis as the program installs it: its row of the algorithm table
// (which gives its key, title and place in the menu), its driver and the
// declarations of its command tables. Each analysis folder gives the entries
// of its analyses.
#pragma once

#include <vector>

#include "shell/algorithm_table.h"
#include "shell/analysis_command.h"
#include "shell/main_program.h"

namespace tervalix {

struct analysis_entry {
  int row = 0;
  analysis_driver driver;
  std::vector<command_declaration> commands;
};

// Installs the driver on its row and declares its commands there.
void install_analysis(const analysis_entry& analysis);

}  // namespace tervalix
