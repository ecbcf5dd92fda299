// The "Levenberg-Marquardt" method and the asymptotic covariance. Each
// iteration forms five-point numerical derivatives of the model by every
// fitted parameter, refuses parameters whose derivatives are nearly
// collinear or of very different size, builds the information matrix J'WJ
// and the gradient, and searches the damping factor lambda by factors of 10
// with Marquardt's scaled diagonal. The second mode inverts the undamped
// matrix at the fitted values. Every evaluation passes through the best-point
// rule, so the call always returns the best point it evaluated.
#include <cmath>
#include <vector>

#include "numeric_text/edit_format.h"
#include "numeric_text/numeric_utils.h"
#include "numeric_text/text_utils.h"
#include "sigresp/core/fit_engine.h"

namespace tervalix {
namespace {

// Work arrays of one call, indexed from 1 as the method's steps are written.
struct marquardt_work {
  int N = 0, k = 0;
  // Members are initialised in declaration order, and SYM_A and sym_S take their sizes from
  // cc.size(), so cc must stay declared ahead of them.
  std::vector<double> Pmat, calcY2, parm_temp, cc, SYM_A, sym_S, sym_f, sym_v, sym_t;
  std::array<double, 6> stencil{};  // slots 1..5

  marquardt_work(int points, int fitted, int npar)
      : N(points), k(fitted), Pmat(static_cast<std::size_t>(points) * fitted), calcY2(static_cast<std::size_t>(points) * 5),
        parm_temp(npar), cc(static_cast<std::size_t>(fitted) * fitted), SYM_A(cc.size()), sym_S(cc.size()),
        sym_f(fitted), sym_v(fitted), sym_t(fitted) {}
  // One column per fitted parameter and one row per point, both counted from 1: D(1, 2) is element
  // N of Pmat.
  double& D(int i, int m) { return Pmat[static_cast<std::size_t>(m - 1) * N + (i - 1)]; }
  // Model values for one evaluation. Slot 3 is the centre; slots 1, 2, 4 and 5 hold the points at
  // -2h, -h, +h and +2h. damped_step later reuses slot 4 for its trials.
  double* slice(int s) { return calcY2.data() + static_cast<std::size_t>(s - 1) * N; }
  // The array behind C serves twice in an iteration: first for the derivative correlations, then
  // for the information matrix that overwrites them.
  double& C(int a, int b) { return cc[static_cast<std::size_t>(b - 1) * k + (a - 1)]; }
  double& A(int a, int b) { return SYM_A[static_cast<std::size_t>(b - 1) * k + (a - 1)]; }
};

// How an iteration or the call ends.
enum class ending { kNone, kExit, kRestoreExit, kAbort };

std::string name_of(const fit_problem& problem, int index) { return trim_right(problem.names[index]); }

struct marquardt_run {
  fit_problem& problem;
  fit_outcome& outcome;
  int mode;
  fit_state& fit;
  marquardt_work work;
  int iterations = 0;
  // Counts consecutive iterations with little improvement; one larger improvement sets it back to
  // 0.
  int convergence_count = 0;
  // Carried from one iteration to the next, so a search starts from the damping the previous one
  // ended with.
  double lambda = 0.001;
  double S0 = 0.0;
  double cc_show = 0.0, d_show = 0.0;
  std::string maximum_text;

  // The work arrays are sized from settings.k here, so the fitted parameters must have been
  // counted before the run is constructed.
  marquardt_run(fit_state& state, fit_problem& p, fit_outcome& o, int m)
      : problem(p), outcome(o), mode(m), fit(state), work(p.N, state.settings.k, p.NPAR) {}

  // Turns a fitted-parameter number, counted from 1, into the zero-based index used for params,
  // parm_temp and names.
  int idx(int m) const { return fit.fitted[m - 1]; }

  // Evaluates the model into a stencil slice; false on a model error.
  bool evaluate(int s) {
    // The model writes into the slice and not into CALC, so the centre's values survive while
    // other points are tried. A failed evaluation is neither counted nor offered as a best point.
    problem.model(problem.NPAR, problem.params, problem.N, problem.X, problem.extra, work.slice(s), outcome.error);
    if (outcome.error) return false;
    ++fit.evaluations;
    work.stencil[s] = l2_objective_at(problem, work.slice(s));
    fit_steps::keep_if_best(fit, problem, work.stencil[s]);
    return true;
  }

  // Overwriting the best point is enough to return to the start, because exit_step takes its
  // parameters from there.
  void restore() { std::copy(fit.start_point.begin(), fit.start_point.begin() + problem.NPAR, fit.best_point.begin()); }

