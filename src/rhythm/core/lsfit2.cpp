// LSFIT2: the damped Gauss-Newton fit (full step first, halved until the
// weighted sum of squares falls), then by mode the covariance and correlation
// matrices, the eigen-analysis of the correlation matrix and the confidence
// limits searched along the eigenvectors and the parameter axes. Every array
// belongs to one call; nothing survives between calls.
#include "rhythm/core/lsfit2.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rhythm/core/f_quantile.h"
#include "numeric_text/edit_format.h"

namespace tervalix {

namespace {

constexpr int kIterationLimit = 100;
constexpr int kTrialLimit = 100;
constexpr int kSearchLimit = 100;

// Element i, from 1, of a work vector, beside the span form of numeric_utils.
using tervalix::at;
double& at(std::vector<double>& v, int i) { return v[static_cast<std::size_t>(i - 1)]; }

// The arguments and work arrays of one call.
struct fit_call {
  const lsfit_model& FUNC;
  const lsfit_derivatives& DFUNC;
  int ideriv;
  std::span<const std::string> names;
  std::span<const int> ifit;
  std::span<double> P;
  std::span<double> PLOWER;
  std::span<double> PUPPER;
  std::span<const double> Y;
  std::span<const double> SD;
  std::span<double> CALC;
  std::ostream* listing;
  int N = 0;
  int NPAR = 0;
  int NFIT = 0;
  int DF = 0;
  double variance = 0.0;
  double ssr_best = 0.0;
  f_quantile_memory f_memory;
  std::vector<int> pointer;
  std::vector<double> bstans, tmpans, partials, ATA, ATD, E, S, T, scratch;

  fit_call(const lsfit_model& model, const lsfit_derivatives& derivatives, int derivative_switch,
           std::span<const std::string> labels, std::span<const int> flags, std::span<double> p,
           std::span<double> lower, std::span<double> upper, std::span<const double> y, std::span<const double> sd,
           std::span<double> calc, std::ostream* report)
      : FUNC(model), DFUNC(derivatives), ideriv(derivative_switch), names(labels), ifit(flags), P(p), PLOWER(lower),
        PUPPER(upper), Y(y), SD(sd), CALC(calc), listing(report), N(static_cast<int>(y.size())),
        NPAR(static_cast<int>(p.size())) {}

