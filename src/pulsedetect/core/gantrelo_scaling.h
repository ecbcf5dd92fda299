// Sizing a pulse model built from detected pulse positions to the data: the
// heights are scaled so that model and data have equal sums over the pulses'
// stretch, then by the slope of the least-squares line of data on model, and
// a positive intercept becomes basal secretion.
#pragma once

#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// Scales the record's pulse heights over points first .. last (numbers from
// 1, both included) and leaves the model's concentrations in FX1. When the
// model cannot be evaluated, every FX1 becomes -1.0E30.
void GANTRELO_SCALE_MODEL(std::vector<data_point>& points, data_set_record& record, int first, int last);

}  // namespace tervalix
