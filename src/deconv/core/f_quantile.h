// The F tests of the pulse triage and the significance test: the F quantile
// by a closed form for large degrees of freedom and Paulson's cube-root
// approximation for small ones, and the probability level of an observed F
// by bisection on the quantile. No tables, no incomplete beta function.
// The approximation is the one LSFIT2's FSTKZW takes too (numeric_utils);
// here the probability and the result are single precision, and the limits
// answer with -1 and 5000 instead of failing.
#pragma once

namespace tervalix {

// The F with P(F(nu1, nu2) <= F) about P; -1 when P <= 0.5 (or not a
// number), nu1 < 1 or nu2 < 1; 5000 when nu2 = 1 and P > 0.99. Where
// Paulson's deviate never reaches the normal quantile the search stops at
// kLargestFQuantile.
float F_QUANTILE(int nu1, int nu2, float P);

// Paulson's approximate standard normal deviate of F for (nu1, nu2).
double F_QUANTILE_TERM(double F, double nu1, double nu2);

// The levels F_PROBABILITY gives below its search's range (0.501 to 0.995)
// and above it.
inline constexpr float kLowestFLevel = 0.495f;
inline constexpr float kHighestFLevel = 0.9951f;

// The cumulative probability level of F, between kLowestFLevel and
// kHighestFLevel.
float F_PROBABILITY(int nu1, int nu2, float F);

// The F of a pulse's removal, F = nu2 / 2 (SS_without / SS_with - 1), held
// in single precision: SS_with and SS_without are the weighted residual sums
// of squares with and without the pulse. A perfect fit with the pulse
// (SS_with = 0) gives the largest float when the fit without it is worse,
// and 0 when that is perfect too.
float pulse_removal_F(int nu2, double SS_without, double SS_with);

inline constexpr double kLargestFQuantile = 1.0E6;

}  // namespace tervalix
