// The pulse programs' method, piece by piece against values worked by hand
// (smoothing, slopes, the weighted fit, the elimination's rate and basal
// concentration, the significance of a pulse), then whole on a razevir series
// whose concentrations scipy integrated from a known pulse model
// (tests/reference/pulse_series.py): the pulses are found and the fit gives
// back the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "model/core/pulse_model.h"
#include "pulsedetect/core/detector.h"
#include "pulsedetect/core/detector_checks.h"
#include "pulsedetect/pulse_readback.h"
#include "numeric_text/number_reader.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using detector::sample;

// A series file of the test data: Y, DY, X and REPS a line.
std::vector<sample> series_file(const std::string& name) {
  std::vector<sample> samples;
  const std::string path = std::string(TERVALIX_TEST_DIR) + "/data/" + name;
  for (std::string line : testing_support::read_lines(path)) {
    if (line.empty() || line[0] == '!') continue;
    sample s;
    double reps = 0;
    next_double(line, s.y);
    next_double(line, s.dy);
    next_double(line, s.x);
    next_double(line, reps);
    s.reps = static_cast<int>(reps);
    samples.push_back(s);
  }
  return samples;
}

// Samples every step minutes, Y from the function, DY 1.
template <typename F>
std::vector<sample> regular(int n, double step, F y) {
  std::vector<sample> samples;
  for (int i = 0; i < n; ++i) samples.push_back({y(i * step), 1.0, i * step, 2});
  return samples;
}

detector::elimination two_components() {
  detector::elimination e;
  e.half_life1 = 10;
  e.fraction2 = 0.5;
  e.half_life2 = 100;
  e.two_components = true;
  return e;
}

TEST(PulseDetectorPieces, GaussianSmoothingOfAnImpulse) {
  // An impulse at sample 100 smoothed with SD = step: the neighbour holds
  // exp(-1/2) of the centre; the weights of a row sum to 1, and with DY 1 the
  // SD of the centre is sqrt(sum exp(-u^2)) / sum exp(-u^2/2) = 0.531153
  // (u = -8 .. 8, the weights left beyond 8.94 SD being below exp(-40)).
  std::vector<sample> samples = regular(201, 10, [](double) { return 0.0; });
  samples[100].y = 1;
  const detector::linear_operator G = detector::gaussian_smoothing(samples, 10);
  const detector::estimate smoothed = detector::apply(G, samples, detector::usable_dy(samples));
  EXPECT_NEAR(smoothed.value[101] / smoothed.value[100], 0.6065307, 1e-6);
  EXPECT_NEAR(smoothed.value[102] / smoothed.value[100], 0.1353353, 1e-6);
  EXPECT_NEAR(smoothed.sd[100], 0.5311534, 1e-6);
  double total = 0;
  for (double w : G[5].w) total += w;
  EXPECT_NEAR(total, 1.0, 1e-12);
  EXPECT_EQ(G[100].first, 92u);
  EXPECT_EQ(G[100].w.size(), 17u);
  // No SD: every sample stays as it is.
  EXPECT_EQ(detector::gaussian_smoothing(samples, 0)[100].w, std::vector<double>{1.0});
}

