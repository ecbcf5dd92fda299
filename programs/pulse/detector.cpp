// The pulse programs' shared method: Gaussian smoothing, windowed slopes and
// the secretion estimate as banded linear operators on the data (with their
// exact SDs), rises, valleys and candidate pulses by Z-score thresholds, and
// the weighted linear least-squares fit of the system's pulse model for given
// half-lives, with non-negative parameters, pulses moved to their best times
// and pulses without a significant height dropped.
#include "detector.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>

#include "model/pulse_model.h"
#include "session/edit_format.h"
#include "session/ln2_constants.h"
#include "session/number_reader.h"

namespace tervalix::detector {

namespace {

// A weight exp(-u^2/2) below exp(-40) is left out of the smoothing.
constexpr double kSmoothingReach = 8.94427190999915878564;  // sqrt(80)
// A series longer than this is fitted in segments of kSegmentCore samples
// with kSegmentMargin samples on either side.
constexpr std::size_t kLongestSingleFit = 600;
// A series of 1000 samples has cores starting at samples 0, 400 and 800; the second is fitted over
// samples 300 to 899, so a pulse near either end of its core still has its rise and decay in view.
constexpr std::size_t kSegmentCore = 400;
constexpr std::size_t kSegmentMargin = 100;

using matrix = std::vector<std::vector<double>>;

// Takes its own copy because nth_element reorders the values. With an even count the upper of the
// two middle values is returned, not their mean: 1, 2, 3, 4 gives 3. No values give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The weights are 1/dy^2, so a zero, negative, NaN or infinite SD cannot be used, nor can one of
// 1.0E30 or more.
bool usable(double dy) { return dy > 0 && std::isfinite(dy) && dy < 1.0E30; }

// An estimate without a positive SD scores 0, which for thresholds of 0 or more counts as neither
// a rise nor a fall.
double z_score(const estimate& est, std::size_t i, double centre = 0) {
  return est.sd[i] > 0 ? (est.value[i] - centre) / est.sd[i] : 0.0;
}

// Solves N b = r by Gaussian elimination with partial pivoting; with
// inverse_diagonal, the inverse's diagonal too. False when N is singular.
bool solve(matrix N, std::vector<double> r, std::vector<double>& b, std::vector<double>* inverse_diagonal) {
  const std::size_t p = N.size();
  matrix inverse;
  if (inverse_diagonal) {
    inverse.assign(p, std::vector<double>(p, 0.0));
    for (std::size_t i = 0; i < p; ++i) inverse[i][i] = 1.0;
  }
  // The singularity test is relative to the largest diagonal element, so it does not depend on the
  // units of the data. For normal equations no element off the diagonal is larger than that.
  double scale = 0;
  for (std::size_t i = 0; i < p; ++i) scale = std::max(scale, std::fabs(N[i][i]));
  for (std::size_t c = 0; c < p; ++c) {
    std::size_t pivot = c;
    for (std::size_t i = c + 1; i < p; ++i) {
      if (std::fabs(N[i][c]) > std::fabs(N[pivot][c])) pivot = i;
    }
    // Written as a negated comparison so that a NaN pivot, and a matrix of zeros, also count as
    // singular.
    if (!(std::fabs(N[pivot][c]) > 1.0E-13 * scale)) return false;
    std::swap(N[c], N[pivot]);
    std::swap(r[c], r[pivot]);
    if (inverse_diagonal) std::swap(inverse[c], inverse[pivot]);
    // Rows above the pivot are cleared as well as those below, which leaves N diagonal: the
    // solution is then one division per row, with no back substitution.
    for (std::size_t i = 0; i < p; ++i) {
      if (i == c) continue;
      const double f = N[i][c] / N[c][c];
      if (f == 0.0) continue;
      for (std::size_t j = c; j < p; ++j) N[i][j] -= f * N[c][j];
      if (inverse_diagonal) {
        for (std::size_t j = 0; j < p; ++j) inverse[i][j] -= f * inverse[c][j];
      }
      r[i] -= f * r[c];
    }
  }
  b.assign(p, 0.0);
  for (std::size_t i = 0; i < p; ++i) b[i] = r[i] / N[i][i];
  if (inverse_diagonal) {
    inverse_diagonal->assign(p, 0.0);
    // The inverse's rows were never divided by their pivots, so that division is made here, for
    // the diagonal elements only.
    for (std::size_t i = 0; i < p; ++i) (*inverse_diagonal)[i] = inverse[i][i] / N[i][i];
  }
  return true;
}

// The weighted normal equations of a set of columns: N = X'WX, r = X'Wy,
// with W the samples' weights (0 for a sample not in use).
struct normal_system {
  std::vector<double> weight, y;
  double yy = 0;  // y'Wy
  std::size_t m = 0;
  std::vector<const std::vector<double>*> columns;
  matrix N;
  std::vector<double> r;

