// The automatic Quillotan analysis: a cycle of Calculate steps that adds one
// pulse at a time where the weighted residuals look like a secretion event,
// first with the secretion SD and the elimination held fixed, then with them
// free. It has no loop of its own: the driver's loop head runs its next pass
// while the stage is not 0.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "deconv/deconv_state.h"

namespace tervalix {

// The start of a run: the model prepared from the analysis settings (basal
// fitted alone when asked), stage 1, and the first Calculate.
resume start_automatic_run();

// One pass, run by the loop head while the stage is not 0: the stage rules,
// then a pulse added at the best candidate point and a Calculate, or the end
// of the cycle with its residual tests and end checks.
resume automatic_pass();

// Run by the loop head when the stage is 0: the first time after a cycle
// ended (however it ended), the points excluded as outlying end points get
// their replicate counts back. True when they did: the driver then refreshes.
bool leave_automatic_cycle();

// Whether the model of nPk pulses has too many parameters for the valid
// points: twice its 4 + nPk parameters beyond their count. It ends stage 1
// and stage 3 of a cycle.
bool quillotan_parameters_reach_points(int nPk, int valid_points);

// The end points that an outlier test (one flag per point) finds above the
// fitted curve FX1 as a run from the last point, and a first point that is
// an outlier below it, get REPS 0. True when any point was excluded.
bool exclude_outlying_end_points(std::span<data_point> points, const std::vector<bool>& outlier);

// Holds the model's basal secretion, fractions, half-lives and secretion SD
// within their physical limits, each one beyond them set to the nearest
// limit with its fit flag cleared: a basal secretion of at least 0,
// fractions from 0 to 1 that leave the first component a share of at least
// 0, half-lives no longer than the data's time span (first point to last)
// and no shorter than a thousandth of it, and an SD no longer than the mean
// half-life and no shorter than a thousandth of the shortest half-life.
// True when any was held. The fit bounds none of them.
bool hold_within_physical_limits(data_set_record& r, std::span<const data_point> points);

// The status code of field 1004: the two repeat flags, 0 and the stage
// ("0001" in stage 1 of a first run).
std::string automatic_status_code();

}  // namespace tervalix
