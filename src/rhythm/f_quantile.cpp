// The F-distribution quantile of LSFIT2. It keeps its last result, which a
// failing call returns unchanged.
#include "rhythm/f_quantile.h"

#include <cmath>

#include "session/edit_format.h"

namespace tervalix {

namespace {

double last_result = 0.0;

// Tolerance of the search, the single-precision 1.0E-4.
constexpr double kSearchTolerance = static_cast<double>(1.0E-4f);
// Doublings of the bracket's upper end before the search gives up (2^101 is
// about 2.5E30).
constexpr int kDoublingLimit = 100;

void write_message(std::ostream* listing, const std::string& record) {
  if (listing != nullptr) *listing << record << '\n';
}

// Abramowitz and Stegun 26.2.23: the standard normal deviate exceeded with
// probability 1 - P.
double normal_deviate(double P) {
  const double q = 1.0 - P;
  const double t = std::sqrt(std::log(1.0 / (q * q)));
  return t - (2.515517 + 0.802853 * t + 0.010328 * t * t) / (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
}

// Abramowitz and Stegun 26.6.16, for n and m of at least 5.
double closed_form_quantile(double x, double n, double m) {
  const double h = 2.0 / (1.0 / (n - 1.0) + 1.0 / (m - 1.0));
  const double lambda = (x * x - 3.0) / 6.0;
  const double w = x * std::sqrt(h + lambda) / h - (1.0 / (n - 1.0) - 1.0 / (m - 1.0)) * (lambda + 0.8333333333 - 0.66666667 / h);
  return std::exp(2.0 * w);
}

// Solves PAULSON_Z(F) = x for F >= 1 by bracketing and bisection. False when
// the bracket cannot be closed.
bool paulson_search(double x, double n, double m, double& F) {
  double lower = 1.0;
  double upper = 2.0;
  for (int doublings = 0;; ++doublings) {
    if (doublings > kDoublingLimit) return false;
    const double z = PAULSON_Z(upper, n, m);
    if (std::fabs(z - x) < kSearchTolerance) {
      F = upper;
      return true;
    }
    if (z >= x) break;
    lower = upper;
    upper = 2.0 * upper;
  }
  for (;;) {
    const double mid = (lower + upper) * 0.5;
    const double z = PAULSON_Z(mid, n, m);
    // Far out the doubles between the ends are fewer than the tolerance asks.
    if (std::fabs(lower - upper) < kSearchTolerance || mid <= lower || mid >= upper) {
      F = mid;
      return true;
    }
    if (z >= x) {
      upper = mid;
    } else {
      lower = mid;
    }
  }
}

}  // namespace

double PAULSON_Z(double F, double n, double m) {
  const double a = 0.2222222222222222 / n;
  const double b = 0.2222222222222222 / m;
  const double cube_root = std::exp(std::log(F) * 0.3333333333333333);
  return ((1.0 - b) * cube_root - (1.0 - a)) / std::sqrt(b * cube_root * cube_root + a);
}

double FSTKZW(int n, int m, double P, int& ierr, std::ostream* listing) {
  ierr = 0;
  if (!(P > 0.5)) {
    write_message(listing, list_values(std::string(" FSTKZW-E P must be > 0.5")));
    ierr = 1;
    return last_result;
  }
  const double x = normal_deviate(P);
  if (n < 1) {
    write_message(listing, list_values(std::string(" FSTKZW-F  n must be greater than zero"), n));
    ierr = 1;
    return last_result;
  }
  if (m < 1) {
    write_message(listing, list_values(std::string(" FSTKZW-F m must be greater than zero"), m));
    ierr = 1;
    return last_result;
  }
  double F = 0.0;
  if (n >= 5 && m >= 5) {
    F = closed_form_quantile(x, n, m);
  } else if (!paulson_search(x, n, m, F)) {
    write_message(listing, list_values(std::string(" FSTKZW-F no F value reaches P ="), P));
    ierr = 1;
    return last_result;
  }
  last_result = F;
  return F;
}

void reset_f_quantile() { last_result = 0.0; }

}  // namespace tervalix
