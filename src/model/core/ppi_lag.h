// The PPI curve and lag of a pulse fit: how well the weighted residuals
// around every data time match the concentration shape of one more secretion
// pulse centred there, and the time from a pulse's centre to the peak of the
// concentration it causes.
#pragma once

#include <span>

#include "data/core/data_set.h"

namespace tervalix {

// Needs FX1 to hold the model concentrations of the record's parameters.
// Writes the PPI curve into FX4 of every point and the lag into REAL(1).
// error_flag 1 when a burst exponent exceeded 40 or the record cannot be
// used (fewer than 2 points, a time step that is not positive, bad counts or
// indexes): FX4 is then left as it was.
void COMPUTE_PPI_LAG(std::span<data_point> points, data_set_record& record, int& error_flag);

}  // namespace tervalix