TEST(PulseDetectorPieces, GaussianSmoothingReachesUpToItsCutOffOnly) {
  // The smoothing takes in samples closer than sqrt(80) SD (where the weight
  // falls to exp(-40)), from either side: a sample just inside counts with
  // its tiny weight, one exactly at the cut-off is left out.
  const double sd = 1.0;
  const double cut_off = std::sqrt(80.0) * sd;
  const struct {
    double distance;
    std::size_t row_length;
  } cases[] = {{cut_off, 1}, {std::nextafter(cut_off, 0.0), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    const std::vector<sample> samples = {{1.0, 1.0, 0.0, 2}, {1.0, 1.0, c.distance, 2}};
    const detector::linear_operator G = detector::gaussian_smoothing(samples, sd);
    EXPECT_EQ(G[0].first, 0u);
    EXPECT_EQ(G[0].w.size(), c.row_length);
    EXPECT_EQ(G[1].first, 2 - c.row_length);
    EXPECT_EQ(G[1].w.size(), c.row_length);
    EXPECT_GT(G[0].w.back(), 0.0);
  }
}

TEST(PulseDetectorPieces, WindowedSlopesAndTheirSD) {
  // y = 3x + 1 at uneven times: the slope is 3 everywhere, the ends too. For
  // a window of 3 at times 0, 10, 20 the weights are -0.05, 0, 0.05 and the
  // SD with DY 1 is sqrt(0.005).
  std::vector<sample> samples;
  for (double x : {0.0, 10.0, 20.0, 35.0, 40.0, 60.0}) samples.push_back({3 * x + 1, 1.0, x, 2});
  const detector::linear_operator C = detector::windowed_slopes(samples, 3);
  const detector::estimate slope = detector::apply(C, samples, detector::usable_dy(samples));
  for (double value : slope.value) EXPECT_NEAR(value, 3.0, 1e-12);
  EXPECT_EQ(C[0].first, 0u);
  EXPECT_EQ(C[1].w, (std::vector<double>{-0.05, 0.0, 0.05}));
  EXPECT_NEAR(slope.sd[1], std::sqrt(0.005), 1e-12);
  EXPECT_EQ(C[5].first, 3u);  // the window moved inward at the end
  // An even window of 4 reaches one sample back and two ahead.
  const detector::linear_operator C4 = detector::windowed_slopes(regular(10, 10, [](double x) { return x; }), 4);
  EXPECT_EQ(C4[0].first, 0u);
  EXPECT_EQ(C4[5].first, 4u);
  EXPECT_EQ(C4[5].w.size(), 4u);
  EXPECT_EQ(C4[9].first, 6u);
}

// The model a fit leaves in the answer record: the counts, basal, C(0), SD
// and half-lives, then each pulse's position and the base-10 logarithm of
// its height.
TEST(PulseDetectorPieces, TheModelRecordHoldsPositionsAndLogHeights) {
  detector::model_fit fit;
  fit.ok = true;
  fit.basal = 0.2;
  fit.c0 = 1.0;
  fit.sd = 5.0;
  fit.positions = {100, 250};
  fit.heights = {100, 0.5};
  detector::elimination one;
  one.half_life1 = 50;
  const data_set_record single = detector::model_record(fit, one);
  EXPECT_EQ((std::vector<int>{single.INTEGER(1), single.INTEGER(2), single.INTEGER(3), single.INTEGER(4)}),
            (std::vector<int>{1, 4, 2, 5}));
  EXPECT_EQ(single.ANSWER(4), 50.0);
  EXPECT_EQ(single.ANSWER(5), 100.0);
  EXPECT_DOUBLE_EQ(single.ANSWER(6), 2.0);
  EXPECT_EQ(single.ANSWER(7), 250.0);
  EXPECT_NEAR(single.ANSWER(8), -0.30103, 1e-5);
  const data_set_record both = detector::model_record(fit, two_components());
  EXPECT_EQ(both.INTEGER(4), 7);
  EXPECT_EQ(both.ANSWER(5), 0.5);
  EXPECT_EQ(both.ANSWER(6), 100.0);
  EXPECT_EQ(both.ANSWER(7), 100.0);
  EXPECT_DOUBLE_EQ(both.ANSWER(8), 2.0);
}

// A model of 100 pulses: the answer file holds them all, those beyond the
// table after it in the same order, and the analyses' reader keeps the first
// 98 (97 with two half-lives) and names the rest.
TEST(PulseDetectorPieces, TheAnswerFileHoldsEveryPulseBeyondTheTable) {
  detector::model_fit fit;
  fit.ok = true;
  fit.basal = 0.2;
  fit.sd = 5.0;
  for (int p = 1; p <= 100; ++p) {
    fit.positions.push_back(10.0 * p);
    fit.heights.push_back(10.0);
  }
  detector::elimination one;
  one.half_life1 = 50;
  struct row {
    detector::elimination elim;
    double variance;
    std::size_t lines;
    std::vector<double> left_out;
  };
  const std::vector<row> rows = {{one, -1, 204, {990, 1000}},
                                 {one, 1.5, 205, {990, 1000}},
                                 {two_components(), -1, 206, {980, 990, 1000}}};
  testing_support::scratch_root scratch;
  analysis_context context;
  for (const row& r : rows) {
    const std::vector<std::string> lines = detector::answer_lines(fit, r.elim, r.variance);
    ASSERT_EQ(lines.size(), r.lines);
    const std::size_t last_pulse = r.lines - (r.variance >= 0 ? 2 : 1);
    EXPECT_NE(lines[last_pulse].find("LogHEIGHT-100"), std::string::npos) << lines[last_pulse];
    ASSERT_TRUE(detector::write_lines(scratch.file("a.bst"), lines));
    data_set_record record;
    int count = 0;
    std::vector<double> beyond;
    ASSERT_TRUE(read_answer_values(context, scratch.file("a.bst"), record, count, beyond));
    set_model_shape(record, r.elim.two_components);
    EXPECT_EQ(count, kAnswerRows);
    EXPECT_EQ(pulses_beyond_table(record, beyond), r.left_out);
    EXPECT_EQ(record.ANSWER(kAnswerRows - 1), 10.0 * static_cast<double>(100 - r.left_out.size()));
  }
}

// Secretion maxima: a rise to a plateau counts once, at its first sample;
// the maxima come strongest first, and only those whose z over the median
// (1 here, SD 1) exceeds the minimum.
TEST(PulseDetectorPieces, SecretionMaximaTakeAPlateauOnceAndTheirZAboveTheMinimum) {
  detector::series_estimates s;
  s.secretion.value = {0, 3, 1, 0, 5, 5, 0};
  s.secretion.sd.assign(s.secretion.value.size(), 1.0);
  EXPECT_EQ(detector::secretion_maxima(s), (std::vector<int>{4, 1}));
  EXPECT_EQ(detector::secretion_maxima(s, 3.99), std::vector<int>{4});
  EXPECT_EQ(detector::secretion_maxima(s, 4.0), std::vector<int>{});
}

TEST(PulseDetectorPieces, TheSecretionEstimateIsSlopePlusRateTimesLevel) {
  // A steady level L through one half-life of 50: secretion L ln2 / 50.
  const std::vector<sample> samples = regular(40, 10, [](double) { return 4.0; });
  detector::elimination e;
  e.half_life1 = 50;
  const detector::series_estimates s = detector::estimate_series(samples, 5, 3, e);
  EXPECT_NEAR(s.secretion.value[20], 4.0 * 0.69314718 / 50, 1e-7);
  EXPECT_NEAR(s.slope.value[20], 0.0, 1e-12);
  // A ramp: its slope 0.1, and the rate times the level 22 at time 200.
  const std::vector<sample> ramp = regular(40, 10, [](double x) { return 2 + 0.1 * x; });
  const detector::series_estimates r = detector::estimate_series(ramp, 5, 3, e);
  EXPECT_NEAR(r.slope.value[20], 0.1, 1e-9);
  EXPECT_NEAR(r.secretion.value[20], 0.1 + 22.0 * 0.69314718 / 50, 1e-6);
}

TEST(PulseDetectorPieces, RateAndBasalConcentrationOfTwoComponents) {
  // 0.5 ln2 / 10 + 0.5 ln2 / 100 = 0.0381231; (0.5 x 10 + 0.5 x 100) / ln2 = 79.3482.
  EXPECT_NEAR(two_components().rate(), 0.0381231, 1e-7);
  EXPECT_NEAR(detector::basal_concentration(1.0, two_components()), 79.348227, 1e-5);
  detector::elimination one;
  one.half_life1 = 50;
  one.fraction2 = 0.5;  // not used: one component
  EXPECT_NEAR(one.rate(), 0.69314718 / 50, 1e-9);
  EXPECT_NEAR(detector::basal_concentration(2.0, one), 100 / 0.69314718, 1e-5);
}

TEST(PulseDetectorPieces, WeightedLeastSquaresWeighsByTheInverseVariance) {
  // A level through y 4 (DY 1) and 6 (DY 2): (4 + 6/4) / (1 + 1/4) = 4.4, its
  // inverse normal 0.8, the weighted residual sum 0.4^2 + (1.6/2)^2 = 0.8. A
  // third sample not in use changes nothing.
  const detector::least_squares level =
      detector::weighted_least_squares({{1, 1, 1}}, {4, 6, 100}, {1, 2, 1}, {true, true, false});
  ASSERT_TRUE(level.ok);
  EXPECT_NEAR(level.b[0], 4.4, 1e-12);
  EXPECT_NEAR(level.inverse_diagonal[0], 0.8, 1e-12);
  EXPECT_NEAR(level.rss, 0.8, 1e-12);
  EXPECT_EQ(level.m, 2u);
  // A line a + b x through (0, 1), (1, 3), (2, 4) with DY 1, 1, 2: normal
  // matrix [[2.25, 1.5], [1.5, 2]], right side [5, 5], so a = 10/9, b = 5/3
  // and the inverse's diagonal 2/2.25 and 1.
  const detector::least_squares line =
      detector::weighted_least_squares({{1, 1, 1}, {0, 1, 2}}, {1, 3, 4}, {1, 1, 2}, {true, true, true});
  ASSERT_TRUE(line.ok);
  EXPECT_NEAR(line.b[0], 10.0 / 9.0, 1e-12);
  EXPECT_NEAR(line.b[1], 5.0 / 3.0, 1e-12);
  EXPECT_NEAR(line.inverse_diagonal[0], 2.0 / 2.25, 1e-12);
  EXPECT_NEAR(line.inverse_diagonal[1], 1.0, 1e-12);
  // As many samples in use as columns: no fit; one more: a fit.
  EXPECT_FALSE(detector::weighted_least_squares({{1, 1, 1}, {0, 1, 2}}, {1, 3, 4}, {1, 1, 1}, {true, true, false}).ok);
  EXPECT_FALSE(detector::weighted_least_squares({{1, 1}}, {1, 3}, {1, 1}, {true, false}).ok);
  EXPECT_TRUE(detector::weighted_least_squares({{1, 1}}, {1, 3}, {1, 1}, {true, true}).ok);
  // Two equal columns cannot be told apart.
  EXPECT_FALSE(detector::weighted_least_squares({{1, 1, 1}, {2, 2, 2}}, {1, 3, 4}, {1, 1, 1}, {true, true, true}).ok);
}

TEST(PulseDetectorPieces, ASamplesDYThatCannotWeightTakesTheMedian) {
  std::vector<sample> samples = regular(5, 10, [](double) { return 1.0; });
  samples[0].dy = 2;
  samples[1].dy = 0;
  samples[2].dy = 3;
  samples[3].dy = -1.0E35;
  samples[4].dy = 4;
  EXPECT_EQ(detector::usable_dy(samples), (std::vector<double>{2, 3, 3, 3, 4}));
  // A DY below 1E30 weighs, 1E30 stands for a missing one.
  std::vector<sample> huge = regular(3, 10, [](double) { return 1.0; });
  huge[0].dy = huge[2].dy = 1.0E29;
  huge[1].dy = 1.0E30;
  EXPECT_EQ(detector::usable_dy(huge), (std::vector<double>(3, 1.0E29)));
}

TEST(PulseDetectorPieces, APulseMustBeSignificantOverEveryPlaceAFalseOneCouldStand) {
  // keep_z 1.645 over one place is itself; over 20 places the quantile of
  // 0.95^(1/20), over 144 of 0.95^(1/144) (scipy's norm.ppf). A keep_z of
  // minus infinity keeps every positive height.
  EXPECT_NEAR(detector::candidate_keep_z(1.6448536, 1), 1.6448536, 1e-6);
  EXPECT_NEAR(detector::candidate_keep_z(1.6448536, 20), 2.7992115, 1e-6);
  EXPECT_NEAR(detector::candidate_keep_z(1.6448536, 144), 3.3848082, 1e-6);
  EXPECT_LT(detector::candidate_keep_z(-1.0E30, 144), -5.0);
  EXPECT_NEAR(detector::normal_quantile(0.95), 1.644854, 1e-5);
  EXPECT_NEAR(detector::normal_quantile(0.8), 0.841621, 1e-5);
  EXPECT_NEAR(detector::normal_quantile(0.5), 0.0, 1e-9);
}

// Student's t, which sets how far the half-lives of a fit with few degrees of
// freedom left cannot be told apart: P(|T| <= t) and the two-sided 0.95
// quantile against scipy's t.cdf and t.ppf(0.975), odd and even degrees of
// freedom, from the fewest (1) to many.
TEST(PulseDetectorPieces, StudentsTAgreesWithScipy) {
  const struct {
    int freedom;
    double t, probability;
  } probabilities[] = {{1, 1.0, 0.5}, {2, 0.5, 1.0 / 3}, {5, 2.0, 0.8980605211701418}, {30, 1.5, 0.855934070871354}};
  for (const auto& c : probabilities) {
    EXPECT_NEAR(detector::student_t_probability(c.t, c.freedom), c.probability, 1e-12) << c.freedom;
  }
  const struct {
    double freedom, quantile;
  } quantiles[] = {{1, 12.706204736432095}, {2, 4.302652729911275}, {3, 3.182446305284263},
                   {4, 2.7764451051977987}, {29, 2.045229642132703}, {600, 1.9639256220427195}};
  for (const auto& c : quantiles) {
    EXPECT_NEAR(detector::student_t_quantile(0.95, c.freedom), c.quantile, 1e-9 * c.quantile) << c.freedom;
  }
}

detector::fit_settings settings_for(double half_life, std::vector<double> sd_grid) {
  detector::fit_settings settings;
  settings.elim.half_life1 = half_life;
  settings.sd_grid = std::move(sd_grid);
  settings.keep_z = 1.645;
  return settings;
}

TEST(PulseDetector, FindsTheFourPulsesAndFitsTheModelBack) {
  const std::vector<sample> samples = series_file("razevir_pulses.dat");
  ASSERT_EQ(samples.size(), 72u);
  detector::fit_settings settings = settings_for(50, detector::sd_grid_from(5));
  const detector::detection d = detector::detect_pulses(samples, 5, 3, 1.645, 1.645, settings);
  const double truth[][2] = {{104, 0.5}, {263, 0.3}, {436, 0.6}, {598, 0.4}};
  const detector::model_fit& fit = d.fit;
  ASSERT_TRUE(fit.ok);
  ASSERT_EQ(fit.positions.size(), 4u);
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_NEAR(fit.positions[p], truth[p][0], 1.0);
    EXPECT_NEAR(std::log10(fit.heights[p]), truth[p][1], 0.02);
  }
  EXPECT_DOUBLE_EQ(fit.sd, 5.0);
  EXPECT_NEAR(fit.c0, 3.0, 0.1);
  EXPECT_NEAR(fit.basal, 0.05, 0.005);
  // 1 % noise against DY of about 1 %: a weighted variance near 1.
  EXPECT_LT(fit.variance, 2.0);
  // With the half-life searched from 20 to 200 the truth of 50 comes back.
  settings.half_life_low = 20;
  settings.half_life_high = 200;
  const detector::detection searched = detector::detect_pulses(samples, 5, 3, 1.645, 1.645, settings);
  ASSERT_TRUE(searched.fit.ok);
  EXPECT_NEAR(searched.elim.half_life1, 50, 2.5);
  EXPECT_EQ(searched.fit.positions.size(), 4u);
}

