// The Pulse4 analysis's driver and its installation in the algorithm table.
#pragma once

#include "shell/analysis_entry.h"

namespace tervalix {

// The driver of algorithm row 12: returns when no data set is left or
// another algorithm is selected.
void PULSE4_ANALYSIS(int row);

// Its entry of the analysis table.
analysis_entry pulse4_analysis();

void install_pulse4_driver();

}  // namespace tervalix
