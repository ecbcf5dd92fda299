// The Gantrelo cluster algorithm from the pulse detection core alone, on the
// razevir pulse series of the pulse detection suite laid out as the driver's
// pulse data file: the pulses and valleys a run of its driver lists.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pulsedetect/core/gantrelo_cluster.h"
#include "numeric_text/edit_format.h"

namespace tervalix::pulsedetect_core_test {

// The marker line, then Y, DY, X and REPS of each sample of the data file.
std::vector<std::string> pulse_data_lines(const std::string& path) {
  std::vector<std::string> lines{" @$ "};
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream words(line);
    float y = 0, dy = 0, x = 0, reps = 0;
    words >> y >> dy >> x >> reps;
    lines.push_back(format_values("(1P,4G15.5)", y, dy, x, reps));
  }
  return lines;
}

TEST(PulsedetectCore, GantreloClusterOnTheRazevirSeries) {
  const std::vector<std::string> data =
      pulse_data_lines(std::string(TERVALIX_SOURCE_DIR) + "/tests/pulsedetect/data/razevir_pulses.dat");
  ASSERT_EQ(data.size(), 73u);
  std::vector<std::string> listing;
  const cluster_result result = GANTRELO_CLUSTER_ALGORITHM(data, {2, 2, 2.0f, 2.0f, 0.0f}, listing);
  ASSERT_FALSE(result.failed) << result.reason;
  // The three pulses bounded by valleys on both sides; the rise at the
  // series' end (samples 60 to 62) has no valley after it.
  std::vector<int> tops;
  for (const cluster_pulse& pulse : result.pulses) tops.push_back(pulse.top);
  EXPECT_EQ(tops, (std::vector<int>{13, 28, 46}));
  EXPECT_EQ(result.nadir_count, 4);
  const std::vector<std::string> rows(listing.begin() + 7, listing.begin() + 11);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "    13 (   10-   24)   140.0   36.155   777.2   266.6 2140.531   31.503",
                      "    28 (   26-   41)   150.0   27.672   268.5   172.0 1165.776   17.366",
                      "    46 (   43-   58)   150.0   46.033   592.6   254.0 2472.053   38.265",
                      " FOUND     3 PEAKS",
                  }));
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing.back(), " AVERAGE NADIR =      7.829 +/-      2.640");
}

}  // namespace tervalix::pulsedetect_core_test