TEST(PulseDetector, NegativeParametersAndInsignificantPulsesAreDropped) {
  // A flat series with a dip where a pulse is presumed: its height comes out
  // below zero, so the fit keeps none. A series that falls below what a
  // steady basal secretion could give keeps a basal secretion of 0.
  std::vector<sample> samples;
  for (int i = 0; i < 30; ++i) samples.push_back({i >= 15 && i <= 17 ? 4.5 : 5.0, 0.1, 10.0 * i, 2});
  const detector::elimination e;
  detector::model_fit fit = detector::fit_pulse_model(samples, {150}, settings_for(50, {5}));
  ASSERT_TRUE(fit.ok);
  EXPECT_TRUE(fit.positions.empty());
  EXPECT_NEAR(detector::basal_concentration(fit.basal, e), 5.0, 0.2);
  const std::vector<sample> decay =
      regular(30, 10, [](double x) { return 8 * std::exp(-0.69314718 * x / 50) - 0.1; });
  fit = detector::fit_pulse_model(decay, {}, settings_for(50, {5}));
  ASSERT_TRUE(fit.ok);
  EXPECT_EQ(fit.basal, 0.0);
  EXPECT_NEAR(fit.c0, 8.0, 0.2);
  // A small bump of 0.05 against DY 0.1 is no pulse at Z 1.645.
  std::vector<sample> bump = regular(30, 10, [](double x) { return 5 + 0.05 * std::exp(-0.5 * std::pow((x - 150) / 5, 2)); });
  for (sample& s : bump) s.dy = 0.1;
  fit = detector::fit_pulse_model(bump, {150}, settings_for(50, {5}));
  ASSERT_TRUE(fit.ok);
  EXPECT_TRUE(fit.positions.empty());
}

