// The measurements of the Gantrelo cluster algorithm that its report writer
// lists: the parameters of a run and its pulse and valley tables.
#pragma once

#include <vector>

namespace tervalix {

// The room of a run's result for pulses and for valleys; a series with more
// (only one of some thousands of points) makes a failed run.
inline constexpr int kMaxClusterPulses = 1000;

struct cluster_parameters {
  int p = 2;                 // "# Points for Peak"
  int q = 2;                 // "# Points for Nadir"
  float t_up = 2.0f;         // "T-Score for Increase"
  float t_down = 2.0f;       // "T-Score for Decrease"
  float minimum_peak = 0.0f; // "Minimum Peak Size"
};

// One row of the pulse table, in grid points: the top, the run's first point
// and the first point after it; the width, the largest value, it as a
// percentage of the nadir before, the mean as a percentage of both nadirs'
// mean, the area above the lower nadir and the increase over the nadir before.
struct cluster_pulse_row {
  int top = 0, start = 0, end = 0;
  float width = 0, largest = 0, largest_percent = 0, mean_percent = 0, area = 0, increase = 0;
};

// One row of the valley table, in grid points: the lowest point, the first
// clear point and the first marked point after it; the width, the nadir and
// the mean level.
struct cluster_valley_row {
  int bottom = 0, start = 0, end = 0;
  float width = 0, nadir = 0, mean = 0;
};

// What a run that reached the tables measured: the parameters as the passes
// used them (t scores by their absolute values), the grid step, and the
// tables; a table stops at kMaxClusterPulses rows when there were more.
struct cluster_tables {
  cluster_parameters parameters;
  float DT = 0.0f;
  std::vector<cluster_pulse_row> pulses;
  std::vector<cluster_valley_row> valleys;
  bool too_many_pulses = false;
  bool too_many_valleys = false;
};

}  // namespace tervalix
