// The numerical kernels of LSFIT2: numerical partial derivatives, Householder tridiagonalisation and the QL eigen-method (the
// EISPACK procedures tred2 and tql2), the safe hypotenuse and the weighted
// sum of squares. They know nothing of the analyses and keep no state.
#include "rhythm/core/lsfit2_kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tervalix {

// Differentiates a model numerically, sums its weighted squared residuals and finds the
// eigenvalues and eigenvectors of a symmetric matrix. The eigen-analysis is a chain:
// TRIDIAGONALIZE leaves d, e and z in the form TQL2 expects, so both must run in that order on the
// same arrays. The two routines that call the model set iflag on failure and never clear it, so a
// caller zeroes it first.
void NUMERIC_PARTIALS(std::span<const double> p, std::span<const int> ifit, int i, std::span<double> partials,
                      const lsfit_model& FUNC, double calc_i, int& iflag) {
  constexpr int kTrialLimit = 100;
  constexpr double kSmallChange = static_cast<double>(1.0E-4f);
  constexpr double kLargeChange = static_cast<double>(0.03f);
  constexpr double kZeroValueStep = static_cast<double>(0.001f);
  const int npar = static_cast<int>(p.size());
  std::vector<double> tmpanswers(p.begin(), p.end());
  const double f0 = calc_i;
  // The model at parameter j set to value; ok tells whether it could be evaluated.
  auto evaluate = [&](int j, double value, bool& ok) {
    at(std::span<double>(tmpanswers), j) = value;
    int flag = 0;
    const double f = FUNC(tmpanswers, i, flag);
    ok = flag == 0;
    return f;
  };
  for (int j = 1; j <= npar; ++j) {
    if (at(ifit, j) == 0) continue;
    // evaluate changes only entry j and leaves its last trial there; the copy restores it before
    // the next parameter is varied.
    std::copy(p.begin(), p.end(), tmpanswers.begin());
    const double pj = at(p, j);
    int grows = 0;
    int shrinks = 0;
    bool halved = false;
    double h = std::fabs(0.001 * pj);
    if (h == 0.0) h = kZeroValueStep;
    double f1 = 0.0;
    for (int trial = 1;; ++trial) {
      if (trial > kTrialLimit) {
        iflag = 1;
        return;
      }
      bool ok = false;
      f1 = evaluate(j, pj + h, ok);
      if (!ok) {
        h *= 0.5;
        // After a failed evaluation growth is off for this parameter, because a tenfold step could
        // land back where the model fails.
        halved = true;
        continue;
      }
      // A zero f0 allows no relative change. Two growths end the search whatever the change, which
      // also stops a step from growing and shrinking in turn.
      if (f0 == 0.0 || f1 == f0 || grows >= 2) break;
      const double d = std::fabs(f1 / f0 - 1.0);
      if (d < kSmallChange && !halved) {
        h *= 10.0;
        ++grows;
        continue;
      }
      if (shrinks >= 4) break;
      // With f0 = 10 and f1 = 10.5, d is 0.05 and the step shrinks tenfold; with f1 = 10.0005, d
      // is 0.00005 and it would have grown.
      if (d > kLargeChange) {
        h *= 0.1;
        ++shrinks;
        continue;
      }
      break;
    }
    bool ok_m1 = false;
    bool ok_m2 = false;
    bool ok_p2 = false;
    const double fm1 = evaluate(j, pj - h, ok_m1);
    const double fm2 = evaluate(j, pj - 2.0 * h, ok_m2);
    const double fp2 = evaluate(j, pj + 2.0 * h, ok_p2);
    // f1 is reused from the step search. For f(x) = x around 0 with h = 1 the sum is -2 + 8 + 8 -
    // 2 = 12, and the slope 1.
    if (ok_m1 && ok_m2 && ok_p2) {
      at(partials, j) = (fm2 - 8.0 * fm1 + 8.0 * f1 - fp2) / (12.0 * h);
    } else if (ok_m1) {
      at(partials, j) = (f1 - fm1) * 0.5 / h;
    } else {
      at(partials, j) = (f1 - f0) / h;
    }
  }
}

