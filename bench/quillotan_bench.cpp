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
//
// With QUILLOTAN_GRID naming a folder of series (bench/quillotan_grid.py
// writes them), it also registers Grid/<name> for every <name>.dat there:
// one analysis each, whose model it writes beside the series as
// <name>.found (pulse positions, half-lives, basal concentration, SD,
// variance) with the session log as <name>.log.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "deconv/deconv_driver.h"
#include "deconv/deconv_state.h"
#include "platform/kit.h"
#include "session/floating_point.h"
#include "session/random.h"
#include "session/session_files.h"
#include "shell/algorithm_table.h"
#include "scratch_session.h"

namespace tervalix {
namespace {

const std::string kCommand = "DECON_automatic\n0.05\n1\n0.05\n1\n4\n1\n1\n45\n";
// The grid's settings: P 0.05, basal secretion 0.02, SD 5 and half-life 50,
// all fitted.
const std::string kGridCommand = "DECON_automatic\n0.05\n1\n0.02\n1\n5\n1\n1\n50\n";

// A session in a scratch folder with the series read and Quillotan selected.
struct quillotan_session : scratch_session {
  explicit quillotan_session(const std::filesystem::path& source) {
    const std::string series = source.filename().string();
    std::filesystem::copy_file(source, data(series));
    install_deconv_drivers();
    open_commands("Algorithm Quillotan\nREAD_NATIVE " + series + "\n");
    MAIN_LOOP_PASS();
    MAIN_LOOP_PASS();
  }

  // One automatic analysis of the series; the driver leaves at the end of
  // the command file.
  int analyse(const std::string& command = kCommand) const {
    open_commands(command + "Algorithm ApEn\n");
    seed_random(7);
    set_selected_algorithm(kQuillotanRow);
    DECONV_ANALYSIS(kQuillotanRow, kQuillotanMode);
    return deconv().copy.record.INTEGER(3);
  }
};

void analyse_series(benchmark::State& state, const std::string& folder, const std::string& series) {
  prepare_floating_point();
  start_kit_for_tests();
  const quillotan_session session(std::filesystem::path(TERVALIX_SOURCE_DIR) / folder / series);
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

// The model the analysis ended with, as one line of JSON.
std::string found_model() {
  const data_set_record& r = deconv().copy.record;
  const int nHL = r.INTEGER(1), kHL = r.INTEGER(2), kPk = r.INTEGER(4);
  std::ostringstream out;
  out.precision(10);
  out << "{\"found\": [";
  for (int p = 0; p < r.INTEGER(3); ++p) out << (p ? ", " : "") << r.ANSWER(kPk + 2 * p);
  out << "], \"log_heights\": [";
  for (int p = 0; p < r.INTEGER(3); ++p) out << (p ? ", " : "") << r.ANSWER(kPk + 2 * p + 1);
  double fraction_1 = 1.0, basal = 0.0;
  out << "], \"half_lives\": [";
  for (int j = 1; j <= nHL; ++j) {
    out << (j > 1 ? ", " : "") << r.ANSWER(kHL + 2 * j - 2);
    if (j > 1) fraction_1 -= r.ANSWER(kHL + 2 * j - 3);
  }
  for (int j = 1; j <= nHL; ++j) {
    const double fraction = j == 1 ? fraction_1 : r.ANSWER(kHL + 2 * j - 3);
    basal += fraction * r.ANSWER(1) * r.ANSWER(kHL + 2 * j - 2) / std::log(2.0);
  }
  out << "], \"half_life\": " << r.ANSWER(kHL) << ", \"basal\": " << basal << ", \"basal_secretion\": "
      << r.ANSWER(1) << ", \"sd\": " << r.ANSWER(3) << ", \"variance\": " << r.REAL(2) << "}\n";
  return out.str();
}

void GridSeries(benchmark::State& state, const std::filesystem::path& series) {
  prepare_floating_point();
  start_kit_for_tests();
  const quillotan_session session(series);
  int pulses = 0;
  for (auto _ : state) pulses = session.analyse(kGridCommand);
  state.counters["pulses"] = pulses;
  std::filesystem::path found = series;
  std::ofstream(found.replace_extension(".found")) << found_model();
  std::error_code ignored;
  std::filesystem::copy_file(session_files().log_file, found.replace_extension(".log"),
                             std::filesystem::copy_options::overwrite_existing, ignored);
}

const bool grid_registered = [] {
  const char* folder = std::getenv("QUILLOTAN_GRID");
  if (folder == nullptr) return false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".dat") continue;
    benchmark::RegisterBenchmark(("Grid/" + entry.path().stem().string()).c_str(), GridSeries,
                                 std::filesystem::absolute(entry.path()))
        ->MeasureProcessCPUTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace tervalix