  // The fit fails and its display is told why; it ends at its start point.
  ending fail(const fit_failure& failure) {
    outcome.error = 1;
    if (fit.display.failed) fit.display.failed(failure);
    return ending::kRestoreExit;
  }

  void centre_parameters() { std::copy(work.parm_temp.begin(), work.parm_temp.end(), problem.params); }

  // Fills Pmat one parameter at a time by a central five-point difference. The last parameter is
  // left displaced in params, so whatever runs next must set the vector itself.
  ending derivatives() {
    const int n = fit.settings.n;
    for (int m = 1; m <= work.k; ++m) {
      const int j = idx(m);
      centre_parameters();
      const double p0 = work.parm_temp[j];
      // The added 0.001 keeps the step above zero for a zero parameter: p0 = 0 gives h of about
      // 0.032, p0 = 100 about 3.16.
      double h = std::sqrt(p0 * (p0 * 0.001) + 0.001);
      auto forward = [&]() {
        problem.params[j] = p0 + h;
        if (!evaluate(4)) return false;
        return true;
      };
      if (!forward()) return ending::kRestoreExit;
      // Measures how strongly the step moves the objective. With S0 = 100, a displaced value of
      // 121 and n = 5, t is about 0.062, above 0.05, so h shrinks tenfold. The correction is made
      // once and not tested again, but slot 4 must be evaluated anew because the difference
      // formula needs it at the final h.
      const double t = std::sqrt(std::fabs((work.stencil[4] - S0) / (S0 + work.stencil[4]))) / n;
      if (t > 0.05 || t < 0.0005) {
        h *= t > 0.05 ? 0.1 : 10.0;
        if (!forward()) return ending::kRestoreExit;
      }
      const double two_h = h + h;
      for (auto [slot, x] : {std::pair{5, p0 + two_h}, std::pair{2, p0 - h}, std::pair{1, p0 - two_h}}) {
        problem.params[j] = x;
        if (!evaluate(slot)) return ending::kRestoreExit;
      }
      const double *C1 = work.slice(1), *C2 = work.slice(2), *C4 = work.slice(4), *C5 = work.slice(5);
      // This is (8(C4 - C2) + C1 - C5) / 12h. For a model equal to its parameter, with p0 = 0 and
      // h = 1, the bracket is 8 + (-2 + 8) - 2 = 12 and the derivative 1.
      for (int i = 0; i < work.N; ++i)
        work.D(i + 1, m) = ((8.0 * C4[i] + (C1[i] - C2[i] * 8.0)) - C5[i]) * (0.08333333 / h);
    }
    return ending::kNone;
  }

  // Pearson correlation of two derivative columns, unweighted over the N points. A value near 1 or
  // -1 means the two parameters change the model in almost the same way.
  double correlation(int b, int a) {
    double mean_a = 0.0, mean_b = 0.0;
    for (int i = 1; i <= work.N; ++i) {
      mean_a += work.D(i, a);
      mean_b += work.D(i, b);
    }
    mean_a /= work.N;
    mean_b /= work.N;
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (int i = 1; i <= work.N; ++i) {
      const double da = work.D(i, a) - mean_a, db = work.D(i, b) - mean_b;
      sab += db * da;
      saa += da * da;
      sbb += db * db;
    }
    return sab / std::sqrt(std::fabs(sbb)) / std::sqrt(std::fabs(saa));
  }

  ending cross_correlation_check() {
    std::fill(work.cc.begin(), work.cc.end(), 0.0);
    for (int a = 1; a <= work.k; ++a) work.C(a, a) = 1.0;
    cc_show = 0.0;
    // A single parameter has no partner to compare with, so the check passes and the status line
    // shows 1.
    if (work.k < 2) {
      cc_show = 1.0;
      return ending::kNone;
    }
    for (int a = 2; a <= work.k; ++a)
      for (int b = 1; b < a; ++b) {
        const double r = correlation(b, a);
        work.C(a, b) = work.C(b, a) = r;
        if (std::fabs(r) > std::fabs(cc_show)) cc_show = r;
        if (std::fabs(r) > fit.settings.cc_limit)
          return fail({fit_failure_kind::kHighCrossCorrelation, name_of(problem, idx(b)), name_of(problem, idx(a))});
      }
    return ending::kNone;
  }

  // Sums the products of derivatives weighted by 1/SD squared, filling both triangles. Points with
  // USE below 0.5 are skipped before their SD is used as a divisor.
  void information_matrix() {
    for (int a = 1; a <= work.k; ++a)
      for (int b = 1; b <= a; ++b) {
        double sum = 0.0;
        for (int i = 1; i <= work.N; ++i)
          if (problem.USE[i - 1] >= 0.5) sum += (work.D(i, b) / problem.SD[i - 1]) * (work.D(i, a) / problem.SD[i - 1]);
        work.C(a, b) = work.C(b, a) = sum;
      }
  }

