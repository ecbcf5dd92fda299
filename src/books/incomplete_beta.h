// The regularised incomplete beta function in single precision, with the
// continued fraction and the log-gamma behind it.
#pragma once

namespace tervalix {

// I_x(a, b) for a > 0 and b > 0 (not tested). An x below 0, above 1 or not a
// number is flagged in bad_argument and the computation goes on with it: a
// not-a-number x gives a not-a-number value.
struct betai_result {
  float value = 0;
  bool bad_argument = false;
};
[[nodiscard]] betai_result betai(float a, float b, float x);

// The continued fraction f of I_x(a, b) by the modified Lentz method (at most
// 100 iterations, relative step 3.0E-7), so that I_x(a, b) = bt f / a.
float BETA_CONTINUED_FRACTION(float a, float b, float x);

// ln Gamma(v) for v > 0 by the Lanczos series, in double precision inside.
float LOG_GAMMA(float v);

}  // namespace tervalix
