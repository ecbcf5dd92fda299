// Checks and regularises a data set right after it was read: column title
// defaults, uncertainties, empty result slots, time order, even spacing with
// single and double gaps filled, pulse-model count defaults and the number of
// valid points; and the checks of a set as it stands that share them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "data/core/read_notice.h"

namespace tervalix {

// Conditions a set just read, whose points are `points` (its first point
// first; set_number is the set's place in the store, which the points added
// in gaps carry): the set's point count grows with them. Returns true when
// the set is accepted, false when the reader must discard it. What the user
// is told (each rejection's box and log lines, the notes of the sort and of
// the gaps filled, the "Bad Variance Model" warning unless quiet) is added to
// notices in order.
bool condition_data_set(data_set_record& set, std::vector<data_point>& points, int set_number, bool quiet,
                        read_notices& notices);

// Sorts points[0..n-1] by X ascending (a merge sort of whole records through
// work[0..n-1]); on equal times the later point comes first.
void SORT_DATA_POINTS_BY_TIME(data_point* points, int n, data_point* work);

// What the conditioner refuses in a set it reads, looked for in a set as it
// stands, however its points got there (read, edited in the data
// spreadsheet, stored by an analysis): a point whose uncertainty cannot weigh
// it, a time that is not a number or does not come after the one before,
// too few valid points, or a time step that is not the sampling interval
// (the conditioner fills a gap of two or three intervals when it reads a
// set; a set that reaches an analysis with one was never filled). A missing
// concentration with an uncertainty above 1E30 passes, as the reader takes
// it. The reason names the point by its column titles ("SEM(9) = 0 ...").
struct series_fault {
  int point = 0;       // the place (from 1) of the point named, 0 for the whole set
  std::string reason;  // empty when the set passes
};
series_fault first_series_fault(const data_set_record& set, std::span<const data_point> points);

// The points of a set as they stand (edited in the data spreadsheet) made
// what a read makes of them: sorted by time and every gap of two or three
// sampling intervals filled with one or two points, as the conditioner
// fills them; notes gets the log line of each gap filled. Returns what a
// read would refuse them for (then the points may be part-way conditioned),
// else an empty reason.
series_fault condition_as_read(const data_set_record& set, int set_number, std::vector<data_point>& points,
                               std::vector<std::string>& notes);

// The least uncertainty that a result stored as a concentration y may carry
// for the series check to take it: twice the smallest it takes, so that it
// still passes once the writer has rounded both values to five digits and
// the reader reads them back.
float least_weighable_uncertainty(float y);

// For an analysis whose sums hold only within smallest .. largest: the
// concentration of the largest magnitude (missing ones left out), then the
// uncertainty of the largest, when it lies outside. The largest value sets
// the scale of the sums, beside which smaller ones count as 0.
series_fault scale_outside(const data_set_record& set, std::span<const data_point> points, double smallest,
                           double largest);

// True when the set holds stored results: a model or its pulses, a result
// of an analysis, or a model kept in a result slot.
bool holds_results(const data_set_record& set);

}  // namespace tervalix