// The model's own concentrations at the samples' times (DY 1).
std::vector<sample> sampled_model(const detector::model_fit& shape, int n, double step,
                                  const detector::elimination& elim = {}) {
  std::vector<data_point> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) points[static_cast<std::size_t>(i)].X = static_cast<float>(i * step);
  data_set_record record = detector::model_record(shape, elim);
  record.NUMBER_OF_POINTS = n;
  int error = 0;
  PULSE_MODEL_CURVE(points, record, error);
  EXPECT_EQ(error, 0);
  std::vector<sample> samples;
  for (const data_point& p : points) samples.push_back({p.FX1, 1.0, p.X, 2});
  return samples;
}

// A pulse moves to its best time in steps down to a sixteenth of the
// sampling interval: the model's own series with its pulse 0.625 after a
// sample (10 minutes apart) is fitted there exactly from the sample's time.
TEST(PulseDetector, APulseIsRefinedToASixteenthOfTheInterval) {
  detector::model_fit shape;
  shape.basal = 0.05;
  shape.c0 = 2;
  shape.sd = 5;
  shape.positions = {150.625};
  shape.heights = {3};
  const detector::model_fit fit = detector::fit_pulse_model(sampled_model(shape, 40, 10), {150}, settings_for(50, {5}));
  ASSERT_TRUE(fit.ok);
  ASSERT_EQ(fit.positions.size(), 1u);
  EXPECT_DOUBLE_EQ(fit.positions[0], 150.625);
  EXPECT_NEAR(fit.heights[0], 3, 1e-6);
}

