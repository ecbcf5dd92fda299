// On x86-64 glibc's vector math library (libmvec) takes two values at a
// time with SSE2, or four with AVX2 where the processor has it; elsewhere,
// or where the library does not open, the scalar functions serve. The
// library is opened when values are first asked for, so that a run that
// evaluates no model does not load it. A partial group is padded, and each
// lane is computed on its own, so a value does not depend on its neighbours.
#include "model/core/vector_math.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__x86_64__) && defined(__GLIBC__)
#include <dlfcn.h>
#include <immintrin.h>
#define TERVALIX_VECTOR_MATH 1
#endif

namespace tervalix {
namespace {

template <double (*F)(double)>
void each(std::span<const double> x, std::span<double> out) {
  std::transform(x.begin(), x.end(), out.begin(), F);
}

#if TERVALIX_VECTOR_MATH

using two_lanes = __m128d (*)(__m128d);
using four_lanes = __m256d (*)(__m256d);

// The library's functions for this processor, looked up once for the process:
// its four-lane ones where the processor has AVX2, else its two-lane ones.
struct vector_library {
  bool avx2 = false;
  two_lanes erfc2 = nullptr, exp2 = nullptr;
  four_lanes erfc4 = nullptr, exp4 = nullptr;
  bool opened() const { return erfc2 && exp2 && erfc4 && exp4; }
};

template <class Function>
Function versioned(void* library, const char* name, const char* version) {
  return reinterpret_cast<Function>(dlvsym(library, name, version));
}

vector_library open_vector_library() {
  vector_library functions;
  // Never closed: its functions serve until the process ends.
  void* library = dlopen("libmvec.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return functions;
  functions.avx2 = __builtin_cpu_supports("avx2");
  functions.erfc2 = versioned<two_lanes>(library, "_ZGVbN2v_erfc", "GLIBC_2.35");
  functions.exp2 = versioned<two_lanes>(library, "_ZGVbN2v_exp", "GLIBC_2.22");
  functions.erfc4 = versioned<four_lanes>(library, "_ZGVdN4v_erfc", "GLIBC_2.35");
  functions.exp4 = versioned<four_lanes>(library, "_ZGVdN4v_exp", "GLIBC_2.22");
  return functions;
}

const vector_library& vector_functions() {
  static const vector_library functions = open_vector_library();
  return functions;
}

// f over x four values at a time, the last group padded with zeros.
[[gnu::target("avx2")]] void four_at_a_time(four_lanes f, std::span<const double> x, std::span<double> out) {
  std::size_t i = 0;
  for (; i + 4 <= x.size(); i += 4) _mm256_storeu_pd(&out[i], f(_mm256_loadu_pd(&x[i])));
  if (i == x.size()) return;
  std::array<double, 4> rest{};
  std::copy(x.begin() + static_cast<std::ptrdiff_t>(i), x.end(), rest.begin());
  _mm256_storeu_pd(rest.data(), f(_mm256_loadu_pd(rest.data())));
  std::copy_n(rest.begin(), x.size() - i, out.begin() + static_cast<std::ptrdiff_t>(i));
}

// f over x two values at a time, a last single value padded with zero.
void two_at_a_time(two_lanes f, std::span<const double> x, std::span<double> out) {
  std::size_t i = 0;
  for (; i + 2 <= x.size(); i += 2) _mm_storeu_pd(&out[i], f(_mm_loadu_pd(&x[i])));
  if (i < x.size()) out[i] = _mm_cvtsd_f64(f(_mm_set_sd(x[i])));
}

template <four_lanes vector_library::*Four, two_lanes vector_library::*Two, double (*F)(double)>
void in_groups(std::span<const double> x, std::span<double> out) {
  const vector_library& library = vector_functions();
  if (!library.opened()) return each<F>(x, out);
  if (library.avx2) return four_at_a_time(library.*Four, x, out);
  two_at_a_time(library.*Two, x, out);
}

}  // namespace

void erfc_values(std::span<const double> x, std::span<double> out) {
  in_groups<&vector_library::erfc4, &vector_library::erfc2, std::erfc>(x, out);
}
void exp_values(std::span<const double> x, std::span<double> out) {
  in_groups<&vector_library::exp4, &vector_library::exp2, std::exp>(x, out);
}

#else

}  // namespace

void erfc_values(std::span<const double> x, std::span<double> out) { each<std::erfc>(x, out); }
void exp_values(std::span<const double> x, std::span<double> out) { each<std::exp>(x, out); }

#endif

double erfc_value(double x) {
  // A whole group: the value is the one it would have among others.
  std::array<double, 4> values{x};
  erfc_values(values, values);
  return values[0];
}

}  // namespace tervalix
