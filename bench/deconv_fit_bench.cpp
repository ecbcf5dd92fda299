// Speed of the Deconv fit with every parameter free: FIT_DECONVOLUTION of the
// razevir series of bench/data (72, 144 and 288 samples with 4, 8 and 16
// pulses: 12, 20 and 36 parameters), from the start values each file gives,
// as the Calculate command runs it but without a dialog. Its peer,
// deconv_fit_bench.py N, fits the same weighted residuals from
// the same start with scipy.optimize.least_squares. Counters: the minimiser's
// evaluations, the RMS weighted residual reached and whether the fit
// converged within the 10000 evaluations after which the listing says it
// failed to.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deconv/deconv_fit.h"
#include "deconv/deconv_model.h"
#include "model/pulse_model.h"
#include "session/floating_point.h"
#include "session/random.h"

namespace tervalix {
namespace {

constexpr int kNotConverged = 10000;

// A series of bench/data as the driver holds it after a refresh, with the
// start values in the record and every parameter fitted.
struct fit_series : deconv_work_copy {
  explicit fit_series(int samples) {
    std::ifstream in(std::string(TERVALIX_SOURCE_DIR) + "/bench/data/deconv_fit_" + std::to_string(samples) + ".dat");
    std::string line, word;
    std::getline(in, line);  // the truth
    std::getline(in, line);
    std::istringstream start(line);
    start >> word;
    std::vector<double> p;
    for (double v = 0.0; start >> v;) p.push_back(v);
    for (data_point point; std::getline(in, line);) {
      std::istringstream values(line);
      if (values >> point.X >> point.Y >> point.DY) {
        point.REPS = 1;
        points.push_back(point);
      }
    }
    record.FILENAME = "razevir.dat";
    record.NUMBER_OF_POINTS = static_cast<int>(points.size());
    record.INTEGER(1) = 1;
    record.INTEGER(2) = 4;
    record.INTEGER(3) = static_cast<int>(p.size() - 4) / 2;
    record.INTEGER(4) = 5;
    for (std::size_t k = 0; k < p.size(); ++k) {
      record.ANSWER(static_cast<int>(k) + 1) = p[k];
      record.FIT_FLAG(static_cast<int>(k) + 1) = 1;
    }
    quick = make_quick_arrays(points);
    grid_rows = pulse_model_parameter_count(record);
    pulse_model_layout layout;
    read_pulse_model_layout(record, layout);
    labels = pulse_model_labels(layout);
    labels.resize(kAnswerRows);
    deconv_work w = work();
    evaluate_working_model(w);
  }
};

void FitEveryParameter(benchmark::State& state) {
  prepare_floating_point();
  const fit_series start(static_cast<int>(state.range(0)));
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string answers = (folder / "tervalix_bench_fit.bst").string();
  const std::string listing = (folder / "tervalix_bench_fit.lst").string();
  int evaluations = 0;
  double rms = 0.0;
  for (auto _ : state) {
    fit_series series = start;
    deconv_work work = series.work();
    seed_random(7);
    int abort = 0;
    FIT_DECONVOLUTION(work, deconv_display{}, answers, listing, abort, evaluations);
    rms = series.rms_weighted;
  }
  std::filesystem::remove(answers);
  std::filesystem::remove(listing);
  state.counters["evaluations"] = evaluations;
  state.counters["rms"] = rms;
  state.counters["converged"] = evaluations < kNotConverged ? 1 : 0;
}
BENCHMARK(FitEveryParameter)->Arg(72)->Arg(144)->Arg(288)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