// Works from the last row upwards: d carries the row being reduced, the lower triangle of Z the
// shrinking matrix, and the columns above the diagonal the reflection vectors that the second half
// multiplies together.
void TRIDIAGONALIZE(int nm, int n, std::span<double> d, std::span<double> e, std::span<double> z) {
  const column_matrix Z{z, nm};
  for (int i = 1; i <= n; ++i) at(d, i) = Z(n, i);
  if (n > 1) {
    for (int i = n; i >= 2; --i) {
      const int l = i - 1;
      double h = 0.0;
      double scale = 0.0;
      if (l >= 2) {
        for (int k = 1; k <= l; ++k) scale += std::fabs(at(d, k));
      }
      // Nothing needs eliminating in this row. The zero h stored in d(i) tells the accumulation to
      // skip the reflection, whose division by h would fail.
      if (scale == 0.0) {
        at(e, i) = at(d, l);
        for (int j = 1; j <= l; ++j) {
          at(d, j) = Z(l, j);
          Z(i, j) = 0.0;
          Z(j, i) = 0.0;
        }
        at(d, i) = h;
        continue;
      }
      const double rscale = 1.0 / scale;
      for (int k = 1; k <= l; ++k) {
        at(d, k) *= rscale;
        h += at(d, k) * at(d, k);
      }
      double f = at(d, l);
      // g takes the sign opposite to f so that f - g cannot cancel. For a scaled row (4, 3), h =
      // 25 gives g = -5, the vector (4, 8) and a new h of 40, half its squared length.
      double g = -std::copysign(std::sqrt(h), f);
      at(e, i) = scale * g;
      h -= f * g;
      at(d, l) = f - g;
      // Form A u.
      for (int j = 1; j <= l; ++j) at(e, j) = 0.0;
      for (int j = 1; j <= l; ++j) {
        f = at(d, j);
        Z(j, i) = f;
        g = at(e, j) + Z(j, j) * f;
        for (int k = j + 1; k <= l; ++k) {
          g += Z(k, j) * at(d, k);
          at(e, k) += Z(k, j) * f;
        }
        at(e, j) = g;
      }
      // Form p.
      const double rh = 1.0 / h;
      f = 0.0;
      for (int j = 1; j <= l; ++j) {
        at(e, j) *= rh;
        f += at(e, j) * at(d, j);
      }
      const double hh = f / (h + h);
      // Form q.
      for (int j = 1; j <= l; ++j) at(e, j) -= hh * at(d, j);
      // Form the reduced A.
      for (int j = 1; j <= l; ++j) {
        f = at(d, j);
        g = at(e, j);
        for (int k = j; k <= l; ++k) Z(k, j) -= f * at(e, k) + g * at(d, k);
        at(d, j) = Z(l, j);
        Z(i, j) = 0.0;
      }
      at(d, i) = h;
    }
    // Accumulate the transformations.
    for (int i = 2; i <= n; ++i) {
      const int l = i - 1;
      // Row n holds the finished diagonal while Z(l, l) is overwritten; the closing loop moves it
      // into d.
      Z(n, l) = Z(l, l);
      Z(l, l) = 1.0;
      const double h = at(d, i);
      if (h != 0.0) {
        const double rh = 1.0 / h;
        for (int k = 1; k <= l; ++k) at(d, k) = Z(k, i) * rh;
        for (int j = 1; j <= l; ++j) {
          double g = 0.0;
          for (int k = 1; k <= l; ++k) g += Z(k, i) * Z(k, j);
          for (int k = 1; k <= l; ++k) Z(k, j) -= g * at(d, k);
        }
      }
      for (int k = 1; k <= l; ++k) Z(k, i) = 0.0;
    }
  }
  for (int i = 1; i <= n; ++i) {
    at(d, i) = Z(n, i);
    Z(n, i) = 0.0;
  }
  Z(n, n) = 1.0;
  at(e, 1) = 0.0;
}

