// The pulse programs' shared method: Gaussian smoothing, windowed slopes and
// the secretion estimate as banded linear operators on the data (with their
// exact SDs), rises, valleys and candidate pulses by Z-score thresholds, and
// the weighted linear least-squares fit of the system's pulse model for given
// half-lives, with non-negative parameters, pulses moved to their best times
// and pulses without a significant height dropped.
#include "pulsedetect/core/detector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <numeric>
#include <utility>

#include "model/core/answer_file.h"
#include "model/core/pulse_model.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/ln2_constants.h"
#include "numeric_text/number_reader.h"

namespace tervalix::detector {

namespace {

// A weight exp(-u^2/2) below exp(-40) is left out of the smoothing.
constexpr double kSmoothingReach = 8.94427190999915878564;  // sqrt(80)
// A series longer than this is fitted in segments of kSegmentCore samples
// with kSegmentMargin samples on either side.
constexpr std::size_t kLongestSingleFit = 600;
constexpr std::size_t kSegmentCore = 400;
constexpr std::size_t kSegmentMargin = 100;
// The Z-score (before it is shared out) that the pulses of the fits that
// choose a drift's degree or Half-Life-1 must reach at least: P 0.95.
constexpr double kLeastChoiceZ = 1.6448536269514722;
// The most degrees of a baseline's drift fitted over one stretch.
constexpr int kMostDriftDegree = 5;
// A pulse's column is taken as ended, for the choice of an added pulse, once
// it has fallen below this share of its peak.
constexpr double kColumnTail = 1.0E-4;
// Pulses the residual calls for that the fit does not keep, one after the
// other, before the additions end.
constexpr std::size_t kAdditionTries = 5;
// The times the matched filter ranks best whose Z-score in the fit is
// worked out for an addition.
constexpr std::size_t kAdditionsJudged = 8;
// A time is tried for an addition when the pulse's Z-score there, its
// neighbours held, reaches this share of the threshold: moved, they may give
// way to it.
constexpr double kAdditionShare = 0.5;
// Pulses closer than this many secretion SDs are tested as a pair against
// one pulse.
constexpr double kPairReach = 3.0;
// A pulse added may move its neighbours this many sampling intervals away.
constexpr double kMoveReach = 3.0;
// Half-Life-1 may be sought this many times beyond either end of its range.
constexpr double kWidestSearch = 16.0;
// Half-Life-1 is not sought beyond this share of the span when widened.
constexpr double kLongestHalfLifeShare = 0.5;
// The rounds of presumed peaks sought at a basal concentration, at most.
constexpr int kPresumedRounds = 3;
// The rounds of pulses found and half-life fitted at them, at most.
constexpr int kHalfLifeRounds = 4;
// The bulk of the weighted residuals' variance above which the DY are taken
// as smaller than the noise.
constexpr double kLargestBulkVariance = 2.0;
// The serial correlation of the residuals that widens the half-lives not told
// apart, at most (a larger one would widen them without bound).
constexpr double kMostSerialCorrelation = 0.9;
// How much lower the criterion of the best fit with a drift of the baseline
// must lie than that of the best fit without one, each at its own half-life,
// for the drift to be taken: a difference of 10 in the Bayesian information
// criterion is very strong evidence. Below it, a drift only trades places
// with a decay or with the pulses still missing.
constexpr double kDriftEvidence = 10.0;
// The median of |Z| for a standard normal Z.
constexpr double kMedianAbsoluteNormal = 0.67448975019608174;

using matrix = std::vector<std::vector<double>>;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

bool usable(double dy) { return dy > 0 && std::isfinite(dy) && dy < 1.0E30; }

// The variance of weighted residuals as their bulk shows it: the square of
// their median absolute value over its normal value (0.6745 SD), with the
// degrees of freedom that parameters take; 1 where there are not more
// residuals than parameters.
double bulk_variance_of(const std::vector<double>& r, std::size_t parameters) {
  if (r.size() <= parameters) return 1.0;
  std::vector<double> size;
  for (double x : r) size.push_back(std::fabs(x));
  const double sd = median(size) / kMedianAbsoluteNormal;
  return sd * sd * static_cast<double>(r.size()) / static_cast<double>(r.size() - parameters);
}

double z_score(const estimate& est, std::size_t i, double centre = 0) {
  return est.sd[i] > 0 ? (est.value[i] - centre) / est.sd[i] : 0.0;
}

// Solves N b = r for a normal matrix N (symmetric, positive definite unless
// singular) by its Cholesky factor L (N = L L'); with inverse_diagonal, the
// inverse's diagonal too, and with inverse the whole inverse, from L's
// inverse. False when N is singular: a pivot no larger than 1E-13 of N's
// largest diagonal value.
bool solve(matrix N, const std::vector<double>& r, std::vector<double>& b, std::vector<double>* inverse_diagonal,
           matrix* inverse_out = nullptr) {
  const std::size_t p = N.size();
  double scale = 0;
  for (std::size_t i = 0; i < p; ++i) scale = std::max(scale, std::fabs(N[i][i]));
  // N's lower triangle becomes L.
  for (std::size_t j = 0; j < p; ++j) {
    const std::vector<double>& Nj = N[j];
    double d = Nj[j];
    for (std::size_t k = 0; k < j; ++k) d -= Nj[k] * Nj[k];
    if (!(d > 1.0E-13 * scale)) return false;
    const double root = std::sqrt(d);
    N[j][j] = root;
    for (std::size_t i = j + 1; i < p; ++i) {
      std::vector<double>& Ni = N[i];
      double v = Ni[j];
      for (std::size_t k = 0; k < j; ++k) v -= Ni[k] * Nj[k];
      Ni[j] = v / root;
    }
  }
  b.assign(p, 0.0);
  for (std::size_t i = 0; i < p; ++i) {
    double v = r[i];
    for (std::size_t k = 0; k < i; ++k) v -= N[i][k] * b[k];
    b[i] = v / N[i][i];
  }
  for (std::size_t i = p; i-- > 0;) {
    double v = b[i];
    for (std::size_t k = i + 1; k < p; ++k) v -= N[k][i] * b[k];
    b[i] = v / N[i][i];
  }
  if (!inverse_diagonal && !inverse_out) return true;
  // M = L's inverse, lower triangular, by columns; N's inverse is M' M.
  matrix M(p, std::vector<double>(p, 0.0));
  for (std::size_t j = 0; j < p; ++j) {
    M[j][j] = 1.0 / N[j][j];
    for (std::size_t i = j + 1; i < p; ++i) {
      double v = 0;
      for (std::size_t k = j; k < i; ++k) v -= N[i][k] * M[k][j];
      M[i][j] = v / N[i][i];
    }
  }
  if (inverse_diagonal) {
    inverse_diagonal->assign(p, 0.0);
    for (std::size_t k = 0; k < p; ++k) {
      for (std::size_t i = 0; i <= k; ++i) (*inverse_diagonal)[i] += M[k][i] * M[k][i];
    }
  }
  if (inverse_out) {
    matrix inverse(p, std::vector<double>(p, 0.0));
    for (std::size_t k = 0; k < p; ++k) {
      for (std::size_t i = 0; i <= k; ++i) {
        for (std::size_t j = 0; j <= i; ++j) inverse[i][j] += M[k][i] * M[k][j];
      }
    }
    for (std::size_t i = 0; i < p; ++i) {
      for (std::size_t j = 0; j < i; ++j) inverse[j][i] = inverse[i][j];
    }
    *inverse_out = std::move(inverse);
  }
  return true;
}

// The weighted sums of column pairs (and of each column with the target) of
// one set of weights and target, by the columns' addresses: a fit that tries
// many sets of the same columns forms each sum once. Every entry of every
// normal matrix is looked up here, so the table is flat (open addressing,
// linear probing, at most half full): a look-up touches one slot, mostly.
class column_sums {
 public:
  // The sum of the columns a and b (either null: the target), formed by
  // compute the first time.
  template <typename F>
  double sum(const void* a, const void* b, F compute) {
    if (std::less<const void*>()(b, a)) std::swap(a, b);
    if (2 * (used_ + 1) > slots_.size()) grow();
    slot& s = find(a, b);
    if (!s.b) {
      s = {a, b, compute()};
      ++used_;
    }
    return s.value;
  }

 private:
  // An empty slot has no b: every key has a column there.
  struct slot {
    const void* a = nullptr;
    const void* b = nullptr;
    double value = 0;
  };
  slot& find(const void* a, const void* b) {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t key =
        (reinterpret_cast<std::uintptr_t>(a) * 0x9E3779B97F4A7C15ULL) ^ reinterpret_cast<std::uintptr_t>(b);
    for (std::size_t i = static_cast<std::size_t>((key * 0xBF58476D1CE4E5B9ULL) >> 20) & mask;; i = (i + 1) & mask) {
      slot& s = slots_[i];
      if (!s.b || (s.a == a && s.b == b)) return s;
    }
  }
  void grow() {
    std::vector<slot> kept(std::max<std::size_t>(1024, 2 * slots_.size()));
    kept.swap(slots_);
    for (const slot& s : kept) {
      if (s.b) find(s.a, s.b) = s;
    }
  }
  std::vector<slot> slots_;
  std::size_t used_ = 0;
};

// The weighted normal equations of a set of columns: N = X'WX, r = X'Wy,
// with W the samples' weights (0 for a sample not in use).
struct normal_system {
  std::vector<double> weight, y;
  double yy = 0;  // y'Wy
  std::size_t m = 0;
  std::vector<const std::vector<double>*> columns;
  std::vector<std::size_t> starts;  // of the columns
  matrix N;
  std::vector<double> r;

  column_sums* sums = nullptr;  // kept between systems of the same weights and target

