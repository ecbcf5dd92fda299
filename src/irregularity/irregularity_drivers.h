// The drivers of the irregularity and association analyses, and their
// installation in the main loop's table.
#pragma once

#include "shell/analysis_entry.h"

namespace tervalix {

// Approximate entropy, algorithm row 1.
void APEN_ANALYSIS(int row);
// Auto- and cross-correlation with Kendall's tau, row 5.
void CORRELATION_ANALYSIS(int row);
// Cross-approximate entropy, row 14.
void X_APEN_ANALYSIS(int row);

// The declarations of their calculate commands.
command_declaration apen_command_declaration();
command_declaration concordance_command_declaration();
command_declaration correlation_command_declaration();
command_declaration xapen_command_declaration();

// Their entries of the analysis table. Monte-Carlo concordance of secretion
// events (row 4) has its driver in its entry alone, which keeps the
// coincidence window across its visits.
analysis_entry apen_analysis();
analysis_entry concordance_analysis();
analysis_entry correlation_analysis();
analysis_entry xapen_analysis();

// Installs every driver of this folder over its row's placeholder.
void install_irregularity_drivers();

}  // namespace tervalix
