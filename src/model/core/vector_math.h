// The complementary error function and the exponential of many values at
// once, through the C library's vector functions where it has them: within a
// few units in the last place of std::erfc and std::exp; the exponential of
// floats to the bit of std::exp. A value is the same
// whether it is taken alone or among others, so that a caller that evaluates
// one point and one that evaluates a series agree to the bit.
#pragma once

#include <span>

namespace tervalix {

// out[i] = erfc(x[i]); out may be x.
void erfc_values(std::span<const double> x, std::span<double> out);
double erfc_value(double x);

// out[i] = e^x[i]; out may be x.
void exp_values(std::span<const double> x, std::span<double> out);

// out[i] = e^x[i] in single precision, each value the bits of std::exp(x[i]);
// out may be x.
void exp_values(std::span<const float> x, std::span<float> out);

}  // namespace tervalix