  normal_system(const std::vector<double>& target, const std::vector<double>& dy, const std::vector<bool>& in_use,
                column_sums* known = nullptr)
      : y(target), sums(known) {
    for (std::size_t i = 0; i < y.size(); ++i) {
      weight.push_back(in_use[i] ? 1.0 / (dy[i] * dy[i]) : 0.0);
      if (in_use[i]) ++m;
      yy += weight[i] * y[i] * y[i];
    }
  }
  // The weighted sum of a b from sample `from` on.
  double dot(const std::vector<double>& a, const std::vector<double>& b, std::size_t from = 0) const {
    double sum = 0;
    for (std::size_t i = from; i < weight.size(); ++i) sum += weight[i] * a[i] * b[i];
    return sum;
  }
  // The first sample at which a column is not 0 (a pulse's column is 0
  // before its rise), so that the sums of two columns start at the later.
  static std::size_t start_of(const std::vector<double>& column) {
    std::size_t i = 0;
    while (i < column.size() && column[i] == 0.0) ++i;
    return i;
  }
  // The weighted sum of columns a and b (b null: the target), from the later
  // of their starts.
  double sum(std::size_t a, const std::vector<double>* b) {
    const std::vector<double>* ca = columns[a];
    auto compute = [&] {
      return b ? dot(*ca, *b, std::max(starts[a], start_of(*b))) : dot(*ca, y, starts[a]);
    };
    return sums ? sums->sum(ca, b, compute) : compute();
  }
  void build(const std::vector<const std::vector<double>*>& cols) {
    columns = cols;
    const std::size_t k = cols.size();
    starts.resize(k);
    for (std::size_t a = 0; a < k; ++a) starts[a] = start_of(*cols[a]);
    N.assign(k, std::vector<double>(k, 0.0));
    r.assign(k, 0.0);
    for (std::size_t a = 0; a < k; ++a) {
      r[a] = sum(a, nullptr);
      for (std::size_t b = 0; b <= a; ++b) N[a][b] = N[b][a] = sum(a, cols[b]);
    }
  }
  // Puts another column in place a.
  void replace(std::size_t a, const std::vector<double>* column) {
    columns[a] = column;
    starts[a] = start_of(*column);
    r[a] = sum(a, nullptr);
    for (std::size_t b = 0; b < columns.size(); ++b) N[a][b] = N[b][a] = sum(a, columns[b]);
  }
  // With inverse, the inverse normal matrix too.
  least_squares solution(bool with_inverse, matrix* inverse = nullptr) const {
    least_squares fit;
    fit.m = m;
    if (m <= columns.size()) return fit;
    if (!solve(N, r, fit.b, with_inverse ? &fit.inverse_diagonal : nullptr, inverse)) return fit;
    double explained = 0;
    for (std::size_t a = 0; a < fit.b.size(); ++a) explained += fit.b[a] * r[a];
    fit.rss = std::max(yy - explained, 0.0);
    fit.ok = true;
    return fit;
  }
};

// The model concentration at the samples' times for one record.
std::vector<double> model_column(const std::vector<sample>& samples, data_set_record record, bool& ok) {
  record.NUMBER_OF_POINTS = static_cast<int>(samples.size());
  std::vector<data_point> points(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) points[i].X = static_cast<float>(samples[i].x);
  int error = 0;
  PULSE_MODEL_CURVE(points, record, error);
  if (error != 0) ok = false;
  std::vector<double> column;
  for (const data_point& p : points) column.push_back(p.FX1);
  return column;
}

// A record of the model with the elimination, SD, basal, C0 and pulses of
// height 1.
data_set_record column_record(const elimination& elim, double sd, double basal, double c0,
                              const std::vector<double>& positions) {
  model_fit shape;
  shape.basal = basal;
  shape.c0 = c0;
  shape.sd = sd;
  shape.positions = positions;
  shape.heights.assign(positions.size(), 1.0);
  return model_record(shape, elim);
}

// Legendre polynomials P1 .. Pd of the time mapped onto [-1, 1] over the
// stretch: a slow change of the baseline, free of the constant term.
std::vector<std::vector<double>> drift_columns(const std::vector<sample>& samples, int degree) {
  std::vector<std::vector<double>> columns(static_cast<std::size_t>(degree), std::vector<double>(samples.size()));
  const double t0 = samples.front().x, t1 = samples.back().x;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double u = t1 > t0 ? 2.0 * (samples[i].x - t0) / (t1 - t0) - 1.0 : 0.0;
    double before = 1.0, now = u;
    for (int d = 1; d <= degree; ++d) {
      columns[static_cast<std::size_t>(d - 1)][i] = now;
      const double next = ((2.0 * d + 1.0) * u * now - d * before) / (d + 1.0);
      before = now;
      now = next;
    }
  }
  return columns;
}

// One degree of drift for every drift_scale of the stretch's span, from 1 to
// 6; none with a fixed basal concentration or no scale.
int drift_degree(const std::vector<sample>& samples, const fit_settings& settings) {
  if (!(settings.drift_scale > 0) || settings.fixed_basal_concentration >= 0) return 0;
  const double span = samples.back().x - samples.front().x;
  return std::clamp(static_cast<int>(std::ceil(span / settings.drift_scale)), 1, kMostDriftDegree);
}

// What the pulses' times add to a fit's criterion: each pulse's time is
// counted as a parameter beside its height, over the samples in use, as it
// is fitted as its height is. Counted by its heights alone, a narrow SD's
// comb of pulses side by side beat the one pulse of a wide SD that misses a
// large pulse's shape by a little (a step of the grid).
double pulse_times_price(std::size_t pulses, const std::vector<sample>& samples) {
  const auto in_use = std::count_if(samples.begin(), samples.end(), [](const sample& s) { return s.reps > 0; });
  return static_cast<double>(pulses) * std::log(static_cast<double>(std::max<long>(in_use, 1)));
}

// The fit of one secretion SD: the model's columns (a pulse's column kept
// for every time tried) and the weighted normal equations over them. While
// pulses are sought a slow drift of the baseline is fitted beside the basal
// secretion, so that neither a drift nor the pulses' decay stands in for the
// other; the model returned is then fitted again without it, as the system's
// model has one basal secretion.
class sd_fit {
 public:
  sd_fit(const std::vector<sample>& samples, const std::vector<double>& dy, double sd, const fit_settings& settings)
      : samples_(samples), dy_(dy), sd_(sd), settings_(settings), in_use_(samples.size()) {
    for (std::size_t i = 0; i < samples.size(); ++i) in_use_[i] = samples[i].reps > 0;
    basal_column_ = model_column(samples, column_record(settings.elim, sd, 1, 0, {}), ok_);
    c0_column_ = model_column(samples, column_record(settings.elim, sd, 0, 1, {}), ok_);
    drift_ = drift_columns(samples, drift_degree(samples, settings));
    target_.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      target_[i] = samples[i].y - std::max(settings.fixed_basal_concentration, 0.0);
    }
  }

  // The fit at these positions, with non-negative parameters, pulses moved,
  // pulses the residual calls for added and insignificant pulses dropped.
  // Pulses far below the threshold go before any is moved, the rest after.
  // The drift's degree is the one whose first fit (its pulses held to the
  // threshold drift_z at least, so that pulses the user would take at a
  // looser threshold do not stand in for a drift) has the lowest criterion:
  // a drift is fitted only where the series shows one. Its criterion
  // is that of the fit with the drift.
  //
  // That choice judges each first fit by its own variance, which the pulses
  // it still misses swell, so a drift can take up what are pulses. Where
  // the drift's fit leaves the samples unexplained (variance above 1), the
  // pulses are sought without it as well, and that fit is taken where it
  // holds a pulse the drift's fit lacks and has the lower criterion, each
  // with its pulses' times counted.
  model_fit fit(const std::vector<double>& positions) {
    if (!ok_) return {};
    const std::size_t degree = drift_chosen(positions);
    model_fit best = searched(positions, degree);
    best.search_variance = best.variance;
    if (!best.ok || degree == 0) return best;
    const double drift_judged = judged_variance_;
    if (best.variance > 1) {
      model_fit plain = searched(positions, 0);
      plain.search_variance = plain.variance;
      if (plain.ok && holds_other_pulse(plain, best) && priced(plain) < priced(best)) return plain;
      judged_variance_ = drift_judged;
    }
    const double criterion = best.criterion, search_variance = best.variance, bulk = best.bulk_variance;
    std::vector<double> baseline = std::move(best.baseline);
    start_columns(0);
    best = non_negative(best.positions);
    best.criterion = criterion;
    best.search_variance = search_variance;
    best.bulk_variance = bulk;
    best.baseline = std::move(baseline);
    return best;
  }

 private:
  // The drift's degree whose first fit at these positions has the lowest
  // criterion, each fit's heights judged by its own variance.
  std::size_t drift_chosen(const std::vector<double>& positions) {
    judged_variance_ = 1.0;
    model_fit best;
    std::size_t degree = 0;
    own_variance_ = true;
    for (std::size_t d = 0; d <= drift_.size(); ++d) {
      start_columns(d);
      const model_fit first = pruned(non_negative(positions), std::max(settings_.keep_z, settings_.drift_z));
      if (first.ok && (!best.ok || first.criterion < best.criterion)) {
        best = first;
        degree = d;
      }
    }
    own_variance_ = false;
    return degree;
  }

  // The pulses sought from these positions, the baseline holding the
  // drift's terms up to this degree.
  model_fit searched(const std::vector<double>& positions, std::size_t degree) {
    judged_variance_ = 1.0;
    start_columns(degree);
    model_fit best = pruned(non_negative(positions), 0.5 * settings_.keep_z);
    if (settings_.refine) {
      best = moved(best);
      const std::size_t before = best.positions.size();
      if (settings_.add) best = with_additions(best);
      if (best.positions.size() != before) best = moved(best);
      best = without_needless_pairs(best);
    } else {
      best = pruned(best, settings_.keep_z);
    }
    // The search judged every pulse by the samples' DY alone; the pulses
    // found are judged again by the scale of the residuals where that exceeds
    // the DY's, so that DY smaller than the noise give them no weight they
    // lack. The scale is the bulk's, from the median residual: the misfit of
    // a few samples (the pulses too small to be found, a large pulse's shape
    // a step of the SD grid off) would swell the variance and hide the
    // pulses elsewhere. It stays while pulses are dropped: each one's own
    // misfit, once dropped, does not count against the others.
    if (best.ok) {
      judged_variance_ = std::max(bulk_variance(best.positions), 1.0);
      best = pruned(non_negative(best.positions), settings_.keep_z);
    }
    if (best.ok) best.bulk_variance = bulk_variance(best.positions);
    return best;
  }

