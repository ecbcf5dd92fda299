// The signal-response model and the layout it is computed on. For every
// input the series is delayed, interpolated onto the regular grid, spread by
// a Gaussian, triangular or square kernel and passed through a dose-response
// transform; the transformed inputs in use are added or multiplied, basal
// secretion is added, and the secretion is convolved with the elimination
// kernel, to which the decay of C(0) is added. Every parameter a step uses is
// checked before the step; the first failure ends the evaluation with its
// record. No storage is allocated during an evaluation: results, accum1 and
// accum2 belong to the grid laid out by lay_out_grid.
#include "sigresp/core/sr_model.h"

#include "numeric_text/ln2_constants.h"

#include <algorithm>
#include <cmath>

namespace tervalix {
namespace {

// A check's end: none when it passed.
using model_check = std::optional<sr_model_failure>;

model_check failed(sr_model_failure_kind kind, const std::string& parameter = "") {
  return sr_model_failure{kind, parameter};
}

// A maximum delay or spread up to about one hundredth of dt counts as switched off.
constexpr double kActivityFactor = 0.01;
constexpr double kGaussianFactor = 0.42480883602378927;  // 1 / 2.354
// The Gaussian ends at four sigma, where it has fallen to exp(-8), about 0.0003 of its peak.
constexpr double kGaussianCutoff = 4.0;
constexpr double kExponentFactor = 0.5;
// An exponential below exp(-14), about 8E-7, is treated as died out, which keeps the elimination
// kernel short.
constexpr double kExponentCutoff = -14.0;
// Keeps powers of ten within the range of a double, which ends near 1E308.
constexpr double kMaxPowerExponent = 300.0;

// The model value P(k) of slot k, as the formulas name it.
double model_value(const sr_state& state, int k) { return state.parameters.value[k]; }

// Delay step of input i into results column 3i-1 (undelayed when the
// maximum delay is switched off).
model_check delay_input(sr_state& state, int i) {
  // Input i owns results columns 3i-1 (delayed), 3i (spread) and 3i+1 (transformed); column 1
  // holds the grid times, 17 the secretion and 18 the concentration.
  const double eps = kActivityFactor * state.dt;
  const int count = state.input_count[i];
  const double* TX = state.raw_data.column(sr_state::x_column(i));
  const double* TY = state.raw_data.column(sr_state::y_column(i));
  double shift = 0.0;
  if (state.max_delay() > eps) {
    const double d = model_value(state, kSrInputOffset[i] + kSrDelay);
    // The negated comparisons here and in the later checks also refuse a parameter that is not a
    // number, which a plain d < 0.0 would let through.
    if (!(d >= 0.0)) return failed(sr_model_failure_kind::kNegativeDelay);
    if (!(d <= state.max_delay())) return failed(sr_model_failure_kind::kDelayBeyondMaximum);
    // The shift is subtracted from the grid time: with a delay of 10, the grid point at time 100
    // reads the input at time 90.
    shift = d;
  }
  INTERPOLATE_SERIES(count, TX, TY, state.n_grid, state.results.column(1), state.results.column(3 * i - 1), shift);
  return std::nullopt;
}

model_check spread_input(sr_state& state, int i) {
  const double eps = kActivityFactor * state.dt;
  double* delayed = state.results.column(3 * i - 1);
  double* spread = state.results.column(3 * i);
  // Without spreading the column is still filled by a copy, because transform_input reads column
  // 3i either way.
  if (!(state.max_spread() >= eps)) {
    std::copy(delayed, delayed + state.n_grid, spread);
    return std::nullopt;
  }
  const int slot = kSrInputOffset[i] + kSrSpread;
  const double w = model_value(state, slot);
  const std::string& name = state.parameters.name[slot];
  if (!(w >= 0.0)) return failed(sr_model_failure_kind::kNegativeSpread, name);
  if (!(w <= state.max_spread())) return failed(sr_model_failure_kind::kSpreadBeyondMaximum, name);
  // The kernel is left in accum1, where CONVOLVE_KERNEL reads it, so nothing may touch accum1
  // between the two calls. Its weights already sum to 1, hence the scale of 1.0.
  const int m = build_spreading_kernel(state, w);
  CONVOLVE_KERNEL(state, state.n_grid, delayed, spread, -m, m, 1.0);
  return std::nullopt;
}

model_check transform_input(sr_state& state, int i) {
  const int b = kSrInputOffset[i];
  const double a = model_value(state, b + kSrSlope), q = model_value(state, b + kSrQuadratic);
  const double Y0 = model_value(state, b + kSrY0), H = model_value(state, b + kSrHighLimit);
  const double s = model_value(state, b + kSrHillSlope), T = model_value(state, b + kSrThreshold);
  const double* x = state.results.column(3 * i);
  double* y = state.results.column(3 * i + 1);
  const int n = state.n_grid;
  switch (state.transform[i]) {
    case 1:
      for (int k = 0; k < n; ++k) y[k] = (x[k] - Y0) * a;
      return std::nullopt;
    case 2:
      for (int k = 0; k < n; ++k) {
        const double u = x[k] - Y0;
        // Nested form of q * u * u + a * u: the curve is zero at x = Y0, where its slope is a.
        y[k] = (q * u + a) * u;
      }
      return std::nullopt;
    case 3:
    case 4: {
      // A positive slope and threshold are required before the powers are taken, since Ts stands
      // in the denominator and the curve is meant to pass H / 2 at x = T.
      if (!(s > 0.0)) return failed(sr_model_failure_kind::kHillSlopeNotPositive);
      if (!(T > 0.0)) return failed(sr_model_failure_kind::kHillThresholdNotPositive);
      const double Ts = std::pow(T, s);
      // Transform 3 rises with x and 4 falls, and the two add up to H. With T = 2, s = 2 and x =
      // 4, Ts is 4 and xs is 16, giving 0.8 H rising and 0.2 H falling.
      const bool positive = state.transform[i] == 3;
      for (int k = 0; k < n; ++k) {
        // A negative input raised to a fractional power is not a number, so inputs at or below
        // zero count as zero: the rising curve then gives 0 and the falling one H.
        const double xs = x[k] <= 0.0 ? 0.0 : std::pow(x[k], s);
        y[k] = H * (positive ? xs : Ts) / (Ts + xs);
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;  // an unknown transform leaves the column as it stands
  }
}

void combine_inputs(sr_state& state) {
  double* S = state.results.column(17);
  const bool adding = state.combination == 1;
  const bool multiplying = state.combination == 2;
  for (int k = 0; k < state.n_grid; ++k) {
    // Starts from the neutral element, so with no input on a sum is 0 and a product is 1.
    double s = adding ? 0.0 : 1.0;
    for (int i = 1; i <= kSrInputs; ++i) {
      // An input that is switched off is left out here; the spread and transform steps themselves
      // do not look at input_on.
      if (state.input_on[i] != 1) continue;
      if (adding) s += state.results(k + 1, 3 * i + 1);
      if (multiplying) s *= state.results(k + 1, 3 * i + 1);
    }
    S[k] = s;
  }
}

// The elimination rates and fraction of the current parameters.
struct elimination {
  // Here f is the share of the second exponential and 1 - f that of the first; with one
  // exponential, k2 and f stay 0 and are not read.
  double k1 = 0.0, k2 = 0.0, f = 0.0;
  bool two = false;
};

// Fills e as it checks, and e is complete only when no failure is returned. A half-life is tested
// before it divides. The order of the tests decides which failure is reported when several
// parameters are bad.
model_check check_elimination(const sr_state& state, elimination& e) {
  const double HL1 = model_value(state, kSrHalfLife);
  e.two = state.n_exponentials == 2;
  if (!e.two) {
    if (!(HL1 > 0.0)) return failed(sr_model_failure_kind::kHalfLifeNotPositive);
    e.k1 = kLn2Eight / HL1;
    return std::nullopt;
  }
  if (!(HL1 > 0.0)) return failed(sr_model_failure_kind::kFirstHalfLifeNotPositive);
  e.f = model_value(state, kSrFraction2);
  if (!(e.f > 0.0 && e.f < 1.0)) return failed(sr_model_failure_kind::kFractionOutsideZeroToOne);
  const double HL2 = model_value(state, kSrHalfLife2);
  if (!(HL2 > 0.0)) return failed(sr_model_failure_kind::kSecondHalfLifeNotPositive);
  e.k1 = kLn2Eight / HL1;
  e.k2 = kLn2Eight / HL2;
  return std::nullopt;
}

// Calls add(j, amount) for the elimination weight at lags j = 1, 2, ... up
// to n until the exponentials have died out; returns the last lag added.
template <class Add>
int for_each_elimination_lag(const sr_state& state, const elimination& e, Add add) {
  int m = 0;
  for (int j = 1; j <= state.n_grid; ++j) {
    const double x = j * state.dt * state.step_size;
    if (!e.two) {
      const double ex = -(x * e.k1);
      // Stops before adding, so the returned lag is the last one with a weight. If the exponent
      // falls by 0.5 per lag, lag 28 reaches exactly -14 and is kept, while lag 29 ends the loop.
      if (ex < kExponentCutoff) break;
      add(j, std::exp(ex));
      m = j;
      continue;
    }
    const double e1 = -(x * e.k1), e2 = -(x * e.k2);
    double E = 0.0;
    // Each exponential drops out by itself, so a fast one that has died out adds nothing while the
    // slow one carries the kernel on.
    if (e1 > kExponentCutoff) E += (1.0 - e.f) * std::exp(e1);
    if (e2 > kExponentCutoff) E += e.f * std::exp(e2);
    add(j, E);
    m = j;
    // Tested after adding, unlike the single case, so the last lag reported may carry a weight of
    // zero.
    if (e1 < kExponentCutoff && e2 < kExponentCutoff) break;
  }
  return m;
}

model_check eliminate(sr_state& state) {
  double* C = state.results.column(18);
  const double* S = state.results.column(17);
  // Without elimination the concentration is the secretion itself, and C(0) is neither checked nor
  // added.
  if (state.n_exponentials == 0) {
    std::copy(S, S + state.n_grid, C);
    return std::nullopt;
  }
  elimination e;
  if (model_check failure = check_elimination(state, e)) return failure;
  // accum1 still holds the spreading kernel of an earlier input, whose weights would otherwise mix
  // with the elimination weights. Lag 0 is set by hand because the lag loop starts at 1; its
  // weight is 1, as both exponentials start there and their shares add up to 1.
  state.accum1.clear();
  state.accum1(0) = 1.0;
  const int m = for_each_elimination_lag(state, e, [&](int j, double E) { state.accum1(j) = E; });
  // The grid spacing turns the sum over lags into an approximation of the convolution integral.
  const double h = state.step_size * state.dt;
  CONVOLVE_KERNEL(state, state.n_grid, S, C, 0, m, h);
  const double C0 = model_value(state, kSrC0);
  if (!(C0 >= 0.0)) return failed(sr_model_failure_kind::kNegativeC0);
  // Walks the same lags again instead of reading accum1. Grid point j takes the weight of lag j,
  // so C(0) stands one step before the first grid point, which already shows one step of decay.
  for_each_elimination_lag(state, e, [&](int j, double E) { C[j - 1] += C0 * E; });
  return std::nullopt;
}

// The weighted sum of squared residuals of the response points in use
// against model(i), i the point's row.
template <class Model>
double response_ssr(const sr_state& state, Model model) {
  // Reads only the rows listed in f_pointer, so pick_response_points must have run first; it lists
  // only rows with a positive uncertainty, which makes the division below valid.
  constexpr int F = sr_state::kResponse;
  double ssr = 0.0;
  for (int u = 0; u < state.n_used; ++u) {
    const int i = state.f_pointer[u];
    const double r = (state.raw_data(i, sr_state::y_column(F)) - model(i)) / state.raw_data(i, sr_state::dy_column(F));
    ssr += r * r;
  }
  return ssr;
}

}  // namespace

void INTERPOLATE_SERIES(int NT, const double* TX, const double* TY, int N, const double* X, double* OUT,
                        double SHIFT) {
  // Both series are walked once with a pair of neighbours that never moves back, so TX and X must
  // ascend and NT must be at least 2. Times outside the series are extrapolated along its first or
  // last segment.
  int lo = 0, hi = 1;  // TX(1), TX(2)
  for (int i = 0; i < N; ++i) {
    const double t = X[i] - SHIFT;
    while (hi < NT - 1 && TX[hi] <= t) {
      lo = hi;
      ++hi;
    }
    // For TX = 0, 10, 20 and TY = 0, 5, 25, X = 17 with a shift of 2 gives t = 15; the pair moves
    // to 10 and 20, and the result is 5 + 20 / 10 * 5 = 15.
    OUT[i] = TY[lo] + (TY[hi] - TY[lo]) / (TX[hi] - TX[lo]) * (t - TX[lo]);
  }
}

// Spreads each source point over its lags instead of gathering them for each target. With weights
// 0.25, 0.5, 0.25 at lags -1 to 1, a lone 4 in slot 2 becomes 1, 2, 1 in slots 1 to 3. The caller
// must have set accum1 for every lag from LO to HI.
void CONVOLVE_KERNEL(sr_state& state, int N, const double* SRC, double* DST, int LO, int HI, double SCALE) {
  state.accum2.clear();
  for (int j = LO; j <= HI; ++j) {
    const double c = SCALE * state.accum1(j);
    // Negative lags may land in slots below 1; these are summed in accum2 but not copied out. What
    // falls past either end of the grid is lost, not folded back, so values near the ends are
    // lower.
    for (int l = 1; l <= N && l + j <= N; ++l) state.accum2(l + j) += c * SRC[l - 1];
  }
  for (int k = 1; k <= N; ++k) DST[k - 1] = state.accum2(k);
}

// Builds a symmetric kernel around lag 0 in accum1 and returns its half-width m. A triangle with w
// = 2 and a grid step of 1 has raw weights 0, 0.5, 1, 0.5, 0 that sum to 2, so after scaling the
// centre is 0.5 and its neighbours 0.25. With w = 0 the loop ends at once, m is 0 and the series
// passes unchanged.
int build_spreading_kernel(sr_state& state, double w) {
  state.accum1.clear();
  state.accum1(0) = 1.0;
  double sum = 1.0;
  int m = 0;
  const double sigma = w * kGaussianFactor;
  for (int j = 1; j <= state.n_grid; ++j) {
    const double x = j * state.dt * state.step_size;
    double K = 0.0;
    if (state.spreading == 1) {
      // Leaving here also keeps a sigma of zero out of the division that follows; the test on w
      // below does the same for the triangle.
      if (x > kGaussianCutoff * sigma) break;
      K = std::exp(-((x / sigma) * (x / sigma)) * kExponentFactor);
    } else {
      if (!(x <= w)) break;
      K = state.spreading == 2 ? 1.0 - x / w : 1.0;
    }
    state.accum1(j) = state.accum1(-j) = K;
    // The weight stands on both sides of the centre and so counts twice.
    sum += 2.0 * K;
    m = j;
  }
  const double scale = 1.0 / sum;
  for (int j = -m; j <= m; ++j) state.accum1(j) *= scale;
  return m;
}

// Works on the grid from lay_out_grid and on the model values in the parameter table, so fitted
// values must be mapped into the table first. CALC is written only by the last step, so a failure
// leaves it as it was, while the results columns may be half renewed.
std::optional<sr_model_failure> evaluate_signal_response(sr_state& state, int N, const double* X, double* CALC) {
  for (int i = 1; i <= kSrInputs; ++i) {
    if (state.input_on[i] == 1)
      if (model_check failure = delay_input(state, i)) return failure;
    if (model_check failure = spread_input(state, i)) return failure;
    if (model_check failure = transform_input(state, i)) return failure;
  }
  combine_inputs(state);
  const double B = model_value(state, kSrBasal);
  // Checked before the addition so that a refused value never enters column 17.
  if (!(B >= 0.0)) return failed(sr_model_failure_kind::kNegativeBasal);
  double* S = state.results.column(17);
  for (int k = 0; k < state.n_grid; ++k) S[k] += B;
  if (model_check failure = eliminate(state)) return failure;
  // Carries the concentration from the grid to the caller's times, which must ascend for the
  // interpolation to find its segments.
  INTERPOLATE_SERIES(state.n_grid, state.results.column(1), state.results.column(18), N, X, CALC, 0.0);
  return std::nullopt;
}

double power_of_ten(double c) { return std::pow(10.0, std::clamp(c, -kMaxPowerExponent, kMaxPowerExponent)); }

// Lets the search move c over all real numbers while the model value keeps its bounds. For c = 0
// the fraction is one half; for c = 1 it is 1 / 1.1, about 0.909, so a maximum delay of 22 gives a
// delay of 20.
double model_value_from_constrained(int constraint_type, double c, double max_delay, double max_spread,
                                    double unchanged) {
  // r / (r + 1) formed as 1 / (1 + 10^-c), which neither overflows nor
  // divides infinity by infinity.
  const double fraction = 1.0 / (1.0 + power_of_ten(-c));
  switch (constraint_type) {
    case 0: return c;
    case 1: return power_of_ten(c);
    case 2: return fraction;
    case 3: return max_delay * fraction;
    case 4: return max_spread * fraction;
    default: return unchanged;
  }
}

void map_constrained_values(SR_PARAMETERS& table, int NPAR, const double* C) {
  for (int k = 1; k <= NPAR; ++k) {
    // Parameters that are not fitted keep their model value. The table counts from 1 and C from 0,
    // hence C[k - 1].
    if (table.fit_flag[k] == 0) continue;
    table.value[k] = model_value_from_constrained(table.constraint_type[k], C[k - 1], table.value[kSrMaxDelay],
                                                  table.value[kSrMaxSpread], table.value[k]);
  }
}

// The inverse of model_value_from_constrained: a delay of 20 under a maximum of 22 has the ratio
// 10 / 11 and gives c = 1. On a refusal c is left untouched, so the caller must test the result
// before using it.
bool constrained_from_model_value(int constraint_type, double v, double max_delay, double max_spread, double& c) {
  // At 0 or 1 the logarithm would be infinite; these bounds keep c of a fraction within about -5
  // to 5.
  constexpr double kLow = 0.00001, kHigh = 0.99999;
  auto logit = [&](double r) { return std::log10(r / (1.0 - r)); };
  switch (constraint_type) {
    case 0:
      c = v;
      return true;
    case 1:
      if (!(v >= kLow)) return false;
      c = std::log10(v);
      return true;
    case 2:
      if (!(v >= kLow && v <= kHigh)) return false;
      c = logit(v);
      return true;
    case 3:
    case 4: {
      const double maximum = constraint_type == 3 ? max_delay : max_spread;
      // A maximum of 0 leaves no room between the bounds: refused, never 0 / 0.
      if (!(maximum > 0.0) || !(v >= kLow * maximum && v <= kHigh * maximum)) return false;
      c = logit(v / maximum);
      return true;
    }
    default:
      c = v;
      return true;
  }
}

parameter_value_range parameter_cell_range(int constraint_type, double max_delay, double max_spread) {
  switch (constraint_type) {
    case 1: return {0.0, kLargestSrValue};
    case 2: return {0.0, 1.0};
    case 3: return {0.0, max_delay};
    case 4: return {0.0, max_spread};
    default: return {};
  }
}

// Counts the points left after the delay and spread margins are taken off. From 0 to 100 with a
// delay of 10, a spread of 5 and h = 10, that is 80 / 10 + 1 = 9 points, at 15 to 95.
int sr_grid_points(double t_start, double t_end, double max_delay, double max_spread, double h) {
  const double count = ((t_end - (max_delay + t_start)) - 2.0 * max_spread) / h + 1.0;
  // Both limits are applied while the count is still a double, because converting one outside the
  // range of int is undefined. Too many points give one more than the maximum; a count that is not
  // finite gives -1.
  if (!std::isfinite(count)) return -1;
  if (count > kSrMaxGridPoints) return kSrMaxGridPoints + 1;
  return static_cast<int>(std::trunc(std::max(count, -1.0)));
}

void lay_out_grid(sr_state& state) {
  const int n = state.n_grid;
  state.accum1.allocate(n);
  state.accum2.allocate(n);
  state.results.allocate(n, kSrResultColumns);
  const double h = state.step_size * state.dt;
  // Starting this late means that a grid time less the largest delay and spread still lies at or
  // after t_start.
  const double t0 = state.t_start + state.max_delay() + state.max_spread();
  // Each time is formed from its index, so rounding errors do not build up along the grid as they
  // would by repeated addition.
  for (int i = 1; i <= n; ++i) state.results(i, 1) = t0 + (i - 1) * h;
}

// Besides marking parameters it writes to the table: redundant scales are set to 1 and the
// elimination parameters are named to suit the model. It has to run again whenever an input, a
// transform, the combination or the number of exponentials changes.
void choose_parameters_in_use(sr_state& state) {
  SR_PARAMETERS& table = state.parameters;
  state.n_in_use = 0;
  std::fill(table.in_use.begin(), table.in_use.end(), 0);
  auto use = [&](int k) {
    table.in_use[k] = 1;
    ++state.n_in_use;
  };
  const double tau = kActivityFactor * state.dt;
  int c = 0;
  for (int i = 1; i <= kSrInputs; ++i) {
    if (state.input_on[i] != 1) continue;
    const int b = kSrInputOffset[i];
    if (state.max_delay() > tau) use(b + kSrDelay);
    if (state.max_spread() > tau) use(b + kSrSpread);
    // Here c counts the inputs already handled. In a product only the first scale can be told from
    // the data: slopes 2 and 3 give the same curve as 6 and 1, so later inputs have theirs fixed
    // at 1 and not offered.
    const bool full = c == 0 || state.combination == 1;
    const bool later_product = c != 0 && state.combination == 2;
    switch (state.transform[i]) {
      case 1:
        if (full) use(b + kSrSlope);
        if (later_product) table.value[b + kSrSlope] = 1.0;
        if (full || later_product) use(b + kSrY0);
        ++c;
        break;
      case 2:
        use(b + kSrSlope);
        use(b + kSrQuadratic);
        use(b + kSrY0);
        ++c;
        break;
      case 3:
      case 4:
        if (full) use(b + kSrHighLimit);
        if (later_product) table.value[b + kSrHighLimit] = 1.0;
        if (full || later_product) {
          use(b + kSrHillSlope);
          use(b + kSrThreshold);
        }
        ++c;
        break;
      default:
        break;
    }
  }
  switch (state.n_exponentials) {
    case 0:
      use(kSrC0);
      use(kSrBasal);
      // With no elimination the secretion is copied straight to the concentration, so the basal
      // value is a concentration too.
      table.name[kSrBasal] = "Basal Conc";
      break;
    case 1:
      for (int k : {kSrC0, kSrBasal, kSrHalfLife}) use(k);
      table.name[kSrBasal] = "Basal Sec";
      table.name[kSrHalfLife] = "Half_Life";
      break;
    case 2:
      // Relies on the slots from kSrC0 to kSrHalfLife2 being consecutive.
      for (int k = kSrC0; k <= kSrHalfLife2; ++k) use(k);
      table.name[kSrBasal] = "Basal Sec";
      table.name[kSrHalfLife] = "Half_Life_1";
      table.name[kSrHalfLife2] = "Half_Life_2";
      break;
    default:
      break;
  }
  std::fill(table.grid_row.begin(), table.grid_row.end(), 0);
  std::fill(table.grid_param.begin(), table.grid_param.end(), 0);
  // Builds two maps that undo each other, numbering the parameters in use from 1. If only
  // parameters 2 and 5 are in use, grid_param is 2, 5 and grid_row[5] is 2; a 0 means no row or no
  // parameter.
  int r = 0;
  for (int j = 1; j <= table.n_parameters; ++j) {
    if (!table.in_use[j]) continue;
    ++r;
    table.grid_param[r] = j;
    table.grid_row[j] = r;
  }
}

// Picks the rows inside the window the grid can serve, records them in f_pointer, fit_use and the
// first and last row, and forms ssr0, the weighted sum of squares about the weighted mean.
void pick_response_points(sr_state& state) {
  constexpr int F = sr_state::kResponse;
  const double t0 = state.t_start + state.max_delay() + state.max_spread();
  const double window_end = state.t_end - state.max_spread();
  state.n_used = 0;
  state.fit_use.assign(state.n_f, 0.0);
  double S1 = 0.0, S2 = 0.0;
  const sr_columns& raw = state.raw_data;
  for (int i = 1; i <= state.n_f; ++i) {
    const double Y = raw(i, sr_state::y_column(F)), DY = raw(i, sr_state::dy_column(F));
    const double X = raw(i, sr_state::x_column(F)), REPS = raw(i, sr_state::reps_column(F));
    if (!(REPS > 0.0 && X >= t0)) continue;
    // Ends the scan instead of skipping the row, which relies on the response times being in
    // ascending order.
    if (X > window_end) break;
    // A missing value, a value that is no finite number, or an uncertainty
    // that cannot weigh it is not in use.
    if (is_missing(Y) || !std::isfinite(Y) || !(DY > 0.0)) continue;
    state.f_pointer[state.n_used++] = i;
    state.fit_use[i - 1] = REPS;
    if (state.n_used == 1) state.first_used = i;
    state.last_used = i;
    // Values 1 and 3 with uncertainties 1 and 2 weigh 1 and 0.25, so their mean is 1.75 / 1.25 =
    // 1.4.
    const double w = 1.0 / (DY * DY);
    S1 += w;
    S2 += w * Y;
  }
  // No point in use leaves no range of rows to fit.
  if (state.n_used == 0) state.first_used = state.last_used = 0;
  // A single point equals its own mean and would give a sum of 0; 1.0 is stored instead.
  if (state.n_used < 2) {
    state.ssr0 = 1.0;
    return;
  }
  const double mean = S2 / S1;
  state.ssr0 = response_ssr(state, [mean](int) { return mean; });
}

// Compares with the model column of the raw data, which must hold current model values in the rows
// in use; the same rows and weights as for ssr0 make the two sums comparable.
double weighted_ssr(const sr_state& state) {
  return response_ssr(state, [&state](int i) { return state.raw_data(i, sr_state::kModelColumn); });
}

}  // namespace tervalix
