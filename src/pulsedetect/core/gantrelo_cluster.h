// The Gantrelo cluster algorithm: the series laid out on a regular time grid,
// pooled t tests for significant rises and falls, runs of in-pulse marks as
// pulses and the stretches between them as valleys, each measured into a
// table row. Pure: it reads the pulse data file's lines and gives the tables
// and the listing that the report writer forms from them; the driver turns
// the pulses into a pulse model.
#pragma once

#include <string>
#include <vector>

#include "pulsedetect/core/gantrelo_tables.h"

namespace tervalix {

// The series on its grid. Grid point j (from 1) stands for the time
// X(1) + (j - 1) DTmin, so that the first sample is always grid point 1.
struct cluster_grid {
  std::vector<float> X, Y, DY;  // element j - 1 holds grid point j
  std::vector<int> DF;
  std::vector<int> sample_of;   // the sample on grid point j (1-based), 0 for a filled point
  float DTmin = 1.0E35f;
  int N() const { return static_cast<int>(X.size()); }
};

// Reads the pulse data file (marker line, then Y, DY, X, REPS per line) onto
// the grid; a missing grid point between two present ones is filled in from
// them. False on a bad marker or sample line, times that do not increase, or
// two missing grid points in a row; the listing then ends with what was read.
bool GANTRELO_READ_DATA(const std::vector<std::string>& pulse_data_lines, cluster_grid& grid,
                        std::vector<std::string>& listing);

// One pulse as the driver uses it: the numbers of its first point, of the
// first point after its run and of its highest point, as numbers of the
// samples in the pulse data file.
struct cluster_pulse {
  int start = 0;
  int end = 0;
  int top = 0;
};

struct cluster_result {
  bool failed = false;
  std::string reason;  // why a failed run failed, in the user's words
  int nadir_count = 0;
  std::vector<cluster_pulse> pulses;
  cluster_tables tables;
};

// The whole algorithm. On success the listing holds the results: parameters,
// pulses, pulse summary, valleys, valley summary; on failure the diagnostic
// lines written up to the failure.
cluster_result GANTRELO_CLUSTER_ALGORITHM(const std::vector<std::string>& pulse_data_lines,
                                          const cluster_parameters& parameters, std::vector<std::string>& listing);

}  // namespace tervalix