  // Whether the fit holds a pulse farther than a sampling interval from
  // every pulse of the other.
  bool holds_other_pulse(const model_fit& fit, const model_fit& other) const {
    const double interval = median_interval(samples_);
    return std::any_of(fit.positions.begin(), fit.positions.end(), [&](double p) {
      return std::none_of(other.positions.begin(), other.positions.end(),
                          [&](double q) { return std::fabs(p - q) <= interval; });
    });
  }

  // The fit's criterion with its pulses' times counted.
  double priced(const model_fit& fit) const {
    return fit.criterion + pulse_times_price(fit.positions.size(), samples_);
  }

  // The columns a fit starts from: basal secretion (unless held), C0 and
  // the drift's first degree terms.
  void start_columns(std::size_t degree) {
    use_basal_ = settings_.fixed_basal_concentration < 0;
    use_c0_ = true;
    drift_used_ = degree;
  }

  const std::vector<double>& pulse_column(double position) {
    auto at = columns_.find(position);
    if (at == columns_.end()) {
      at = columns_.emplace(position, model_column(samples_, column_record(settings_.elim, sd_, 0, 0, {position}), ok_))
               .first;
    }
    return at->second;
  }

  // The columns of the baseline in use: basal secretion, C0 and the drift.
  std::vector<const std::vector<double>*> baseline_columns() const {
    std::vector<const std::vector<double>*> cols;
    if (use_basal_) cols.push_back(&basal_column_);
    if (use_c0_) cols.push_back(&c0_column_);
    for (std::size_t d = 0; d < drift_used_; ++d) cols.push_back(&drift_[d]);
    return cols;
  }

  std::vector<const std::vector<double>*> columns_of(const std::vector<double>& positions) {
    std::vector<const std::vector<double>*> cols = baseline_columns();
    for (double p : positions) cols.push_back(&pulse_column(p));
    return cols;
  }

  std::size_t first_pulse() const {
    return (use_basal_ ? 1 : 0) + (use_c0_ ? 1 : 0) + drift_used_;
  }

  // The target less the fit of these columns.
  std::vector<double> residuals(const std::vector<const std::vector<double>*>& cols, const least_squares& ls) const {
    std::vector<double> residual = target_;
    for (std::size_t a = 0; a < cols.size(); ++a) {
      for (std::size_t i = 0; i < residual.size(); ++i) residual[i] -= ls.b[a] * (*cols[a])[i];
    }
    return residual;
  }

  // The weighted residual variance of the fit at these positions as the bulk
  // of its samples shows it: the square of the median absolute weighted
  // residual over its normal value (0.6745 SD), with the degrees of freedom
  // the parameters take. 1 when there is no fit.
  double bulk_variance(const std::vector<double>& positions) {
    normal_system system(target_, dy_, in_use_, &sums_);
    const std::vector<const std::vector<double>*> cols = columns_of(positions);
    system.build(cols);
    const least_squares ls = system.solution(false);
    if (!ls.ok) return 1.0;
    const std::vector<double> residual = residuals(cols, ls);
    std::vector<double> weighted;
    for (std::size_t i = 0; i < residual.size(); ++i) {
      if (in_use_[i]) weighted.push_back(residual[i] / dy_[i]);
    }
    return bulk_variance_of(weighted, ls.b.size());
  }

  // The weighted variance by which the heights of a fit of this variance
  // are judged: judged_variance_, or while the drift's degree is chosen the
  // fit's own (never below 1), so that a fit whose baseline misses a drift
  // keeps no pulses that stand in for it.
  double judged(double variance) const { return own_variance_ ? std::max(variance, 1.0) : judged_variance_; }

  model_fit result(const std::vector<double>& positions, const least_squares& ls) const {
    model_fit fit;
    if (!ls.ok) return fit;
    const std::size_t k = ls.b.size();
    fit.variance = ls.rss / static_cast<double>(ls.m - k);
    fit.rss = ls.rss;
    const double m = static_cast<double>(ls.m);
    fit.criterion = m * std::log(std::max(ls.rss, 1.0E-300) / m) + static_cast<double>(k) * std::log(m);
    std::size_t a = 0;
    fit.basal = use_basal_ ? ls.b[a++]
                           : std::max(settings_.fixed_basal_concentration, 0.0) / basal_concentration(1.0, settings_.elim);
    fit.c0 = use_c0_ ? ls.b[a++] : 0.0;
    fit.baseline.assign(samples_.size(), std::max(settings_.fixed_basal_concentration, 0.0));
    a = 0;
    for (const std::vector<double>* column : baseline_columns()) {
      for (std::size_t i = 0; i < samples_.size(); ++i) fit.baseline[i] += ls.b[a] * (*column)[i];
      ++a;
    }
    a = first_pulse();
    fit.sd = sd_;
    for (double p : positions) {
      fit.positions.push_back(p);
      fit.heights.push_back(ls.b[a]);
      const double se =
          ls.inverse_diagonal.empty() ? 0.0 : std::sqrt(std::max(ls.inverse_diagonal[a] * judged(fit.variance), 0.0));
      fit.height_z.push_back(se > 0 ? ls.b[a] / se : 0.0);
      ++a;
    }
    fit.ok = true;
    return fit;
  }

  // Drops the weakest pulse while its height's Z-score lies below the
  // threshold, fitting again each time; when it lies far below, every pulse
  // as far below goes at once.
  model_fit pruned(model_fit best, double threshold) {
    while (best.ok && !best.height_z.empty()) {
      const double weakest = *std::min_element(best.height_z.begin(), best.height_z.end());
      if (weakest >= threshold) break;
      const double cut = std::max(weakest, 0.5 * threshold);
      std::vector<double> positions;
      for (std::size_t p = 0; p < best.positions.size(); ++p) {
        if (best.height_z[p] > cut) positions.push_back(best.positions[p]);
      }
      best = non_negative(positions);
    }
    return best;
  }

  // Fits, then drops a negative basal or C0 and the pulse with the smallest
  // height while any height is not positive, fitting again each time.
  model_fit non_negative(std::vector<double> positions) {
    for (;;) {
      normal_system system(target_, dy_, in_use_, &sums_);
      system.build(columns_of(positions));
      if (!ok_) return {};
      const model_fit fit = result(positions, system.solution(true));
      if (!fit.ok) return fit;
      if (use_basal_ && fit.basal < 0) {
        use_basal_ = false;
        continue;
      }
      if (use_c0_ && fit.c0 < 0) {
        use_c0_ = false;
        continue;
      }
      const auto lowest = std::min_element(fit.heights.begin(), fit.heights.end());
      if (lowest == fit.heights.end() || *lowest > 0) return fit;
      positions.erase(positions.begin() + (lowest - fit.heights.begin()));
    }
  }

  // Moves the pulses and drops those no longer significant, twice at most.
  model_fit moved(model_fit best) {
    for (int round = 0; round < 2 && best.ok; ++round) {
      const std::size_t before = best.positions.size();
      best = pruned(refined(best), settings_.keep_z);
      if (best.positions.size() == before) break;
    }
    return best;
  }

  // Adds, one at a time, the pulse at the sample time that the residual of
  // the fit calls for most, with its neighbours moved and the pulses no
  // longer significant dropped: a pulse the candidates missed, such as the
  // second of a close pair. An addition stands when the fit keeps it and
  // its criterion falls, the pulse near it reaching the addition's Z-score.
  model_fit with_additions(model_fit best) {
    const std::size_t most = samples_.size() / 2;
    const double reach = kMoveReach * median_interval(samples_);
    std::vector<double> tried;
    std::size_t failures = 0;
    while (best.ok && best.positions.size() < most && failures < kAdditionTries) {
      double at = 0;
      if (!strongest_addition(best.positions, tried, at)) break;
      std::vector<double> positions = best.positions;
      positions.insert(std::upper_bound(positions.begin(), positions.end(), at), at);
      model_fit trial = non_negative(positions);
      if (trial.ok) {
        trial = pruned(refined(trial, [&](double p) { return std::fabs(p - at) <= reach; }, 1), settings_.keep_z);
      }
      bool kept = false;
      for (std::size_t p = 0; trial.ok && p < trial.positions.size(); ++p) {
        kept = kept || (std::fabs(trial.positions[p] - at) <= reach && trial.height_z[p] >= settings_.add_z);
      }
      if (kept && trial.criterion < best.criterion) {
        best = trial;
        failures = 0;
      } else {
        tried.push_back(at);
        ++failures;
      }
    }
    return best;
  }

  // Two pulses closer than kPairReach secretion SDs stay two only while the
  // pair lowers the weighted residual sum of squares against one pulse
  // between them (moved to its best time) by the threshold's square times
  // the variance at least: the test that a pulse is significant, for the
  // second of the pair.
  model_fit without_needless_pairs(model_fit best) {
    const double scale = judged(best.variance);
    for (std::size_t p = 0; best.ok && p + 1 < best.positions.size();) {
      const double a = best.positions[p], b = best.positions[p + 1];
      if (b - a >= kPairReach * sd_) {
        ++p;
        continue;
      }
      const double at = (a * best.heights[p] + b * best.heights[p + 1]) / (best.heights[p] + best.heights[p + 1]);
      std::vector<double> positions = best.positions;
      positions.erase(positions.begin() + static_cast<long>(p), positions.begin() + static_cast<long>(p) + 2);
      positions.insert(positions.begin() + static_cast<long>(p), at);
      model_fit one = non_negative(positions);
      if (one.ok) one = refined(one, [&](double q) { return std::fabs(q - at) < 0.5 * (b - a) + 1.0E-9; }, 1);
      if (one.ok && one.rss - best.rss < settings_.keep_z * settings_.keep_z * scale) {
        best = one;
      } else {
        ++p;
      }
    }
    return best;
  }

