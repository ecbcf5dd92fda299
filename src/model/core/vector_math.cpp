// On x86-64 glibc's vector math library (libmvec) takes two values at a
// time with SSE2, or four with AVX2 where the processor has it; elsewhere
// the scalar functions serve. A partial group is padded, and each lane is
// computed on its own, so a value does not depend on its neighbours.
#include "model/core/vector_math.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__x86_64__) && defined(__GLIBC__)
#include <immintrin.h>
extern "C" __m128d _ZGVbN2v_erfc(__m128d);
extern "C" __m128d _ZGVbN2v_exp(__m128d);
extern "C" __m256d _ZGVdN4v_erfc(__m256d);
extern "C" __m256d _ZGVdN4v_exp(__m256d);
#define TERVALIX_VECTOR_MATH 1
#endif

namespace tervalix {
namespace {

#if TERVALIX_VECTOR_MATH

// The processor's, probed once for the process.
bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

// F over x four values at a time, the last group padded with zeros.
template <__m256d (*F)(__m256d)>
[[gnu::target("avx2")]] void four_at_a_time(std::span<const double> x, std::span<double> out) {
  std::size_t i = 0;
  for (; i + 4 <= x.size(); i += 4) _mm256_storeu_pd(&out[i], F(_mm256_loadu_pd(&x[i])));
  if (i == x.size()) return;
  std::array<double, 4> rest{};
  std::copy(x.begin() + static_cast<std::ptrdiff_t>(i), x.end(), rest.begin());
  _mm256_storeu_pd(rest.data(), F(_mm256_loadu_pd(rest.data())));
  std::copy_n(rest.begin(), x.size() - i, out.begin() + static_cast<std::ptrdiff_t>(i));
}

// F over x two values at a time, a last single value padded with zero.
template <__m128d (*F)(__m128d)>
void two_at_a_time(std::span<const double> x, std::span<double> out) {
  std::size_t i = 0;
  for (; i + 2 <= x.size(); i += 2) _mm_storeu_pd(&out[i], F(_mm_loadu_pd(&x[i])));
  if (i < x.size()) out[i] = _mm_cvtsd_f64(F(_mm_set_sd(x[i])));
}

template <__m256d (*Four)(__m256d), __m128d (*Two)(__m128d)>
void in_groups(std::span<const double> x, std::span<double> out) {
  if (has_avx2()) return four_at_a_time<Four>(x, out);
  two_at_a_time<Two>(x, out);
}

}  // namespace

void erfc_values(std::span<const double> x, std::span<double> out) { in_groups<_ZGVdN4v_erfc, _ZGVbN2v_erfc>(x, out); }
void exp_values(std::span<const double> x, std::span<double> out) { in_groups<_ZGVdN4v_exp, _ZGVbN2v_exp>(x, out); }

#else

template <double (*F)(double)>
void each(std::span<const double> x, std::span<double> out) {
  std::transform(x.begin(), x.end(), out.begin(), F);
}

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
