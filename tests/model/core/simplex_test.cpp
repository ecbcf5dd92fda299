// Downhill simplex: start simplex rules, count rules, stop requests, the
// count limit, and the minima scipy's Nelder-Mead finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/core/simplex.h"
#include "model_fixture.h"
#include "numeric_text/random.h"

namespace tervalix {
namespace {

// The generator the simplex draws from here, seeded by each test as it needs.
random_generator& generator() {
  static random_generator drawn(0);
  return drawn;
}
void seed_generator(std::uint64_t seed) { generator() = random_generator(seed); }

// An objective that records every point and value, and asks to stop at a
// given call.
struct recording_objective {
  explicit recording_objective(std::function<double(std::span<const double>)> function, int stop_at = 0)
      : f(std::move(function)), stop_at_call(stop_at) {}
  std::function<double(std::span<const double>)> f;
  int stop_at_call = 0;
  std::vector<std::vector<double>> points;
  std::vector<double> values;

  simplex_objective callable() {
    return [this](std::span<const double> x, int& stop) {
      stop = 0;
      points.emplace_back(x.begin(), x.end());
      if (static_cast<int>(points.size()) == stop_at_call) {
        stop = 1;
        values.push_back(0.0);
        return 0.0;
      }
      values.push_back(f(x));
      return values.back();
    };
  }
  int calls() const { return static_cast<int>(points.size()); }
};

std::vector<std::string> labels_by_number(std::initializer_list<std::pair<int, const char*>> named) {
  std::vector<std::string> labels(20, std::string(13, ' '));
  for (const auto& [k, text] : named) labels[k - 1] = text;
  return labels;
}

bool in_step_range(double r) { return (r >= 0.5 && r < 1.5) || (r >= -0.75 && r < -0.25); }

TEST(SimplexRandomStep, TwoBandsAndScale) {
  seed_generator(11);
  int negative = 0;
  for (int i = 0; i < 3000; ++i) {
    const float r = SIMPLEX_RANDOM_STEP(1.0f, generator());
    ASSERT_TRUE(in_step_range(r)) << r;
    if (r < 0.0f) ++negative;
    const float scaled = SIMPLEX_RANDOM_STEP(4.0f, generator());
    ASSERT_TRUE(in_step_range(scaled / 4.0f)) << scaled;
  }
  EXPECT_NEAR(negative / 3000.0, 1.0 / 3.0, 0.04);
}

TEST(SimplexSetup, StartVerticesFollowParameterKinds) {
  const auto labels = labels_by_number({{4, "HALF-LIFE(1)"}, {5, "FRACTION(2)"}, {6, "half-life(2)"},
                                        {7, "FRACTION(3)"}, {8, "POSITION-1"}, {9, "LogHEIGHT-1"},
                                        {10, "LogHEIGHT-2"}});
  const std::vector<int> numbers = {1, 2, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<double> x0 = {2.0, 0.0, 50.0, 0.5, 30.0, 0.49, 100.0, 1.2, 0.0};
  const int n = static_cast<int>(x0.size());
  for (float dt : {1.5f, 4.0f}) {
    const double position_scale = std::max(1.0, 0.5 * dt);
    for (int seed = 1; seed <= 40; ++seed) {
      seed_generator(seed);
      recording_objective objective([](std::span<const double>) { return 1.0; }, n + 1);
      int stop = 0, count = -1;
      SIMPLEX_SETUP(n, x0, numbers, labels, objective.callable(), stop, count, dt, generator());
      ASSERT_EQ(objective.calls(), n + 1);  // the stop at the last start vertex ends the fit
      EXPECT_EQ(stop, 1);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(objective.points[n], x0);  // vertex n+1 is the start point
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (j != i) {
            ASSERT_EQ(objective.points[i][j], x0[j]);
          }
      auto moved = [&](int j) { return objective.points[j][j]; };
      EXPECT_TRUE(in_step_range((moved(0) / 2.0 - 1.0) / 0.2)) << moved(0);
      EXPECT_EQ(moved(1), 0.0);   // a zero under a relative rule stays 0
      EXPECT_TRUE(in_step_range((moved(2) / 50.0 - 1.0) / 0.2)) << moved(2);
      EXPECT_TRUE(moved(3) > 0.1 - 1e-6 && moved(3) <= 0.3 + 1e-6) << moved(3);  // 0.5 is lowered
      EXPECT_EQ(moved(4), 30.0);  // labels are compared with case
      EXPECT_TRUE(moved(5) >= 0.69 - 1e-6 && moved(5) < 0.89 + 1e-6) << moved(5);  // 0.49 is raised
      EXPECT_TRUE(in_step_range((moved(6) - 100.0) / position_scale)) << moved(6);
      EXPECT_TRUE(in_step_range((moved(7) / 1.2 - 1.0) / 0.2)) << moved(7);
      EXPECT_EQ(moved(8), 0.0);
    }
  }
}

TEST(SimplexSetup, StopRequests) {
  const auto labels = labels_by_number({});
  const std::vector<int> numbers = {1, 2, 3};
  const std::vector<double> x0 = {1.0, 2.0, 3.0};
  auto bowl = [](std::span<const double> x) { return 1.0 + x[0] * x[0] + x[1] * x[1] + x[2] * x[2]; };
  struct row { int stop_at; int calls; int count; };
  // During the start simplex: the fit ends there. At the first reflection
  // (call n+2): count 2 and no final evaluation.
  for (const row& r : {row{2, 2, 0}, row{5, 5, 2}}) {
    seed_generator(3);
    recording_objective objective(bowl, r.stop_at);
    int stop = 0, count = -1;
    SIMPLEX_SETUP(3, x0, numbers, labels, objective.callable(), stop, count, 1.0f, generator());
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(objective.calls(), r.calls);
    EXPECT_EQ(count, r.count);
  }
}

TEST(SimplexMinimise, FirstTrialOfEqualValuesReflectsVertexTwo) {
  // All values equal: lo = n+1, hi = 2, nhi = 1; the reflection of vertex 2
  // through the centroid of vertices 1 and 3 is P1 + P3 - P2.
  simplex_vertices s(2);
  const double rows[3][2] = {{1.0, 0.0}, {0.0, 1.0}, {2.0, 3.0}};
  for (int i = 1; i <= 3; ++i) {
    s.at(i, 1) = rows[i - 1][0];
    s.at(i, 2) = rows[i - 1][1];
    s.value(i) = 5.0;
  }
  recording_objective objective([](std::span<const double>) { return 5.0; }, 1);
  int stop = 0, count = -1;
  SIMPLEX_MINIMISE(s, kSimplexTolerance, objective.callable(), stop, count);
  ASSERT_EQ(objective.calls(), 1);
  EXPECT_EQ(objective.points[0], (std::vector<double>{3.0, 2.0}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(s.at(2, 1), 0.0);  // the simplex is untouched by the stopped trial
}

struct minimum_case {
  const char* name;
  std::function<double(std::span<const double>)> f;
  std::vector<double> x0;
  std::vector<int> numbers;
  std::vector<std::string> labels;
};

std::vector<double> scipy_minimum(const std::string& name) {
  std::ifstream in(model_testing::test_file("reference/simplex_minima.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key != name) continue;
    std::vector<double> x;
    double v;
    while (words >> v) x.push_back(v);
    return x;
  }
  ADD_FAILURE() << "no scipy minimum for " << name;
  return {};
}

TEST(SimplexSetup, ReachesScipyMinimaWithCountRules) {
  const double centre[6] = {1.0, -2.0, 3.0, 0.5, 10.0, -4.0};
  const double weights[6] = {1.0, 2.0, 0.5, 3.0, 1.5, 4.0};
  const minimum_case cases[] = {
      {"rosenbrock",
       [](std::span<const double> x) { return 100.0 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1.0 - x[0], 2); },
       {-1.2, 1.0}, {1, 2}, labels_by_number({})},
      {"quadratic",
       [&](std::span<const double> x) {
         double sum = 1.0;
         for (int j = 0; j < 6; ++j) sum += weights[j] * (x[j] - centre[j]) * (x[j] - centre[j]);
         return sum;
       },
       {2.0, -1.0, 2.0, 1.0, 12.0, -3.0}, {1, 2, 3, 4, 5, 6},
       labels_by_number({{4, "HALF-LIFE(1)"}, {5, "POSITION-1"}, {6, "LogHEIGHT-1"}})},
  };
  for (const minimum_case& c : cases) {
    const std::vector<double> expected = scipy_minimum(c.name);
    const int n = static_cast<int>(c.x0.size());
    for (int seed : {1, 2, 3}) {
      seed_generator(seed);
      recording_objective objective(c.f);
      int stop = 0, count = -1;
      SIMPLEX_SETUP(n, c.x0, c.numbers, c.labels, objective.callable(), stop, count, 2.0f, generator());
      EXPECT_EQ(stop, 0);
      ASSERT_EQ(expected.size(), c.x0.size());
      const std::vector<double>& best = objective.points.back();  // the final call is at the best vertex
      for (int j = 0; j < n; ++j) EXPECT_NEAR(best[j], expected[j], 1e-4) << c.name << " seed " << seed << " j " << j;
      EXPECT_EQ(objective.values.back(), *std::min_element(objective.values.begin(), objective.values.end()));
      if (c.name == std::string("quadratic")) {
        EXPECT_LT(count, kSimplexCountLimit);
      }

      // One search alone: without a stop, its count is every call but the
      // final one. (Rosenbrock's minimum of 0 keeps the relative value spread
      // large, so that run may end on the count limit instead.)
      seed_generator(seed);
      simplex_vertices s = simplex_start_vertices(n, c.x0, c.numbers, c.labels, 2.0f, generator());
      recording_objective search(c.f);
      const simplex_objective f = search.callable();
      for (int i = 1; i <= n + 1; ++i) s.value(i) = f(s.row(i), stop);
      SIMPLEX_MINIMISE(s, kSimplexTolerance, search.callable(), stop, count);
      EXPECT_EQ(count, search.calls() - (n + 1) - 1) << c.name;
      EXPECT_EQ(search.points.back(), std::vector<double>(s.row(1).begin(), s.row(1).end()));
    }
  }
}

// A long valley: the sum of the parameters is held tightly, their spread
// loosely. A search's spread falls below the tolerance far from the
// minimum; the restarts from the best vertex reach it, each counting its
// own evaluations.
TEST(SimplexSetup, RestartsReachTheMinimumOfAValley) {
  constexpr int n = 8;
  auto valley = [](std::span<const double> x) {
    double sum = 0.0, value = 1.0;
    for (int j = 0; j < n; ++j) {
      sum += x[j] - (j + 1);
      value += 0.01 * (x[j] - (j + 1)) * (x[j] - (j + 1));
    }
    return value + 100.0 * sum * sum;
  };
  std::vector<double> x0(n);
  std::vector<int> numbers(n);
  for (int j = 0; j < n; ++j) {
    x0[j] = 2.0 * (j + 1);
    numbers[j] = j + 4;
  }
  const auto labels = labels_by_number({{4, "HALF-LIFE(1)"}, {5, "HALF-LIFE(2)"}, {6, "HALF-LIFE(3)"},
                                        {7, "HALF-LIFE(4)"}, {8, "HALF-LIFE(5)"}, {9, "HALF-LIFE(6)"},
                                        {10, "HALF-LIFE(7)"}, {11, "HALF-LIFE(8)"}});
  int searches_stopping_short = 0;
  for (int seed : {1, 2, 3}) {
    seed_generator(seed);
    simplex_vertices one = simplex_start_vertices(n, x0, numbers, labels, 1.0f, generator());
    recording_objective search(valley);
    int stop = 0, count = -1;
    for (int i = 1; i <= n + 1; ++i) one.value(i) = search.callable()(one.row(i), stop);
    SIMPLEX_MINIMISE(one, kSimplexTolerance, search.callable(), stop, count);
    if (one.value(1) > 1.01) ++searches_stopping_short;

    seed_generator(seed);
    recording_objective objective(valley);
    SIMPLEX_SETUP(n, x0, numbers, labels, objective.callable(), stop, count, 1.0f, generator());
    EXPECT_EQ(stop, 0);
    EXPECT_LT(count, kSimplexCountLimit);
    EXPECT_LT(count, objective.calls() - (n + 1) - 1);  // the last search's count only
    EXPECT_NEAR(objective.values.back(), 1.0, 1e-4) << "seed " << seed;
    for (int j = 0; j < n; ++j) EXPECT_NEAR(objective.points.back()[j], j + 1.0, 0.05) << "seed " << seed;
    EXPECT_EQ(objective.values.back(), *std::min_element(objective.values.begin(), objective.values.end()));
  }
  EXPECT_GE(searches_stopping_short, 2);
}

// A log height of 0 stays where it is in the start simplex (the relative
// rule); the restarts move it, from a step of a log height of 0.1.
TEST(SimplexSetup, RestartsMoveALogHeightOfZero) {
  const auto labels = labels_by_number({{5, "POSITION-1"}, {6, "LogHEIGHT-1"}});
  auto bowl = [](std::span<const double> x) { return 1.0 + (x[0] - 100.0) * (x[0] - 100.0) + (x[1] - 0.5) * (x[1] - 0.5); };
  for (int seed : {1, 2, 3}) {
    seed_generator(seed);
    recording_objective objective(bowl);
    int stop = 0, count = -1;
    SIMPLEX_SETUP(2, std::vector<double>{98.0, 0.0}, std::vector<int>{5, 6}, labels, objective.callable(), stop, count,
                  1.0f, generator());
    EXPECT_EQ(objective.points[1][1], 0.0);  // the start simplex's vertex of the log height
    EXPECT_NEAR(objective.points.back()[0], 100.0, 1e-3) << "seed " << seed;
    EXPECT_NEAR(objective.points.back()[1], 0.5, 1e-3) << "seed " << seed;
  }
}

// Restarts draw from the minimisation's own stream: the program's generator
// is left where the start simplex left it, and the same seed gives the same
// minimisation.
TEST(SimplexSetup, RestartsDrawNothingFromTheProgramGenerator) {
  auto bowl = [](std::span<const double> x) { return 1.0 + (x[0] - 3.0) * (x[0] - 3.0) + (x[1] - 1.0) * (x[1] - 1.0); };
  const std::vector<double> x0 = {1.0, 2.0};
  const std::vector<int> numbers = {1, 2};
  seed_generator(21);
  simplex_vertices s = simplex_start_vertices(2, x0, numbers, labels_by_number({}), 1.0f, generator());
  const random_state after_start = generator().state;
  recording_objective first(bowl);
  int stop = 0, count = -1;
  minimise_from_start(s, first.callable(), stop, count, {});
  const random_state after_minimise = generator().state;
  EXPECT_TRUE(std::equal(std::begin(after_start.words), std::end(after_start.words), after_minimise.words));

  seed_generator(21);
  recording_objective again(bowl);
  SIMPLEX_SETUP(2, x0, numbers, labels_by_number({}), again.callable(), stop, count, 1.0f, generator());
  EXPECT_EQ(first.points, again.points);
}

TEST(SimplexSetup, ParametersZeroAtBothVerticesDoNotBlockConvergence) {
  seed_generator(5);
  recording_objective objective([](std::span<const double> x) { return 1.0 + (x[0] - 2.0) * (x[0] - 2.0); });
  int stop = 0, count = -1;
  const std::vector<double> x0 = {1.0, 0.0};
  SIMPLEX_SETUP(2, x0, std::vector<int>{1, 2}, labels_by_number({}), objective.callable(), stop, count, 1.0f,
                generator());
  EXPECT_LT(count, kSimplexCountLimit);
  EXPECT_NEAR(objective.points.back()[0], 2.0, 1e-4);
  EXPECT_EQ(objective.points.back()[1], 0.0);
}

TEST(SimplexSetup, OneParameterAndCountLimit) {
  seed_generator(8);
  recording_objective parabola([](std::span<const double> x) { return 1.0 + (x[0] - 3.0) * (x[0] - 3.0); });
  int stop = 0, count = -1;
  SIMPLEX_SETUP(1, std::vector<double>{1.0}, std::vector<int>{1}, labels_by_number({}), parabola.callable(), stop,
                count, 1.0f, generator());
  EXPECT_NEAR(parabola.points.back()[0], 3.0, 1e-4);

  // A noisy objective never converges: a search ends on the count limit with
  // one last call at the best vertex; the minimisation ends after its last
  // restart, though every restart lowers the value it starts from.
  std::mt19937 noise(17);
  recording_objective noisy([&noise](std::span<const double>) { return std::uniform_real_distribution<>(1.0, 2.0)(noise); });
  const int n = 3;
  const std::vector<double> x0 = {1.0, 2.0, 3.0};
  const std::vector<int> numbers = {1, 2, 3};
  simplex_vertices s = simplex_start_vertices(n, x0, numbers, labels_by_number({}), 1.0f, generator());
  const simplex_objective f = noisy.callable();
  for (int i = 1; i <= n + 1; ++i) s.value(i) = f(s.row(i), stop);
  SIMPLEX_MINIMISE(s, kSimplexTolerance, f, stop, count);
  EXPECT_GE(count, kSimplexCountLimit);
  EXPECT_LE(count, kSimplexCountLimit + n + 1);
  const auto lowest = std::min_element(noisy.values.begin(), noisy.values.end() - 1);
  EXPECT_EQ(noisy.points.back(), noisy.points[lowest - noisy.values.begin()]);

  long calls = 0;
  const simplex_objective counted_noise = [&](std::span<const double>, int& stop_flag) {
    stop_flag = 0;
    ++calls;
    return std::uniform_real_distribution<>(1.0, 2.0)(noise);
  };
  SIMPLEX_SETUP(n, x0, numbers, labels_by_number({}), counted_noise, stop, count, 1.0f, generator());
  EXPECT_GE(count, kSimplexCountLimit);
  EXPECT_LE(calls, (kSimplexRestartLimit + 1) * (kSimplexCountLimit + 2 * n + 3));
}

TEST(SimplexSetup, ParameterCountOutsideRangeDoesNothing) {
  recording_objective objective([](std::span<const double>) { return 1.0; });
  int stop = 0, count = -1;
  SIMPLEX_SETUP(0, std::vector<double>{}, std::vector<int>{}, labels_by_number({}), objective.callable(), stop, count,
                1.0f, generator());
  EXPECT_EQ(count, 0);
  SIMPLEX_SETUP(201, std::vector<double>(201, 1.0), std::vector<int>(201, 1), labels_by_number({}),
                objective.callable(), stop, count, 1.0f, generator());
  EXPECT_EQ(objective.calls(), 0);
}

// A polish sees the start first, then the best vertex of every search; the
// minimisation ends at the lowest point either met, and a stop asked for
// while the start is polished ends it before any search.
TEST(SimplexSetup, APolishTakesTheStartAndEachSearchsBestVertex) {
  auto bowl = [](std::span<const double> x) { return 1.0 + (x[0] - 3.0) * (x[0] - 3.0) + (x[1] - 1.0) * (x[1] - 1.0); };
  const std::vector<double> x0 = {1.0, 2.0};
  const std::vector<int> numbers = {1, 2};
  std::vector<std::vector<double>> polished;
  const simplex_polish to_the_bottom = [&](std::span<double> x, int&) {
    polished.emplace_back(x.begin(), x.end());
    x[0] = 3.0;
    x[1] = 1.0;
    return 1.0;
  };
  seed_generator(5);
  simplex_vertices s = simplex_start_vertices(2, x0, numbers, labels_by_number({}), 1.0f, generator());
  recording_objective objective(bowl);
  int stop = 0, count = -1;
  minimise_from_start(s, objective.callable(), stop, count, to_the_bottom);
  ASSERT_GE(polished.size(), 2u);
  EXPECT_EQ(polished[0], x0);
  EXPECT_EQ(s.value(1), 1.0);
  EXPECT_EQ(s.at(1, 1), 3.0);
  EXPECT_EQ(s.at(1, 2), 1.0);
  EXPECT_GT(count, 0);

  seed_generator(5);
  simplex_vertices again = simplex_start_vertices(2, x0, numbers, labels_by_number({}), 1.0f, generator());
  recording_objective unused(bowl);
  stop = 0;
  minimise_from_start(again, unused.callable(), stop, count, [](std::span<double>, int& asked) {
    asked = 1;
    return HUGE_VAL;
  });
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(unused.points.empty());
}

}  // namespace
}  // namespace tervalix