  // The sample time at which a pulse of positive height would take most of
  // the weighted residual of the fit at these positions, passing over the
  // times tried and those within one sampling interval of a pulse; false when
  // none reaches kAdditionShare of the threshold. The times are ranked by a
  // matched filter (the column on its own), and the best few judged by the
  // Z-score the pulse would have in the fit, its column taken beside the
  // others.
  bool strongest_addition(const std::vector<double>& positions, const std::vector<double>& tried, double& at) {
    normal_system system(target_, dy_, in_use_, &sums_);
    const std::vector<const std::vector<double>*> cols = columns_of(positions);
    system.build(cols);
    matrix inverse;
    const least_squares ls = system.solution(false, &inverse);
    if (!ls.ok || ls.m <= ls.b.size()) return false;
    const double variance = judged(ls.rss / static_cast<double>(ls.m - ls.b.size()));
    const std::vector<double> residual = residuals(cols, ls);
    const std::size_t n = samples_.size();
    const double interval = median_interval(samples_);
    auto near = [&](const std::vector<double>& times, double t) {
      return std::any_of(times.begin(), times.end(), [&](double p) { return std::fabs(p - t) < interval; });
    };
    // Matched filter: (num, den, first, end) of the column's support.
    struct candidate {
      double z, num, den, t;
      std::size_t first, end;
    };
    std::vector<candidate> ranked;
    for (std::size_t j = 0; j < n; ++j) {
      const double t = samples_[j].x;
      if (!in_use_[j] || near(positions, t) || near(tried, t)) continue;
      const std::vector<double>& column = pulse_column(t);
      double num = 0, den = 0, peak = 0;
      std::size_t first = n, i = 0;
      for (; i < n; ++i) {
        const double c = column[i];
        if (c == 0 && first == n) continue;
        first = std::min(first, i);
        peak = std::max(peak, c);
        if (samples_[i].x > t && c < kColumnTail * peak) break;
        num += system.weight[i] * residual[i] * c;
        den += system.weight[i] * c * c;
      }
      if (num > 0 && den > 0) ranked.push_back({num / std::sqrt(den * variance), num, den, t, first, i});
    }
    const std::size_t scored = std::min(ranked.size(), kAdditionsJudged);
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<long>(scored), ranked.end(),
                      [](const candidate& a, const candidate& b) { return a.z > b.z; });
    double best_z = kAdditionShare * settings_.add_z;
    bool found = false;
    const std::size_t k = cols.size();
    std::vector<double> v(k);
    for (std::size_t q = 0; q < scored; ++q) {
      const candidate& c = ranked[q];
      const std::vector<double>& column = pulse_column(c.t);
      for (std::size_t a = 0; a < k; ++a) {
        double sum = 0;
        for (std::size_t i = c.first; i < c.end; ++i) sum += system.weight[i] * (*cols[a])[i] * column[i];
        v[a] = sum;
      }
      double explained = 0;
      for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t b = 0; b < k; ++b) explained += v[a] * inverse[a][b] * v[b];
      }
      const double apart = c.den - explained;
      if (!(apart > 1.0E-9 * c.den)) continue;
      const double z = c.num / std::sqrt(apart * variance);
      if (z > best_z) {
        best_z = z;
        at = c.t;
        found = true;
      }
    }
    return found && ok_;
  }

  // Moves each pulse (each movable one) in turn to a better time within one
  // sampling interval: steps of half, a quarter, an eighth and a sixteenth of
  // it either way, as many passes over as asked; a move is kept when it lowers the residual sum of squares
  // and leaves every height positive. No pulse moves outside the stretch's
  // samples: a burst centred past the last sample (or before the first) is
  // seen only by its flank, which a later or earlier time of larger height
  // fits nearly as well, so moves there drift without end, and its column,
  // once its flank leaves the samples, makes the fit singular.
  model_fit refined(const model_fit& start, const std::function<bool(double)>& movable = {}, int passes = 2) {
    const double interval = median_interval(samples_);
    const double earliest = samples_.front().x, latest = samples_.back().x;
    std::vector<double> positions = start.positions;
    normal_system system(target_, dy_, in_use_, &sums_);
    system.build(columns_of(positions));
    least_squares best = system.solution(false);
    if (!best.ok) return start;
    const std::size_t first = first_pulse();
    for (int pass = 0; pass < passes; ++pass) {
      for (std::size_t p = 0; p < positions.size(); ++p) {
        if (movable && !movable(positions[p])) continue;
        for (double step = 0.5 * interval; step > 0.05 * interval; step *= 0.5) {
          const double centre = positions[p];
          for (double trial : {centre - step, centre + step}) {
            if (trial < earliest || trial > latest) continue;
            system.replace(first + p, &pulse_column(trial));
            const least_squares ls = system.solution(false);
            const bool positive = ls.ok && std::all_of(ls.b.begin() + static_cast<long>(first), ls.b.end(),
                                                       [](double h) { return h > 0; });
            if (positive && ls.rss < best.rss) {
              best = ls;
              positions[p] = trial;
            }
          }
          system.replace(first + p, &pulse_column(positions[p]));
        }
      }
    }
    if (!ok_) return {};
    return non_negative(merged(positions));
  }

  // Pulses moved closer together than half a sampling interval or half the
  // secretion SD make one pulse, at their mean time: the fit cannot tell
  // them apart.
  std::vector<double> merged(std::vector<double> positions) const {
    const double closest = 0.5 * std::max(median_interval(samples_), sd_);
    std::sort(positions.begin(), positions.end());
    std::vector<double> kept;
    for (double p : positions) {
      if (!kept.empty() && p - kept.back() < closest) {
        kept.back() = 0.5 * (kept.back() + p);
      } else {
        kept.push_back(p);
      }
    }
    return kept;
  }

  const std::vector<sample>& samples_;
  const std::vector<double>& dy_;
  double sd_;
  const fit_settings& settings_;
  std::vector<bool> in_use_;
  std::vector<double> basal_column_, c0_column_, target_;
  std::vector<std::vector<double>> drift_;
  std::map<double, std::vector<double>> columns_;
  column_sums sums_;
  std::size_t drift_used_ = 0;  // the drift's terms in the fit
  // The weighted variance by which heights are judged: 1 (the samples' DY)
  // while pulses are sought, so that the misfit of the pulses still missing
  // does not hide them; then that of the fit with every pulse found, but
  // never below 1, so that a fit closer to the data than their uncertainty
  // claims no more precision than they have.
  double judged_variance_ = 1.0;
  bool own_variance_ = false;  // while the drift's degree is chosen
  bool use_basal_ = true, use_c0_ = true, ok_ = true;
};

// The secretion SDs of the grid tried: with sd_within_half_life none wider
// than the half-life (the one rate constant's), since the concentration
// follows so slow a secretion as it follows a change of the basal secretion,
// and wide pulses side by side would stand in for the baseline. The grid's
// narrowest SD is always tried.
std::vector<double> pulse_sds(const fit_settings& settings) {
  const double widest = settings.sd_within_half_life ? kLn2 / settings.elim.rate() : 1.0E300;
  std::vector<double> sds;
  for (double sd : settings.sd_grid) {
    if (sds.empty() || sd <= widest) sds.push_back(sd);
  }
  return sds;
}

// The best fit over the SD grid of one stretch of samples, by its criterion
// with the pulses' times counted.
model_fit fit_stretch(const std::vector<sample>& samples, const std::vector<double>& positions,
                      const fit_settings& settings) {
  const std::vector<double> dy = usable_dy(samples);
  const std::vector<double> sds = pulse_sds(settings);
  fit_settings stretch_settings = settings;
  const std::size_t counted = settings.sds_counted > 0 ? settings.sds_counted : settings.sd_grid.size();
  const std::size_t places = samples.size() * counted;
  stretch_settings.keep_z = candidate_keep_z(settings.keep_z, places);
  stretch_settings.add_z = candidate_keep_z(settings.add_z > 0 ? settings.add_z : settings.keep_z, places);
  stretch_settings.drift_z = candidate_keep_z(kLeastChoiceZ, samples.size());
  model_fit best;
  for (double sd : sds) {
    sd_fit stretch(samples, dy, sd, stretch_settings);
    model_fit fit = stretch.fit(positions);
    fit.criterion += pulse_times_price(fit.positions.size(), samples);
    if (fit.ok && (!best.ok || fit.criterion < best.criterion)) best = fit;
  }
  return best;
}

// A long series in overlapping segments, its times counted from the
// segment's start: the first segment chooses the SD, each keeps the pulses
// and the baseline of its core; basal, C0 and SD are the first segment's, the
// variance their mean. With kept, a segment keeps its last fit at the same SD
// grid unless its samples reach the time removed (none: every segment is
// fitted).
model_fit fit_in_segments(const std::vector<sample>& samples, const std::vector<double>& positions,
                          fit_settings settings, std::vector<pulse_model_refits::kept_segment>* kept = nullptr,
                          const double* removed = nullptr) {
  model_fit whole;
  double variance = 0, search_variance = 0, bulk = 0;
  int segments = 0;
  for (std::size_t core = 0; core < samples.size(); core += kSegmentCore) {
    const std::size_t lo = core > kSegmentMargin ? core - kSegmentMargin : 0;
    const std::size_t hi = std::min(samples.size(), core + kSegmentCore + kSegmentMargin);
    const double origin = samples[lo].x;
    std::vector<sample> part(samples.begin() + static_cast<long>(lo), samples.begin() + static_cast<long>(hi));
    for (sample& s : part) s.x -= origin;
    std::vector<double> inside;
    for (double p : positions) {
      if (p >= samples[lo].x && p <= samples[hi - 1].x) inside.push_back(p - origin);
    }
    const bool reached = !removed || (*removed >= samples[lo].x && *removed <= samples[hi - 1].x);
    if (kept && kept->size() <= static_cast<std::size_t>(segments)) kept->emplace_back();
    pulse_model_refits::kept_segment* last = kept ? &(*kept)[static_cast<std::size_t>(segments)] : nullptr;
    if (last && (reached || last->sd_grid != settings.sd_grid)) *last = {settings.sd_grid, fit_stretch(part, inside, settings)};
    const model_fit fit = last ? last->fit : fit_stretch(part, inside, settings);
    if (!fit.ok) return fit;
    if (segments == 0) {
      whole = fit;
      whole.positions.clear();
      whole.heights.clear();
      whole.height_z.clear();
      whole.baseline.clear();
      settings.sd_grid = {fit.sd};
    }
    const double core_start = samples[core].x;
    const double core_end = core + kSegmentCore < samples.size() ? samples[core + kSegmentCore].x : 1.0E300;
    for (std::size_t i = core; i < std::min(samples.size(), core + kSegmentCore); ++i) {
      whole.baseline.push_back(fit.baseline[i - lo]);
    }
    for (std::size_t p = 0; p < fit.positions.size(); ++p) {
      const double at = fit.positions[p] + origin;
      if ((at < core_start && core > 0) || at >= core_end) continue;
      whole.positions.push_back(at);
      whole.heights.push_back(fit.heights[p]);
      whole.height_z.push_back(fit.height_z[p]);
    }
    variance += fit.variance;
    search_variance += fit.search_variance;
    bulk += fit.bulk_variance;
    ++segments;
  }
  whole.variance = variance / segments;
  whole.search_variance = search_variance / segments;
  whole.bulk_variance = bulk / segments;
  return whole;
}

}  // namespace

