// The Gold's-method deconvolution analysis (algorithm row 8, dialog 131):
// deconvolves the current data set live as its four fields change, and
// replaces the set by the deconvolved secretion on Store Results.
#pragma once

#include "deconv/core/gold_method.h"
#include "shell/analysis_entry.h"

namespace tervalix {

// Compares the fields of dialog 131 with the state in the order
// shape, secretion SD, half-life, basal concentration and takes the first
// value that differs: another shape, or a value that changed by more than
// 1.0E-4 of the old and new values' sum. A shape of 0, an SD or half-life
// below delta_t/3.001 or a negative basal concentration ends the
// examination. True when a value was taken.
class DialogHandle;
bool take_changed_gold_field(const DialogHandle& dialog, gold_state& s);

// GOLD_METHOD_ANALYSIS: the driver of row 8; returns when another algorithm
// is selected or no data set is left.
void GOLD_METHOD_ANALYSIS(int row);

// Its entry of the analysis table.
analysis_entry gold_analysis();

// Installs the driver in its algorithm row.
void install_gold_driver();

}  // namespace tervalix