// A fit at some SDs of a grid (as the half-life search makes at the SD
// found) shares its threshold out over the SDs it is told to count: a pulse
// whose Z-score (3.25) passes over the 30 samples at one SD (2.93) but not at
// nine (3.55) is kept only while one SD is counted.
TEST(PulseDetector, AFitAtOneSdKeepsTheThresholdOfTheSdsItCounts) {
  detector::model_fit shape;
  shape.basal = 0.05;
  shape.sd = 5;
  shape.positions = {150};
  shape.heights = {1};
  detector::fit_settings settings = settings_for(50, {5});
  settings.add = false;
  settings.keep_z = -1.0E30;
  detector::model_fit unit = detector::fit_pulse_model(sampled_model(shape, 30, 10), {150}, settings);
  ASSERT_TRUE(unit.ok);
  ASSERT_EQ(unit.height_z.size(), 1u);
  shape.heights = {3.25 / unit.height_z[0]};
  const std::vector<sample> samples = sampled_model(shape, 30, 10);
  settings.keep_z = 1.6448536;
  detector::model_fit fit = detector::fit_pulse_model(samples, {150}, settings);
  ASSERT_TRUE(fit.ok);
  ASSERT_EQ(fit.positions.size(), 1u);
  EXPECT_NEAR(fit.height_z[0], 3.25, 0.01);
  settings.sds_counted = 9;
  fit = detector::fit_pulse_model(samples, {150}, settings);
  ASSERT_TRUE(fit.ok);
  EXPECT_TRUE(fit.positions.empty());
}

// Pulse2's half-life search at its default cut-off (0.8) on a series
// sampled every 20 minutes (true half-life 93, six pulses, the last at 541):
// at that cut-off, pulses on the decays of a half-life of 36 made up for its
// misfit and the search settled there, with two of them after the last
// pulse. Its pulses held to P 0.95, it finds a half-life near the true one
// and no pulse on the last decay.
TEST(PulseDetector, PulsesAtALooseCutOffDoNotHoldTheHalfLifeShort) {
  const std::vector<sample> samples = series_file("razevir_sparse_decays.dat");
  ASSERT_EQ(samples.size(), 37u);
  const double z = detector::normal_quantile(0.8);
  detector::fit_settings settings = settings_for(50, detector::sd_grid_from(10, detector::kSdsBelowFilter));
  settings.keep_z = z;
  settings.sd_within_half_life = true;
  settings.half_life_low = 12.5;
  settings.half_life_high = 200;
  settings.drift_scale = detector::kDriftScale * 50;
  const detector::detection d = detector::detect_pulses(samples, 10, 3, z, z, settings);
  ASSERT_TRUE(d.fit.ok);
  EXPECT_FALSE(d.half_life.at_edge);
  EXPECT_GT(d.elim.half_life1, 55);
  EXPECT_LT(d.elim.half_life1, 130);
  ASSERT_FALSE(d.fit.positions.empty());
  EXPECT_LT(d.fit.positions.back(), 580);
}

