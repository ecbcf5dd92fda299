// Speed of the automatic Quillotan analysis: run_quillotan on the seeded
// synthetic razevir series of tests/reference/quillotan_series.py (72
// samples with four pulses, 144 with eight) and of bench/quillotan_series.py
// (144 samples every 10 minutes and 288 every 5, seeds 1 to 3), read into a
// scratch session and analysed without the dialog, with the settings of a
// DECON_automatic command, as a batch of series runs it. No tool a user would pick instead does this
// analysis, so the figure stands alone (goal: under 2 s a series at 144
// samples, 5 s at 288); the counter pulses is the number the analysis found.
// The CPU time is the whole process's: the significance test's refits run
// on every core.
//
// With QUILLOTAN_GRID naming a folder of series (bench/quillotan_grid.py
// writes them), it also registers Grid/<name> for every <name>.dat there:
// one analysis each, whose model it writes beside the series as
// <name>.found (pulse positions, half-lives, basal concentration, SD,
// variance) with the session log as <name>.log. Where <name>.start is there
// too, its two numbers are the SD and the half-life the analysis starts from
// in place of the grid's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "deconv/core/deconv_fit.h"
#include "deconv/core/deconv_model.h"
#include "deconv/core/quick_model.h"
#include "deconv/core/quillotan_cycle.h"
#include "deconv/deconv_fit_files.h"
#include "deconv/parameter_set.h"
#include "platform/kit.h"
#include "scratch_session.h"
#include "numeric_text/floating_point.h"
#include "numeric_text/random.h"
#include "session/session_files.h"
#include "shell/analysis_frame.h"

namespace tervalix {
namespace {

// The starting model of an analysis: basal secretion, secretion SD and
// half-life, each fitted.
struct starting_model {
  double basal, sd, half_life;
};
constexpr starting_model kStart{0.05, 4.0, 45.0};
// The grid's settings: P 0.05, basal secretion 0.02, SD 5 and half-life 50.
constexpr starting_model kGridStart{0.02, 5.0, 50.0};

// A session in a scratch folder with the series read; each analysis runs on
// a working model of its own, the session log taking its log lines.
struct quillotan_session : scratch_session {
  explicit quillotan_session(const std::filesystem::path& source) {
    const std::string series = source.filename().string();
    std::filesystem::copy_file(source, data(series));
    open_commands("READ_NATIVE " + series + "\n");
    MAIN_LOOP_PASS();
    loaded.load();
  }

  // One automatic analysis of the series from the given model; model
  // receives the model it ends with.
  int analyse(const starting_model& start, deconv_work& model) const {
    model = deconv_work{};
    model.record = loaded.record;
    model.points = loaded.points;
    set_default_pulse_model(model.record, model.points);
    model.record.ANSWER(1) = start.basal;
    model.record.ANSWER(3) = start.sd;
    model.record.ANSWER(4) = start.half_life;
    model.quick = make_quick_arrays(model.points);
    model.grid_rows = pulse_model_parameter_count(model.record);
    deconv_work& work = model;
    evaluate_working_model(work);
    const quillotan_settings settings{0.05f, 1, 1, 1, true};
    const fit_outputs files = file_outputs((root / "analysis.lst").string(), (root / "analysis.bst").string());
    seed_random(7);
    const quillotan_result result = run_quillotan(work, settings, hooks, files, program_generator());
    for (const calculation_notice& notice : result.notices) {
      if (notice.what == calculation_notice::kind::kLog) WRITE_LOG_LINE(notice.text);
    }
    return model.record.INTEGER(3);
  }

  working_copy loaded;
  calculation_observer hooks;
};

void analyse_series(benchmark::State& state, const std::string& folder, const std::string& series) {
  prepare_floating_point();
  start_kit_for_tests();
  const quillotan_session session(std::filesystem::path(TERVALIX_SOURCE_DIR) / folder / series);
  if (session.loaded.points.empty()) state.SkipWithError("the series was not read");
  deconv_work model;
  int pulses = 0;
  for (auto _ : state) pulses = session.analyse(kStart, model);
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

// The model the analysis ended with, as one line of JSON, its numbers with
// 17 digits so that two builds' models can be compared to the bit.
std::string found_model(const data_set_record& r) {
  const int nHL = r.INTEGER(1), kHL = r.INTEGER(2), kPk = r.INTEGER(4);
  std::ostringstream out;
  out.precision(17);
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
      << r.ANSWER(1) << ", \"c0\": " << r.ANSWER(2) << ", \"sd\": " << r.ANSWER(3) << ", \"variance\": " << r.REAL(2) << "}\n";
  return out.str();
}

void GridSeries(benchmark::State& state, const std::filesystem::path& series) {
  prepare_floating_point();
  start_kit_for_tests();
  const quillotan_session session(series);
  deconv_work model;
  int pulses = 0;
  starting_model start = kGridStart;
  std::filesystem::path given = series;
  if (std::ifstream in(given.replace_extension(".start")); in) in >> start.sd >> start.half_life;
  for (auto _ : state) pulses = session.analyse(start, model);
  state.counters["pulses"] = pulses;
  std::filesystem::path found = series;
  std::ofstream(found.replace_extension(".found")) << found_model(model.record);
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
