// The program's one uniform generator: xoshiro256** seeded through splitmix64.
// Doubles take the top 53 bits and floats the top 24, scaled by a power of two,
// so neither can ever reach 1.0.
#include "session/random.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>
#include <cstdlib>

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

std::uint64_t next_bits() { return next_bits(program_generator().state.words); }

}  // namespace

random_generator::random_generator(std::uint64_t seed) {
  for (std::uint64_t& word : state.words) word = splitmix64(seed);
}

double random_generator::uniform() { return static_cast<double>(next_bits(state.words) >> 11) * 0x1.0p-53; }

random_generator& program_generator() {
  static random_generator generator = [] {
    random_generator g(0);
    g.state = {{0x9E3779B97F4A7C15ULL, 0xBF58476D1CE4E5B9ULL, 0x94D049BB133111EBULL, 1ULL}};
    return g;
  }();
  return generator;
}

void seed_random(std::uint64_t seed) { program_generator() = random_generator(seed); }

void SEED_RANDOM_FROM_CLOCK() {
  if (const char* fixed = std::getenv("TERVALIX_SEED"); fixed != nullptr && *fixed != '\0') {
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(fixed, &end, 10);
    if (*end == '\0') {
      seed_random(seed);
      return;
    }
  }
  // Instances started in the same tick still differ by their process id.
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  seed_random(static_cast<std::uint64_t>(ticks) ^ (static_cast<std::uint64_t>(getpid()) << 40));
}

double UNIFORM_RANDOM() { return program_generator().uniform(); }

float uniform_random_float() { return static_cast<float>(next_bits() >> 40) * 0x1.0p-24f; }

float uniform_float_from(std::uint64_t& stream) { return static_cast<float>(splitmix64(stream) >> 40) * 0x1.0p-24f; }

random_state save_random_state() { return program_generator().state; }

void restore_random_state(const random_state& saved) { program_generator().state = saved; }

namespace {

// A generator of this process alone, seeded from the operating system's
// entropy: no seed given to the program reaches it. It is the process's, as
// its draws hold nothing a session could replay.
std::mt19937& secret_generator() {
  static std::mt19937 generator(std::random_device{}());
  return generator;
}

}  // namespace

std::string RANDOM_NAME_20() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uniform_int_distribution<int> shift(0, 24);
  std::string name(20, 'A');
  for (char& letter : name) {
    const int k = std::clamp(static_cast<int>(25.0 * UNIFORM_RANDOM() + 1.0), 1, 26);
    // Each letter is the generator's, shifted by a secret amount among the
    // 25: the generator draws as it always did, so a fixed seed still gives
    // the same numbers everywhere else, but no one can foretell a name and
    // put a file or a link there before it is made.
    letter = kLetters[(k - 1 + shift(secret_generator())) % 25];
  }
  return name;
}

}  // namespace tervalix
