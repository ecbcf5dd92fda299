// The signal-response graph: the response with its error bars, the model and
// the secretion, the weighted residuals, and each input in use with its
// dose-response scatter, written into the session graphics file; and the
// progress display of a running fit.
#pragma once

#include <string>

#include "resources/dialog_fields.h"
#include "sigresp/core/sr_state.h"

namespace tervalix {

inline constexpr int kSrParameterGrid = ui::tambrel::kGrid;
inline constexpr const char* kShowUnusedValues = "Show Unused Values";

// Stores (model - Y) / DY of every response point in use in residuals.
void fill_sr_residuals(sr_state& state);

// The graph in the graphics command language, one line a record; reads the
// residuals that fill_sr_residuals stored.
std::string sr_plot_text(const sr_state& state);

// Fills the residuals of the state, rewrites the session graphics file with
// its graph and loads it into the viewer.
void WRITE_SR_PLOT(sr_state& state);

// Shows the fitted values of the state in the parameter grid, rewrites the
// graph and redraws it.
void FIT_PROGRESS(sr_state& state);

}  // namespace tervalix
