// Speed of the pulse model: one evaluation over 144 points with 20 pulses,
// and a four-pulse deconvolution-style fit through the downhill simplex.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "model/core/pulse_model.h"
#include "model/core/simplex.h"
#include "numeric_text/floating_point.h"
#include "numeric_text/random.h"

namespace tervalix {
namespace {

// Sample times run from 0 to 1430 in steps of 10.
constexpr int kPoints = 144;
constexpr float kStep = 10.0f;

// Parameters 1 to 4 come first, then each pulse takes a pair from number 5 on: its position at 5 +
// 2p and its log height at 6 + 2p. INTEGER(4) holds that first pulse number, so it must change
// with the layout.
data_set_record one_component_model(int pulses) {
  data_set_record record;
  record.NUMBER_OF_POINTS = kPoints;
  record.INTEGER(1) = 1;
  record.INTEGER(2) = 4;
  record.INTEGER(3) = pulses;
  record.INTEGER(4) = 5;
  record.ANSWER(1) = 0.5;
  record.ANSWER(2) = 2.0;
  record.ANSWER(3) = 5.0;
  record.ANSWER(4) = 45.0;
  for (int p = 0; p < pulses; ++p) {
    // Spreads the pulses evenly from 30: four pulses are 1380 / 4 = 345 apart, at 30, 375, 720 and
    // 1065.
    record.ANSWER(5 + 2 * p) = 30.0 + p * (kPoints * kStep - 60.0) / pulses;
    record.ANSWER(6 + 2 * p) = 0.6 + 0.05 * (p % 7);
  }
  return record;
}

std::vector<data_point> regular_points() {
  std::vector<data_point> points(kPoints);
  for (int j = 0; j < kPoints; ++j) {
    points[j].X = j * kStep;
    points[j].REPS = 1;
  }
  return points;
}

void ModelCurve144Points20Pulses(benchmark::State& state) {
  prepare_floating_point();
  const data_set_record record = one_component_model(20);
  std::vector<data_point> points = regular_points();
  int error = 0;
  for (auto _ : state) {
    PULSE_MODEL_CURVE(points, record, error);
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(ModelCurve144Points20Pulses);

// Fits SD, the half-life and four positions and log heights to data made by
// the model itself with 5% noise, from a start 10% off.
void SimplexFitFourPulses(benchmark::State& state) {
  prepare_floating_point();
  seed_random(1);
  const data_set_record truth = one_component_model(4);
  std::vector<data_point> points = regular_points();
  int error = 0;
  PULSE_MODEL_CURVE(points, truth, error);
  // The noise is a fixed sine, so the data are the same in every run. At the true parameters a
  // weighted residual is sin(7.3 j), whose RMS is about 0.71.
  for (int j = 0; j < kPoints; ++j) {
    points[j].DY = 0.05f * points[j].FX1;
    points[j].Y = points[j].FX1 * (1.0f + 0.05f * static_cast<float>(std::sin(7.3 * j)));
  }
  // Parameters 1 and 2 are not listed, so they keep their true values throughout the fit.
  const std::vector<int> numbers = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<std::string> labels = pulse_model_labels({1, 4, 4, 5});
  std::vector<double> start;
  // Even numbers start 10% high and odd ones 5% low: the half-life at 49.5 for 45, the SD at 4.75
  // for 5.
  for (int k : numbers) start.push_back(truth.ANSWER(k) * (k % 2 == 0 ? 1.1 : 0.95));
  int evaluations = 0;
  for (auto _ : state) {
    data_set_record fit = truth;
    std::vector<data_point> work = points;
    auto objective = [&](std::span<const double> x, int& stop) {
      stop = 0;
      // The simplex's x is dense, so x[0] goes to parameter 3.
      for (std::size_t i = 0; i < numbers.size(); ++i) fit.ANSWER(numbers[i]) = x[i];
      int failed = 0;
      PULSE_MODEL_CURVE(work, fit, failed);
      // A huge value makes a point where the model fails lose to any ordinary one.
      if (failed != 0) return 1.0E50;
      double s = 0.0;
      for (const data_point& p : work) s += std::pow((p.Y - p.FX1) / p.DY, 2);
      return std::sqrt(s / kPoints);
    };
    int stop = 0;
    SIMPLEX_SETUP(static_cast<int>(numbers.size()), start, numbers, labels, objective, stop, evaluations, kStep,
                  program_generator());
  }
  state.counters["evaluations"] = evaluations;
}
BENCHMARK(SimplexFitFourPulses)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