bool read_pulse_data(const std::string& path, std::vector<sample>& samples, std::string& error) {
  std::vector<std::string> lines;
  if (!read_lines(path, lines)) {
    error = "cannot read the pulse data file " + path;
    return false;
  }
  samples.clear();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string text = lines[i];
    sample s;
    double reps = 0;
    // Each field a finite number; the reason names the first that is not.
    const std::pair<const char*, double*> fields[] = {
        {"concentration", &s.y}, {"SEM", &s.dy}, {"time", &s.x}, {"replicate count", &reps}};
    for (const auto& [name, value] : fields) {
      std::string word;
      if (next_word(text, word) && double_from_word(word, *value)) continue;
      error = "line " + std::to_string(i + 1) + " of the pulse data file: the " + name +
              (word.empty() ? " is missing" : " " + word + " is no finite number");
      return false;
    }
    s.reps = static_cast<int>(std::lround(reps));
    samples.push_back(s);
  }
  if (samples.size() < 4) {
    error = "the pulse data file holds fewer than four samples";
    return false;
  }
  return true;
}

double elimination::rate() const {
  const double f2 = two_components ? fraction2 : 0.0;
  const double k2 = two_components && half_life2 > 0 ? kLn2 / half_life2 : 0.0;
  return (1.0 - f2) * kLn2 / half_life1 + f2 * k2;
}

linear_operator gaussian_smoothing(const std::vector<sample>& samples, double sd) {
  const std::size_t n = samples.size();
  linear_operator G(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!(sd > 0)) {
      G[i] = {i, {1.0}};
      continue;
    }
    const double reach = kSmoothingReach * sd;
    std::size_t lo = i, hi = i;
    while (lo > 0 && samples[i].x - samples[lo - 1].x < reach) --lo;
    while (hi + 1 < n && samples[hi + 1].x - samples[i].x < reach) ++hi;
    G[i].first = lo;
    double total = 0;
    for (std::size_t j = lo; j <= hi; ++j) {
      const double u = (samples[i].x - samples[j].x) / sd;
      G[i].w.push_back(0.5 * u * u < 40.0 ? std::exp(-0.5 * u * u) : 0.0);
      total += G[i].w.back();
    }
    for (double& w : G[i].w) w /= total;
  }
  return G;
}

linear_operator windowed_slopes(const std::vector<sample>& samples, int window) {
  const int n = static_cast<int>(samples.size());
  const int w = std::clamp(window, 2, std::max(n, 2));
  linear_operator C(samples.size());
  for (int i = 0; i < n; ++i) {
    const int lo = std::clamp(i - (w - 1) / 2, 0, std::max(n - w, 0));
    const int hi = std::min(lo + w, n);
    auto x = [&](int m) { return samples[static_cast<std::size_t>(m)].x; };
    double mean = 0;
    for (int m = lo; m < hi; ++m) mean += x(m) / (hi - lo);
    double sxx = 0;
    for (int m = lo; m < hi; ++m) sxx += (x(m) - mean) * (x(m) - mean);
    operator_row& row = C[static_cast<std::size_t>(i)];
    row.first = static_cast<std::size_t>(lo);
    for (int m = lo; m < hi; ++m) row.w.push_back(sxx > 0 ? (x(m) - mean) / sxx : 0.0);
  }
  return C;
}

linear_operator compose(const linear_operator& A, const linear_operator& B) {
  linear_operator P(A.size());
  for (std::size_t i = 0; i < A.size(); ++i) {
    std::size_t lo = static_cast<std::size_t>(-1), hi = 0;
    for (std::size_t l = 0; l < A[i].w.size(); ++l) {
      const operator_row& b = B[A[i].first + l];
      lo = std::min(lo, b.first);
      hi = std::max(hi, b.first + b.w.size());
    }
    if (hi <= lo) continue;
    P[i].first = lo;
    P[i].w.assign(hi - lo, 0.0);
    for (std::size_t l = 0; l < A[i].w.size(); ++l) {
      const operator_row& b = B[A[i].first + l];
      for (std::size_t j = 0; j < b.w.size(); ++j) P[i].w[b.first + j - lo] += A[i].w[l] * b.w[j];
    }
  }
  return P;
}

linear_operator add_scaled(const linear_operator& A, double c, const linear_operator& B) {
  linear_operator S(A.size());
  for (std::size_t i = 0; i < A.size(); ++i) {
    const std::size_t lo = std::min(A[i].first, B[i].first);
    const std::size_t hi = std::max(A[i].first + A[i].w.size(), B[i].first + B[i].w.size());
    S[i].first = lo;
    S[i].w.assign(hi - lo, 0.0);
    for (std::size_t j = 0; j < A[i].w.size(); ++j) S[i].w[A[i].first + j - lo] += A[i].w[j];
    for (std::size_t j = 0; j < B[i].w.size(); ++j) S[i].w[B[i].first + j - lo] += c * B[i].w[j];
  }
  return S;
}

estimate apply(const linear_operator& W, const std::vector<sample>& samples, const std::vector<double>& dy) {
  estimate est;
  for (const operator_row& row : W) {
    double value = 0, variance = 0;
    for (std::size_t j = 0; j < row.w.size(); ++j) {
      const std::size_t at = row.first + j;
      value += row.w[j] * samples[at].y;
      variance += row.w[j] * row.w[j] * dy[at] * dy[at];
    }
    est.value.push_back(value);
    est.sd.push_back(std::sqrt(variance));
  }
  return est;
}

std::vector<double> usable_dy(const std::vector<sample>& samples) {
  std::vector<double> positive;
  for (const sample& s : samples) {
    if (usable(s.dy)) positive.push_back(s.dy);
  }
  const double fallback = positive.empty() ? 1.0 : median(positive);
  std::vector<double> dy;
  for (const sample& s : samples) dy.push_back(usable(s.dy) ? s.dy : fallback);
  return dy;
}

series_estimates estimate_series(const std::vector<sample>& samples, double filter_sd, int window,
                                 const elimination& elim) {
  const std::vector<double> dy = usable_dy(samples);
  const linear_operator G = gaussian_smoothing(samples, filter_sd);
  const linear_operator D = compose(windowed_slopes(samples, window), G);
  const linear_operator S = add_scaled(D, elim.rate(), G);
  return {apply(G, samples, dy), apply(D, samples, dy), apply(S, samples, dy)};
}

events find_events(const series_estimates& s, double slope_z, double secretion_z) {
  events found;
  const std::size_t n = s.slope.value.size();
  const double centre = median(s.secretion.value);
  for (std::size_t i = 0; i < n;) {
    const double z = z_score(s.slope, i);
    if (z <= slope_z && z >= -slope_z) {
      ++i;
      continue;
    }
    const bool rise = z > slope_z;
    std::size_t end = i;
    while (end < n && (rise ? z_score(s.slope, end) > slope_z : z_score(s.slope, end) < -slope_z)) ++end;
    if (rise) {
      std::size_t top = i;
      for (std::size_t j = i; j <= std::min(end, n - 1); ++j) {
        if (s.secretion.value[j] > s.secretion.value[top]) top = j;
      }
      if (secretion_z <= 0 || z_score(s.secretion, top, centre) > secretion_z) {
        found.pulses.push_back(static_cast<int>(top));
      }
    } else {
      ++found.valleys;
    }
    i = end;
  }
  return found;
}

std::vector<int> secretion_maxima(const series_estimates& s, double min_z) {
  const std::vector<double>& v = s.secretion.value;
  const double centre = median(v);
  std::vector<int> maxima;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] > v[i - 1] && v[i] >= v[i + 1] && z_score(s.secretion, i, centre) > min_z) {
      maxima.push_back(static_cast<int>(i));
    }
  }
  std::stable_sort(maxima.begin(), maxima.end(), [&](int a, int b) {
    return z_score(s.secretion, static_cast<std::size_t>(a), centre) >
           z_score(s.secretion, static_cast<std::size_t>(b), centre);
  });
  return maxima;
}

least_squares weighted_least_squares(const std::vector<std::vector<double>>& columns, const std::vector<double>& y,
                                     const std::vector<double>& dy, const std::vector<bool>& in_use) {
  normal_system system(y, dy, in_use);
  std::vector<const std::vector<double>*> cols;
  for (const std::vector<double>& c : columns) cols.push_back(&c);
  system.build(cols);
  return system.solution(true);
}

model_fit fit_pulse_model(const std::vector<sample>& samples, const std::vector<double>& positions,
                          const fit_settings& settings) {
  if (samples.size() > kLongestSingleFit) return fit_in_segments(samples, positions, settings);
  return fit_stretch(samples, positions, settings);
}

model_fit pulse_model_refits::without(const std::vector<double>& positions, double removed) {
  if (samples_.size() <= kLongestSingleFit) return fit_stretch(samples_, positions, settings_);
  return fit_in_segments(samples_, positions, settings_, &segments_, segments_.empty() ? nullptr : &removed);
}

double candidate_keep_z(double keep_z, std::size_t count) {
  // Every place clear at the level p leaves all count clear at p^count.
  const double all_clear = 0.5 * std::erfc(-keep_z / std::sqrt(2.0));
  return normal_quantile(std::exp(std::log(all_clear) / static_cast<double>(std::max<std::size_t>(count, 1))));
}