// Where the best half-life lies at the edge of the search, the search goes
// on past it up to half the span: the model's own series over 390 minutes
// with a half-life of 150, searched from a given 25 (6.25 to 100), gives 150
// back, where the search stopped at a quarter of the span (97.5) and kept the
// 25 given. A half-life of 1000, beyond half the span (195), still lies at
// the edge: no estimate.
TEST(PulseDetector, TheHalfLifeSearchGoesOnPastItsEdgeUpToHalfTheSpan) {
  for (const double truth : {150.0, 1000.0}) {
    detector::model_fit shape;
    shape.basal = 0.05;
    shape.c0 = 2;
    shape.sd = 5;
    shape.positions = {60, 200, 300};
    shape.heights = {0.3, 0.2, 0.25};
    detector::elimination elim;
    elim.half_life1 = truth;
    const std::vector<sample> samples = sampled_model(shape, 40, 10, elim);
    detector::fit_settings settings = settings_for(25, {5});
    settings.half_life_low = 25.0 / 4;
    settings.half_life_high = 25.0 * 4;
    const detector::detection d = detector::detect_pulses(samples, 5, 3, 1.645, 1.645, settings);
    ASSERT_TRUE(d.fit.ok) << truth;
    EXPECT_EQ(d.fit.positions.size(), 3u) << truth;
    if (truth < 195) {
      EXPECT_FALSE(d.half_life.at_edge);
      EXPECT_NEAR(d.elim.half_life1, truth, 0.02 * truth);
    } else {
      EXPECT_TRUE(d.half_life.at_edge);
      EXPECT_NEAR(d.half_life.half_life, 195, 1e-6);
      EXPECT_EQ(d.elim.half_life1, 25);
    }
  }
}

// The weighted residual variance is the residual sum of squares over the
// samples less the parameters fitted: the model's C(0) decay alone (basal
// held at 0) plus residuals that decay cannot take, 30 samples, 1 parameter.
TEST(PulseDetector, TheResidualVarianceCountsTheFittedParameters) {
  detector::model_fit decay;
  decay.c0 = 1;
  decay.sd = 5;
  std::vector<sample> samples = sampled_model(decay, 30, 10);
  std::vector<double> column, residual;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    column.push_back(samples[i].y);
    residual.push_back(i % 3 == 0 ? 0.2 : -0.1);
  }
  const double along = std::inner_product(residual.begin(), residual.end(), column.begin(), 0.0) /
                       std::inner_product(column.begin(), column.end(), column.begin(), 0.0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    residual[i] -= along * column[i];
    samples[i].y = 2 * column[i] + residual[i];
  }
  detector::fit_settings settings = settings_for(50, {5});
  settings.fixed_basal_concentration = 0;
  const detector::model_fit fit = detector::fit_pulse_model(samples, {}, settings);
  ASSERT_TRUE(fit.ok);
  EXPECT_NEAR(fit.c0, 2, 1e-9);
  const double rss = std::inner_product(residual.begin(), residual.end(), residual.begin(), 0.0);
  EXPECT_NEAR(fit.variance, rss / 29, 1e-9 * rss);
}

// A pulse data file needs four samples: three are refused.
TEST(PulseDetector, APulseDataFileNeedsFourSamples) {
  testing_support::scratch_root scratch;
  for (const int count : {3, 4}) {
    std::string text = " @$ \n";
    for (int i = 0; i < count; ++i) text += "5 0.1 " + std::to_string(10 * i) + " 2\n";
    testing_support::write_text(scratch.file("p.fix"), text);
    std::vector<sample> samples;
    std::string error;
    EXPECT_EQ(detector::read_pulse_data(scratch.file("p.fix"), samples, error), count == 4) << count;
    EXPECT_EQ(error, count == 4 ? "" : "the pulse data file holds fewer than four samples") << count;
  }
}

TEST(PulseDetector, AFixedBasalConcentrationIsHeld) {
  // Basal concentration 5 held at a half-life of 50: basal secretion
  // 5 ln2 / 50, whatever the series says.
  const std::vector<sample> samples = regular(30, 10, [](double) { return 7.0; });
  detector::fit_settings settings = settings_for(50, {5});
  settings.fixed_basal_concentration = 5;
  const detector::model_fit fit = detector::fit_pulse_model(samples, {}, settings);
  ASSERT_TRUE(fit.ok);
  EXPECT_NEAR(fit.basal, 5 * 0.69314718 / 50, 1e-9);
  EXPECT_NEAR(detector::basal_concentration(fit.basal, settings.elim), 5.0, 1e-7);
}

// Pulses closer than half the sampling interval (or half the secretion SD,
// when wider) merge; farther apart they stay two. Two pulses of the model 7
// minutes apart, sampled every 10 minutes with an SD of 5, are fitted back
// where they stand; 4 minutes apart they make one pulse between them.
TEST(PulseDetector, PulsesMergeOnlyWithinHalfASamplingInterval) {
  for (const double apart : {7.0, 4.0}) {
    detector::model_fit shape;
    shape.basal = 0.05;
    shape.c0 = 2;
    shape.sd = 5;
    shape.positions = {150, 150 + apart};
    shape.heights = {20, 20};
    detector::fit_settings settings = settings_for(50, {5});
    settings.add = false;
    const detector::model_fit fit =
        detector::fit_pulse_model(sampled_model(shape, 40, 10), shape.positions, settings);
    ASSERT_TRUE(fit.ok) << apart;
    if (apart > 5) {
      ASSERT_EQ(fit.positions.size(), 2u) << apart;
      EXPECT_DOUBLE_EQ(fit.positions[0], 150);
      EXPECT_DOUBLE_EQ(fit.positions[1], 157);
    } else {
      EXPECT_EQ(fit.positions.size(), 1u) << apart;
    }
  }
}

