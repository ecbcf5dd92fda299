// Event location of the Prelumen: rounds of statistics over the free points
// of a deconvolved secretion series (mean, median in single precision,
// spread about the centre), the peak test at the one-sided 95 % and 90 %
// normal points, and the removal of each event's Gaussian from the series.
// Points are counted from 0 here; the first and last point are never peaks.
#include "deconv/core/prelumen_events.h"

#include <cmath>

#include "numeric_text/numeric_utils.h"

namespace tervalix {

namespace {

constexpr int kFree = 2;
constexpr int kConsumed = 0;
constexpr int kLeastFreePoints = 5;
// One-sided 95 % and 90 % points of the normal distribution, held in single precision.
constexpr double kStrongLevel = static_cast<double>(1.64485f);
constexpr double kWeakLevel = static_cast<double>(1.28155f);
// Beyond this exponent an event's Gaussian is not subtracted.
constexpr double kLowestRemovalExponent = -20.0;

struct round_statistics {
  int count = 0;
  double centre = 0.0;
  double spread = 0.0;
};

// The free points' count, centre (the smaller of mean and median) and spread.
round_statistics free_point_statistics(std::span<const double> est, const std::vector<int>& status) {
  round_statistics r;
  double sum = 0.0;
  std::vector<float> values;
  for (std::size_t i = 0; i < est.size(); ++i) {
    if (status[i] <= 0) continue;
    sum += est[i];
    values.push_back(static_cast<float>(est[i]));
  }
  r.count = static_cast<int>(values.size());
  if (r.count < kLeastFreePoints) return r;
  const double mean = sum / r.count;
  std::vector<float> work(values.size());
  MERGE_SORT_REAL(values.data(), r.count, work.data());
  const int c = r.count;
  // Positions c/2 + 1 (odd) or c/2 and c/2 + 1 (even), counted from 1.
  const float median = c % 2 == 1 ? values[static_cast<std::size_t>(c / 2)]
                                  : 0.5f * (values[static_cast<std::size_t>(c / 2 - 1)] + values[static_cast<std::size_t>(c / 2)]);
  r.centre = median < mean ? static_cast<double>(median) : mean;
  double squares = 0.0;
  for (std::size_t i = 0; i < est.size(); ++i) {
    if (status[i] > 0) squares += (est[i] - r.centre) * (est[i] - r.centre);
  }
  r.spread = std::sqrt(std::fabs(squares / (c - 1)));
  return r;
}

// The highest free local maximum with a value of at least 0 (a later equal
// one wins); -1 when there is none.
int highest_peak(std::span<const double> est, const std::vector<int>& status) {
  int peak = -1;
  double best = 0.0;
  for (std::size_t i = 1; i + 1 < est.size(); ++i) {
    if (status[i] <= 0 || est[i - 1] > est[i] || est[i + 1] > est[i]) continue;
    if (est[i] >= best) {
      best = est[i];
      peak = static_cast<int>(i);
    }
  }
  return peak;
}

bool significant(std::span<const double> est, const std::vector<int>& status, std::size_t peak,
                 const round_statistics& r) {
  if (est[peak] >= r.centre + kStrongLevel * r.spread) return true;
  const double t = r.centre + kWeakLevel * r.spread;
  const auto beside_consumed = [&](std::size_t neighbour) {
    return status[neighbour] == kConsumed && est[neighbour] >= t && est[peak] >= t;
  };
  return beside_consumed(peak - 1) || beside_consumed(peak + 1);
}

// The event's point and its falling flanks, judged before the removal.
void consume(std::span<const double> est, std::vector<int>& status, std::size_t peak) {
  status[peak] = kConsumed;
  for (std::size_t k = peak + 1; k < est.size() && est[k - 1] > est[k]; ++k) status[k] = kConsumed;
  for (std::size_t k = peak; k > 0 && est[k] > est[k - 1]; --k) status[k - 1] = kConsumed;
}

void remove_event(std::span<double> est, std::span<const double> x, std::size_t peak, double amplitude, double sd) {
  for (std::size_t i = 0; i < est.size(); ++i) {
    const double z = (x[i] - x[peak]) * (1.0 / sd);
    const double exponent = -(z * z * 0.5);
    if (exponent > kLowestRemovalExponent) est[i] -= amplitude * std::exp(exponent);
  }
}

}  // namespace

prelumen_events PRELUMEN_LOCATE_EVENTS(std::span<double> est, std::span<const double> x, double dt, double sd) {
  prelumen_events found;
  std::vector<int> status(est.size(), kFree);
  while (static_cast<int>(found.events.size()) < kPrelumenMostEvents) {
    const round_statistics r = free_point_statistics(est, status);
    if (r.count < kLeastFreePoints) break;
    const int peak = highest_peak(est, status);
    if (peak < 0) break;
    const std::size_t p = static_cast<std::size_t>(peak);
    if (!significant(est, status, p, r)) break;
    const double amplitude = est[p] - r.centre;
    if (!(amplitude > 0.0)) break;
    found.events.push_back({x[p], std::log10(amplitude / dt)});
    consume(est, status, p);
    remove_event(est, x, p, amplitude, sd);
    found.basal_set = true;
    found.basal = r.centre / dt;
  }
  return found;
}

}  // namespace tervalix