  // Needs a nonzero dy for every sample in use; usable_dy provides that. A sample not in use gets
  // weight 0 and stays in the vectors, so the columns keep one element per sample.
  normal_system(const std::vector<double>& target, const std::vector<double>& dy, const std::vector<bool>& in_use)
      : y(target) {
    for (std::size_t i = 0; i < y.size(); ++i) {
      weight.push_back(in_use[i] ? 1.0 / (dy[i] * dy[i]) : 0.0);
      if (in_use[i]) ++m;
      yy += weight[i] * y[i] * y[i];
    }
  }
  double dot(const std::vector<double>& a, const std::vector<double>& b) const {
    double sum = 0;
    for (std::size_t i = 0; i < weight.size(); ++i) sum += weight[i] * a[i] * b[i];
    return sum;
  }
  // Keeps pointers to the columns, not copies: they must outlive the system or be replaced before
  // the next use. Only half of the products are computed, since N is symmetric.
  void build(const std::vector<const std::vector<double>*>& cols) {
    columns = cols;
    const std::size_t k = cols.size();
    N.assign(k, std::vector<double>(k, 0.0));
    r.assign(k, 0.0);
    for (std::size_t a = 0; a < k; ++a) {
      r[a] = dot(*cols[a], y);
      for (std::size_t b = 0; b <= a; ++b) N[a][b] = N[b][a] = dot(*cols[a], *cols[b]);
    }
  }
  // Puts another column in place a.
  void replace(std::size_t a, const std::vector<double>* column) {
    // The pointer is changed before the loop so that N[a][a] is the new column's product with
    // itself. The cost is one row of products instead of the whole matrix, which is what makes
    // trying many pulse times affordable.
    columns[a] = column;
    r[a] = dot(*column, y);
    for (std::size_t b = 0; b < columns.size(); ++b) N[a][b] = N[b][a] = dot(*column, *columns[b]);
  }
  least_squares solution(bool with_inverse) const {
    least_squares fit;
    fit.m = m;
    // At least one more sample in use than columns is needed: result() divides by m - k, so five
    // columns need six samples. The fit returned here is left not ok.
    if (m <= columns.size()) return fit;
    if (!solve(N, r, fit.b, with_inverse ? &fit.inverse_diagonal : nullptr)) return fit;
    // At the least-squares solution the residual sum of squares equals y'Wy - b'r, so the samples
    // need not be visited again. Rounding can take a near-perfect fit slightly below zero, hence
    // the limit at 0.
    double explained = 0;
    for (std::size_t a = 0; a < fit.b.size(); ++a) explained += fit.b[a] * r[a];
    fit.rss = std::max(yy - explained, 0.0);
    fit.ok = true;
    return fit;
  }
};

// The model concentration at the samples' times for one record.
std::vector<double> model_column(const std::vector<sample>& samples, data_set_record record, bool& ok) {
  // The record is a copy, so setting its point count leaves the caller's record alone.
  record.NUMBER_OF_POINTS = static_cast<int>(samples.size());
  std::vector<data_point> points(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) points[i].X = static_cast<float>(samples[i].x);
  int error = 0;
  PULSE_MODEL_CURVE(points, record, error);
  // A model error only clears ok; a column is returned all the same, so callers must look at the
  // flag before they trust a fit.
  if (error != 0) ok = false;
  std::vector<double> column;
  for (const data_point& p : points) column.push_back(p.FX1);
  return column;
}

// A record of the model with the elimination, SD, basal, C0 and pulses of
// height 1.
data_set_record column_record(const elimination& elim, double sd, double basal, double c0,
                              const std::vector<double>& positions) {
  // The model is linear in basal, C0 and the heights, so the curve for a value of 1 is the column
  // that a fitted value multiplies. A height of 1 is stored by model_record as its logarithm, 0.
  model_fit shape;
  shape.basal = basal;
  shape.c0 = c0;
  shape.sd = sd;
  shape.positions = positions;
  shape.heights.assign(positions.size(), 1.0);
  return model_record(shape, elim);
}

// The fit of one secretion SD: the model's columns (a pulse's column kept
// for every time tried) and the weighted normal equations over them.
class sd_fit {
 public:
  // Holds references to samples, dy and settings, which must live as long as this object. Samples
  // with no replicates take no part in the fit but still get a model value.
  sd_fit(const std::vector<sample>& samples, const std::vector<double>& dy, double sd, const fit_settings& settings)
      : samples_(samples), dy_(dy), sd_(sd), settings_(settings), in_use_(samples.size()) {
    for (std::size_t i = 0; i < samples.size(); ++i) in_use_[i] = samples[i].reps > 0;
    basal_column_ = model_column(samples, column_record(settings.elim, sd, 1, 0, {}), ok_);
    c0_column_ = model_column(samples, column_record(settings.elim, sd, 0, 1, {}), ok_);
    target_.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // A fixed basal concentration is taken off the data instead of being fitted. A negative
      // setting means that basal is fitted, and then nothing is subtracted.
      target_[i] = samples[i].y - std::max(settings.fixed_basal_concentration, 0.0);
    }
  }