namespace {

// Adds the sample times of the indexes to positions, each at least one
// sampling interval from those already there, until positions holds most.
void add_apart(const std::vector<sample>& samples, const std::vector<int>& indexes, std::size_t most,
               std::vector<double>& positions) {
  const double interval = median_interval(samples);
  for (int i : indexes) {
    if (positions.size() >= most) return;
    const double x = samples[static_cast<std::size_t>(i)].x;
    if (std::none_of(positions.begin(), positions.end(), [&](double p) { return std::fabs(p - x) < interval; })) {
      positions.push_back(x);
    }
  }
}

std::vector<double> candidate_times(const std::vector<sample>& samples, const series_estimates& s,
                                    const std::vector<int>& rises, double candidate_z) {
  std::vector<int> candidates = rises;
  const std::vector<int> maxima = secretion_maxima(s, candidate_z);
  candidates.insert(candidates.end(), maxima.begin(), maxima.end());
  std::vector<double> positions;
  add_apart(samples, candidates, samples.size(), positions);
  std::sort(positions.begin(), positions.end());
  return positions;
}

// The presumed peaks above a baseline: the candidates whose smoothed
// concentration stands above it by more than runs_z of its SDs, the
// strongest (by the secretion estimate's Z-score) first, at most `most` of
// them; then, while fewer than `least`, the strongest other maxima of the
// secretion estimate.
std::vector<double> presumed_times(const std::vector<sample>& samples, const series_estimates& s,
                                   const std::vector<int>& rises, double candidate_z, const presumed_peaks& presumed,
                                   const std::vector<double>& baseline) {
  const double centre = median(s.secretion.value);
  auto strength = [&](int i) { return z_score(s.secretion, static_cast<std::size_t>(i), centre); };
  std::vector<int> standing;
  std::vector<int> candidates = rises;
  const std::vector<int> maxima = secretion_maxima(s, candidate_z);
  candidates.insert(candidates.end(), maxima.begin(), maxima.end());
  for (int i : candidates) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (s.smoothed.value[at] - baseline[at] > presumed.runs_z * s.smoothed.sd[at]) standing.push_back(i);
  }
  std::stable_sort(standing.begin(), standing.end(), [&](int a, int b) { return strength(a) > strength(b); });
  std::vector<double> positions;
  const std::size_t most = static_cast<std::size_t>(std::max(presumed.most, 0));
  add_apart(samples, standing, most, positions);
  const std::size_t least = std::min(static_cast<std::size_t>(std::max(presumed.least, 0)), most);
  if (positions.size() < least) add_apart(samples, secretion_maxima(s), least, positions);
  std::sort(positions.begin(), positions.end());
  return positions;
}

// The first samples of a series, as many as one stretch fits at once.
std::vector<sample> head_of(const std::vector<sample>& samples) {
  return {samples.begin(), samples.begin() + static_cast<long>(std::min(samples.size(), kLongestSingleFit))};
}

// The fit's criterion at Half-Life-1 = e^log_half_life and the secretion
// SD given, the pulses found sought again from their times (moved, added
// and dropped at the threshold of the whole SD grid, at kLeastChoiceZ at
// least), with the drift of the settings (none when drift_scale is 0).
// Held at the pulses of the half-life they were found at, the search follows their
// misfit: a pulse missing there (or one that stands in for a decay) pulls
// the half-life towards the one that hides it. At a looser threshold the
// pulses a user takes on the decays of too short a half-life make up for
// its misfit, and the search settles there.
model_fit fit_at(const std::vector<sample>& samples, const std::vector<double>& positions, fit_settings& settings,
                 double sd, double log_half_life) {
  settings.add_z = std::max(settings.add_z > 0 ? settings.add_z : settings.keep_z, kLeastChoiceZ);
  settings.keep_z = std::max(settings.keep_z, kLeastChoiceZ);
  settings.sds_counted = settings.sd_grid.size();
  settings.sd_grid = {sd};
  // A drift is told from the decay only on a scale well beyond the half-life:
  // its scale follows the half-life tried as the given one's follows the
  // given half-life, and none is fitted where that scale exceeds the span.
  settings.drift_scale *= std::exp(log_half_life) / settings.elim.half_life1;
  if (settings.drift_scale > samples.back().x - samples.front().x) settings.drift_scale = 0;
  settings.elim.half_life1 = std::exp(log_half_life);
  return fit_stretch(samples, positions, settings);
}

double criterion_at(const std::vector<sample>& samples, const std::vector<double>& positions,
                    fit_settings settings, double sd, double log_half_life) {
  const model_fit fit = fit_at(samples, positions, settings, sd, log_half_life);
  return fit.ok ? fit.criterion : 1.0E300;
}

// The weighted residuals of a fit (its baseline and its pulses at the
// elimination given) over the samples in use, in time order; empty where a
// pulse's column cannot be formed.
std::vector<double> weighted_residuals(const std::vector<sample>& samples, const model_fit& fit,
                                       const elimination& elim) {
  const std::vector<double> dy = usable_dy(samples);
  std::vector<double> residual;
  for (std::size_t i = 0; i < samples.size(); ++i) residual.push_back(samples[i].y - fit.baseline[i]);
  for (std::size_t p = 0; p < fit.positions.size(); ++p) {
    bool ok = true;
    const std::vector<double> column = model_column(samples, column_record(elim, fit.sd, 0, 0, {fit.positions[p]}), ok);
    if (!ok) return {};
    for (std::size_t i = 0; i < samples.size(); ++i) residual[i] -= fit.heights[p] * column[i];
  }
  std::vector<double> weighted;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].reps > 0) weighted.push_back(residual[i] / dy[i]);
  }
  return weighted;
}

// The lag-1 serial correlation of weighted residuals; 0 where it is not
// positive. Pulses missed or misshapen leave runs of residuals of one sign,
// which tell less than as many independent samples.
double serial_correlation(const std::vector<double>& r) {
  double products = 0, squares = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i > 0) products += r[i - 1] * r[i];
    squares += r[i] * r[i];
  }
  return squares > 0 ? std::max(products / squares, 0.0) : 0.0;
}

// How far above the criterion of the best fit (at log_half_life, the
// pulses sought again from those given) the criterion of another may lie and
// not be told from it: the confidence limit of a least-squares profile whose
// variance is estimated from the best fit's own residuals, S / S_best <=
// 1 + t^2 / (m - p), in the criterion's terms m log(S / S_best); t is
// Student's at kIndistinctLevel with the m - p degrees of freedom that the
// best fit's parameters (the basal secretion, C0, each pulse's time and
// height) leave of its m samples. With many samples it is the chi-square
// quantile (3.84); with few, the variance the criterion divides by is itself
// uncertain, and a fit with as many parameters as samples tells nothing
// (taken as one degree of freedom left). The criterion counts every sample as
// independent: where the best fit's weighted residuals run in one sign (a
// lag-1 serial correlation rho above 0), t^2 is widened by (1 + rho) /
// (1 - rho), the variance of a mean of such residuals over that of
// independent ones.
double indistinct_spread(const std::vector<sample>& samples, const model_fit& pulses, fit_settings settings,
                         double log_half_life) {
  const model_fit best = fit_at(samples, pulses.positions, settings, pulses.sd, log_half_life);
  const std::vector<double> residuals = best.ok ? weighted_residuals(samples, best, settings.elim)
                                                : std::vector<double>{};
  if (residuals.empty()) return kIndistinctCriterion;
  const double rho = std::min(serial_correlation(residuals), kMostSerialCorrelation);
  const std::size_t parameters = 2 * best.positions.size() + (settings.fixed_basal_concentration < 0 ? 2 : 1);
  const double m = static_cast<double>(residuals.size());
  const double freedom = std::max(m - static_cast<double>(parameters), 1.0);
  const double t = student_t_quantile(kIndistinctLevel, freedom);
  return m * std::log1p(t * t * (1 + rho) / (1 - rho) / freedom);
}

// The least criterion seen.
double least_seen(const std::map<double, double>& seen) {
  double least = HUGE_VAL;
  for (const auto& [x, value] : seen) least = std::min(least, value);
  return least;
}

// The log half-lives, from the criteria seen, between which the criterion
// lies within spread of the least seen: the outermost points
// within it, each end found by bisection towards the next point seen beyond
// it (the searched end where there is none).
std::pair<double, double> indistinct_range(const std::map<double, double>& seen,
                                           const std::function<double(double)>& at, double spread) {
  constexpr int kBisections = 4;
  const double limit = least_seen(seen) + spread;
  auto within = [&](const std::pair<const double, double>& point) { return point.second <= limit; };
  auto first = std::find_if(seen.begin(), seen.end(), within);
  auto last = std::find_if(seen.rbegin(), seen.rend(), within);
  auto bisect = [&](double inside, double outside) {
    for (int i = 0; i < kBisections; ++i) {
      const double middle = 0.5 * (inside + outside);
      (at(middle) <= limit ? inside : outside) = middle;
    }
    return inside;
  };
  const double low = first == seen.begin() ? first->first : bisect(first->first, std::prev(first)->first);
  const double high = last == seen.rbegin() ? last->first : bisect(last->first, std::prev(last)->first);
  return {low, high};
}

