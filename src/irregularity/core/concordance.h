// Secretion events of a data set and the Monte-Carlo concordance of the
// events of two series: the numerical kernels of the concordance analysis.
#pragma once

#include <utility>
#include <vector>

#include "data/core/data_set.h"
#include "irregularity/core/approximate_entropy.h"

namespace tervalix {

// One pulse of the stored pulse model: its time and its base-10 log height.
struct secretion_event {
  double position = 0;
  double log_height = 0;
};

// The events of the pulse model stored in a record: INTEGER(3) pulses whose
// position and log height stand in ANSWER(INTEGER(4) + 2(p - 1)) and the next
// entry. A record whose count is 0 or less, or whose entries would lie
// outside the answer table, has no events.
std::vector<secretion_event> secretion_events(const data_set_record& record);

// The event times in single precision, in pulse order.
std::vector<float> event_times(const std::vector<secretion_event>& events);

// Greedy one-to-one coincidences: for each event of a in order, the first
// unused event of b with lower <= tb - ta <= upper (bounds included). The
// pairs (index in a, index in b, from 0) go to pairs when it is given.
using coincidence_pairs = std::vector<std::pair<int, int>>;
int COUNT_COINCIDENCES(const std::vector<float>& ta, const std::vector<float>& tb, float lower, float upper,
                       coincidence_pairs* pairs = nullptr);

// The span over which a series' random events fall: its first to last time
// widened by half its first sampling interval at each end (at least 2 points).
struct event_span {
  float start = 0;
  float end = 0;
};
event_span event_span_of(const std::vector<data_point>& points);

// The Monte-Carlo distribution of the coincidence count of na and nb events
// placed uniformly over their spans: P(k) for k = 0 .. min(na, nb), from
// `cycles` cycles (at least 1), each drawing a's times before b's.
// between_cycles, when given, is called once every kCyclesBetweenLooks cycles
// (a long run lets the windows paint there; it may throw to stop the run).
inline constexpr int kCyclesBetweenLooks = 256;
std::vector<double> concordance_distribution(int na, int nb, event_span span_a, event_span span_b, float lower,
                                             float upper, int cycles, const uniform_source& uniform,
                                             const std::function<void()>& between_cycles = {});

// The Pearson correlation of the heights of coincident pulses (double precision).
double pearson_correlation(const std::vector<float>& x, const std::vector<float>& y);

}  // namespace tervalix