void TQL2(int nm, int n, std::span<double> d, std::span<double> e, std::span<double> z, int& ierr) {
  constexpr int kIterationLimit = 30;
  const column_matrix Z{z, nm};
  ierr = 0;
  if (n == 1) return;
  // From here e(i) couples rows i and i + 1.
  for (int i = 2; i <= n; ++i) at(e, i - 1) = at(e, i);
  double f = 0.0;
  double tst1 = 0.0;
  at(e, n) = 0.0;
  for (int l = 1; l <= n; ++l) {
    int iterations = 0;
    tst1 = std::max(tst1, std::fabs(at(d, l)) + std::fabs(at(e, l)));
    // Look for a small sub-diagonal element; e(n) is 0, so the search ends
    // there (also when tst1 is not a number).
    int m = l;
    for (; m < n; ++m) {
      // An element counts as zero once adding it to tst1, the largest |d| + |e| met so far,
      // changes nothing in double precision.
      if (tst1 + std::fabs(at(e, m)) == tst1) break;
    }
    if (m != l) {
      do {
        if (iterations == kIterationLimit) {
          ierr = l;
          return;
        }
        ++iterations;
        // Form the shift.
        const int l1 = l + 1;
        const int l2 = l1 + 1;
        double g = at(d, l);
        double p = (at(d, l1) - g) / (2.0 * at(e, l));
        double r = PYTHAG(p, 1.0);
        at(d, l) = at(e, l) / (p + std::copysign(r, p));
        at(d, l1) = at(e, l) * (p + std::copysign(r, p));
        const double dl1 = at(d, l1);
        double h = g - at(d, l);
        for (int i = l2; i <= n; ++i) at(d, i) -= h;
        // f sums the shifts taken off the diagonal, and each d(l) gets it back when settled. For
        // 2, 2 on the diagonal and 1 beside it, h is 1, the sweep leaves 0 and 2, and adding f
        // gives 1 and 3.
        f += h;
        // QL transformation.
        p = at(d, m);
        double c = 1.0;
        double c2 = c;
        double c3 = c;
        const double el1 = at(e, l1);
        double s = 0.0;
        double s2 = 0.0;
        for (int i = m - 1; i >= l; --i) {
          c3 = c2;
          c2 = c;
          s2 = s;
          g = c * at(e, i);
          h = c * p;
          r = PYTHAG(p, at(e, i));
          at(e, i + 1) = s * r;
          s = at(e, i) / r;
          c = p / r;
          p = c * at(d, i) - s * g;
          at(d, i + 1) = h + s * (c * g + s * at(d, i));
          // Each rotation is applied to the columns of Z too, so column i stays the vector of
          // d(i).
          for (int k = 1; k <= n; ++k) {
            h = Z(k, i + 1);
            Z(k, i + 1) = s * Z(k, i) + c * h;
            Z(k, i) = c * Z(k, i) - s * h;
          }
        }
        p = -s * s2 * c3 * el1 * at(e, l) / dl1;
        at(e, l) = s * p;
        at(d, l) = c * p;
      } while (tst1 + std::fabs(at(e, l)) > tst1);
    }
    at(d, l) += f;
    at(e, l) = 0.0;
  }
  // Order the eigenvalues ascending, with their vectors.
  for (int ii = 2; ii <= n; ++ii) {
    const int i = ii - 1;
    int k = i;
    double p = at(d, i);
    for (int j = ii; j <= n; ++j) {
      if (at(d, j) < p) {
        k = j;
        p = at(d, j);
      }
    }
    if (k == i) continue;
    at(d, k) = at(d, i);
    at(d, i) = p;
    for (int j = 1; j <= n; ++j) std::swap(Z(j, i), Z(j, k));
  }
}

// Raises p from the larger magnitude to the hypotenuse without squaring the arguments themselves.
// For 3 and 4, p starts at 4 with r = 0.5625, becomes about 4.986, then 5.000 to three decimals.
double PYTHAG(double a, double b) {
  double p = std::max(std::fabs(a), std::fabs(b));
  if (p == 0.0) return 0.0;
  if (!std::isfinite(p) || std::isnan(a) || std::isnan(b)) return a + b;  // the iteration would never settle
  double r = std::min(std::fabs(a), std::fabs(b)) / p;
  r *= r;
  for (;;) {
    const double t = 4.0 + r;
    // r has become too small to alter 4, so a further pass would not improve p.
    if (t == 4.0) return p;
    const double s = r / t;
    const double u = 1.0 + 2.0 * s;
    p = u * p;
    r = (s / u) * (s / u) * r;
  }
}

double WEIGHTED_SSR(std::span<const double> p, std::span<const double> y, std::span<const double> sd,
                    const lsfit_model& FUNC, int& iflag, std::span<double> values) {
  // The local flag keeps a non-zero iflag left by an earlier call from ending the sum at the first
  // point.
  int flag = 0;
  double ssr = 0.0;
  // The length of y sets the number of points, so a caller can evaluate just the leading ones by
  // passing shortened spans, as iterate does for its start point.
  for (int i = 1; i <= static_cast<int>(y.size()); ++i) {
    const double v = FUNC(p, i, flag);
    if (flag != 0) {
      iflag = 1;
      return 1.0E300;
    }
    if (!values.empty()) at(values, i) = v;
    const double r = (at(y, i) - v) / at(sd, i);
    ssr += r * r;
  }
  return ssr;
}

}  // namespace tervalix
