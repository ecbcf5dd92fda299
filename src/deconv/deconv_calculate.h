// The Calculate command of the deconvolution driver.
#pragma once

#include "deconv/deconv_state.h"

namespace tervalix {

// The Calculate button, or a command line beginning decon_CALCULATE (or
// decon_Automatic, as the automatic cycle passes its steps).
bool calculate_requested(const driver_event& event);

// The button fits the working model; a replayed decon_CALCULATE reads its
// own model from the argument lines first. Both end at the refresh.
resume calculate_command(const driver_event& event);

}  // namespace tervalix
