// The uniform generator: reproducible seeds, draws below 1, scratch names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "numeric_text/random.h"

namespace tervalix {
namespace {

// Each call moves the shared generator on by count draws, so two calls give equal lists only when
// the same seed is set before both.
std::vector<double> draws(int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(UNIFORM_RANDOM());
  return values;
}

TEST(Random, ASeedFixesTheSequenceAndTheEnvironmentCanGiveIt) {
  seed_random(42);
  const std::vector<double> first = draws(5);
  seed_random(42);
  EXPECT_EQ(draws(5), first);
  seed_random(43);
  EXPECT_NE(draws(5), first);

  ::setenv("TERVALIX_SEED", "42", 1);
  // While TERVALIX_SEED is set it takes the place of the clock, so this must match
  // seed_random(42); the variable is removed before the next call to let the clock decide.
  SEED_RANDOM_FROM_CLOCK();
  EXPECT_EQ(draws(5), first);
  ::unsetenv("TERVALIX_SEED");
  SEED_RANDOM_FROM_CLOCK();
  EXPECT_NE(draws(5), first);
}

TEST(Random, DrawsStayInTheHalfOpenUnitInterval) {
  seed_random(1);
  double low = 1.0, high = 0.0;
  for (int i = 0; i < 200000; ++i) {
    const double u = UNIFORM_RANDOM();
    // The float draw needs its own check: a double just below 1 can round up to 1.0f when
    // narrowed.
    const float f = uniform_random_float();
    ASSERT_TRUE(u >= 0.0 && u < 1.0);
    ASSERT_TRUE(f >= 0.0f && f < 1.0f);
    low = std::min(low, u);
    high = std::max(high, u);
  }
  // About 200 of the 200000 doubles should fall below 0.001 and as many above 0.999, so a miss
  // means the range is not filled.
  EXPECT_LT(low, 0.001);
  EXPECT_GT(high, 0.999);
}

TEST(Random, NamesAreTwentyLettersFromAToY) {
  seed_random(5);
  std::set<char> seen;
  // 500 names hold 10000 letters, some 400 for each of the 25, so a letter that can occur will
  // practically surely be seen.
  for (int i = 0; i < 500; ++i) {
    const std::string name = RANDOM_NAME_20();
    ASSERT_EQ(name.size(), 20u);
    seen.insert(name.begin(), name.end());
  }
  EXPECT_EQ(seen.size(), 25u);
  EXPECT_EQ(*seen.begin(), 'A');
  EXPECT_EQ(*seen.rbegin(), 'Y');
}

// Scratch names cannot be foretold from the seed: the same seed gives other
// names in every run (here, every call), while the generator's numbers are
// those the seed makes.
TEST(Random, NamesAreNotTheSeedsToForetell) {
  std::string names[2];
  double next[2];
  for (int run = 0; run < 2; ++run) {
    seed_random(5);
    // The name is taken between seeding and drawing, so equal numbers afterwards show that its
    // unpredictable letters do not disturb the seeded sequence.
    names[run] = RANDOM_NAME_20();
    next[run] = UNIFORM_RANDOM();
  }
  EXPECT_NE(names[0], names[1]);
  EXPECT_EQ(next[0], next[1]);
}

TEST(Random, DrawsAfterARestoredStateRepeat) {
  seed_random(12);
  // One draw first, so that the saved state lies within the sequence and not at its seed.
  UNIFORM_RANDOM();
  const random_state saved = save_random_state();
  const double first = UNIFORM_RANDOM();
  const float second = uniform_random_float();
  // These draws move the generator well past the saved point; without the restore the comparisons
  // below would meet later numbers. The double and the float are then repeated in their first
  // order.
  for (int i = 0; i < 10; ++i) UNIFORM_RANDOM();
  restore_random_state(saved);
  EXPECT_EQ(UNIFORM_RANDOM(), first);
  EXPECT_EQ(uniform_random_float(), second);
}

}  // namespace
}  // namespace tervalix
