// The Pulse analysis's driver and its installation in the algorithm table.
#pragma once

namespace tervalix {

inline constexpr int kPulseRow = 10;

// The driver of algorithm row 10: returns when no data set is left or
// another algorithm is selected.
void PULSE_ANALYSIS(int row);

void install_pulse_driver();

}  // namespace tervalix
