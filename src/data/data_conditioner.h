// Checks and regularises the newest data set right after it was read: column
// title defaults, uncertainties, empty result slots, time order, even spacing
// with single and double gaps filled, pulse-model count defaults and the
// number of valid points.
#pragma once

#include "data/data_set.h"

namespace tervalix {

// Works in place on the newest set of the store. status becomes 0 when the set
// is accepted, 1 when the reader must discard it; every rejection has shown
// its box and written its log lines. A quiet flag other than 0 suppresses the
// "Bad Variance Model" warning.
void DATA_CONDITIONER(int& status, int quiet);

// Sorts points[0..n-1] by X ascending (a merge sort of whole records through
// work[0..n-1]); on equal times the later point comes first.
void SORT_DATA_POINTS_BY_TIME(data_point* points, int n, data_point* work);

}  // namespace tervalix