  // The fit at these positions, with non-negative parameters, pulses moved
  // and insignificant pulses dropped. Pulses far below the threshold go
  // before any is moved, the rest after.
  model_fit fit(const std::vector<double>& positions) {
    // The two flags are reset here and only cleared by non_negative, so a basal or C0 found
    // negative once stays out for the rest of this fit, through every later pruning and move.
    if (!ok_) return {};
    use_basal_ = settings_.fixed_basal_concentration < 0;
    use_c0_ = true;
    // Half the threshold is used first because a pulse at a poor time can score too low and gain
    // enough once it is moved.
    model_fit best = pruned(non_negative(positions), 0.5 * settings_.keep_z);
    // Dropping a pulse changes the best times of its neighbours, so a second round follows if the
    // first dropped any; there are never more than two.
    for (int round = 0; round < 2 && best.ok && settings_.refine; ++round) {
      const std::size_t before = best.positions.size();
      best = pruned(refined(best), settings_.keep_z);
      if (best.positions.size() == before) break;
    }
    return settings_.refine ? best : pruned(best, settings_.keep_z);
  }

 private:
  // Columns are kept by the exact time, so returning to a time already tried costs no model run.
  // The references stay valid while others are added because a std::map does not move its
  // elements; normal_system's pointers depend on that.
  const std::vector<double>& pulse_column(double position) {
    auto at = columns_.find(position);
    if (at == columns_.end()) {
      at = columns_.emplace(position, model_column(samples_, column_record(settings_.elim, sd_, 0, 0, {position}), ok_))
               .first;
    }
    return at->second;
  }

  // The order basal, C0, pulses is shared with first_pulse() and result(), which find the
  // parameters by place: a change here must be made in all three.
  std::vector<const std::vector<double>*> columns_of(const std::vector<double>& positions) {
    std::vector<const std::vector<double>*> cols;
    if (use_basal_) cols.push_back(&basal_column_);
    if (use_c0_) cols.push_back(&c0_column_);
    for (double p : positions) cols.push_back(&pulse_column(p));
    return cols;
  }

  std::size_t first_pulse() const { return (use_basal_ ? 1 : 0) + (use_c0_ ? 1 : 0); }

