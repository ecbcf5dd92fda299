// On x86-64 glibc's vector math library (libmvec) takes two values at a
// time with SSE2, or four with AVX2 where the processor has it; elsewhere,
// or where the library does not open, the scalar functions serve. The
// library is opened when values are first asked for, so that a run that
// evaluates no model does not load it. A partial group is padded, and each
// lane is computed on its own, so a value does not depend on its neighbours.
#include "model/core/vector_math.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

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

void each_float_exp(std::span<const float> x, std::span<float> out) {
  std::transform(x.begin(), x.end(), out.begin(), [](float v) { return std::exp(v); });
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

// The C library's expf where the processor has FMA (glibc's, chosen for such
// a processor) takes e^x = 2^(k/32) 2^(r/32) with k the nearest integer to
// 32 x / ln 2: 2^(k/32) from a table of 2^(i/32), i = k mod 32, and 2^(r/32)
// from a cubic in r, in double precision with fused multiply-adds, rounded
// to a float at the end. The same steps, four values at a time, give its
// bits; where a check of both on values across the model's range of
// exponents finds any other bits (another library), std::exp serves.
namespace float_exp {

// 2^(i/32) in double precision, its bits less i << 47 (added back with k).
constexpr std::uint64_t kTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
constexpr std::uint64_t kThirtyTwoOverLn2 = 0x40471547652b82fe;
constexpr std::uint64_t kRoundingShift = 0x4338000000000000;  // 1.5 * 2^52
constexpr std::uint64_t kCubic[3] = {0x3ebc6af84b912394, 0x3f2ebfce50fac4f3, 0x3f962e42ff0c52d6};
// |x| from 88 on (the exponent bits of 88.0f), NaN and infinities take the
// library's own special cases.
constexpr int kFirstSpecialTop = 0x42b;

[[gnu::target("avx2")]] __m256d constant(std::uint64_t bits) { return _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(bits))); }

// e^x for four floats whose |x| lies below 88.
[[gnu::target("avx2,fma")]] __m128 four(__m128 x) {
  const __m256d xd = _mm256_cvtps_pd(x);
  const __m256d scale = constant(kThirtyTwoOverLn2), shift = constant(kRoundingShift);
  const __m256d shifted = _mm256_fmadd_pd(scale, xd, shift);
  const __m256i k = _mm256_castpd_si256(shifted);
  const __m256d r = _mm256_fmsub_pd(scale, xd, _mm256_sub_pd(shifted, shift));
  const __m256i index = _mm256_and_si256(k, _mm256_set1_epi64x(31));
  const __m256i table = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kTable), index, 8);
  const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(table, _mm256_slli_epi64(k, 47)));
  const __m256d z = _mm256_fmadd_pd(r, constant(kCubic[0]), constant(kCubic[1]));
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d y = _mm256_fmadd_pd(z, r2, _mm256_fmadd_pd(r, constant(kCubic[2]), _mm256_set1_pd(1.0)));
  return _mm256_cvtpd_ps(_mm256_mul_pd(y, s));
}

[[gnu::target("avx2,fma")]] void four_at_a_time(std::span<const float> x, std::span<float> out) {
  std::size_t i = 0;
  for (; i + 4 <= x.size(); i += 4) {
    const __m128 v = _mm_loadu_ps(&x[i]);
    const __m128i top = _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(v), 20), _mm_set1_epi32(0x7ff));
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(top, _mm_set1_epi32(kFirstSpecialTop - 1))) != 0) {
      each_float_exp(x.subspan(i, 4), out.subspan(i, 4));
    } else {
      _mm_storeu_ps(&out[i], four(v));
    }
  }
  each_float_exp(x.subspan(i), out.subspan(i));
}

// True when the steps above give std::exp's bits on the processor: at
// exponents spread over -88 to 88 (most of them within 40 of 0, where the
// model takes them), each with its neighbours.
bool same_as_library() {
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
  std::vector<float> x;
  for (int i = -40000; i <= 40000; ++i) x.push_back(static_cast<float>(i) / 1000.0f);
  for (int i = -880; i <= 880; ++i) x.push_back(std::nextafter(static_cast<float>(i) / 10.0f, 0.0f));
  std::vector<float> y(x.size());
  four_at_a_time(x, y);
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(y[i]) != std::bit_cast<std::uint32_t>(std::exp(x[i]))) return false;
  }
  return true;
}

}  // namespace float_exp

}  // namespace

void erfc_values(std::span<const double> x, std::span<double> out) {
  in_groups<&vector_library::erfc4, &vector_library::erfc2, std::erfc>(x, out);
}
void exp_values(std::span<const double> x, std::span<double> out) {
  in_groups<&vector_library::exp4, &vector_library::exp2, std::exp>(x, out);
}
void exp_values(std::span<const float> x, std::span<float> out) {
  static const bool same = float_exp::same_as_library();
  if (same) return float_exp::four_at_a_time(x, out);
  each_float_exp(x, out);
}

#else

}  // namespace

void erfc_values(std::span<const double> x, std::span<double> out) { each<std::erfc>(x, out); }
void exp_values(std::span<const double> x, std::span<double> out) { each<std::exp>(x, out); }
void exp_values(std::span<const float> x, std::span<float> out) { each_float_exp(x, out); }

#endif

double erfc_value(double x) {
  // A whole group: the value is the one it would have among others.
  std::array<double, 4> values{x};
  erfc_values(values, values);
  return values[0];
}

}  // namespace tervalix
