// F quantile and probability level. The normal quantile is the rational
// approximation 26.2.23 of Abramowitz and Stegun; the arithmetic is double
// precision, the results single.
#include "deconv/f_quantile.h"

#include <cmath>

namespace tervalix {

namespace {

// The upper-tail normal quantile of q = 1 - P.
double normal_quantile(float P) {
  const float q = 1.0f - P;
  const double t = std::sqrt(std::log(1.0 / (static_cast<double>(q) * q)));
  return t - (2.515517 + t * (0.802853 + t * 0.010328)) / (1.0 + t * (1.432788 + t * (0.189269 + t * 0.001308)));
}

// Large degrees of freedom: the closed form.
double closed_form_quantile(int nu1, int nu2, double z) {
  const double h = 2.0 / (1.0 / (nu1 - 1) + 1.0 / (nu2 - 1));
  const double lambda = (z * z - 3.0) / 6.0;
  const double w = z * std::sqrt(h + lambda) / h -
                   (1.0 / (nu1 - 1) - 1.0 / (nu2 - 1)) * (lambda + 0.8333333333 - 0.66666667 / h);
  return std::exp(2.0 * w);
}

// Small degrees of freedom: Paulson's deviate solved for F by doubling from
// [1, 2], then bisection. The doubling stops at kLargestFQuantile, where the
// deviate of a small nu2 may never reach z.
double paulson_quantile(int nu1, int nu2, double z) {
  const double tolerance = 1.0E-4f;
  auto x = [&](double F) { return F_QUANTILE_TERM(F, nu1, nu2); };
  double lo = 1.0, hi = 2.0;
  for (;;) {
    const double at_hi = x(hi);
    if (std::fabs(at_hi - z) < tolerance) return hi;
    if (at_hi >= z) break;
    if (hi >= kLargestFQuantile) return kLargestFQuantile;
    lo = hi;
    hi = 2.0 * hi;
  }
  for (;;) {
    const double mid = (lo + hi) / 2.0;
    if (std::fabs(lo - hi) < tolerance) return mid;
    if (x(mid) >= z) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
}

}  // namespace

double F_QUANTILE_TERM(double F, double nu1, double nu2) {
  const double a = 2.0 / (9.0 * nu1);
  const double b = 2.0 / (9.0 * nu2);
  const double c = std::exp(std::log(F) / 3.0);
  return (c * (1.0 - b) - (1.0 - a)) / std::sqrt(c * c * b + a);
}

float F_QUANTILE(int nu1, int nu2, float P) {
  if (!(P > 0.5f)) return -1.0f;
  if (nu2 == 1 && P > 0.99f) return 5000.0f;
  const double z = normal_quantile(P);
  if (nu1 < 1 || nu2 < 1) return -1.0f;
  if (nu1 >= 5 && nu2 >= 5) return static_cast<float>(closed_form_quantile(nu1, nu2, z));
  return static_cast<float>(paulson_quantile(nu1, nu2, z));
}

float F_PROBABILITY(int nu1, int nu2, float F) {
  float lo = 0.501f, hi = 0.995f;
  if (!(F >= F_QUANTILE(nu1, nu2, 0.501f))) return 0.495f;
  if (F > F_QUANTILE(nu1, nu2, 0.995f)) return 0.9951f;
  float mid = lo;
  for (int step = 0; step < 14; ++step) {
    mid = (lo + hi) * 0.5f;
    if (F < F_QUANTILE(nu1, nu2, mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return mid;
}

}  // namespace tervalix
