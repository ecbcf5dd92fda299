// The list of every analysis, in the order of the Algorithm menu: what the
// program installs at its start, and the tests that run the program in
// their own process with it.
#pragma once

#include <vector>

#include "shell/analysis_entry.h"

namespace tervalix {

// Entry k stands on row k + 1 of the Algorithm menu. Each call gives new
// entries with their own state, the two-series analyses one pair among them.
std::vector<analysis_entry> ANALYSIS_TABLE();

// Hands the shell the list of every analysis, each on its row, and installs
// the summary books that every analysis's events pass first.
void install_analyses();

// Hands the shell the list of every analysis with no driver of its own: each
// row runs the placeholder until a test or benchmark installs its analysis.
void install_analysis_rows();

}  // namespace tervalix
