// Secretion events read from the stored pulse model, greedy coincidence
// counting and the Monte-Carlo distribution of the count.
#include "irregularity/core/concordance.h"

#include <algorithm>
#include <cmath>

namespace tervalix {

// The entry count is tested before the loop reads the table, so a record that fails yields an
// empty list and no partial one.
std::vector<secretion_event> secretion_events(const data_set_record& record) {
  const int count = record.INTEGER(kPulseCountInteger);
  const int first = record.INTEGER(kFirstPulseInteger);
  std::vector<secretion_event> events;
  // Positions and heights alternate from `first`; the last height must lie in the table.
  if (count <= 0 || first < 1 || count > kAnswerRows || first + 2 * (count - 1) + 1 > kAnswerRows) return events;
  for (int p = 1; p <= count; ++p) {
    // With first = 5 and count = 3 the positions stand at 5, 7 and 9 and the last height at 10.
    const int k = first + 2 * (p - 1);
    events.push_back({record.ANSWER(k), record.ANSWER(k + 1)});
  }
  return events;
}

std::vector<float> event_times(const std::vector<secretion_event>& events) {
  std::vector<float> times;
  for (const secretion_event& event : events) times.push_back(static_cast<float>(event.position));
  return times;
}

// The result depends on the order of both lists. With bounds -1 and 1, ta = {10, 12} and tb = {11,
// 9} give 1, since 10 takes 11 and leaves 12 nothing; tb = {9, 11} gives 2.
int COUNT_COINCIDENCES(const std::vector<float>& ta, const std::vector<float>& tb, float lower, float upper,
                       coincidence_pairs* pairs) {
  // Cleared before the early return, so a reused list holds no pairs of an earlier call.
  if (pairs) pairs->clear();
  if (ta.empty() || tb.empty()) return 0;
  std::vector<char> used(tb.size(), 0);
  int count = 0;
  for (std::size_t i = 0; i < ta.size(); ++i) {
    for (std::size_t j = 0; j < tb.size(); ++j) {
      const float difference = tb[j] - ta[i];
      // A difference that is not a number fails both tests.
      if (used[j] || !(lower <= difference && difference <= upper)) continue;
      // Using each event of b once keeps the count at or below the shorter list's length, which
      // concordance_distribution relies on for its index.
      used[j] = 1;
      ++count;
      if (pairs) pairs->emplace_back(static_cast<int>(i), static_cast<int>(j));
      break;
    }
  }
  return count;
}

// Times 0, 10, .. 1430 give the span -5 to 1435.
event_span event_span_of(const std::vector<data_point>& points) {
  const float d = points[1].X - points[0].X;
  return {points.front().X - d / 2, points.back().X + d / 2};
}

std::vector<double> concordance_distribution(int na, int nb, event_span span_a, event_span span_b, float lower,
                                             float upper, int cycles, const uniform_source& uniform,
                                             const std::function<void()>& between_cycles) {
  // One slot for each possible count, 0 included, so the count is itself the index.
  std::vector<double> distribution(std::min(na, nb) + 1, 0.0);
  std::vector<float> ta(na), tb(nb);
  double total = 0;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (between_cycles && cycle % kCyclesBetweenLooks == 0) between_cycles();
    // All of a's draws come before b's; another order would change the results of a repeated
    // random sequence.
    for (float& t : ta) t = (span_a.end - span_a.start) * static_cast<float>(uniform()) + span_a.start;
    for (float& t : tb) t = (span_b.end - span_b.start) * static_cast<float>(uniform()) + span_b.start;
    distribution[COUNT_COINCIDENCES(ta, tb, lower, upper)] += 1;
    total += 1;
  }
  // The total equals cycles, so the shares sum to 1 within rounding.
  const double share = 1.0 / total;
  for (double& p : distribution) p *= share;
  return distribution;
}

// y needs at least as many values as x. An empty or single pair list ends in 0 / 0, a
// not-a-number.
double pearson_correlation(const std::vector<float>& x, const std::vector<float>& y) {
  const double count = static_cast<double>(x.size());
  double sum_x = 0, sum_y = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    sum_x += x[k];
    sum_y += y[k];
  }
  const double mean_x = sum_x / count;
  const double mean_y = sum_y / count;
  double sxx = 0, syy = 0, sxy = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    sxx += (x[k] - mean_x) * (x[k] - mean_x);
    syy += (y[k] - mean_y) * (y[k] - mean_y);
    sxy += (x[k] - mean_x) * (y[k] - mean_y);
  }
  return sxy / (std::sqrt(std::fabs(sxx)) * std::sqrt(std::fabs(syy)));
}

}  // namespace tervalix
