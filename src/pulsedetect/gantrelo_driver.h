// The Gantrelo cluster analysis's driver and its installation in the
// algorithm table.
#pragma once

namespace tervalix {

// The driver of algorithm row 3: returns when no data set is left or another
// algorithm is selected.
void GANTRELO_ANALYSIS(int row);

void install_gantrelo_driver();

}  // namespace tervalix