  model_fit result(const std::vector<double>& positions, const least_squares& ls) const {
    model_fit fit;
    if (!ls.ok) return fit;
    const std::size_t k = ls.b.size();
    // solution() reports ok only when m exceeds the number of columns, so the divisor is at least
    // 1.
    fit.variance = ls.rss / static_cast<double>(ls.m - k);
    std::size_t a = 0;
    // A fixed basal was given as a concentration, so it is divided by the concentration that a
    // basal of 1 maintains. When a fitted basal was dropped for being negative, the setting is
    // below 0 and the result is 0.
    fit.basal = use_basal_ ? ls.b[a++]
                           : std::max(settings_.fixed_basal_concentration, 0.0) / basal_concentration(1.0, settings_.elim);
    fit.c0 = use_c0_ ? ls.b[a++] : 0.0;
    fit.sd = sd_;
    for (double p : positions) {
      fit.positions.push_back(p);
      fit.heights.push_back(ls.b[a]);
      // The error is scaled by the variance of the fit, so the Z-score reflects the scatter
      // actually found and not only the stated SDs. Without the inverse the score is 0, so pruning
      // needs a solution made with it.
      const double se = ls.inverse_diagonal.empty() ? 0.0 : std::sqrt(std::max(ls.inverse_diagonal[a] * fit.variance, 0.0));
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
      // With a threshold of 4 and scores 0.5, 1.5, 3 and 10 the cut is 2, and the first two go
      // together. If the 3 is still 3 after the new fit, the cut is 3 and it goes alone. The cut
      // is never below the weakest score, so each turn drops at least one pulse.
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
    // Each turn that does not return takes away basal, C0 or one pulse, so the loop ends. Only one
    // goes at a time because the others' values change, and may turn positive, once it is gone.
    for (;;) {
      normal_system system(target_, dy_, in_use_);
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
      // A height of exactly 0 is dropped too, since model_record takes the logarithm of each
      // height.
      if (lowest == fit.heights.end() || *lowest > 0) return fit;
      positions.erase(positions.begin() + (lowest - fit.heights.begin()));
    }
  }

  // Moves each pulse in turn to a better time within one sampling interval:
  // steps of half, a quarter, an eighth and a sixteenth of it either way,
  // twice over; a move is kept when it lowers the residual sum of squares
  // and leaves every height positive.
  model_fit refined(const model_fit& start) {
    const double interval = median_interval(samples_);
    std::vector<double> positions = start.positions;
    normal_system system(target_, dy_, in_use_);
    system.build(columns_of(positions));
    // The moves compare residual sums only, so the inverse is left out until the final fit.
    least_squares best = system.solution(false);
    if (!best.ok) return start;
    const std::size_t first = first_pulse();
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t p = 0; p < positions.size(); ++p) {
        // For an interval of 10 the steps are 5, 2.5, 1.25 and 0.625; the next, 0.3125, is below
        // the limit of 0.5.
        for (double step = 0.5 * interval; step > 0.05 * interval; step *= 0.5) {
          // Both trials are measured from the time held before this step, even when the first of
          // them is accepted; the second must then beat the first.
          const double centre = positions[p];
          for (double trial : {centre - step, centre + step}) {
            system.replace(first + p, &pulse_column(trial));
            const least_squares ls = system.solution(false);
            // Only the heights are checked. Basal or C0 may turn negative here and is dealt with
            // by non_negative at the end.
            const bool positive = ls.ok && std::all_of(ls.b.begin() + static_cast<long>(first), ls.b.end(),
                                                       [](double h) { return h > 0; });
            if (positive && ls.rss < best.rss) {
              best = ls;
              positions[p] = trial;
            }
          }
          // The last trial's column is still in the system, so the column of the time that was
          // kept must be put back before the next step or pulse.
          system.replace(first + p, &pulse_column(positions[p]));
        }
      }
    }
    if (!ok_) return {};
    // The final fit starts again from the moved times to get the Z-scores, which the trial
    // solutions lack.
    return non_negative(positions);
  }

  const std::vector<sample>& samples_;
  const std::vector<double>& dy_;
  double sd_;
  const fit_settings& settings_;
  std::vector<bool> in_use_;
  std::vector<double> basal_column_, c0_column_, target_;
  std::map<double, std::vector<double>> columns_;
  bool use_basal_ = true, use_c0_ = true, ok_ = true;
};

// The best fit over the SD grid of one stretch of samples.
model_fit fit_stretch(const std::vector<sample>& samples, const std::vector<double>& positions,
                      const fit_settings& settings) {
  const std::vector<double> dy = usable_dy(samples);
  model_fit best;
  for (double sd : settings.sd_grid) {
    fit_settings stretch_settings = settings;
    // The threshold is raised for the number of samples, since each is a place where noise could
    // pass for a pulse. A segment is judged by its own length, not by that of the whole series.
    stretch_settings.keep_z = candidate_keep_z(settings.keep_z, samples.size());
    sd_fit stretch(samples, dy, sd, stretch_settings);
    const model_fit fit = stretch.fit(positions);
    // Each SD may end with a different number of pulses; the variance allows for that by dividing
    // by m - k. On a tie the earlier SD in the grid stays.
    if (fit.ok && (!best.ok || fit.variance < best.variance)) best = fit;
  }
  return best;
}