// A pulse stays within the samples fitted: at either end of a series, in one
// stretch and in the segments of a long one, a burst of the model centred
// just outside the samples (seen only by its flank) is fitted at the end
// sample from a candidate there, never beyond it, and the fit holds. Moved
// past the first sample, a pulse's column is a decay like the concentration
// at time 0 and the fit turned singular; past the last, it drifted on with
// a larger height.
TEST(PulseDetector, PulsesStayWithinTheSamples) {
  struct end_case {
    int samples;
    double outside, candidate;
  };
  const end_case cases[] = {{40, 392.5, 390}, {40, -2.5, 0}, {700, 6992.5, 6990}, {700, -2.5, 0}};
  for (const end_case& c : cases) {
    detector::model_fit shape;
    shape.basal = 0.05;
    shape.c0 = 2;
    shape.sd = 5;
    shape.positions = {c.outside < 0 ? c.outside : 150, c.outside < 0 ? 250 : c.outside};
    shape.heights = {20, 20};
    std::vector<sample> samples = sampled_model(shape, c.samples, 10);
    detector::fit_settings settings = settings_for(50, {5});
    settings.add = false;
    const std::vector<double> candidates = c.outside < 0 ? std::vector<double>{c.candidate, 250}
                                                         : std::vector<double>{150, c.candidate};
    const detector::model_fit fit = detector::fit_pulse_model(samples, candidates, settings);
    ASSERT_TRUE(fit.ok) << c.outside;
    ASSERT_FALSE(fit.positions.empty()) << c.outside;
    for (double p : fit.positions) {
      EXPECT_GE(p, samples.front().x) << c.outside;
      EXPECT_LE(p, samples.back().x) << c.outside;
    }
  }
}

// A removal fits again only the segments of a long series whose samples
// reach the pulse removed: 1 500 samples (four segments) of the model's own
// concentrations with a pulse every 250 minutes. The first fit is
// fit_pulse_model's; after a removal near the end the pulses of the first
// segments stand exactly as they were, and the one removed is gone.
TEST(PulseDetector, ARemovalFitsAgainTheSegmentsItReachesOnly) {
  detector::model_fit shape;
  shape.basal = 0.05;
  shape.c0 = 2;
  shape.sd = 5;
  for (double t = 100; t < 15000; t += 250) {
    shape.positions.push_back(t);
    shape.heights.push_back(20 + std::fmod(t, 7));
  }
  const std::vector<sample> samples = sampled_model(shape, 1500, 10);
  detector::fit_settings settings = settings_for(50, {5});
  settings.add = false;
  detector::pulse_model_refits refits(samples, settings);
  std::vector<double> positions = shape.positions;
  const double first_removed = positions.back();
  positions.pop_back();
  const detector::model_fit whole = detector::fit_pulse_model(samples, positions, settings);
  const detector::model_fit first = refits.without(positions, first_removed);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.positions, whole.positions);
  EXPECT_EQ(first.heights, whole.heights);

  positions = first.positions;
  const auto removed = std::find_if(positions.begin(), positions.end(), [](double p) { return p > 14000; });
  ASSERT_NE(removed, positions.end());
  const double at = *removed;
  positions.erase(removed);
  const detector::model_fit after = refits.without(positions, at);
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.positions.size() + 1, first.positions.size());
  EXPECT_TRUE(std::none_of(after.positions.begin(), after.positions.end(), [&](double p) { return p == at; }));
  // The first two segments' cores (samples 0 to 799) lie beyond the reach of
  // the segments around 14 000 minutes.
  for (std::size_t p = 0; p < first.positions.size() && first.positions[p] < 8000; ++p) {
    EXPECT_EQ(after.positions[p], first.positions[p]);
    EXPECT_EQ(after.heights[p], first.heights[p]);
  }
}

// A fit warns while the variance its pulses and drift leave is above 9
// (residuals more than three times the samples' SD), naming both causes; the
// stored model's own variance, which a drift it leaves out swells, is not
// judged.
TEST(PulseDetectorPieces, AFitWarnsWhenItsSearchVarianceIsAboveNine) {
  detector::model_fit fit;
  fit.positions = {100};
  fit.variance = 40;
  const detector::elimination elim;
  for (const double variance : {8.99, 9.0, 9.01}) {
    fit.search_variance = variance;
    EXPECT_EQ(detector::fit_warning(fit, elim).empty(), variance <= 9.0) << variance;
  }
  fit.search_variance = 19.6;
  EXPECT_EQ(detector::fit_warning(fit, elim),
            " WARNING: the model does not fit the data, or the DY are too small: with 1 pulse at Half-Life-1 "
            "50.000 the weighted residual variance is 19.600, above 9.0000 (residuals more than three times the "
            "samples' SD)");
}

