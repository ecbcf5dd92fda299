// Speed of the automatic Quillotan analysis: the DECON_automatic command on
// the seeded synthetic razevir series of tests/reference/quillotan_series.py
// (72 samples with four pulses, 144 with eight) and of bench/quillotan_series.py
// (144 samples every 10 minutes and 288 every 5, seeds 1 to 3), replayed from
// a command file through the driver's own loop in a scratch session, as a
// batch of series runs it. No tool a user would pick instead does this
// analysis, so the figure stands alone (goal: under 2 s a series at 144
// samples, 5 s at 288); the counter pulses is the number the analysis found.
// The CPU time is the whole process's: the significance test's refits run
// on every core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "deconv/deconv_driver.h"
#include "deconv/deconv_state.h"
#include "platform/kit.h"
#include "session/floating_point.h"
#include "session/random.h"
#include "shell/algorithm_table.h"
#include "scratch_session.h"

namespace tervalix {
namespace {

const std::string kCommand = "DECON_automatic\n0.05\n1\n0.05\n1\n4\n1\n1\n45\n";

// A session in a scratch folder with the series read and Quillotan selected.
struct quillotan_session : scratch_session {
  // folder: where the series lies in the source tree.
  explicit quillotan_session(const std::string& folder, const std::string& series) {
    std::filesystem::copy_file(std::string(TERVALIX_SOURCE_DIR) + "/" + folder + "/" + series, data(series));
    install_deconv_drivers();
    open_commands("Algorithm Quillotan\nREAD_NATIVE " + series + "\n");
    MAIN_LOOP_PASS();
    MAIN_LOOP_PASS();
  }

  // One automatic analysis of the series; the driver leaves at the end of
  // the command file.
  int analyse() const {
    open_commands(kCommand + "Algorithm ApEn\n");
    seed_random(7);
    set_selected_algorithm(kQuillotanRow);
    DECONV_ANALYSIS(kQuillotanRow, kQuillotanMode);
    return deconv().copy.record.INTEGER(3);
  }
};

void analyse_series(benchmark::State& state, const std::string& folder, const std::string& series) {
  prepare_floating_point();
  start_kit_for_tests();
  const quillotan_session session(folder, series);
  int pulses = 0;
  for (auto _ : state) pulses = session.analyse();
  state.counters["pulses"] = pulses;
}

void AutomaticAnalysis72Samples(benchmark::State& state) {
  analyse_series(state, "tests/deconv/reference", "quillotan_72.dat");
}
BENCHMARK(AutomaticAnalysis72Samples)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void AutomaticAnalysis144Samples(benchmark::State& state) {
  analyse_series(state, "tests/deconv/reference", "quillotan_144.dat");
}
BENCHMARK(AutomaticAnalysis144Samples)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void AutomaticAnalysis(benchmark::State& state, const char* series) { analyse_series(state, "bench/data", series); }
BENCHMARK_CAPTURE(AutomaticAnalysis, n144_1, "quillotan_n144_1.dat")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AutomaticAnalysis, n144_2, "quillotan_n144_2.dat")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AutomaticAnalysis, n144_3, "quillotan_n144_3.dat")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AutomaticAnalysis, n288_1, "quillotan_n288_1.dat")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AutomaticAnalysis, n288_2, "quillotan_n288_2.dat")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AutomaticAnalysis, n288_3, "quillotan_n288_3.dat")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
