// Speed of the approximate entropy calculations on a day of 5-minute samples
// (N = 288): ApEn with 1000 noise-added and 1000 shuffled surrogates, and
// cross-ApEn with 1000 noise and 1000 random surrogate pairs.
// bench/irregularity_bench.py times the same work in numpy (bench/compare.py).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "irregularity/approximate_entropy.h"
#include "session/random.h"

namespace tervalix {
namespace {

constexpr int kPoints = 288;
constexpr int kCycles = 1000;

// A pulsatile razevir series: a slow rhythm with bursts, its uncertainty 5%.
apen_series day_series(double phase) {
  apen_series series;
  seed_random(288);
  for (int i = 0; i < kPoints; ++i) {
    const double t = i + phase;
    const double y = 5 + 2 * std::sin(2 * M_PI * t / 72) + 3 * std::exp(-std::fmod(t, 37.0) / 6) +
                     0.5 * (UNIFORM_RANDOM() - 0.5);
    series.Y.push_back(static_cast<float>(y));
    series.DY.push_back(static_cast<float>(0.05 * y));
    series.REPS.push_back(1);
  }
  return series;
}

void BM_ApenWithSurrogates(benchmark::State& state) {
  apen_series series = day_series(0);
  apen_z_scores(series);
  seed_random(1);
  const uniform_source uniform = [] { return static_cast<double>(uniform_random_float()); };
  for (auto _ : state) benchmark::DoNotOptimize(apen_monte_carlo(series, 0.2f, kCycles, uniform));
}
BENCHMARK(BM_ApenWithSurrogates)->Unit(benchmark::kMillisecond);

void BM_CrossApenWithSurrogates(benchmark::State& state) {
  const apen_series a = day_series(0);
  const apen_series b = day_series(5);
  const std::vector<double> u(a.Y.begin(), a.Y.end()), uu(a.DY.begin(), a.DY.end());
  const std::vector<double> v(b.Y.begin(), b.Y.end()), vv(b.DY.begin(), b.DY.end());
  seed_random(1);
  for (auto _ : state) benchmark::DoNotOptimize(cross_apen_monte_carlo(u, uu, v, vv, 0.2, kCycles, UNIFORM_RANDOM));
}
BENCHMARK(BM_CrossApenWithSurrogates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