// Half-Life-1 of the best fit at the pulses given: a scan over the search
// range on a log scale, moved outward while its best point is an end of it
// and the range may widen (up to kWidestSearch times the range's ends), then
// a golden-section search between the scan's neighbours of that point. A best
// point still at an end is no estimate: it is returned with at_edge set.
half_life_search fitted_half_life(const std::vector<sample>& samples, const model_fit& pulses,
                                  const fit_settings& settings) {
  constexpr int kScan = 9;
  double lo = std::log(settings.half_life_low), hi = std::log(settings.half_life_high);
  const double step = (hi - lo) / (kScan - 1);
  // Wider, but not below half a sampling interval nor beyond half the span
  // (a decay that falls to a quarter within the samples): a concentration at
  // time 0 that decays more slowly than that would stand in for the basal
  // secretion and a slow drift. Half the span lets a search from the given
  // half-life's four times go on where that lies beyond a quarter of the
  // span (200 of 10 hours, say), where its best fit at the edge, with the
  // pulses its misfit hid, was no estimate.
  const double widest = settings.widen_half_life ? std::log(kWidestSearch) : 0.0;
  const double floor = std::min(lo, std::max(lo - widest, std::log(0.5 * median_interval(samples))));
  const double span = samples.back().x - samples.front().x;
  const double ceiling = std::max(hi, std::min(hi + widest, std::log(kLongestHalfLifeShare * span)));
  auto at = [&](double log_half_life) {
    return criterion_at(samples, pulses.positions, settings, pulses.sd, log_half_life);
  };
  std::map<double, double> seen;  // log half-life: criterion
  // The scan's best point; the lowest half-life of equal ones.
  auto scan = [&]() {
    double best = lo, best_value = 1.0E300;
    for (int i = 0; i < kScan; ++i) {
      const double x = lo + i * step;
      auto known = seen.find(x);
      if (known == seen.end()) known = seen.emplace(x, at(x)).first;
      if (known->second < best_value) {
        best_value = known->second;
        best = x;
      }
    }
    return best;
  };
  double best = scan();
  // The scan moves one way only. Its points at each place are new half-lives
  // with pulses sought afresh, so a scan turned back could find its best at
  // the other end again and go to and fro without end; a best point at the
  // end it came from lies inside what was searched.
  double searched_lo = lo, searched_hi = hi;
  int moved = 0;  // -1 towards shorter half-lives, +1 towards longer ones
  for (;;) {
    if (moved <= 0 && best <= lo + 0.5 * step && lo > floor + 1.0E-9) {
      lo = std::max(floor, lo - (kScan - 3) * step);
      hi = lo + (kScan - 1) * step;
      moved = -1;
    } else if (moved >= 0 && best >= hi - 0.5 * step && hi < ceiling - 1.0E-9) {
      hi = std::min(ceiling, hi + (kScan - 3) * step);
      lo = hi - (kScan - 1) * step;
      moved = 1;
    } else {
      break;
    }
    best = scan();
    searched_lo = std::min(searched_lo, lo);
    searched_hi = std::max(searched_hi, hi);
  }
  if (best <= searched_lo + 0.5 * step || best >= searched_hi - 0.5 * step) {
    return {std::exp(best), true, std::exp(lo), std::exp(hi), least_seen(seen), 0.0, std::move(seen)};
  }
  const double golden = 0.61803398874989484820;
  double a = best - step, b = best + step;
  double c = b - golden * (b - a), d = a + golden * (b - a);
  double fc = at(c), fd = at(d);
  seen.emplace(c, fc);
  seen.emplace(d, fd);
  for (int i = 0; i < 12; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - golden * (b - a);
      fc = at(c);
      seen.emplace(c, fc);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + golden * (b - a);
      fd = at(d);
      seen.emplace(d, fd);
    }
  }
  const double best_log = 0.5 * (a + b);
  const double spread = indistinct_spread(samples, pulses, settings, best_log);
  const auto [low, high] = indistinct_range(seen, at, spread);
  return {std::exp(best_log), false, std::exp(low), std::exp(high), least_seen(seen), spread, std::move(seen)};
}

// The search's range widened to the half-lives of the other fits seen (of
// the search without or with a drift it was judged against, of the rounds
// before at their pulses) whose criterion lies within its spread of its best
// fit's or below: each is a fit of the model at that half-life as good as the
// one taken. Held at one set of pulses and one baseline, the criterion jumps
// where the pulses sought again change between neighbouring half-lives, and
// a fit the other baseline or other pulses make as good is no longer seen.
// The other fits are kept in the search's seen.
void widen_by_fits_seen(half_life_search& search, const std::map<double, double>& other) {
  const double limit = search.criterion + search.spread;
  const bool ranged = !search.at_edge && search.half_life > 0;
  for (const auto& [log_half_life, criterion] : other) {
    const auto [kept, added] = search.seen.emplace(log_half_life, criterion);
    if (!added) kept->second = std::min(kept->second, criterion);
    if (!ranged || criterion > limit) continue;
    search.low = std::min(search.low, std::exp(log_half_life));
    search.high = std::max(search.high, std::exp(log_half_life));
  }
}

// Half-Life-1 searched without a drift of the baseline and, where the
// settings let the basal secretion drift, with one: the drift is taken only
// where the series shows one that no decay explains, its best fit beating
// the best without it by kDriftEvidence, each with the half-life free.
// Judged at a single half-life, a drift took up the misfit of a wrong decay,
// and a search without one let a long decay stand in for a real drift.

half_life_search drift_judged_half_life(const std::vector<sample>& samples, const model_fit& pulses,
                                        const fit_settings& settings) {
  fit_settings plain_settings = settings;
  plain_settings.drift_scale = 0;
  half_life_search plain = fitted_half_life(samples, pulses, plain_settings);
  if (!(settings.drift_scale > 0) || settings.fixed_basal_concentration >= 0) return plain;
  half_life_search drifting = fitted_half_life(samples, pulses, settings);
  if (drifting.criterion < plain.criterion - kDriftEvidence) {
    widen_by_fits_seen(drifting, plain.seen);
    return drifting;
  }
  widen_by_fits_seen(plain, drifting.seen);
  return plain;
}

// Steps 1 to 4 at the settings' half-life. With presumed peaks, these are
// sought above the basal concentration given, then above the baseline of the
// fit (on a drifting series a single basal concentration lies above the
// pulses of its lower stretches), until they no longer change; settled ones
// once, above the basal concentration given.
detection detect_with(const std::vector<sample>& samples, double filter_sd, int window, double slope_z,
                      double candidate_z, const fit_settings& settings, const presumed_peaks* presumed) {
  detection d;
  d.elim = settings.elim;
  d.s = estimate_series(samples, filter_sd, window, settings.elim);
  d.found = find_events(d.s, slope_z, 0);
  if (!presumed) {
    d.fit = fit_pulse_model(samples, candidate_times(samples, d.s, d.found.pulses, candidate_z), settings);
    return d;
  }
  double basal = presumed->basal_concentration;
  std::vector<double> baseline(samples.size(), basal);
  std::vector<double> positions;
  const int rounds = presumed->settled ? 1 : kPresumedRounds;
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> next = presumed_times(samples, d.s, d.found.pulses, candidate_z, *presumed, baseline);
    if (round > 0 && next == positions) break;
    positions = std::move(next);
    d.presumed.push_back({basal, positions.size()});
    d.fit = fit_pulse_model(samples, positions, settings);
    if (!d.fit.ok) break;
    basal = basal_concentration(d.fit.basal, settings.elim);
    baseline = d.fit.baseline;
  }
  return d;
}

// The search's range widened by fits at half-lives kFreshPulsesFactor times
// the one found and that one over it, each with the pulses sought afresh at
// that half-life (steps 1 to 4, by detect), as the rounds seek them at
// theirs. The search's fits are held to the pulses of the half-life they were
// found at: a pulse set that a far half-life calls for (a pair its decay
// tells apart, pulses on a decay it does not explain) is never tried there,
// and a fit that beats the one taken can lie beyond the search's view.
void widen_by_fresh_pulses(const std::vector<sample>& head, const fit_settings& settings,
                           const std::function<detection(const fit_settings&)>& detect,
                           half_life_search& search) {
  constexpr double kFreshPulsesFactor = 2.5;
  const double span = head.back().x - head.front().x;
  std::map<double, double> fresh;
  for (const double half_life : {search.half_life / kFreshPulsesFactor, search.half_life * kFreshPulsesFactor}) {
    if (half_life < 0.5 * median_interval(head) || half_life > kLongestHalfLifeShare * span) continue;
    fit_settings at = settings;
    at.elim.half_life1 = half_life;
    const detection d = detect(at);
    if (!d.fit.ok || d.fit.positions.empty()) continue;
    fit_settings plain = settings;
    plain.drift_scale = 0;
    double criterion = criterion_at(head, d.fit.positions, plain, d.fit.sd, std::log(half_life));
    if (settings.drift_scale > 0 && settings.fixed_basal_concentration < 0) {
      criterion = std::min(criterion, criterion_at(head, d.fit.positions, settings, d.fit.sd, std::log(half_life)));
    }
    fresh.emplace(std::log(half_life), criterion);
  }
  widen_by_fits_seen(search, fresh);
}

detection detect_at_their_dy(const std::vector<sample>& samples, double filter_sd, int window, double slope_z,
                             double candidate_z, const fit_settings& settings, const presumed_peaks* presumed) {
  if (!(settings.half_life_low > 0 && settings.half_life_low < settings.half_life_high)) {
    return detect_with(samples, filter_sd, window, slope_z, candidate_z, settings, presumed);
  }
  // Pulses at the half-life given, the half-life of the series' first
  // stretch at those pulses, and again at the half-life found until it
  // settles; a half-life that ends at the edge of the search keeps the one
  // given. Later rounds try the secretion SDs next to the one found (at the
  // threshold of the whole grid), and the presumed peaks start from the
  // basal concentration found (the last round, over the whole series, takes
  // them above it once).
  const std::vector<sample> head = head_of(samples);
  fit_settings fitted = settings;
  fitted.sds_counted = settings.sd_grid.size();
  presumed_peaks settled = presumed ? *presumed : presumed_peaks{};
  const presumed_peaks* presuming = presumed ? &settled : nullptr;
  half_life_search search;
  std::vector<presumed_round> presumed_log;
  for (int round = 0; round < kHalfLifeRounds; ++round) {
    const detection d = detect_with(head, filter_sd, window, slope_z, candidate_z, fitted, presuming);
    presumed_log.insert(presumed_log.end(), d.presumed.begin(), d.presumed.end());
    if (!d.fit.ok) return d;
    if (d.fit.positions.empty()) {
      search = half_life_search{};
      search.at_edge = true;
      break;
    }
    settled.basal_concentration = basal_concentration(d.fit.basal, fitted.elim);
    half_life_search round_search = drift_judged_half_life(head, d.fit, settings);
    widen_by_fits_seen(round_search, search.seen);
    search = std::move(round_search);
    const double before = fitted.elim.half_life1;
    fitted.elim.half_life1 = search.half_life;
    fitted.sd_grid = {d.fit.sd / 1.5, d.fit.sd, d.fit.sd * 1.5};
    if (std::fabs(std::log(search.half_life / before)) < 0.01) break;
  }
  if (!search.at_edge) {
    const auto detect = [&](const fit_settings& at) {
      return detect_with(head, filter_sd, window, slope_z, candidate_z, at, presuming);
    };
    widen_by_fresh_pulses(head, settings, detect, search);
  }
  // No estimate: the half-life given, and the presumed peaks start again
  // from the basal concentration given, as the first round did at that
  // half-life (from the basal concentration of a fit, the presumed peaks
  // and the fits above them may go round to none).
  if (search.at_edge) {
    fitted.elim.half_life1 = settings.elim.half_life1;
    if (presumed) settled.basal_concentration = presumed->basal_concentration;
  }
  fitted.sd_grid = settings.sd_grid;
  settled.settled = search.half_life > 0;
  detection d = detect_with(samples, filter_sd, window, slope_z, candidate_z, fitted, presuming);
  d.half_life = search;
  presumed_log.insert(presumed_log.end(), d.presumed.begin(), d.presumed.end());
  d.presumed = std::move(presumed_log);
  return d;
}