// DY half the noise's SD: the pulses are sought again with the DY scaled to
// the bulk of the residuals, so that they are those of the true DY, not a
// comb on the noise; the variance reported stays that of the DY given (about
// 4). 24 h every 10 minutes of nine pulses, half-life 60, SD 6, the noise
// drawn from a seeded Mersenne twister by Box-Muller at 4 % of the level.
TEST(PulseDetector, DYSmallerThanTheNoiseGiveThePulsesOfTheTrueDY) {
  detector::model_fit shape;
  shape.basal = 0.05;
  shape.c0 = 4.3;
  shape.sd = 6;
  shape.positions = {60, 190, 330, 480, 600, 760, 900, 1090, 1250};
  shape.heights = {0.3, 0.15, 0.4, 0.1, 0.25, 0.12, 0.35, 0.2, 0.3};
  detector::elimination elim;
  elim.half_life1 = 60;
  std::vector<sample> samples = sampled_model(shape, 144, 10, elim);
  std::mt19937 gen(5);
  const auto uniform = [&gen] { return (static_cast<double>(gen()) + 0.5) / 4294967296.0; };
  for (sample& s : samples) {
    s.dy = 0.04 * s.y;
    s.y += s.dy * std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * std::numbers::pi * uniform());
  }
  detector::fit_settings settings = settings_for(60, detector::sd_grid_from(6, detector::kSdsBelowFilter));
  settings.drift_scale = detector::kDriftScale * 60;
  const detector::detection truth = detector::detect_pulses(samples, 6, 3, 1.645, 1.645, settings);
  for (sample& s : samples) s.dy *= 0.5;
  const detector::detection halved = detector::detect_pulses(samples, 6, 3, 1.645, 1.645, settings);
  ASSERT_TRUE(truth.fit.ok);
  ASSERT_TRUE(halved.fit.ok);
  EXPECT_EQ(truth.fit.positions.size(), shape.positions.size());
  EXPECT_EQ(halved.fit.positions.size(), truth.fit.positions.size());
  EXPECT_NEAR(halved.fit.sd, truth.fit.sd, 1e-9);
  EXPECT_NEAR(halved.fit.variance, 4.0 * truth.fit.variance, 0.5 * truth.fit.variance);
}

// Pulse4's presumed peaks after the first round stand above the fitted
// baseline at each sample, its drift with it: on a series whose baseline
// rises from 3.6 to 17.8, the peak on the low stretch stays presumed in every
// round, though it lies far below the basal concentration of a fit without
// drift (about 10).
TEST(PulseDetector, PresumedPeaksStandAboveTheDriftingBaseline) {
  detector::model_fit shape;
  shape.basal = 0.05;
  shape.sd = 5;
  shape.positions = {100, 600};
  shape.heights = {0.2, 0.2};
  std::vector<sample> samples = sampled_model(shape, 72, 10);
  for (sample& s : samples) {
    s.y += 0.02 * s.x;
    s.dy = 0.1;
  }
  detector::fit_settings settings = settings_for(50, {5});
  settings.drift_scale = 200;
  const detector::presumed_peaks presumed{0.0, 2.0, 0, 20};
  const detector::detection d = detector::detect_pulses(samples, 5, 3, 2.0, 1.645, settings, &presumed);
  ASSERT_TRUE(d.fit.ok);
  ASSERT_FALSE(d.presumed.empty());
  for (const detector::presumed_round& round : d.presumed) EXPECT_EQ(round.count, 2u) << round.basal_concentration;
  ASSERT_EQ(d.fit.baseline.size(), samples.size());
  EXPECT_NEAR(d.fit.baseline.front(), 3.6, 0.2);
  EXPECT_NEAR(d.fit.baseline.back(), 3.6 + 0.02 * samples.back().x, 0.2);
}

// The shortest window is two samples: the slope of each sample is the one
// to the next (the last sample's to the one before), at times 0, 10 and 25
// weights of -1/10, 1/10 and -1/15, 1/15; a window of 1 or less is taken as 2.
TEST(PulseDetectorPieces, AWindowOfTwoSamplesTakesTheSlopeToTheNext) {
  std::vector<sample> samples;
  for (double x : {0.0, 10.0, 25.0}) samples.push_back({x * x, 1.0, x, 2});
  for (const int window : {2, 1}) {
    const detector::linear_operator C = detector::windowed_slopes(samples, window);
    ASSERT_EQ(C.size(), 3u) << window;
    EXPECT_EQ(C[0].first, 0u) << window;
    EXPECT_EQ(C[1].first, 1u) << window;
    EXPECT_EQ(C[2].first, 1u) << window;
    for (const detector::operator_row& row : C) ASSERT_EQ(row.w.size(), 2u) << window;
    EXPECT_NEAR(C[0].w[0], -0.1, 1e-15);
    EXPECT_NEAR(C[0].w[1], 0.1, 1e-15);
    const detector::estimate slope = detector::apply(C, samples, detector::usable_dy(samples));
    EXPECT_NEAR(slope.value[0], 10.0, 1e-12) << window;
    EXPECT_NEAR(slope.value[1], 35.0, 1e-12) << window;
    EXPECT_NEAR(slope.value[2], 35.0, 1e-12) << window;
  }
}

}  // namespace
}  // namespace tervalix
