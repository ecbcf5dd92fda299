// The program's one uniform random generator, seeded from the clock at
// start-up (TERVALIX_SEED in the environment, or a test, fixes the seed), and
// the generator of its kind that a computation may own. The program's
// generator is its session's: the computations of the core draw only from a
// generator their caller hands them.
#pragma once

#include <cstdint>
#include <string>

namespace tervalix {

// Seeds from TERVALIX_SEED when set, else from the clock.
void SEED_RANDOM_FROM_CLOCK();
void seed_random(std::uint64_t seed);
// A uniform number in [0, 1); never 1.0.
double UNIFORM_RANDOM();
// The same in single precision: a float in [0, 1) that is never 1.0f (a double
// draw rounded to float could be).
float uniform_random_float();
// The generator's state, for a caller that draws ahead for work it may then
// drop, and goes back to where the work it keeps left the generator.
struct random_state {
  std::uint64_t words[4];
};
random_state save_random_state();
void restore_random_state(const random_state& saved);
// A generator of the program's kind that its caller owns and hands to the
// computations that draw: seeded alike, it draws the program's sequence,
// and a copy of it goes back to where it was.
struct random_generator {
  random_state state;
  explicit random_generator(std::uint64_t seed);
  // As UNIFORM_RANDOM.
  double uniform();
  // As uniform_random_float.
  float uniform_float();
};
// The program's one generator, which UNIFORM_RANDOM draws from: the current
// session's.
random_generator& program_generator();
// A uniform float in [0, 1) from a stream the caller owns (its state, seeded
// by the caller), for work that must draw without touching the program's
// generator, such as work that runs beside other work on several threads.
float uniform_float_from(std::uint64_t& stream);
// 20 random capital letters A to Y for scratch file names. It draws 20
// numbers from the generator, but the names cannot be foretold from its seed.
std::string RANDOM_NAME_20();

}  // namespace tervalix
