// Secretion events from a record, greedy coincidence counting and the
// Monte-Carlo distribution of the count.
#include "irregularity/core/concordance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tervalix {
namespace {

TEST(Concordance, EventsComeFromAValidPulseModelOnly) {
  data_set_record record;
  record.INTEGER(3) = 2;
  record.INTEGER(4) = 5;
  record.ANSWER(5) = 10;
  record.ANSWER(6) = 1.5;
  record.ANSWER(7) = 30;
  record.ANSWER(8) = 0.5;
  const std::vector<secretion_event> events = secretion_events(record);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].position, 30);
  EXPECT_EQ(events[1].log_height, 0.5);
  for (auto [count, first] : {std::pair{0, 5}, {-3, 5}, {2, 0}, {2, 198}, {100, 2}, {1000000, 1}}) {
    record.INTEGER(3) = count;
    record.INTEGER(4) = first;
    EXPECT_TRUE(secretion_events(record).empty()) << count << " pulses from " << first;
  }
  record.INTEGER(3) = 2;
  record.INTEGER(4) = 197;  // the last height in ANSWER(200)
  EXPECT_EQ(secretion_events(record).size(), 2u);
}

TEST(Concordance, CountCoincidencesTable) {
  struct coincidence_case {
    const char* name;
    std::vector<float> a, b;
    float lower, upper;
    int count;
    coincidence_pairs pairs;
  };
  const std::vector<coincidence_case> cases{
      {"identical lists", {1, 5, 9}, {1, 5, 9}, -0.5f, 0.5f, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {"lower above upper", {1, 5, 9}, {1, 5, 9}, 0.5f, -0.5f, 0, {}},
      {"bounds included", {10}, {12}, -1, 2, 1, {{0, 0}}},
      {"lower bound included", {10}, {9}, -1, 2, 1, {{0, 0}}},
      {"just outside", {10}, {12.01f}, -1, 2, 0, {}},
      {"greedy in list order", {10, 10.5f}, {11, 9.9f}, -1, 1, 2, {{0, 0}, {1, 1}}},
      {"first taker keeps it", {10, 10.2f}, {10.1f}, -1, 1, 1, {{0, 0}}},
      {"no events", {}, {1}, -1, 1, 0, {}},
  };
  for (const coincidence_case& c : cases) {
    coincidence_pairs pairs;
    EXPECT_EQ(COUNT_COINCIDENCES(c.a, c.b, c.lower, c.upper, &pairs), c.count) << c.name;
    EXPECT_EQ(pairs, c.pairs) << c.name;
  }
}

TEST(Concordance, OneEventEachCoincidesWithTheGeometricProbability) {
  // Two points 0 and 10 give the span -5 .. 15 (S = 20); window +-h with h = 3.
  std::vector<data_point> points(2);
  points[0].X = 0;
  points[1].X = 10;
  const event_span span = event_span_of(points);
  EXPECT_EQ(span.start, -5);
  EXPECT_EQ(span.end, 15);
  std::mt19937_64 generator(11);
  const uniform_source uniform = [&generator] { return std::uniform_real_distribution<double>(0, 1)(generator); };
  const int cycles = 40000;
  const std::vector<double> p = concordance_distribution(1, 1, span, span, -3, 3, cycles, uniform);
  const double expected = 1 - (1 - 3.0 / 20) * (1 - 3.0 / 20);
  const double sigma = std::sqrt(expected * (1 - expected) / cycles);
  EXPECT_NEAR(p[1], expected, 3 * sigma);
  EXPECT_NEAR(p[0] + p[1], 1.0, 1e-12);
}

TEST(Concordance, PearsonCorrelationOfHeights) {
  EXPECT_NEAR(pearson_correlation({1, 2, 3, 4}, {2, 4, 6, 8}), 1.0, 1e-12);
  EXPECT_NEAR(pearson_correlation({1, 2, 3}, {3, 1, 2}), -0.5, 1e-12);
}

// The distribution holds the chance of every count from none to the events
// of the smaller series, and no more: with a window wider than the spans, each
// of two events in A finds one of three in B in every cycle.
TEST(Concordance, TheDistributionEndsAtTheSmallerNumberOfEvents) {
  const event_span span{-5, 15};
  std::mt19937_64 generator(3);
  const uniform_source uniform = [&generator] { return std::uniform_real_distribution<double>(0, 1)(generator); };
  EXPECT_EQ(concordance_distribution(2, 3, span, span, -100, 100, 50, uniform), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(concordance_distribution(3, 2, span, span, -100, 100, 50, uniform), (std::vector<double>{0, 0, 1}));
}

}  // namespace
}  // namespace tervalix
