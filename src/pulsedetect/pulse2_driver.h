// The Pulse2 analysis's driver and its installation in the algorithm table.
#pragma once

namespace tervalix {

inline constexpr int kPulse2Row = 11;

// The driver of algorithm row 11: returns when no data set is left or
// another algorithm is selected.
void PULSE2_ANALYSIS(int row);

void install_pulse2_driver();

}  // namespace tervalix
