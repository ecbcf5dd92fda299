// The Gantrelo cluster analysis's driver and its installation in the
// algorithm table.
#pragma once

#include "shell/analysis_entry.h"

namespace tervalix {

// The driver of algorithm row 3: returns when no data set is left or another
// algorithm is selected.
void GANTRELO_ANALYSIS(int row);

// Its entry of the analysis table.
analysis_entry gantrelo_analysis();

void install_gantrelo_driver();

}  // namespace tervalix
