// The Calculate command of the deconvolution driver: the Calculate of
// deconv_calculation.h on the dialog and the driver's files.
#pragma once

#include <vector>

#include "deconv/core/deconv_calculation.h"
#include "deconv/deconv_state.h"

namespace tervalix {

// The driver's side: a series the fit cannot use, weigh or explain stops the
// Calculate, the automatic analysis and Prelumen before they write anything:
// a missing concentration, no point in use, or all of them at one
// concentration. A box says which.
bool series_can_be_fitted(deconv_state& s);

// The Calculate button, or a command line beginning decon_CALCULATE (or
// decon_Automatic).
bool calculate_requested(const driver_event& event);

// The button fits the working model; a replayed decon_CALCULATE reads its
// own model from the argument lines first. Both end at the refresh.
resume calculate_command(deconv_state& s, const driver_event& event);

// At the end of a Calculate of the driver's model: a model from a fit that
// did not converge is noted as such for Store while it stays as it is.
void note_fit_convergence(deconv_state& s, bool converged);
// Whether the working model is the one a Calculate left after a fit that
// did not converge, unchanged since.
bool model_from_unconverged_fit(const deconv_state& s);
// At the end of a Calculate or the automatic analysis: a model left by one
// that made no results is noted as such for Store while it stays as it is.
void note_calculation_end(deconv_state& s);
// Whether the working model is the one a Calculate or the automatic
// analysis left without results, unchanged since.
bool model_from_failed_calculation(const deconv_state& s);

}  // namespace tervalix
