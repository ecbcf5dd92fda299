// The regularised incomplete beta function in single precision, with the
// continued fraction and the log-gamma behind it, and the notice box the
// sheet statistics show when they meet an impossible state.
#pragma once

#include <string>

namespace tervalix {

// I_x(a, b) for a > 0 and b > 0 (not tested). An x below 0, above 1 or not a
// number shows "bad argument x in betai" and the computation goes on with it:
// a not-a-number x gives a not-a-number result.
float betai(float a, float b, float x);

// The continued fraction f of I_x(a, b) by the modified Lentz method (at most
// 100 iterations, relative step 3.0E-7), so that I_x(a, b) = bt f / a.
float BETA_CONTINUED_FRACTION(float a, float b, float x);

// ln Gamma(v) for v > 0 by the Lanczos series, in double precision inside.
float LOG_GAMMA(float v);

// One information box, owned by no window, holding the notice, a line break
// and "Press Enter to Continue."; the computation goes on after OK.
void show_statistics_notice(const std::string& notice);

}  // namespace tervalix
