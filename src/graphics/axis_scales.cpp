// Axis scales: the round range of a linear axis (NICE_AXIS_RANGE) and the
// decades of a logarithmic one (LOG_AXIS_RANGE). All arithmetic is single
// precision; "truncated" rounds toward zero.
#include "graphics/axis_scales.h"

#include <algorithm>
#include <cmath>

namespace tervalix {
namespace {

// The passes of the step search end after a handful for any resolvable
// range; the caps only guarantee that the routine ends.
constexpr int kMaxStepPasses = 64;
constexpr int kMaxLowerEndSteps = 64;

// log10 of 1 .. 10 as the logarithmic axis uses them.
constexpr float kLogOfMark[11] = {0.0f,      0.0f,      0.30103f, 0.47712f, 0.60206f, 0.69897f,
                                  0.778151f, 0.845098f, 0.90309f, 0.95424f, 1.0f};

float truncated(float value) { return std::trunc(value); }

// The lower end: the multiple of s next to lo toward zero, then stepped down
// until it lies at least 0.2 steps below lo, unless a step would reach or
// cross zero.
bool nice_lower_end(float lo, float s, float& out_lo) {
  out_lo = truncated(lo / s) * s;
  for (int i = 0; i < kMaxLowerEndSteps; ++i) {
    if (out_lo > lo - 0.2f * s && out_lo * (out_lo - s) > 0.0f) out_lo = out_lo - s;
    if (!(out_lo > lo)) return true;
    out_lo = out_lo - s;
  }
  return false;
}

float nice_upper_end(float hi, float s) {
  float out_hi = truncated(hi / s) * s;
  if (out_hi < hi + 0.2f * s && out_hi != 0.0f) out_hi = out_hi + s;
  return out_hi;
}

// The round range of lo < hi when it needs no mirroring: starting from the
// power of ten below a third of the span, the step s is halved while the
// rounded ends hold fewer than 5 steps and doubled while they hold 10 or more;
// n is the number of steps. Returns false when the step search did not settle.
bool nice_range_search(float lo, float hi, float& out_lo, float& out_hi, int& n) {
  float s = power_of_ten(static_cast<int>(truncated(axis_log10((hi - lo) / 3.0f))));
  for (int pass = 0; pass < kMaxStepPasses; ++pass) {
    if (!(s > 0.0f) || !std::isfinite(s)) return false;
    if (!nice_lower_end(lo, s, out_lo)) return false;
    out_hi = nice_upper_end(hi, s);
    const float count = truncated((out_hi - out_lo) / s + 0.5f);
    if (!(count < 1.0e6f)) return false;
    n = static_cast<int>(count);
    if (n < 5) {
      s = s / 2.0f;
    } else if (n >= 10) {
      s = 2.0f * s;
    } else {
      return out_lo < out_hi;
    }
  }
  return false;
}

// A range the search can resolve: the right way round and at least 1.0E-5 of
// its larger end wide (an empty range around 0 becomes 0 .. 1).
void widen_degenerate_range(float& lo, float& hi) {
  if (hi < lo) std::swap(lo, hi);
  const float magnitude = std::max(std::fabs(lo), std::fabs(hi));
  if (hi - lo >= 1.0e-5f * magnitude && hi > lo) return;
  if (magnitude == 0.0f) {
    hi = 1.0f;
    return;
  }
  const float half_width = 0.01f * magnitude;
  lo = lo - half_width;
  hi = hi + half_width;
}

}  // namespace

float axis_log10(float value) {
  return static_cast<float>(std::log(value)) * static_cast<float>(0.4342944805818469);
}

float power_of_ten(int exponent) { return std::pow(10.0f, static_cast<float>(exponent)); }

void NICE_AXIS_RANGE(float lo, float hi, float& out_lo, float& out_hi, int& n) {
  if (n != 0) {
    out_lo = lo;
    out_hi = hi;
    return;
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    out_lo = 0.0f;
    out_hi = 1.0f;
    n = 5;
    return;
  }
  widen_degenerate_range(lo, hi);
  const bool mirrored = lo < 0.0f && 0.0f < hi && std::fabs(lo) > std::fabs(hi);
  float a = mirrored ? -hi : lo;
  float b = mirrored ? -lo : hi;
  float round_lo = 0.0f, round_hi = 0.0f;
  int count = 0;
  if (!nice_range_search(a, b, round_lo, round_hi, count)) {
    round_lo = a;
    round_hi = b;
    count = 5;
  }
  out_lo = mirrored ? -round_hi : round_lo;
  out_hi = mirrored ? -round_lo : round_hi;
  n = count;
}

void LOG_AXIS_RANGE(float lo, float hi, float& out_lo, float& out_hi, int decade) {
  const float a = lo <= 0.0f ? 1.0e-30f : lo;
  const float b = hi <= 0.0f ? 1.0e-29f : hi;
  const float la = axis_log10(a);
  const float lb = axis_log10(b);
  const float dlo = la > 0.0f ? truncated(la + 1.0e-5f) : truncated(la - 1.0e-5f) - 1.0f;
  const float dhi = lb > -1.0f ? truncated(lb + 1.00001f) : truncated(lb + 0.99999f) - 1.0f;
  if (decade != 0) {
    out_lo = dlo;
    out_hi = dhi;
    return;
  }
  int k_lo = 1;
  for (int k = 1; k <= 9; ++k)
    if (dlo + kLogOfMark[k] <= la + 0.0001f) k_lo = k;
  int k_hi = 10;
  for (int k = 2; k <= 8; ++k) {
    if (dhi - 1.0f + kLogOfMark[k] > lb + 0.0001f) {
      k_hi = k;
      break;
    }
  }
  out_lo = dlo + kLogOfMark[k_lo];
  out_hi = dhi - 1.0f + kLogOfMark[k_hi];
  if (out_hi - out_lo < 0.9999f) {
    out_lo = dlo;
    out_hi = dhi;
  }
}

}  // namespace tervalix
