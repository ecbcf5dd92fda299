// Speed of the single cosine analysis on a razevir series sampled every 5
// minutes (288, 1000 and 5000 samples): the analysis functions alone (the
// initial analysis, that is the reference fit and the scan of every trial
// period, and the user's fit with its confidence limits at the best period),
// and the whole command as a user meets it, replayed through the driver.
// bench/cosine_bench.py times numpy's linear least squares at every trial
// period on the same series (bench/compare.py).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "graphics/grf_viewer.h"
#include "platform/kit.h"
#include "rhythm/core/cosine_fit.h"
#include "rhythm/rhythm_drivers.h"
#include "scratch_session.h"
#include "numeric_text/floating_point.h"
#include "shell/algorithm_table.h"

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

// Writes the points as a native mode file, each value exactly.
void write_series(const std::string& file, const std::vector<data_point>& points) {
  std::ofstream out(file);
  out << "!HANDLE = razevir rhythm\n!FILETYPE = CONCENTRATION\n";
  char line[128];
  for (const data_point& p : points) {
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g 1 -1.E35 -1.E35 -1.E35\n", p.Y, p.DY, p.X);
    out << line;
  }
}

// A session in a scratch folder with the series read and Cosine selected.
struct cosine_session : scratch_session {
  explicit cosine_session(int count) {
    write_series(data("series.dat").string(), rhythm_series(count));
    install_rhythm_drivers();
    open_commands("Algorithm Cosine\nREAD_NATIVE series.dat\n");
    MAIN_LOOP_PASS();
    MAIN_LOOP_PASS();
  }
};

// range(0): the number of samples. Each round enters the cosine driver from
// the main loop as a user does on choosing Cosine: it copies the set, scans
// the trial periods and draws the scan and the series; then COSINE_CALCULATE
// fits at the scan's best period with confidence limits, writes the listing
// and the log and draws the fitted curve; the next line selects another
// analysis, and the driver leaves.
void CosineCommand(benchmark::State& state) {
  prepare_floating_point();
  start_kit_for_tests();
  const cosine_session session(static_cast<int>(state.range(0)));
  const std::string defaults = "<default> <default>\n";
  for (auto _ : state) {
    state.PauseTiming();
    set_selected_algorithm(algorithm_row_of("Cosine"));
    session.open_commands("COSINE_CALCULATE\n" + defaults + defaults + defaults + defaults + defaults +
                          "Algorithm ApEn\n");
    state.ResumeTiming();
    MAIN_LOOP_PASS();
    if (GRF_LOADED() == 0) state.SkipWithError("no graph shown");
  }
  data_set_record record;
  GET_DATA_SET_RECORD(record, 1);
  state.counters["period"] = record.REAL(24);
}
BENCHMARK(CosineCommand)->Arg(288)->Arg(1000)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
