// The Pulse4 analysis's driver and its installation in the algorithm table.
#pragma once

namespace tervalix {

inline constexpr int kPulse4Row = 12;

// The driver of algorithm row 12: returns when no data set is left or
// another algorithm is selected.
void PULSE4_ANALYSIS(int row);

void install_pulse4_driver();

}  // namespace tervalix