  ending derivative_range_check() {
    double dmax = 0.0, dmin = 1.0E300;
    int m_max = 1, m_min = 1;
    for (int m = 1; m <= work.k; ++m) {
      const double d = work.C(m, m);
      if (d > dmax) {
        dmax = d;
        m_max = m;
      }
      if (d < dmin) {
        dmin = d;
        m_min = m;
      }
    }
    // The diagonal holds squared sizes, hence the factor 0.5 in the logarithm. With DR = 100 and
    // dmax = 1.0E4, scaled is 1: dmin = 1 shows as 0, and the fit is refused below dmin = 1.0E-4,
    // which shows as -2.
    const double DR = fit.settings.derivative_range;
    const double scaled = dmax / DR / DR;
    d_show = 0.5 * std::log10(dmin / scaled);
    if (dmin < scaled / DR / DR)
      return fail({fit_failure_kind::kHighDerivativeRange, name_of(problem, idx(m_max)), name_of(problem, idx(m_min))});
    return ending::kNone;
  }

  void show_status_line() {
    auto number = [](const char* format, FormatValue value) { return trim(edit_format(format, {value})); };
    // Trailing blanks are trimmed before each piece is added, so the pieces bring their own
    // leading blanks; the line is cut at 60 characters.
    auto append = [](std::string& line, const std::string& pieces) { line = (trim_right(line) + pieces).substr(0, 60); };
    std::string line;
    append(line, number("(10X,I10)", fit.evaluations) + "/" + maximum_text + " - " + number("(10X,I10)", iterations));
    append(line, "   L=" + number("(10X,F10.1)", std::log10(lambda)));
    append(line, "   CC=" + number("(10X,F10.6)", cc_show));
    append(line, "   D=" + number("(10X,F10.3)", d_show));
    if (fit.display.show_status) fit.display.show_status(trim_right(line));
  }

  // The right-hand side of the normal equations: weighted residual times derivative. It points
  // downhill, which is why damped_step adds the solution to the centre. It needs slot 3 to hold
  // the centre's values still.
  void gradient() {
    const double* C3 = work.slice(3);
    for (int m = 1; m <= work.k; ++m) {
      double sum = 0.0;
      for (int i = 1; i <= work.N; ++i)
        if (problem.USE[i - 1] >= 0.5)
          sum += ((problem.Y[i - 1] - C3[i - 1]) / problem.SD[i - 1]) / problem.SD[i - 1] * work.D(i, m);
      work.sym_f[m - 1] = sum;
    }
  }

  bool solve(std::vector<double>& matrix) {
    // The factorisation only ever clears the flag, so it has to be 1 beforehand.
    int ok = 1;
    INFO_MATRIX_CHOLESKY(matrix.data(), work.sym_v.data(), work.sym_f.data(), work.k, ok, work.sym_S.data(),
                         work.sym_t.data());
    return ok == 1;
  }

  // The damping search of one iteration; kNone when the next centre is set.
  ending damped_step() {
    bool decreasing = false;
    for (;;) {
      // Damping starts from a fresh copy each time; otherwise the factors of successive lambdas
      // would multiply up on the diagonal.
      work.SYM_A = work.cc;
      for (int a = 1; a <= work.k; ++a) work.A(a, a) = work.C(a, a) * (1.0 + lambda);
      if (!solve(work.SYM_A)) {
        lambda *= 10.0;
        decreasing = false;
        // A matrix no damping makes factorable gives no step: the fit failed.
        if (lambda > 1.0E10)
          return fail({fit_failure_kind::kMatrixNotFactored, "", ""});
        continue;
      }
      centre_parameters();
      for (int m = 1; m <= work.k; ++m) problem.params[idx(m)] = work.parm_temp[idx(m)] + work.sym_v[m - 1];
      if (!evaluate(4)) return ending::kRestoreExit;
      const double St = work.stencil[4];
      // If lambda 0.001 fails, 0.01 is tried; if that improves on S0, 0.001 comes up again, fails,
      // and the search stops with lambda back at 0.01. When no damping up to 1.0E10 has improved
      // on the centre, the fit ends normally at its best point.
      if (St >= S0) {
        lambda *= 10.0;
        if (!decreasing) {
          if (lambda > 1.0E10) return ending::kExit;
          continue;
        }
        break;
      }
      // Slot 5 holds the previous successful trial and is meaningful only while decreasing is set.
      // Less damping is tried until it stops helping.
      if (decreasing && St > work.stencil[5]) break;
      lambda *= 0.1;
      if (lambda < 1.0E-15) break;
      work.stencil[5] = St;
      decreasing = true;
    }
    // Successful iterations can each lower lambda further; the floor keeps it positive, which the
    // logarithm in the status line needs.
    lambda = std::max(lambda, 1.0E-20);
    // The last trial may be worse than an earlier one, so the next centre is the best point, which
    // may even be one of the derivative steps.
    std::copy(fit.best_point.begin(), fit.best_point.begin() + problem.NPAR, problem.params);
    const double rel = std::fabs(fit.best_value - S0) / fit.best_value;
    if (rel > fit.settings.conv_limit) {
      convergence_count = 0;
      return ending::kNone;
    }
    return ++convergence_count >= fit.settings.conv_cycles ? ending::kExit : ending::kNone;
  }

