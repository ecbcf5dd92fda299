// Speed of the Deconv fit with every parameter free: FIT_DECONVOLUTION of the
// razevir series of bench/data (72, 144 and 288 samples with 4, 8 and 16
// pulses: 12, 20 and 36 parameters), from the start values each file gives,
// as the Calculate command runs it but without a dialog. Its peer,
// deconv_fit_bench.py N, fits the same weighted residuals from
// the same start with scipy.optimize.least_squares. Counters: the objective's
// calls, the evaluation count of the minimiser's last search, the RMS
// weighted residual reached and whether the fit converged (the count below
// the 10000 from which the listing says it failed to).
//
// FitEveryParameterPolling/N: the same fit with the Calculate command's poll
// for a Cancel at every objective call (the kit started, no event waiting):
// its time beside FitEveryParameter/N is what the poll costs.
//
// PollForCancel: one such poll alone, to set beside the fit's time per
// objective call.
//
// FitGridSeries/<name>: the same fit, once, of every series file of the
// folder named by the environment variable TERVALIX_FIT_GRID (written by
// deconv_fit_bench.py grid, which compares the results with least_squares).
// Each writes <name>.ours beside its series: the weighted chi2, the
// objective's calls, the evaluation count, whether the fit converged, then
// the fitted parameters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "deconv/core/deconv_fit.h"
#include "deconv/core/deconv_model.h"
#include "deconv/deconv_fit_files.h"
#include "model/core/pulse_model.h"
#include "platform/events.h"
#include "platform/kit.h"
#include "numeric_text/floating_point.h"
#include "numeric_text/random.h"

namespace tervalix {
namespace {

constexpr int kNotConverged = 10000;

// A series file as the driver holds it after a refresh, with the start
// values in the record and every parameter fitted. The file may give its
// number of elimination components ("components 2") before the start line.
struct fit_series : deconv_work {
  explicit fit_series(const std::string& path) {
    std::ifstream in(path);
    std::string line, word;
    std::vector<double> p;
    int components = 1;
    while (p.empty() && std::getline(in, line)) {
      std::istringstream words(line);
      words >> word;
      if (word == "components") words >> components;
      for (double v = 0.0; word == "start" && words >> v;) p.push_back(v);
    }
    for (data_point point; std::getline(in, line);) {
      std::istringstream values(line);
      if (values >> point.X >> point.Y >> point.DY) {
        point.REPS = 1;
        points.push_back(point);
      }
    }
    const int kPk = 2 * components + 3;
    record.FILENAME = "razevir.dat";
    record.NUMBER_OF_POINTS = static_cast<int>(points.size());
    record.INTEGER(1) = components;
    record.INTEGER(2) = 4;
    record.INTEGER(3) = (static_cast<int>(p.size()) - kPk + 1) / 2;
    record.INTEGER(4) = kPk;
    for (std::size_t k = 0; k < p.size(); ++k) {
      record.ANSWER(static_cast<int>(k) + 1) = p[k];
      record.FIT_FLAG(static_cast<int>(k) + 1) = 1;
    }
    quick = make_quick_arrays(points);
    grid_rows = pulse_model_parameter_count(record);
    deconv_work& w = *this;
    evaluate_working_model(w);
  }
};

// What one fit reached.
struct fit_result {
  int evaluations = 0;
  int calls = 0;  // from the progress field's "calls -- evaluations"
  bool converged = false;
};

// One fit of a copy of the start, as the first Calculate runs it; with
// polling, the objective polls for a Cancel as the driver's does.
fit_result fit_copy(const fit_series& start, fit_series& series, bool polling = false) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string answers = (folder / "tervalix_bench_fit.bst").string();
  const std::string listing = (folder / "tervalix_bench_fit.lst").string();
  fit_result result;
  fit_observer display;
  display.progress = [&](fit_report kind, const std::string& text) {
    if (kind == fit_report::kProgress) result.calls = std::atoi(text.c_str());
  };
  if (polling) {
    display.cancel_requested = [] {
      const std::optional<Event> event = poll_event_during_work();
      return event && event->kind == kEventPushButton && event->value1 == 2;
    };
  }
  series = start;
  deconv_work& work = series;
  seed_random(7);
  int abort = 0;
  const deconv_fit_outcome outcome = FIT_DECONVOLUTION(work, display, answers, listing, abort, result.evaluations,
                                                       program_generator(), fit_depth::kCalculate);
  result.converged = outcome.kind == fit_outcome_kind::kFitted;
  std::filesystem::remove(answers);
  std::filesystem::remove(listing);
  return result;
}

void FitEveryParameter(benchmark::State& state) {
  prepare_floating_point();
  const fit_series start(std::string(TERVALIX_SOURCE_DIR) + "/bench/data/deconv_fit_" +
                         std::to_string(state.range(0)) + ".dat");
  fit_series series = start;
  fit_result result;
  for (auto _ : state) result = fit_copy(start, series);
  state.counters["calls"] = result.calls;
  state.counters["evaluations"] = result.evaluations;
  state.counters["rms"] = series.rms_weighted;
  state.counters["converged"] = result.converged ? 1 : 0;
}
BENCHMARK(FitEveryParameter)->Arg(72)->Arg(144)->Arg(288)->Unit(benchmark::kMillisecond);

void FitEveryParameterPolling(benchmark::State& state) {
  prepare_floating_point();
  start_kit_for_tests();
  const fit_series start(std::string(TERVALIX_SOURCE_DIR) + "/bench/data/deconv_fit_" +
                         std::to_string(state.range(0)) + ".dat");
  fit_series series = start;
  fit_result result;
  for (auto _ : state) result = fit_copy(start, series, true);
  state.counters["calls"] = result.calls;
}
BENCHMARK(FitEveryParameterPolling)->Arg(72)->Arg(144)->Arg(288)->Unit(benchmark::kMillisecond);

void PollForCancel(benchmark::State& state) {
  start_kit_for_tests();
  for (auto _ : state) benchmark::DoNotOptimize(poll_event_during_work());
}
BENCHMARK(PollForCancel);

void FitGridSeries(benchmark::State& state, const std::string& path) {
  prepare_floating_point();
  const fit_series start(path);
  fit_series series = start;
  fit_result result;
  for (auto _ : state) result = fit_copy(start, series);
  const double chi2 = series.rms_weighted * series.rms_weighted * static_cast<double>(series.points.size());
  std::ofstream out(std::filesystem::path(path).replace_extension(".ours"));
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", chi2);
  out << text << ' ' << result.calls << ' ' << result.evaluations << ' ' << (result.converged ? 1 : 0) << '\n';
  for (int k = 1; k <= series.grid_rows; ++k) {
    std::snprintf(text, sizeof text, "%.10g", series.record.ANSWER(k));
    out << text << (k < series.grid_rows ? ' ' : '\n');
  }
  state.counters["chi2"] = chi2;
  state.counters["calls"] = result.calls;
  state.counters["evaluations"] = result.evaluations;
}

// The grid's series, one benchmark each, in the order of their names.
const bool kGridRegistered = [] {
  const char* folder = std::getenv("TERVALIX_FIT_GRID");
  if (folder == nullptr) return false;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".fit") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    benchmark::RegisterBenchmark(("FitGridSeries/" + file.stem().string()).c_str(), FitGridSeries, file.string())
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace tervalix