// A long series in overlapping segments, its times counted from the
// segment's start: the first segment chooses the SD, each keeps the pulses of
// its core; basal, C0 and SD are the first segment's, the variance their
// mean.
model_fit fit_in_segments(const std::vector<sample>& samples, const std::vector<double>& positions,
                          fit_settings settings) {
  model_fit whole;
  double variance = 0;
  int segments = 0;
  for (std::size_t core = 0; core < samples.size(); core += kSegmentCore) {
    const std::size_t lo = core > kSegmentMargin ? core - kSegmentMargin : 0;
    const std::size_t hi = std::min(samples.size(), core + kSegmentCore + kSegmentMargin);
    const double origin = samples[lo].x;
    std::vector<sample> part(samples.begin() + static_cast<long>(lo), samples.begin() + static_cast<long>(hi));
    // Times counted from the segment's start are small, so they lose less when model_column stores
    // them as float.
    for (sample& s : part) s.x -= origin;
    std::vector<double> inside;
    for (double p : positions) {
      if (p >= samples[lo].x && p <= samples[hi - 1].x) inside.push_back(p - origin);
    }
    const model_fit fit = fit_stretch(part, inside, settings);
    // One segment that cannot be fitted fails the whole series: its fit, which is not ok, is
    // returned.
    if (!fit.ok) return fit;
    if (segments == 0) {
      whole = fit;
      whole.positions.clear();
      whole.heights.clear();
      whole.height_z.clear();
      // The later segments get a grid of one SD, so all pulses of the series share the same width.
      settings.sd_grid = {fit.sd};
    }
    const double core_start = samples[core].x;
    const double core_end = core + kSegmentCore < samples.size() ? samples[core + kSegmentCore].x : 1.0E300;
    for (std::size_t p = 0; p < fit.positions.size(); ++p) {
      const double at = fit.positions[p] + origin;
      // A core includes its start and excludes its end, so a given time belongs to one core even
      // though two segments may both fit a pulse there. The first core has no lower limit and the
      // last no real upper one, which keeps pulses moved just outside the sampled times.
      if ((at < core_start && core > 0) || at >= core_end) continue;
      whole.positions.push_back(at);
      whole.heights.push_back(fit.heights[p]);
      whole.height_z.push_back(fit.height_z[p]);
    }
    variance += fit.variance;
    ++segments;
  }
  // A plain mean: a short last segment counts as much as a full one.
  whole.variance = variance / segments;
  return whole;
}

}  // namespace

// The first line is skipped unread. When a later line is refused, samples still holds those read
// before it, so it should be used only after a true result.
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
    if (!next_double(text, s.y) || !next_double(text, s.dy) || !next_double(text, s.x) || !next_double(text, reps)) {
      error = "line " + std::to_string(i + 1) + " of the pulse data file holds no Y, DY, X and REPS";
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

// The decay rate ln 2 / half-life, averaged over the components by their fractions. Half-lives 10
// and 50 with a second fraction of 0.25 give 0.75 * 0.0693 + 0.25 * 0.0139 = 0.0555. A second
// half-life that is not positive adds nothing.
double elimination::rate() const {
  const double f2 = two_components ? fraction2 : 0.0;
  const double k2 = two_components && half_life2 > 0 ? kLn2 / half_life2 : 0.0;
  return (1.0 - f2) * kLn2 / half_life1 + f2 * k2;
}

// Row i holds the weights of the samples around sample i. The search for the reach stops at the
// first sample too far away, so the times must be in ascending order. An SD that is not above 0
// gives the data back unsmoothed.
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
    // Dividing by the total makes each row sum to 1, so a constant series stays constant right up
    // to its ends, where the window is one-sided. The total is at least 1, the sample's own
    // weight.
    for (double& w : G[i].w) w /= total;
  }
  return G;
}