  // ATA as the NFIT x NFIT matrix of the normal equations.
  column_matrix normal_matrix() { return {ATA, NFIT}; }
  // S holds the correlation matrix of the fitted parameters, which the
  // eigen-analysis then replaces by its eigenvectors (one a column).
  column_matrix correlation_matrix() { return {S, NFIT}; }
  column_matrix eigenvectors() { return {S, NFIT}; }
  int fitted(int j) const { return pointer[static_cast<std::size_t>(j - 1)]; }  // parameter index of fitted j
  void write(const std::string& records) {
    if (listing != nullptr) *listing << records << '\n';
  }
};

// Widens the limits to take in the point q.
void widen(fit_call& c, const std::vector<double>& q) {
  for (int k = 1; k <= c.NPAR; ++k) {
    const double v = q[static_cast<std::size_t>(k - 1)];
    if (v < at(c.PLOWER, k)) at(c.PLOWER, k) = v;
    if (v > at(c.PUPPER, k)) at(c.PUPPER, k) = v;
  }
}

// 1 + (nfit / df) F1, the quotient taken in single precision.
double first_variance_ratio(int nfit, int df, double F1) {
  const double q = static_cast<double>(static_cast<float>(nfit) / static_cast<float>(df));
  return 1.0 + q * F1;
}

// Searches along dir from P for the point where the sum of squares reaches
// ssr_best * ratio, widening the limits by every point found inside and by
// the last one. False when 100 evaluations do not settle it or the bracket
// turns over.
bool SEARCHE(fit_call& c, const std::vector<double>& dir, double ratio) {
  const double target = c.ssr_best * ratio;
  const double tol = c.ssr_best * ((ratio - 1.0) * static_cast<double>(0.003f));
  std::vector<double> temp(static_cast<std::size_t>(c.NPAR));
  double t = 1.0;
  double lo2 = 0.0;
  int count = 0;
  double sum = 0.0;
  // A point where the model fails has the sum 1.0E300, outside the target.
  auto evaluate = [&] {
    for (int k = 1; k <= c.NPAR; ++k) at(temp, k) = at(c.P, k) + t * dir[static_cast<std::size_t>(k - 1)];
    int iflag = 0;
    sum = WEIGHTED_SSR(temp, c.Y, c.SD, c.FUNC, iflag);
  };
  bool close_enough = false;
  for (;;) {
    if (++count > kSearchLimit) return false;
    evaluate();
    if (std::fabs(sum - target) < tol) {
      close_enough = true;
      break;
    }
    if (sum > target) break;  // a failed evaluation lies outside too
    lo2 = t * t;
    t = 2.0 * t;
    widen(c, temp);
  }
  if (!close_enough) {
    double hi2 = t * t;
    for (;;) {
      if (++count > kSearchLimit) return false;
      if (lo2 > hi2) return false;
      if (std::fabs((hi2 - lo2) / (hi2 + lo2)) < 1.0e-5) break;
      t = std::sqrt((hi2 + lo2) * 0.5);
      evaluate();
      if (std::fabs(sum - target) < tol) break;
      if (sum > target) {
        hi2 = t * t;
      } else {
        lo2 = t * t;
        widen(c, temp);
      }
    }
  }
  widen(c, temp);
  return true;
}

// Searches along dir and along -dir.
bool search_both_ways(fit_call& c, std::vector<double>& dir, double ratio) {
  if (!SEARCHE(c, dir, ratio)) return false;
  for (double& d : dir) d = -d;
  return SEARCHE(c, dir, ratio);
}

double standard_error(fit_call& c, int j) {
  return std::sqrt(c.scratch[static_cast<std::size_t>(j - 1) * (c.NFIT + 1)]);
}

void write_correlation_matrix(fit_call& c) {
  c.write(format_values("(/,' Correlation Matrix')"));
  for (int j = 1; j <= c.NFIT; ++j) {
    std::vector<FormatValue> row;
    std::string name = c.names.size() >= static_cast<std::size_t>(c.fitted(j)) ? c.names[static_cast<std::size_t>(c.fitted(j) - 1)] : "";
    name.resize(10, ' ');
    row.emplace_back(name);
    for (int k = 1; k <= j; ++k) row.emplace_back(c.correlation_matrix()(j, k));
    c.write(edit_format("(1X,A10,2X,1P,6G15.5:/(13X,1P,6G15.5))", row));
  }
}

void write_eigenvalues(fit_call& c) {
  std::vector<FormatValue> values;
  for (int j = 1; j <= c.NFIT; ++j) values.emplace_back(at(c.ATD, j));
  c.write(edit_format("(/,' Eigenvalues of the Correlation Matrix',/,1X,1P,5G15.5:/(16X,1P,4G15.5))", values));
}

// Covariance, correlation and, by mode, the limits (steps after the fit).
int confidence_limits(fit_call& c, int mode, double prob) {
  const int nfit = c.NFIT;
  c.scratch.assign(static_cast<std::size_t>(nfit) * nfit, 0.0);
  const column_matrix C{c.scratch, nfit};
  for (int j = 1; j <= nfit; ++j) {
    std::fill(c.ATD.begin(), c.ATD.end(), 0.0);
    at(c.ATD, j) = 1.0;
    int ok = 1;
    CHOLESKY_FACTOR(c.ATA, c.E, c.ATD, nfit, ok, c.S, c.T, negative_pivot::fail);
    if (ok == 0) return kCovarianceFailure;
    for (int i = 1; i <= nfit; ++i) C(i, j) = at(c.E, i) * c.variance;
  }
  for (int i = 1; i <= nfit; ++i) {
    for (int j = 1; j <= nfit; ++j) c.correlation_matrix()(i, j) = C(i, j) / std::sqrt(C(i, i)) / std::sqrt(C(j, j));
  }
  write_correlation_matrix(c);
  if (mode == kStandardErrorLimits) {
    for (int j = 1; j <= nfit; ++j) {
      at(c.PLOWER, c.fitted(j)) = at(c.P, c.fitted(j)) - standard_error(c, j);
      at(c.PUPPER, c.fitted(j)) = at(c.P, c.fitted(j)) + standard_error(c, j);
    }
    return 0;
  }
  int ierrt = 0;
  TRIDIAGONALIZE(nfit, nfit, c.ATD, c.T, c.S);
  TQL2(nfit, nfit, c.ATD, c.T, c.S, ierrt);
  if (ierrt != 0) {
    c.write(format_values("(/,' TQL2 error code ',I5)", ierrt));
    return -1;
  }
  write_eigenvalues(c);
  if (mode == kEigenvalueLimits) {
    const double largest = at(c.ATD, nfit);
    for (int j = 1; j <= nfit; ++j) {
      at(c.PLOWER, c.fitted(j)) = at(c.P, c.fitted(j)) - largest * standard_error(c, j);
      at(c.PUPPER, c.fitted(j)) = at(c.P, c.fitted(j)) + largest * standard_error(c, j);
    }
    return 0;
  }
  // The critical variance ratio.
  if (c.DF == 0) return -6;
  int ierrf = 0;
  const double F1 = FSTKZW(nfit, c.DF, prob, ierrf, c.listing, c.f_memory);
  double ratio = first_variance_ratio(nfit, c.DF, F1);
  if (ierrf != 0) return -2;
  c.write(format_values("(/,' 1.0 + (',I5,'/',I5,')*F(',I5,',',I5,',   ',F4.2,')=',1P,G15.5)", nfit, c.DF, nfit, c.DF,
                        prob, ratio));
  const double F2 = FSTKZW(c.DF, c.DF, prob, ierrf, c.listing, c.f_memory);
  if (ierrf != 0) return -1;
  c.write(format_values("(/,' F(',I5,',',I5,',   ',F4.2,')=',1P,G15.5)", c.DF, c.DF, prob, F2));
  if (ratio > F2) ratio = F2;
  c.write(format_values("(/,' A probability of ',F4.2,' corresponds to a',' fractional change in variance',/,' of ',1P,G15.5)",
                        prob, ratio));
  for (int j = 1; j <= nfit; ++j) {
    const double lambda = at(c.ATD, j);
    if (!(lambda > 0.0)) {
      c.write(format_values("(/,' One, or more, of the ','Eigenvalues was Zero: ',I5)", nfit));
      return -3;
    }
    for (int i = 1; i <= nfit; ++i) c.eigenvectors()(i, j) *= std::sqrt(lambda);
  }
  // Searches along the eigenvectors, largest eigenvalue first.
  std::vector<double> dir(static_cast<std::size_t>(c.NPAR));
  for (int j = nfit; j >= 1; --j) {
    std::fill(dir.begin(), dir.end(), 0.0);
    double length = 0.0;
    for (int i = 1; i <= nfit; ++i) {
      at(dir, c.fitted(i)) = standard_error(c, i) * c.eigenvectors()(i, j);
      length += at(dir, c.fitted(i)) * at(dir, c.fitted(i));
    }
    if (length == 0.0 || !search_both_ways(c, dir, ratio)) {
      c.write(format_values("(' SEARCHE error for eigenvector',I6)", j));
      return -4;
    }
  }
  if (nfit == 1) return 0;
  // Searches along the parameter axes, from the limits found so far.
  for (int i = 1; i <= nfit; ++i) {
    const int k = c.fitted(i);
    std::fill(dir.begin(), dir.end(), 0.0);
    double d = at(c.PUPPER, k) - at(c.P, k);
    if (d == 0.0) d = at(c.P, k) - at(c.PLOWER, k);
    if (d == 0.0) d = at(c.P, k) * 1.0e-4;
    if (d == 0.0) d = 1.0e-4;
    at(dir, k) = d;
    if (!search_both_ways(c, dir, ratio)) {
      c.write(format_values("(' SEARCHE error for parameter',I6)", k));
      return -5;
    }
  }
  return 0;
}

// The Gauss-Newton iteration. Returns 0 when the fit converged (or ended
// after one step), with the sum of squares at the returned P in ssr_new.
int iterate(fit_call& c, int onestep, double& ssr_new) {
  const int nfit = c.NFIT;
  // The start point is evaluated up to the first SD that is not above 0, that
  // point included: a model failing before it is the first fault to report.
  const auto first_bad_sd = std::ranges::find_if(c.SD, [](double sd) { return !(sd > 0.0); }) - c.SD.begin();
  const auto evaluated = static_cast<std::size_t>(std::min<std::ptrdiff_t>(first_bad_sd + 1, c.N));
  int iflag = 0;
  const double ssr =
      WEIGHTED_SSR(c.P, c.Y.first(evaluated), c.SD.first(evaluated), c.FUNC, iflag, c.CALC.first(evaluated));
  if (iflag != 0) return 3;
  if (first_bad_sd < c.N) return 4;
  double ssr_prev = ssr;
  c.ssr_best = ssr;
  c.bstans.assign(c.P.begin(), c.P.end());
  auto give_best = [&](int code) {
    std::copy(c.bstans.begin(), c.bstans.end(), c.P.begin());
    return code;
  };
  for (int iteration = 1;; ++iteration) {
    if (iteration > kIterationLimit) return give_best(5);
    c.tmpans.assign(c.P.begin(), c.P.end());
    std::fill(c.ATA.begin(), c.ATA.end(), 0.0);
    std::fill(c.ATD.begin(), c.ATD.end(), 0.0);
    iflag = 0;
    for (int i = 1; i <= c.N; ++i) {
      const double r = (at(c.Y, i) - at(c.CALC, i)) / at(c.SD, i);
      if (c.ideriv == 0) {
        NUMERIC_PARTIALS(c.P, c.ifit, i, c.partials, c.FUNC, at(c.CALC, i), iflag);
      } else {
        c.DFUNC(c.P, c.ifit, i, c.partials, iflag);
      }
      if (iflag != 0) return give_best(6);
      for (int j = 1; j <= nfit; ++j) {
        const double gj = at(c.partials, c.fitted(j)) / at(c.SD, i);
        at(c.ATD, j) += gj * r;
        for (int k = j; k <= nfit; ++k) c.normal_matrix()(j, k) += gj * at(c.partials, c.fitted(k)) / at(c.SD, i);
      }
    }
    for (int j = 1; j <= nfit; ++j) {
      for (int k = j + 1; k <= nfit; ++k) c.normal_matrix()(k, j) = c.normal_matrix()(j, k);
    }
    int ok = 1;
    CHOLESKY_FACTOR(c.ATA, c.E, c.ATD, nfit, ok, c.S, c.T);
    if (ok == 0) return give_best(7);
    for (int j = 1; j <= nfit; ++j) at(c.P, c.fitted(j)) += at(c.E, j);
    const double ssr_fail = 10.0 * ssr_prev;
    bool accepted = false;
    for (int trial = 1; !accepted; ++trial) {
      if (trial > kTrialLimit) return 8;
      iflag = 0;
      ssr_new = WEIGHTED_SSR(c.P, c.Y, c.SD, c.FUNC, iflag, c.CALC);
      if (iflag != 0) ssr_new = ssr_fail;
      if (ssr_new < c.ssr_best) {
        c.ssr_best = ssr_new;
        c.bstans.assign(c.P.begin(), c.P.end());
      }
      if (onestep != 0) return 0;
      // A ratio that is not a number (0 / 0 when the model meets every
      // point) does not exceed the limit: the fit has converged.
      bool converged = !(std::fabs(ssr_new / ssr_prev - 1.0) > kLsfitConvergence);
      for (int j = 1; j <= nfit && converged; ++j) {
        const double start = at(c.tmpans, c.fitted(j));
        if (start != 0.0 && std::fabs(at(c.P, c.fitted(j)) / start - 1.0) > kLsfitConvergence) converged = false;
      }
      if (converged) return 0;
      if (ssr_new < ssr_prev) {
        ssr_prev = ssr_new;
        accepted = true;
      } else {
        for (int j = 1; j <= nfit; ++j) {
          at(c.E, j) /= 2.0;
          at(c.P, c.fitted(j)) -= at(c.E, j);
        }
      }
    }
  }
}

}  // namespace

double lsfit2_critical_ratio(int nfit, int df, double prob) {
  if (nfit < 1 || df < 1) return 0.0;
  f_quantile_memory memory;
  int ierrf = 0;
  const double ratio = first_variance_ratio(nfit, df, FSTKZW(nfit, df, prob, ierrf, nullptr, memory));
  if (ierrf != 0) return 0.0;
  const double F2 = FSTKZW(df, df, prob, ierrf, nullptr, memory);
  if (ierrf != 0) return 0.0;
  return std::min(ratio, F2);
}

void LSFIT2(const lsfit_model& FUNC, const lsfit_derivatives& DFUNC, int ideriv, std::span<const std::string> names,
            std::span<const int> ifit, std::span<double> p, std::span<double> plower, std::span<double> pupper,
            std::span<const double> y, std::span<const double> sd, std::span<double> calc, std::ostream* listing,
            double& variance, int& ierr, int mode, double prob, int onestep) {
  ierr = 0;
  fit_call c(FUNC, DFUNC, ideriv, names, ifit, p, plower, pupper, y, sd, calc, listing);
  for (int k = 1; k <= c.NPAR; ++k) {
    if (at(ifit, k) != 0) c.pointer.push_back(k);
  }
  c.NFIT = static_cast<int>(c.pointer.size());
  if (c.NFIT < 1) {
    ierr = 2;
    return;
  }
  const auto nfit = static_cast<std::size_t>(c.NFIT);
  c.partials.assign(static_cast<std::size_t>(c.NPAR), 0.0);
  c.ATA.assign(nfit * nfit, 0.0);
  c.S.assign(nfit * nfit, 0.0);
  c.ATD.assign(nfit, 0.0);
  c.E.assign(nfit, 0.0);
  c.T.assign(nfit, 0.0);
  double ssr_new = 0.0;
  ierr = iterate(c, onestep, ssr_new);
  if (ierr != 0) return;
  // A converging trial worse than the accepted point gives that point back.
  if (c.ssr_best < ssr_new) {
    ssr_new = c.ssr_best;
    std::copy(c.bstans.begin(), c.bstans.end(), p.begin());
    int iflag = 0;
    for (int i = 1; i <= c.N; ++i) at(calc, i) = FUNC(p, i, iflag);
  }
  c.DF = c.N - c.NFIT;
  c.variance = c.DF == 0 ? 0.0 : ssr_new / c.DF;
  variance = c.variance;
  c.write(format_values("(/,' Variance of Fit =',1P,G15.5,/,/,' Number of Degrees of Freedom =',I6)", variance, c.DF));
  for (int j = 1; j <= c.NFIT; ++j) at(plower, c.fitted(j)) = at(pupper, c.fitted(j)) = at(p, c.fitted(j));
  for (int i = 1; i <= c.N; ++i) at(calc, i) = (at(y, i) - at(calc, i)) / at(sd, i);
  if (mode == kFitOnly) return;
  ierr = confidence_limits(c, mode, prob);
}

}  // namespace tervalix
