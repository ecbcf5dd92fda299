// The Pulse2 analysis's driver and its installation in the algorithm table.
#pragma once

#include "shell/analysis_entry.h"

namespace tervalix {

// The driver of algorithm row 11: returns when no data set is left or
// another algorithm is selected.
void PULSE2_ANALYSIS(int row);

// Its entry of the analysis table.
analysis_entry pulse2_analysis();

void install_pulse2_driver();

}  // namespace tervalix
