// Speed of the single cosine analysis on a razevir series sampled every 5
// minutes (288, 1000 and 5000 samples): the initial analysis (reference fit
// and the scan of every trial period) and the user's fit with its confidence
// limits at the best period. bench/cosine_bench.py times numpy's linear least
// squares at every trial period on the same series (bench/compare.py).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "rhythm/cosine_fit.h"
#include "session/floating_point.h"

namespace tervalix {
namespace {

// A daily rhythm with bursts and a small wobble, each point with its own DY
// (the same formula as cosine_bench.py).
std::vector<data_point> rhythm_series(int count) {
  std::vector<data_point> points(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double t = 5.0 * i;
    data_point& p = points[static_cast<std::size_t>(i)];
    p.X = static_cast<float>(t);
    p.Y = static_cast<float>(8.0 + 2.5 * std::cos(6.283185307 * (t - 200.0) / 1440.0) +
                             3.0 * std::exp(-std::fmod(t, 97.0) / 12.0) + 0.4 * std::sin(12.9898 * i));
    p.DY = static_cast<float>(0.3 + 0.05 * (i % 7));
    p.REPS = 1;
  }
  return points;
}

// range(0): the number of samples.
void CosineScanAndFit(benchmark::State& state) {
  prepare_floating_point();
  const std::vector<data_point> points = rhythm_series(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    cosine_fit_state s;
    cosine_initial_analysis(s, points);
    if (!best_scan_period(s, s.grid_values[kPeriod - 1]) || cosine_user_fit(s) != 0) state.SkipWithError("no fit");
    benchmark::DoNotOptimize(s.fit);
  }
}
BENCHMARK(CosineScanAndFit)->Arg(288)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