// Each row holds the weights of a least-squares line's slope, (x - mean) / sxx. They sum to 0, so
// the mean of y need not be subtracted.
linear_operator windowed_slopes(const std::vector<sample>& samples, int window) {
  const int n = static_cast<int>(samples.size());
  const int w = std::clamp(window, 2, std::max(n, 2));
  linear_operator C(samples.size());
  for (int i = 0; i < n; ++i) {
    // The window shifts inwards at the ends instead of shrinking: with 10 samples and a window of
    // 5, sample 0 uses 0 to 4 and sample 9 uses 5 to 9. An even window takes one sample more after
    // the centre than before.
    const int lo = std::clamp(i - (w - 1) / 2, 0, std::max(n - w, 0));
    const int hi = std::min(lo + w, n);
    auto x = [&](int m) { return samples[static_cast<std::size_t>(m)].x; };
    double mean = 0;
    for (int m = lo; m < hi; ++m) mean += x(m) / (hi - lo);
    double sxx = 0;
    for (int m = lo; m < hi; ++m) sxx += (x(m) - mean) * (x(m) - mean);
    operator_row& row = C[static_cast<std::size_t>(i)];
    row.first = static_cast<std::size_t>(lo);
    // When the window's times are all equal there is no slope to find, and the row gives 0.
    for (int m = lo; m < hi; ++m) row.w.push_back(sxx > 0 ? (x(m) - mean) / sxx : 0.0);
  }
  return C;
}

