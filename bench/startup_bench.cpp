// Speed of starting the program for an unattended run: the program of the
// build, started with no display on a command file whose only line is EXIT
// (as a batch run starts it, with the offscreen platform that bench/compare.py
// sets), once an iteration, waited for. What counts is the started process:
// real time is its wall time, and its CPU time is the counter
// children_cpu_seconds (which compare.py adds to this process's own, a few
// microseconds of waiting). startup_bench.py times `python3 -c pass` the
// same way.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/process.h"

namespace tervalix {
namespace {

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void UnattendedStartAndExit(benchmark::State& state) {
  std::random_device device;
  const std::filesystem::path commands =
      std::filesystem::temp_directory_path() / ("tervalix_start_" + std::to_string(device()) + ".bat");
  std::ofstream(commands) << "EXIT\n";
  ProcessRequest request;
  request.arguments = {std::string(TERVALIX_BIN_DIR) + "/tervalix", commands.string()};
  double children_cpu = 0.0;
  for (auto _ : state) {
    const double before = children_cpu_seconds();
    const ProcessResult result = run_program(request);
    children_cpu += children_cpu_seconds() - before;
    if (!result.started || result.exit_code != 0) state.SkipWithError("the program did not start and end");
  }
  state.counters["children_cpu_seconds"] = benchmark::Counter(children_cpu, benchmark::Counter::kAvgIterations);
  std::filesystem::remove(commands);
}
BENCHMARK(UnattendedStartAndExit)->Iterations(10)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
