// Speed of starting the program for an unattended run: the program of the
// build, started with no display on a command file whose only line is EXIT
// (as a batch run starts it, with the offscreen platform that bench/compare.py
// sets), once an iteration, waited for. What counts is the started process:
// real time is its wall time, and its CPU time is the counter
// started_cpu_seconds, which compare.py takes alone. This process's own CPU
// time, forking itself to start it (5 to 15 ms at a load of 20 to 40), is
// left out, as startup_bench.py leaves out its own in timing `python3 -c pass`
// the same way. The floor benchmarks start startup_floor (its steps are in
// its source) the same way: what the program's Qt libraries cost any program
// that links them, below which the program's start cannot go.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"

namespace tervalix {
namespace {

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Starts the program of the arguments once an iteration and waits for it.
void time_started_program(benchmark::State& state, const std::vector<std::string>& arguments) {
  ProcessRequest request;
  request.arguments = arguments;
  double started_cpu = 0.0;
  for (auto _ : state) {
    const double before = children_cpu_seconds();
    const ProcessResult result = run_program(request);
    started_cpu += children_cpu_seconds() - before;
    if (!result.started || result.exit_code != 0) state.SkipWithError("the program did not start and end");
  }
  state.counters["started_cpu_seconds"] = benchmark::Counter(started_cpu, benchmark::Counter::kAvgIterations);
}

void UnattendedStartAndExit(benchmark::State& state) {
  std::random_device device;
  const std::filesystem::path commands =
      std::filesystem::temp_directory_path() / ("tervalix_start_" + std::to_string(device()) + ".bat");
  std::ofstream(commands) << "EXIT\n";
  time_started_program(state, {std::string(TERVALIX_BIN_DIR) + "/tervalix", commands.string()});
  std::filesystem::remove(commands);
}
BENCHMARK(UnattendedStartAndExit)->Iterations(10)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void FloorQtLibrariesLoaded(benchmark::State& state) { time_started_program(state, {TERVALIX_STARTUP_FLOOR, "load"}); }
BENCHMARK(FloorQtLibrariesLoaded)->Iterations(10)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void FloorQtApplicationStarted(benchmark::State& state) {
  time_started_program(state, {TERVALIX_STARTUP_FLOOR, "application"});
}
BENCHMARK(FloorQtApplicationStarted)->Iterations(10)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void FloorQtWidgetShown(benchmark::State& state) { time_started_program(state, {TERVALIX_STARTUP_FLOOR, "widget"}); }
BENCHMARK(FloorQtWidgetShown)->Iterations(10)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void FloorQtMainWindowShown(benchmark::State& state) { time_started_program(state, {TERVALIX_STARTUP_FLOOR, "window"}); }
BENCHMARK(FloorQtMainWindowShown)->Iterations(10)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
