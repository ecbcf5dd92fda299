// The rows of every analysis for tests and walk programs that run the shell
// without the analyses' own drivers (the including target links the
// analyses' library).
#pragma once

#include <utility>
#include <vector>

#include "analyses/analysis_table.h"
#include "shell/analysis_entry.h"

namespace tervalix::testing_support {

// Every analysis on its row, as the program installs them, each row with the
// placeholder driver until the test installs the analysis's own.
inline void install_analysis_rows() {
  std::vector<analysis_entry> analyses = ANALYSIS_TABLE();
  for (analysis_entry& analysis : analyses) analysis.driver = nullptr;
  install_analysis_list(std::move(analyses));
}

}  // namespace tervalix::testing_support
