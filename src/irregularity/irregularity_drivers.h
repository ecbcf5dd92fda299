// The drivers of the irregularity and association analyses, and their
// installation in the main loop's table.
#pragma once

namespace tervalix {

// Approximate entropy, algorithm row 1.
void APEN_ANALYSIS(int row);

// Installs every driver of this folder over its row's placeholder.
void install_irregularity_drivers();

}  // namespace tervalix
