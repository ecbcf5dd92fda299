// The outlier test, the model scaling and the results writers of the
// Gantrelo analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/graph_options.h"
#include "model/core/answer_file.h"
#include "model/core/pulse_model.h"
#include "pulsedetect/core/gantrelo_scaling.h"
#include "pulsedetect/gantrelo/gantrelo_outliers.h"
#include "pulsedetect/gantrelo/gantrelo_report.h"
#include "pulsedetect/pulse_frame.h"

namespace tervalix {
namespace {

std::vector<data_point> series(const std::vector<float>& ys, float dy = 0.5f, int reps = 2) {
  std::vector<data_point> points;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    data_point p;
    p.Y = ys[i];
    p.DY = dy;
    p.X = 10.0f * static_cast<float>(i);
    p.REPS = reps;
    points.push_back(p);
  }
  return points;
}

TEST(GantreloOutliers, FallsAreQuestionableAndTheOddSampleIsProbable) {
  struct row {
    const char* name;
    std::vector<float> ys;
    std::vector<int> questionable, probable;
  };
  const std::vector<row> rows = {
      {"a low point", {10, 10, 2, 10, 10}, {3}, {3}},
      {"a high point moves the entry back", {10, 10, 30, 10, 10}, {3}, {3}},
      {"a fall into the last point is not classified", {10, 10, 10, 10, 2}, {5}, {}},
      {"rises and slow falls", {10, 12, 15, 14, 13}, {}, {}},
      {"a fall into point 2 by the low-point rule", {10, 2, 10, 10}, {2}, {2}},
  };
  for (const row& r : rows) {
    const outlier_result result = find_gantrelo_outliers(series(r.ys), 50.0f, 4.0f);
    EXPECT_EQ(result.questionable, r.questionable) << r.name;
    EXPECT_EQ(result.probable, r.probable) << r.name;
  }
}

TEST(GantreloOutliers, WeightsFollowTheReplicatesAndZeroWeightsStillCompare) {
  // Two inserted points (REPS 0): s = 0, so any fall below elimination counts.
  const std::vector<data_point> inserted = series({10, 8.6f}, 0.5f, 0);
  EXPECT_EQ(find_gantrelo_outliers(inserted, 50.0f, 4.0f).questionable, (std::vector<int>{2}));
  const std::vector<data_point> level = series({10, 9.0f}, 0.5f, 0);
  EXPECT_TRUE(find_gantrelo_outliers(level, 50.0f, 4.0f).questionable.empty());
  // REPS 5 weighs 4: the pooled SD is the point's own DY either way.
  EXPECT_EQ(find_gantrelo_outliers(series({10, 6}, 0.5f, 5), 50.0f, 4.0f).questionable, (std::vector<int>{2}));
  EXPECT_TRUE(find_gantrelo_outliers(series({10, 6}, 0.5f, 5), 50.0f, 4.0f).probable.empty());
}

TEST(GantreloOutliers, TheGraphBlockAndListingNameBothLists) {
  CLEAR_GRAPH_OPTIONS();
  std::vector<std::string> graph, listing;
  const outlier_result result = GANTRELO_OUTLIERS_PLOT(series({10, 10, 2, 10, 10}), 50.0f, 4.0f, graph, &listing);
  ASSERT_EQ(result.probable.size(), 1u);
  const std::string marker = "      20.000         2.0000    ";
  const std::vector<std::string> expected_graph = {
      "#CHECKED \"Show Outliers\"", "#IFCHECKED \"Show Outliers\"", "SYMB_SIZE", " 0.15", "COLOR YELLOW", "POINTS",
      "     1  3", marker, "COLOR RED", "POINTS", "     1  3", marker, "SYMB_SIZE", " 0.10", "#ENDIF", "COLOR BLACK"};
  EXPECT_EQ(graph, expected_graph);
  ASSERT_EQ(listing.size(), 6u);
  EXPECT_EQ(listing[0].rfind(" Outlier were tested with a Half-Life of ", 0), 0u);
  EXPECT_EQ(listing[1].rfind("  and a critical T-score of ", 0), 0u);
  EXPECT_EQ(listing[2], "      1 Questionable Outliers Near Point numbers:");
  EXPECT_EQ(listing[3], "              3");
  EXPECT_EQ(listing[4], "      1 Probable Outliers Near Point numbers:");
  EXPECT_EQ(listing[5], "              3");

  graph.clear();
  listing.clear();
  GANTRELO_OUTLIERS_PLOT(series({10, 10, 10, 10, 12}), 50.0f, 4.0f, graph, &listing);
  EXPECT_TRUE(graph.empty());
  EXPECT_TRUE(listing.empty());
}

// A record with one half-life of 45 and pulses at the given positions with
// log height 1.
data_set_record pulse_record(const std::vector<double>& positions, double basal = 0.0, double c0 = 0.0) {
  data_set_record r;
  r.NUMBER_OF_POINTS = 24;
  r.INTEGER(1) = 1;
  r.INTEGER(2) = 4;
  r.INTEGER(3) = static_cast<int>(positions.size());
  r.INTEGER(4) = 5;
  r.ANSWER(1) = basal;
  r.ANSWER(2) = c0;
  r.ANSWER(3) = 5.0;
  r.ANSWER(4) = 45.0;
  for (std::size_t p = 0; p < positions.size(); ++p) {
    r.ANSWER(static_cast<int>(5 + 2 * p)) = positions[p];
    r.ANSWER(static_cast<int>(6 + 2 * p)) = 1.0;
  }
  return r;
}

std::vector<data_point> model_series(const data_set_record& record, float scale, float offset) {
  std::vector<data_point> points = series(std::vector<float>(24, 0.0f));
  int error = 0;
  PULSE_MODEL_CURVE(points, record, error);
  EXPECT_EQ(error, 0);
  for (data_point& p : points) p.Y = scale * p.FX1 + offset;
  return points;
}

TEST(GantreloScaling, DataThatAreAMultipleOfTheModelScaleTheHeightsOnly) {
  data_set_record record = pulse_record({40, 150});
  std::vector<data_point> points = model_series(record, 3.0f, 0.0f);
  GANTRELO_SCALE_MODEL(points, record, 3, 20);
  EXPECT_NEAR(record.ANSWER(6), 1.0 + std::log10(3.0), 1e-5);
  EXPECT_NEAR(record.ANSWER(8), 1.0 + std::log10(3.0), 1e-5);
  EXPECT_NEAR(record.ANSWER(1), 0.0, 1e-4);
  EXPECT_EQ(record.ANSWER(2), 0.0);
  for (const data_point& p : points) EXPECT_NEAR(p.FX1, p.Y, 1e-3f * std::max(1.0f, p.Y));
}

TEST(GantreloScaling, APositiveInterceptBecomesBasalSecretionAndC0StaysAtLeastZero) {
  struct row {
    const char* name;
    double c0;
    float offset;
  };
  const std::vector<row> rows = {
      {"data above the model", 5.0, 2.0f},
      {"data above the model, small C0", 0.5, 2.0f},
      {"data below the model", 1.0, -2.0f},
      {"a negative C0 is cleared", -1.0, -2.0f},
  };
  for (const row& r : rows) {
    data_set_record record = pulse_record({40, 150}, 0.0, r.c0);
    std::vector<data_point> points = model_series(record, 1.0f, r.offset);
    GANTRELO_SCALE_MODEL(points, record, 1, 24);
    const double basal = record.ANSWER(1);
    if (r.offset > 0) {
      ASSERT_GT(basal, 0.0) << r.name;
      const double intercept = basal * 45.0 / 0.69314719;
      EXPECT_NEAR(record.ANSWER(2), std::max(r.c0 - intercept, 0.0), 1e-9) << r.name;
    } else {
      EXPECT_EQ(basal, 0.0) << r.name;
      EXPECT_EQ(record.ANSWER(2), std::max(r.c0, 0.0)) << r.name;
    }
  }
}

// The scaling is one pass, not a fit that settles: the line's intercept
// becomes the whole basal secretion, in place of the one the model held. A
// Calculate started from a stored Gantrelo model (Calculate, Store Results,
// Calculate) so lands elsewhere than the first. Data 2 above a model of the
// pulses alone, scaled from a held basal secretion whose steady state is c:
// equal sums scale the heights by r = sum Y / (sum M + N c), the line of the
// data on r M + c has slope 1 / r and intercept 2 - c / r, and that
// intercept, not 2, is the basal concentration the model ends with.
TEST(GantreloScaling, AHeldBasalSecretionIsReplacedByTheLinesIntercept) {
  const std::vector<data_point> data = model_series(pulse_record({40, 150}), 1.0f, 2.0f);
  double sum_model = 0, sum_y = 0;
  for (const data_point& p : data) {
    sum_model += p.FX1;
    sum_y += p.Y;
  }
  const double held_basal = 0.01;
  const double c = held_basal * 45.0 * 1.44269504;
  const double r = sum_y / (sum_model + 24 * c);
  const double intercept = 2.0 - c / r;

  data_set_record record = pulse_record({40, 150}, held_basal, 0.0);
  std::vector<data_point> points = data;
  GANTRELO_SCALE_MODEL(points, record, 1, 24);
  EXPECT_NEAR(record.ANSWER(1), intercept * 0.69314719 / 45.0, 1e-7);
  EXPECT_NEAR(record.ANSWER(6), 1.0, 1e-5);  // the heights r x 1 / r
  EXPECT_EQ(record.ANSWER(2), 0.0);
  for (const data_point& p : points) EXPECT_NEAR(p.FX1 - p.Y, -c / r, 1e-4);
}

TEST(GantreloScaling, NoPulsesChangeNothingAndAnUnusableModelMarksEveryPoint) {
  data_set_record record = pulse_record({});
  std::vector<data_point> points = series(std::vector<float>(24, 2.0f));
  GANTRELO_SCALE_MODEL(points, record, 1, 1);
  EXPECT_EQ(record.ANSWER(1), 0.0);
  EXPECT_NE(points[5].FX1, -1.0E30f);

  data_set_record broken = pulse_record({40});
  broken.ANSWER(4) = 0.0;  // no elimination
  GANTRELO_SCALE_MODEL(points, broken, 1, 24);
  for (const data_point& p : points) EXPECT_EQ(p.FX1, -1.0E30f);
}

TEST(GantreloReport, AnswerLinesLabelAndNumberThePulses) {
  data_set_record record = pulse_record({40, 150});
  record.ANSWER(1) = 0.05;
  record.ANSWER(2) = 12.5;
  const std::vector<std::string> expected = {
      "     5.0000000000E-02  N  BASAL SEC.",   "      12.50000000      N  CONC(T=0)",
      "      5.000000000      N  SEC. SD.",     "      45.00000000      N  HALF-LIFE(1)",
      "      40.00000000      N  POSITION-001", "      1.000000000      N  LogHeight-001",
      "      150.0000000      N  POSITION-002", "      1.000000000      N  LogHeight-002"};
  EXPECT_EQ(gantrelo_answer_lines(record), expected);
  EXPECT_EQ(gantrelo_answer_lines(pulse_record({})).size(), 4u);
}

TEST(GantreloReport, TheLabelAndTheParameterTextCarryTheSevenValues) {
  const std::string label = gantrelo_method_label({});
  EXPECT_EQ(label, "GANTRELO 2 2 2.00000 2.00000 0.00000 50.0000 4.00000");
  CLEAR_GRAPH_OPTIONS();
  const std::vector<std::string> text = gantrelo_parameter_text(label);
  ASSERT_EQ(text.size(), 2u + 8u * 3u + 2u);
  EXPECT_EQ(text[2], "STRING LEFT");
  EXPECT_EQ(text[3], " 0.10      10.250     0. 0");
  EXPECT_EQ(text[4], "GANTRELO");
  EXPECT_EQ(text[text.size() - 4], " 0.10      6.7500     0. 0");
  EXPECT_EQ(text.back(), "CLOSE");
  // At most twenty words, the last at y = 0.75.
  std::string many;
  for (int i = 0; i < 25; ++i) many += "w ";
  const std::vector<std::string> cut = gantrelo_parameter_text(many);
  EXPECT_EQ(cut.size(), 2u + 20u * 3u + 2u);
  EXPECT_EQ(cut[cut.size() - 4], " 0.10     0.75000     0. 0");
}

TEST(GantreloReport, TheResultsBlockReplacesWhatFollowsTheEntryPlot) {
  const std::vector<std::string> graph = {"ALLOCATE", "TEMP_CLOSE", "old block", "CLOSE"};
  EXPECT_EQ(replace_results_block(graph, {"new", "CLOSE"}),
            (std::vector<std::string>{"ALLOCATE", "TEMP_CLOSE", "new", "CLOSE"}));
  EXPECT_EQ(replace_results_block({"ALLOCATE", "old"}, {"new"}), (std::vector<std::string>{"new"}));

  std::vector<data_point> points = series({1, 2});
  points[0].FX3 = 0.0f;
  points[1].FX3 = 1.0f;
  CLEAR_GRAPH_OPTIONS();
  const std::vector<std::string> curve = gantrelo_results_curve(points, 0.0f, 100.0f);
  EXPECT_EQ(curve, (std::vector<std::string>{"#CHECKED \"Show Gantrelo Results\"", "#IFCHECKED \"Show Gantrelo Results\"",
                                             "CURVE", "          2 1", "      0.0000         94.000    ",
                                             "      10.000         98.000    ", "#ENDIF"}));
}

// A point of REPS replicates weighs REPS - 1 in the pooled SD of a step: from
// 10 (2 replicates, DY 1) to 6.2 (3 replicates, DY 0.2) ten minutes later at
// a half-life of 50, the pooled SD is sqrt((1 + 2 x 0.04) / 3) = 0.6 and
// t = (8.7055 - 6.2) / 0.6 = 4.18 passes 4; from 10 to 6.4, t = 3.84 does not.
TEST(GantreloOutliers, AStepPoolsItsPointsWeighedByReplicatesLessOne) {
  for (const float last : {6.2f, 6.4f}) {
    std::vector<data_point> points = series({10.0f, last});
    points[0].DY = 1.0f;
    points[1].DY = 0.2f;
    points[1].REPS = 3;
    const std::vector<int> expected = last == 6.2f ? std::vector<int>{2} : std::vector<int>{};
    EXPECT_EQ(find_gantrelo_outliers(points, 50.0f, 4.0f).questionable, expected) << last;
  }
}

}  // namespace
}  // namespace tervalix
