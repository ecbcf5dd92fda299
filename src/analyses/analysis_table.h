// The table of every analysis, in the rows of the algorithm table: what the
// program installs at its start, and the tests that run the program in
// their own process with it.
#pragma once

#include <vector>

#include "shell/analysis_entry.h"

namespace tervalix {

// Entry k stands on row k + 1 of the algorithm table. Each call gives new
// entries with their own state, the two-series analyses one pair among them.
std::vector<analysis_entry> ANALYSIS_TABLE();

// Installs every analysis on its row, and the summary books that every
// analysis's events pass first.
void install_analyses();

}  // namespace tervalix
