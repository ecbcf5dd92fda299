// Laying an axis over a data range: round linear ranges and logarithmic
// decades. Pure single-precision routines; they touch nothing but their
// arguments.
#pragma once

namespace tervalix {

// With n = 0, widens (lo, hi) to round values with 5 to 9 major intervals and
// returns their number in n; with any other n, returns the range unchanged.
// Always ends: a reversed range is taken the right way round and an empty or
// unresolvably narrow one is widened first; out_lo < out_hi on return.
void NICE_AXIS_RANGE(float lo, float hi, float& out_lo, float& out_hi, int& n);

// The decades (log10 values) of a logarithmic axis over (lo, hi): the nearest
// marks 1..9 x 10^k around the range when decade is 0, whole decades
// otherwise.
void LOG_AXIS_RANGE(float lo, float hi, float& out_lo, float& out_hi, int decade);

// log10 as the axis code computes it: the natural logarithm times
// 0.4342944805818469, in single precision.
float axis_log10(float value);

// 10 to an integer power in single precision.
float power_of_ten(int exponent);

}  // namespace tervalix
