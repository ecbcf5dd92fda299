// The regularised incomplete beta function I_x(a, b) that turns a t statistic
// into its two-sided significance: a Lentz continued fraction in single
// precision and a Lanczos log-gamma in double precision. No state.
#include "books/incomplete_beta.h"

#include <cmath>

namespace tervalix {
namespace {

constexpr int kMaxIterations = 100;
constexpr float kTolerance = 3.0E-7f;
constexpr float kFloor = 1.0E-30f;

// A magnitude below the floor (or not a number) becomes +floor, so that no
// division by zero follows.
float floored(float v) { return std::fabs(v) >= kFloor ? v : kFloor; }

}  // namespace

float LOG_GAMMA(float v) {
  static constexpr double kCoefficients[6] = {76.18009172947146,     -86.50532032941677,
                                              24.01409824083091,     -1.231739572450155,
                                              0.1208650973866179E-2, -0.5395239384953E-5};
  const double y = v;
  double t = y + 5.5;
  t = (y + 0.5) * std::log(t) - t;
  double series = 1.000000000190015;
  double divisor = y;
  for (double c : kCoefficients) {
    divisor += 1.0;
    series += c / divisor;
  }
  return static_cast<float>(t + std::log((series * 2.5066282746310005) / y));
}

float BETA_CONTINUED_FRACTION(float a, float b, float x) {
  const float s = a + b;
  const float p = a + 1.0f;
  const float q = a - 1.0f;
  float C = 1.0f;
  float D = 1.0f / floored(1.0f - (s * x) / p);
  float f = D;
  for (int m = 1; m <= kMaxIterations; ++m) {
    const float fm = static_cast<float>(m);
    const float m2 = static_cast<float>(2 * m);
    // Even coefficient.
    float alpha = fm * (b - fm) * x / ((q + m2) * (a + m2));
    D = 1.0f / floored(1.0f + alpha * D);
    C = floored(1.0f + alpha / C);
    f = (f * D) * C;
    // Odd coefficient.
    alpha = -((a + fm) * (s + fm) * x) / ((a + m2) * (p + m2));
    D = 1.0f / floored(1.0f + alpha * D);
    C = floored(1.0f + alpha / C);
    const float delta = D * C;
    f = f * delta;
    if (!(std::fabs(delta - 1.0f) >= kTolerance)) break;
  }
  return f;
}

betai_result betai(float a, float b, float x) {
  betai_result result;
  result.bad_argument = !(x >= 0.0f && x <= 1.0f);
  float bt = 0.0f;
  if (x != 0.0f && x != 1.0f && !std::isnan(x)) {
    const float L = (((LOG_GAMMA(a + b) - LOG_GAMMA(a)) - LOG_GAMMA(b)) + a * std::log(x)) + b * std::log(1.0f - x);
    bt = std::exp(L);
  }
  const float T = (a + 1.0f) / ((a + b) + 2.0f);
  result.value = x >= T ? 1.0f - (BETA_CONTINUED_FRACTION(b, a, 1.0f - x) * bt) / b
                        : (BETA_CONTINUED_FRACTION(a, b, x) * bt) / a;
  return result;
}

}  // namespace tervalix
