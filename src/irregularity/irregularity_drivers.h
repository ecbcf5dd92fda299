// The drivers of the irregularity and association analyses, and their
// installation in the main loop's table.
#pragma once

namespace tervalix {

// Approximate entropy, algorithm row 1.
void APEN_ANALYSIS(int row);
// Monte-Carlo concordance of secretion events, row 4.
void CONCORDANCE_ANALYSIS(int row);
// Auto- and cross-correlation with Kendall's tau, row 5.
void CORRELATION_ANALYSIS(int row);
// Cross-approximate entropy, row 14.
void X_APEN_ANALYSIS(int row);

// Installs every driver of this folder over its row's placeholder.
void install_irregularity_drivers();

}  // namespace tervalix