// The samples with every DY times factor.
std::vector<sample> with_dy_scaled(std::vector<sample> samples, double factor) {
  for (sample& s : samples) s.dy *= factor;
  return samples;
}

// A detection made with every DY times the square root of scale, its
// variances given against the DY given.
detection against_given_dy(detection d, double scale) {
  for (double* variance : {&d.fit.variance, &d.fit.search_variance, &d.fit.bulk_variance, &d.fit.rss})
    *variance *= scale;
  return d;
}

}  // namespace

detection detect_pulses(const std::vector<sample>& samples, double filter_sd, int window, double slope_z,
                        double candidate_z, const fit_settings& settings, const presumed_peaks* presumed) {
  detection d = detect_at_their_dy(samples, filter_sd, window, slope_z, candidate_z, settings, presumed);
  // DY smaller than the noise give every pulse test, and so the choice of the
  // secretion SD and of Half-Life-1, a weight the data lack: a comb of narrow
  // pulses stands on the noise. Where the bulk of the residuals of the fit
  // found lies well above the DY, the pulses are sought again with the DY
  // scaled to that bulk; the variances reported stay those of the DY given.
  const double scale = d.fit.ok ? d.fit.bulk_variance : 0.0;
  if (!(scale > kLargestBulkVariance)) return d;
  detection again = detect_at_their_dy(with_dy_scaled(samples, std::sqrt(scale)), filter_sd, window, slope_z,
                                       candidate_z, settings, presumed);
  if (!again.fit.ok) return d;
  return against_given_dy(std::move(again), scale);
}

namespace {

// The bulk of the residuals' variance below which the fit stands well closer
// to most samples than their DY: a comb, unless the DY are larger than the
// noise. Nearer 1, a fit whose large pulse the half-life given misfits is
// judged too, and that misfit costs it pulses.
constexpr double kCombBulkVariance = 0.75;
// The share of the samples in use a comb holds pulses at, at least: at 20
// minutes' sampling the combs held one pulse for every two to four samples.
// Sparser fits are not combs, and the half-life given can misfit them (on 24
// hours every 15 minutes, a pulse for every eight samples beside a large one).
constexpr double kCombPulseShare = 0.2;
// The variance with the pulses' times counted above which the DY are taken as
// smaller than the noise. It rests on few degrees of freedom (at 20 minutes'
// sampling, 37 samples less the baseline's and twice the pulses': 15 to 25),
// so that with DY of the noise's SD it reached 2.14 on the tuning series,
// where the DY scaled to it cost most of the pulses.
constexpr double kLargestCombNoiseVariance = 2.25;

// The samples in use.
double samples_in_use(const std::vector<sample>& samples) {
  return static_cast<double>(std::count_if(samples.begin(), samples.end(), [](const sample& s) { return s.reps > 0; }));
}

// The weighted residual variance of the fit by which pulses were sought, with
// each pulse's time counted as a parameter beside its height (and the basal
// secretion and the concentration at time 0 beside them): for n pulses among m
// samples, its variance times (m - 2 - n) / (m - 2 - 2 n); 0 where too few
// samples are left to tell.
double variance_with_pulse_times(const model_fit& fit, const std::vector<sample>& samples) {
  const double m = samples_in_use(samples);
  const double n = static_cast<double>(fit.positions.size());
  const double left = m - 2 - 2 * n;
  return left > 2 ? fit.search_variance * (m - 2 - n) / left : 0.0;
}

}  // namespace

// Where the bulk of the residuals shows the DY smaller than the noise,
// detect_pulses has sought the pulses with the DY scaled to it already, and
// the fit's variance adds only the misfit of a few samples. A fit that holds
// fewer pulses than a comb and stands closer to most samples than their DY is
// not judged either: its variance is the misfit of a few samples (a large
// pulse narrower than the SDs tried, say). Where the fit found stands closer
// to most samples than their DY with a pulse every few samples (a comb), the
// fit at the half-life given is judged too: there the pulses' columns span
// more samples, and fewer of them stand on the noise. Other fits are not
// judged by it, as the misfit of a half-life given far from the truth (beside
// a large pulse, say) raises its variance.
detection detect_pulses_judged_by_the_noise(const std::vector<sample>& samples, double filter_sd, int window,
                                            double slope_z, double candidate_z, const fit_settings& settings,
                                            const presumed_peaks* presumed) {
  detection d = detect_pulses(samples, filter_sd, window, slope_z, candidate_z, settings, presumed);
  if (!d.fit.ok || d.fit.bulk_variance > kLargestBulkVariance) return d;
  const bool comb_dense = static_cast<double>(d.fit.positions.size()) >= kCombPulseShare * samples_in_use(samples);
  if (!comb_dense && d.fit.bulk_variance < 1) return d;
  double scale = variance_with_pulse_times(d.fit, samples);
  if (comb_dense && d.fit.bulk_variance < kCombBulkVariance) {
    fit_settings given = settings;
    given.half_life_low = given.half_life_high = 0;
    const detection at_given = detect_pulses(samples, filter_sd, window, slope_z, candidate_z, given, presumed);
    if (at_given.fit.ok) scale = std::max(scale, variance_with_pulse_times(at_given.fit, samples));
  }
  if (!(scale > kLargestCombNoiseVariance)) return d;
  detection again = detect_pulses(with_dy_scaled(samples, std::sqrt(scale)), filter_sd, window, slope_z, candidate_z,
                                  settings, presumed);
  return again.fit.ok ? against_given_dy(std::move(again), scale) : d;
}

data_set_record model_record(const model_fit& fit, const elimination& elim) {
  data_set_record record;
  const pulse_model_view model(record);
  for (int k = 1; k <= kAnswerRows; ++k) model.value(k) = kMissingValue;
  model.nHL() = elim.two_components ? 2 : 1;
  model.kHL() = kFirstHalfLifeParameter;
  model.kPk() = first_pulse_parameter(model.nHL());
  const int room = (kAnswerRows - model.kPk() + 1) / 2;
  model.nPk() = std::min(static_cast<int>(fit.positions.size()), room);
  model.basal() = fit.basal;
  model.start_concentration() = fit.c0;
  model.SD() = fit.sd;
  model.half_life(1) = elim.half_life1;
  if (elim.two_components) {
    model.fraction(2) = elim.fraction2;
    model.half_life(2) = elim.half_life2;
  }
  for (int p = 1; p <= model.nPk(); ++p) {
    model.position(p) = fit.positions[static_cast<std::size_t>(p - 1)];
    model.log_height(p) = std::log10(fit.heights[static_cast<std::size_t>(p - 1)]);
  }
  return record;
}

double basal_concentration(double basal, const elimination& elim) {
  const double f2 = elim.two_components ? elim.fraction2 : 0.0;
  double c = (1.0 - f2) * basal * elim.half_life1 / kLn2;
  if (elim.two_components) c += f2 * basal * elim.half_life2 / kLn2;
  return c;
}

double student_t_probability(double t, int freedom) {
  // Abramowitz and Stegun 26.7.3 (odd degrees of freedom) and 26.7.4 (even).
  const double theta = std::atan(std::fabs(t) / std::sqrt(static_cast<double>(freedom)));
  const double c = std::cos(theta), s = std::sin(theta);
  double term = freedom % 2 == 0 ? 1.0 : c;
  double sum = freedom > 1 ? term : 0.0;
  for (int k = freedom % 2 == 0 ? 2 : 3; k <= freedom - 2; k += 2) {
    term *= c * c * (k - 1) / k;
    sum += term;
  }
  return freedom % 2 == 0 ? s * sum : 2.0 / std::numbers::pi * (theta + s * sum);
}

double student_t_quantile(double p, double freedom) {
  const int whole = std::max(static_cast<int>(std::lround(freedom)), 1);
  double lo = 0, hi = 1;
  while (student_t_probability(hi, whole) < p && hi < 1.0E12) hi *= 2;
  for (int i = 0; i < 100 && hi - lo > 1.0E-12 * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    (student_t_probability(mid, whole) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

double normal_quantile(double p) {
  p = std::clamp(p, 1.0E-12, 1.0 - 1.0E-12);
  double lo = -10, hi = 10;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

std::vector<double> sd_grid_from(double sd, int below) {
  std::vector<double> grid;
  for (double factor = std::pow(1.5, -below); grid.size() < static_cast<std::size_t>(6 + below); factor *= 1.5) {
    grid.push_back(sd * factor);
  }
  return grid;
}

double median_interval(const std::vector<sample>& samples) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < samples.size(); ++i) steps.push_back(samples[i].x - samples[i - 1].x);
  return median(steps);
}

std::vector<std::string> answer_lines(const model_fit& fit, const elimination& elim, double variance) {
  const data_set_record record = model_record(fit, elim);
  pulse_model_layout layout;
  read_pulse_model_layout(record, layout);
  const std::vector<std::string> labels = pulse_model_labels(layout);
  std::vector<std::string> lines;
  auto add = [&lines](double value, const std::string& label) { lines.push_back(program_answer_line(value, label)); };
  for (int k = 1; k <= layout.last_parameter(); ++k) add(record.ANSWER(k), labels[static_cast<std::size_t>(k - 1)]);
  // The pulses the table has no room for follow in the same order, so that
  // the reader can name what its model leaves out.
  for (std::size_t p = static_cast<std::size_t>(layout.nPk); p < fit.positions.size(); ++p) {
    add(fit.positions[p], "POSITION-" + std::to_string(p + 1));
    add(std::log10(fit.heights[p]), "LogHEIGHT-" + std::to_string(p + 1));
  }
  if (variance >= 0) add(variance, "variance of the fit");
  return lines;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
  out.close();
  return static_cast<bool>(out);
}

bool read_lines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  lines.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

}  // namespace tervalix::detector