  // Solving against the unit vector m yields column m of the inverse. This uses the undamped
  // matrix and overwrites sym_f, so the gradient is lost.
  ending covariance() {
    fit.scale = S0;
    for (int m = 1; m <= work.k; ++m) {
      std::fill(work.sym_f.begin(), work.sym_f.end(), 0.0);
      work.sym_f[m - 1] = 1.0;
      if (!solve(work.cc))
        return fail({fit_failure_kind::kMatrixNotInverted, name_of(problem, idx(m)), ""});
      std::copy(work.sym_v.begin(), work.sym_v.end(),
                fit.PprimeP.begin() + static_cast<std::ptrdiff_t>(m - 1) * work.k);
    }
    return ending::kExit;
  }

  // The order is binding: the centre is saved before anything moves params, slot 3 is evaluated
  // before the differences, and correlations are checked before the information matrix replaces
  // them.
  ending iteration() {
    std::copy(problem.params, problem.params + problem.NPAR, work.parm_temp.begin());
    std::fill(work.Pmat.begin(), work.Pmat.end(), 0.0);
    if (fit_steps::abort_requested(fit)) {
      outcome.abort = 1;
      return ending::kAbort;
    }
    ++iterations;
    // Tested once per iteration, so the count can pass the maximum within one. Running out sets
    // the error but keeps the best point.
    if (fit.evaluations > fit.settings.max_iterations) {
      outcome.error = 1;
      return ending::kExit;
    }
    if (!evaluate(3)) return ending::kRestoreExit;
    S0 = work.stencil[3];
    if (ending step = derivatives(); step != ending::kNone) return step;
    if (ending step = cross_correlation_check(); step != ending::kNone) return step;
    information_matrix();
    if (ending step = derivative_range_check(); step != ending::kNone) return step;
    if (mode == 1) return covariance();
    show_status_line();
    gradient();
    return damped_step();
  }

  // The trials filled only slices, so the model runs once more at the final point to bring CALC
  // and outcome.best into line with params. The covariance mode leaves the result lines untouched.
  void exit_step() {
    std::copy(fit.best_point.begin(), fit.best_point.begin() + problem.NPAR, problem.params);
    int ignored = 0;
    problem.model(problem.NPAR, problem.params, problem.N, problem.X, problem.extra, problem.CALC, ignored);
    outcome.best = OBJECTIVE_L2(problem);
    ++fit.evaluations;
    problem.progress();
    if (mode != 0) return;
    fit.settings.lines[0] = fit_steps::evaluations_line(fit.evaluations, outcome.best);
    fit.settings.lines[0].resize(kFitResultWidth, ' ');
    for (int l = 1; l < kFitResultLines; ++l) fit.settings.lines[l] = std::string(kFitResultWidth, ' ');
  }

  void run() {
    fit_steps::begin(fit, problem, outcome);
    maximum_text = trim(format_values("(10X,I10)", fit.settings.max_iterations));
    ending end = ending::kNone;
    while (end == ending::kNone) end = iteration();
    // A stop ends at the best point like a converged fit, reported as aborted.
    if (end == ending::kRestoreExit) restore();
    exit_step();
  }
};

}  // namespace

void MARQUARDT_FIT(fit_state& fit, fit_problem& problem, fit_outcome& outcome, int mode) {
  marquardt_run run(fit, problem, outcome, mode);
  run.run();
}

void INFO_MATRIX_CHOLESKY(const double* A, double* SOL, const double* RHS, int NDIM, int& OK, double* FACT,
                          double* WORK) {
  // A and FACT must hold NDIM x NDIM elements, and SOL, RHS and WORK NDIM each; the spans built
  // here take those sizes on the caller's word.
  const auto n = static_cast<std::size_t>(NDIM);
  CHOLESKY_FACTOR({A, n * n}, {SOL, n}, {RHS, n}, NDIM, OK, {FACT, n * n}, {WORK, n});
}

}  // namespace tervalix
