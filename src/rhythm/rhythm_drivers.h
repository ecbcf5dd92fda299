// The drivers of the rhythm analyses: the single cosine analysis (row 6)
// and the periodic rhythm analysis (row 9).
#pragma once

#include "shell/analysis_entry.h"
#include "shell/analysis_frame.h"

namespace tervalix {

// Each runs its analysis on the row in the shell loop.
void COSINE_ANALYSIS(int row);
void PERIODIC_ANALYSIS(int row);

// One run of the single cosine analysis, as its entry makes it.
driver_interface make_cosine_driver(int row);

// The declaration of COSINE_CALCULATE.
command_declaration cosine_command_declaration();

// Their entries of the analysis table.
analysis_entry cosine_analysis();
analysis_entry periodic_analysis();

// Installs both drivers in their algorithm rows.
void install_rhythm_drivers();

}  // namespace tervalix
