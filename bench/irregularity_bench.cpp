// Speed of the approximate entropy calculations on series of 5-minute
// samples, a day (N = 288) up to a month (N = 10 000): ApEn with noise-added
// and shuffled surrogates, and cross-ApEn with noise and random surrogate
// pairs, 1000 of each up to N = 1000 and fewer beyond, where one calculation
// would take minutes (the peer times a kernel call and multiplies it by the
// same count of calls, so the ratio does not depend on it).
// bench/irregularity_bench.py times the same work in numpy (bench/compare.py).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "irregularity/core/approximate_entropy.h"
#include "irregularity/correlation/correlation_report.h"
#include "numeric_text/random.h"

namespace tervalix {
namespace {

// A pulsatile razevir series of `count` samples: a slow rhythm with bursts,
// its uncertainty 5%.
apen_series pulsatile_series(int count, double phase) {
  apen_series series;
  seed_random(288);
  for (int i = 0; i < count; ++i) {
    const double t = i + phase;
    const double y = 5 + 2 * std::sin(2 * M_PI * t / 72) + 3 * std::exp(-std::fmod(t, 37.0) / 6) +
                     0.5 * (UNIFORM_RANDOM() - 0.5);
    series.Y.push_back(static_cast<float>(y));
    series.DY.push_back(static_cast<float>(0.05 * y));
    series.REPS.push_back(1);
  }
  return series;
}

// The samples and the surrogates of each kind (bench/irregularity_bench.py
// keeps the same table).
void sizes(benchmark::internal::Benchmark* benchmark) {
  for (const auto& [count, cycles] : {std::pair{288, 1000}, std::pair{1000, 1000}, std::pair{3000, 100},
                                      std::pair{10000, 10}}) {
    benchmark->Args({count, cycles});
  }
}

// range(0): the samples; range(1): the surrogates of each kind.
void BM_ApenWithSurrogates(benchmark::State& state) {
  apen_series series = pulsatile_series(static_cast<int>(state.range(0)), 0);
  apen_z_scores(series);
  seed_random(1);
  const uniform_source uniform = [] { return static_cast<double>(uniform_random_float()); };
  for (auto _ : state)
    benchmark::DoNotOptimize(apen_monte_carlo(series, 0.2f, static_cast<int>(state.range(1)), uniform));
}
BENCHMARK(BM_ApenWithSurrogates)->Apply(sizes)->Unit(benchmark::kMillisecond);

void BM_CrossApenWithSurrogates(benchmark::State& state) {
  const apen_series a = pulsatile_series(static_cast<int>(state.range(0)), 0);
  const apen_series b = pulsatile_series(static_cast<int>(state.range(0)), 5);
  const std::vector<double> u(a.Y.begin(), a.Y.end()), uu(a.DY.begin(), a.DY.end());
  const std::vector<double> v(b.Y.begin(), b.Y.end()), vv(b.DY.begin(), b.DY.end());
  seed_random(1);
  for (auto _ : state)
    benchmark::DoNotOptimize(cross_apen_monte_carlo(u, uu, v, vv, 0.2, static_cast<int>(state.range(1)), UNIFORM_RANDOM));
}
BENCHMARK(BM_CrossApenWithSurrogates)->Apply(sizes)->Unit(benchmark::kMillisecond);

// Long series, a year of 5-minute samples and more: one ApEn(1, 0.2) and
// ApEn(2, 0.2) calculation (its cost grows as N^2: the matches of a template
// grow with N) and the correlation analysis at 10 lags (auto- and
// cross-correlations N per lag, Kendall's tau N log N per lag). Each at
// N = 10 000, 20 000 and 100 000, so that the time at 100 000 can be set
// beside what the growth from 10 000 to 20 000 foretells.
void long_sizes(benchmark::internal::Benchmark* benchmark) {
  for (const int count : {10000, 20000, 100000}) benchmark->Arg(count);
  benchmark->Iterations(1)->Unit(benchmark::kMillisecond);
}

void BM_ApenOfALongSeries(benchmark::State& state) {
  apen_series series = pulsatile_series(static_cast<int>(state.range(0)), 0);
  apen_z_scores(series);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        APPROXIMATE_ENTROPY(static_cast<int>(series.Y.size()), series.Y.data(), series.REPS.data(), 0.2f));
  }
}
BENCHMARK(BM_ApenOfALongSeries)->Apply(long_sizes);

std::vector<data_point> points_of(const apen_series& series) {
  std::vector<data_point> points(series.Y.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].X = static_cast<float>(5 * i);
    points[i].Y = series.Y[i];
    points[i].DY = series.DY[i];
    points[i].REPS = 1;
  }
  return points;
}

void BM_CorrelationOfALongSeries(benchmark::State& state) {
  const std::vector<data_point> a = points_of(pulsatile_series(static_cast<int>(state.range(0)), 0));
  const std::vector<data_point> b = points_of(pulsatile_series(static_cast<int>(state.range(0)), 5));
  const data_set_record record;
  for (auto _ : state) benchmark::DoNotOptimize(correlate_series(record, a, record, b, 10));
}
BENCHMARK(BM_CorrelationOfALongSeries)->Apply(long_sizes);

}  // namespace
}  // namespace tervalix
