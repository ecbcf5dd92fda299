// The drivers of the irregularity and association analyses, and their
// installation in the main loop's table.
#pragma once

#include <memory>

#include "shell/analysis_entry.h"
#include "shell/analysis_frame.h"

namespace tervalix {

struct series_pair;

// Approximate entropy, algorithm row 1: one run as its entry makes it, and
// the run on the row in the shell loop.
driver_interface make_apen_driver(int row);
void APEN_ANALYSIS(int row);
// Auto- and cross-correlation with Kendall's tau, row 5, and
// cross-approximate entropy, row 14, on the pair (which outlives the run):
// one run, and the run on the row in the shell loop.
driver_interface correlation_driver(series_pair& pair);
void CORRELATION_ANALYSIS(int row, series_pair& pair);
driver_interface xapen_driver(series_pair& pair);
void X_APEN_ANALYSIS(int row, series_pair& pair);

// The declarations of their calculate commands.
command_declaration apen_command_declaration();
command_declaration concordance_command_declaration();
command_declaration correlation_command_declaration();
command_declaration xapen_command_declaration();

// Their entries of the analysis table. The three two-series analyses hold
// the pair they are given, so that entries given one pair share it: a pair
// chosen in one is offered by the next. Monte-Carlo concordance of secretion
// events (row 4) has its driver in its entry alone, which keeps the
// coincidence window across its visits.
analysis_entry apen_analysis();
analysis_entry concordance_analysis(const std::shared_ptr<series_pair>& pair);
analysis_entry correlation_analysis(const std::shared_ptr<series_pair>& pair);
analysis_entry xapen_analysis(const std::shared_ptr<series_pair>& pair);

// Installs every driver of this folder over its row's placeholder, the
// two-series ones sharing the pair.
void install_irregularity_drivers(const std::shared_ptr<series_pair>& pair);

}  // namespace tervalix
