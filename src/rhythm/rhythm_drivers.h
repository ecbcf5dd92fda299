// The drivers of the rhythm analyses: the single cosine analysis (row 6)
// and the periodic rhythm analysis (row 9).
#pragma once

#include "shell/analysis_command.h"

namespace tervalix {

// Their rows of the algorithm table.
inline constexpr int kCosineRow = 6;
inline constexpr int kPeriodicRow = 9;

void COSINE_ANALYSIS(int row);
void PERIODIC_ANALYSIS(int row);

// The declaration of COSINE_CALCULATE.
command_declaration cosine_command_declaration();

// Installs both drivers in their algorithm rows.
void install_rhythm_drivers();

}  // namespace tervalix
