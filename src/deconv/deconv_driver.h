// The driver of the Deconv (interactive fit of the pulse model) and
// Quillotan (automatic pulse deconvolution) analyses, and their installation
// in the algorithm table.
#pragma once

#include "shell/analysis_entry.h"
#include "shell/analysis_frame.h"

namespace tervalix {

inline constexpr int kQuillotanMode = 0;
inline constexpr int kDeconvMode = 1;

struct deconv_state;

// Runs dialog 118 on working copies of the current data set until no data
// set is left or another algorithm than row is selected. mode 1 Deconv,
// 0 Quillotan. The state starts afresh and is the driver's until it
// returns; the caller keeps it (its handlers share it) and may read it then.
// deconv_driver makes that run for the shell loop, DECONV_ANALYSIS runs it.
driver_interface deconv_driver(deconv_state& state, int row, int mode);
void DECONV_ANALYSIS(deconv_state& state, int row, int mode);

// Their entries of the analysis table, each keeping its driver's state.
analysis_entry deconv_analysis();
analysis_entry quillotan_analysis();

// Takes over rows 7 (Deconv) and 2 (Quillotan).
void install_deconv_drivers();

}  // namespace tervalix
