// The program's one generator, kept by the session: seeded at start-up from
// TERVALIX_SEED or the clock, it gives every draw the program makes, so that
// a session started with the same seed draws the same numbers.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "session/core/session.h"
#include "numeric_text/random.h"

namespace tervalix {

namespace {

// The generator's place before any seed.
struct program_random {
  random_generator generator = [] {
    random_generator g(0);
    g.state = {{0x9E3779B97F4A7C15ULL, 0xBF58476D1CE4E5B9ULL, 0x94D049BB133111EBULL, 1ULL}};
    return g;
  }();
};

// A generator of this process alone, seeded from the operating system's
// entropy: no seed given to the program reaches it. It is the process's, as
// its draws hold nothing a session could replay.
std::mt19937& secret_generator() {
  static std::mt19937 generator(std::random_device{}());
  return generator;
}

}  // namespace

random_generator& program_generator() { return session_part<program_random>().generator; }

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

float uniform_random_float() { return program_generator().uniform_float(); }

random_state save_random_state() { return program_generator().state; }

void restore_random_state(const random_state& saved) { program_generator().state = saved; }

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