// The product is a single operator on the raw data that does what B and then A would do. That is
// what lets apply() give exact SDs: B's outputs share samples and are correlated, while the raw
// data's errors are taken as independent.
linear_operator compose(const linear_operator& A, const linear_operator& B) {
  linear_operator P(A.size());
  for (std::size_t i = 0; i < A.size(); ++i) {
    std::size_t lo = static_cast<std::size_t>(-1), hi = 0;
    for (std::size_t l = 0; l < A[i].w.size(); ++l) {
      const operator_row& b = B[A[i].first + l];
      lo = std::min(lo, b.first);
      hi = std::max(hi, b.first + b.w.size());
    }
    // A row of A without weights leaves hi at 0 and lo at the largest value; the result's row then
    // stays empty.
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

// Computes A + c B. Each row spans both bands, and places that neither covers keep weight 0. Both
// operators must have the same number of rows.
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

// The variance is the sum of w^2 dy^2, which holds only if W acts on the raw samples with
// independent errors; smoothed values must not be passed in as the data.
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
  // SDs of 2, 0, 3 and 5 become 2, 3, 3 and 5, the unusable one taking the median of the others.
  // With none usable all become 1, which weights the samples equally.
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
  // Concentration changes by secretion less elimination, so secretion is estimated as the slope
  // plus the rate times the concentration, both from the smoothed data.
  const linear_operator S = add_scaled(D, elim.rate(), G);
  return {apply(G, samples, dy), apply(D, samples, dy), apply(S, samples, dy)};
}

events find_events(const series_estimates& s, double slope_z, double secretion_z) {
  events found;
  const std::size_t n = s.slope.value.size();
  // Secretion is scored against its median, which stands for the level between pulses and is
  // little moved by the pulses themselves.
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
      // The sample just after the run is searched as well, since secretion can still peak there
      // once the slope is no longer significant.
      for (std::size_t j = i; j <= std::min(end, n - 1); ++j) {
        if (s.secretion.value[j] > s.secretion.value[top]) top = j;
      }
      // A secretion_z of 0 or less switches this test off, and every significant rise is then
      // reported.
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
    // Strictly above the sample before but only at least equal to the one after, so a flat top
    // counts once, at its first sample: 1, 3, 3, 2 gives the first 3. The series' two end samples
    // are never maxima.
    if (v[i] > v[i - 1] && v[i] >= v[i + 1] && z_score(s.secretion, i, centre) > min_z) {
      maxima.push_back(static_cast<int>(i));
    }
  }
  // Strongest first, which candidate_times relies on when two maxima lie too close together.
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

double candidate_keep_z(double keep_z, std::size_t count) {
  // Every place clear at the level p leaves all count clear at p^count.
  const double all_clear = 0.5 * std::erfc(-keep_z / std::sqrt(2.0));
  // A place is clear when its Z-score stays below the threshold. For keep_z 2 and 100 places,
  // 0.97725^(1/100) = 0.99977, which gives a threshold of about 3.5. A count of 0 is treated as 1.
  return normal_quantile(std::exp(std::log(all_clear) / static_cast<double>(std::max<std::size_t>(count, 1))));
}

namespace {

std::vector<double> candidate_times(const std::vector<sample>& samples, const series_estimates& s,
                                    const std::vector<int>& rises, double candidate_z) {
  std::vector<int> candidates = rises;
  const std::vector<int> maxima = secretion_maxima(s, candidate_z);
  candidates.insert(candidates.end(), maxima.begin(), maxima.end());
  const double interval = median_interval(samples);
  std::vector<double> positions;
  for (int i : candidates) {
    const double x = samples[static_cast<std::size_t>(i)].x;
    // The first candidate to claim a time wins, so rises go before maxima and strong maxima before
    // weak ones. With an interval of 10 and a pulse at 100, a candidate at 105 is left out and one
    // at 110 is kept.
    if (std::none_of(positions.begin(), positions.end(), [&](double p) { return std::fabs(p - x) < interval; })) {
      positions.push_back(x);
    }
  }
  std::sort(positions.begin(), positions.end());
  return positions;
}

// The first samples of a series, as many as one stretch fits at once.
std::vector<sample> head_of(const std::vector<sample>& samples) {
  return {samples.begin(), samples.begin() + static_cast<long>(std::min(samples.size(), kLongestSingleFit))};
}

// Golden-section search of Half-Life-1 on a log scale, the pulses held where
// they are.
double fitted_half_life(const std::vector<sample>& samples, const std::vector<double>& positions,
                        fit_settings settings) {
  settings.refine = false;
  // A threshold this low drops no pulse for weakness, so the variances of different half-lives are
  // not changed by pruning. Pulses whose height is not positive still go, in non_negative.
  settings.keep_z = -1.0E30;
  auto variance = [&](double log_half_life) {
    settings.elim.half_life1 = std::exp(log_half_life);
    const model_fit fit = fit_stretch(samples, positions, settings);
    // A half-life that cannot be fitted gets a huge variance, which steers the search away from
    // it.
    return fit.ok ? fit.variance : 1.0E300;
  };
  // With this ratio one of the two inner points can be used again after each cut, so a turn costs
  // one new evaluation, itself a fit for every SD in the grid. Sixteen turns shrink the range to
  // about 1/2200 of its width.
  const double golden = 0.61803398874989484820;
  double a = std::log(settings.half_life_low), b = std::log(settings.half_life_high);
  double c = b - golden * (b - a), d = a + golden * (b - a);
  double fc = variance(c), fd = variance(d);
  for (int i = 0; i < 16; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - golden * (b - a);
      fc = variance(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + golden * (b - a);
      fd = variance(d);
    }
  }
  return std::exp(0.5 * (a + b));
}

detection detect_with(const std::vector<sample>& samples, double filter_sd, int window, double slope_z,
                      double candidate_z, const fit_settings& settings) {
  detection d;
  d.elim = settings.elim;
  d.s = estimate_series(samples, filter_sd, window, settings.elim);
  // Rises are taken on their slope alone here; the fit's pruning decides which of them are pulses.
  d.found = find_events(d.s, slope_z, 0);
  d.fit = fit_pulse_model(samples, candidate_times(samples, d.s, d.found.pulses, candidate_z), settings);
  return d;
}

}  // namespace

detection detect_pulses(const std::vector<sample>& samples, double filter_sd, int window, double slope_z,
                        double candidate_z, const fit_settings& settings) {
  // Without a proper range of half-lives the one in the settings is used as it stands.
  if (!(settings.half_life_low > 0 && settings.half_life_low < settings.half_life_high)) {
    return detect_with(samples, filter_sd, window, slope_z, candidate_z, settings);
  }
  // The half-life from the pulses of the series' first stretch.
  const std::vector<sample> head = head_of(samples);
  const detection first = detect_with(head, filter_sd, window, slope_z, candidate_z, settings);
  // When the first fit fails, the result returned covers only the first stretch, not the whole
  // series.
  if (!first.fit.ok) return first;
  fit_settings fitted = settings;
  fitted.elim.half_life1 = fitted_half_life(head, first.fit.positions, settings);
  // Detection is run again from the start because the secretion estimate, and with it the
  // candidates, depends on the half-life.
  return detect_with(samples, filter_sd, window, slope_z, candidate_z, fitted);
}

data_set_record model_record(const model_fit& fit, const elimination& elim) {
  data_set_record record;
  // Rows that are not filled below keep the missing value.
  for (int k = 1; k <= kAnswerRows; ++k) record.ANSWER(k) = kMissingValue;
  record.INTEGER(1) = elim.two_components ? 2 : 1;
  record.INTEGER(2) = 4;
  // The first row of the pulses: a second component takes rows 5 and 6 and pushes them to 7. Each
  // pulse has two rows, time and then height, so with one component the second pulse is in rows 7
  // and 8.
  record.INTEGER(4) = elim.two_components ? 7 : 5;
  const int kPk = record.INTEGER(4);
  const int room = (kAnswerRows - kPk + 1) / 2;
  // Pulses that do not fit into the answer rows are left out, from the end of the list.
  record.INTEGER(3) = std::min(static_cast<int>(fit.positions.size()), room);
  record.ANSWER(1) = fit.basal;
  record.ANSWER(2) = fit.c0;
  record.ANSWER(3) = fit.sd;
  record.ANSWER(4) = elim.half_life1;
  if (elim.two_components) {
    record.ANSWER(5) = elim.fraction2;
    record.ANSWER(6) = elim.half_life2;
  }
  for (int p = 0; p < record.INTEGER(3); ++p) {
    record.ANSWER(kPk + 2 * p) = fit.positions[static_cast<std::size_t>(p)];
    // Heights must be above 0 here; non_negative sees to that for fitted pulses.
    record.ANSWER(kPk + 2 * p + 1) = std::log10(fit.heights[static_cast<std::size_t>(p)]);
  }
  return record;
}

// The steady level at which elimination balances a constant basal secretion: 0.1 with a half-life
// of 20 gives 0.1 * 20 / 0.693 = 2.89. It is proportional to basal, which result() uses to turn a
// concentration back into a basal.
double basal_concentration(double basal, const elimination& elim) {
  const double f2 = elim.two_components ? elim.fraction2 : 0.0;
  double c = (1.0 - f2) * basal * elim.half_life1 / kLn2;
  if (elim.two_components) c += f2 * basal * elim.half_life2 / kLn2;
  return c;
}

double normal_quantile(double p) {
  // The limits keep the answer within about 7 of zero, well inside the bracket searched below.
  p = std::clamp(p, 1.0E-12, 1.0 - 1.0E-12);
  double lo = -10, hi = 10;
  // Bisection on the normal distribution function, which only rises; 200 halvings go past the
  // precision of a double. For p = 0.975 the result is 1.96.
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

// The given SD is the smallest one tried: 5 gives 5, 7.5, 10, 15 and 20.
std::vector<double> sd_grid_from(double sd) { return {sd, 1.5 * sd, 2 * sd, 3 * sd, 4 * sd}; }

// The median keeps one long gap from distorting the interval: steps of 10, 10 and 40 give 10.
// Fewer than two samples give 0.
double median_interval(const std::vector<sample>& samples) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < samples.size(); ++i) steps.push_back(samples[i].x - samples[i - 1].x);
  return median(steps);
}

std::vector<std::string> answer_lines(const data_set_record& record, double variance) {
  pulse_model_layout layout;
  read_pulse_model_layout(record, layout);
  const std::vector<std::string> labels = pulse_model_labels(layout);
  std::vector<std::string> lines;
  for (int k = 1; k <= layout.last_parameter(); ++k) {
    lines.push_back(format_values("(1X,1P,G15.7,4X,A)", record.ANSWER(k), labels[static_cast<std::size_t>(k - 1)]));
  }
  // A negative variance means there is none to report, and its line is left out.
  if (variance >= 0) lines.push_back(format_values("(1X,1P,G15.7,4X,A)", variance, std::string("variance of the fit")));
  return lines;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
  // Closed before the stream is tested, so that a failure to write out the last buffered text is
  // noticed too.
  out.close();
  return static_cast<bool>(out);
}

// If the file cannot be opened, lines keeps its old contents. A carriage return before the line
// end is removed, so files with either kind of line end read the same.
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
