// The program's kind of uniform generator: xoshiro256** seeded through
// splitmix64. Doubles take the top 53 bits and floats the top 24, scaled by a
// power of two, so neither can ever reach 1.0. The program's one generator of
// this kind is its session's (program_random.cpp).
#include "numeric_text/random.h"

namespace tervalix {

namespace {

std::uint64_t rotate_left(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t next_bits(std::uint64_t (&state)[4]) {
  const std::uint64_t result = rotate_left(state[1] * 5, 7) * 9;
  const std::uint64_t t = state[1] << 17;
  state[2] ^= state[0];
  state[3] ^= state[1];
  state[1] ^= state[2];
  state[0] ^= state[3];
  state[2] ^= t;
  state[3] = rotate_left(state[3], 45);
  return result;
}

std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

random_generator::random_generator(std::uint64_t seed) {
  for (std::uint64_t& word : state.words) word = splitmix64(seed);
}

double random_generator::uniform() { return static_cast<double>(next_bits(state.words) >> 11) * 0x1.0p-53; }

float random_generator::uniform_float() { return static_cast<float>(next_bits(state.words) >> 40) * 0x1.0p-24f; }

float uniform_float_from(std::uint64_t& stream) { return static_cast<float>(splitmix64(stream) >> 40) * 0x1.0p-24f; }

}  // namespace tervalix
