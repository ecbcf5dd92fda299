// The Calculate command of the deconvolution driver.
#pragma once

#include "deconv/deconv_fit.h"
#include "deconv/deconv_state.h"

namespace tervalix {

// A series the fit cannot use, weigh or explain stops the Calculate, the
// automatic analysis and Prelumen before they write anything: a missing
// concentration, no point in use, or all of them at one concentration. A
// box says which; the automatic cycle ends.
bool series_can_be_fitted();

// The Calculate button, or a command line beginning decon_CALCULATE (or
// decon_Automatic, as the automatic cycle passes its steps).
bool calculate_requested(const driver_event& event);

// The button fits the working model; a replayed decon_CALCULATE reads its
// own model from the argument lines first. Both end at the refresh.
resume calculate_command(const driver_event& event);

// The interactive path: the working model fitted with triage and the
// significance test. The button and every step of the automatic cycle take
// it; an error or a cancel ends the cycle.
resume calculate_working_model();

// One FIT_DECONVOLUTION of the working model on quick arrays taken afresh
// from the points, every control but Cancel locked while it runs; the user
// is told when its listing or answer file could not be written, and, outside
// the automatic cycle, why the fit was refused where the refusal has a
// reason.
deconv_fit_outcome fit_working_model();

// At the end of a Calculate: when its last fit did not converge, the
// listing says so after the summary, and the model is noted as such for
// Store while it stays as it is; otherwise nothing is noted.
void note_fit_convergence(bool converged);
// Whether the working model is the one a Calculate left after a fit that
// did not converge, unchanged since.
bool model_from_unconverged_fit();

// Field 1002 says that the user cancelled the fit, so that the model left
// on the screen is not taken for a finished one.
void show_fit_aborted();

}  // namespace tervalix
