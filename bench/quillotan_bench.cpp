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
#include <fstream>
#include <random>
#include <string>

#include "data/data_store.h"
#include "deconv/deconv_driver.h"
#include "deconv/deconv_state.h"
#include "graphics/grf_viewer.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "session/floating_point.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/random.h"
#include "session/session_setup.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/main_program.h"

namespace tervalix {
namespace {

const std::string kCommand = "DECON_automatic\n0.05\n1\n0.05\n1\n4\n1\n1\n45\n";

// A session in a scratch folder with the series read and Quillotan selected.
struct quillotan_session {
  std::filesystem::path root;

  // folder: where the series lies in the source tree.
  explicit quillotan_session(const std::string& folder, const std::string& series) {
    std::random_device device;
    root = std::filesystem::temp_directory_path() / ("tervalix_bench_" + std::to_string(device()));
    std::filesystem::create_directories(root / "data");
    std::filesystem::copy_file(std::string(TERVALIX_SOURCE_DIR) + "/" + folder + "/" + series,
                               root / "data" / series);
    // The program's modules start fresh, as for the first session of a process.
    reset_main_program();
    reset_command_files();
    start_session_in(root.string() + "/");
    INIT_DATA_SET_STORE();
    INIT_GRAPHICS_VIEWER();
    load_main_menu(kMainMenu);
    change_folder(WORKING_FOLDER());
    install_deconv_drivers();
    run_command_file("Algorithm Quillotan\nREAD_NATIVE " + series + "\n");
    MAIN_LOOP_PASS();
    MAIN_LOOP_PASS();
  }
  ~quillotan_session() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(root, ignored);
  }

  void run_command_file(const std::string& lines) const {
    const std::string file = (root / "run.bat").string();
    std::ofstream(file) << lines;
    OPEN_COMMAND_FILE(file);
  }

  // One automatic analysis of the series; the driver leaves at the end of
  // the command file.
  int analyse() const {
    run_command_file(kCommand + "Algorithm ApEn\n");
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
