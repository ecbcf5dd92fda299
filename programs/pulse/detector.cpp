// The pulse programs' shared method: Gaussian smoothing, windowed slopes and
// the secretion estimate as linear operators on the data (with their exact
// SDs), rises, pulses and valleys by Z-score thresholds, and the weighted
// linear least-squares fit of the system's pulse model for given half-lives.
#include "detector.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>

#include "model/pulse_model.h"
#include "session/edit_format.h"
#include "session/number_reader.h"

namespace tervalix::detector {

namespace {

constexpr double kLn2 = 0.69314718055994530942;
constexpr int kPositionSteps = 10;  // a pulse moves in tenths of a sampling interval

using matrix = std::vector<std::vector<double>>;

// A DY that can weight a sample: the sample's own when positive, else the
// median of the positive ones (1 when there are none).
std::vector<double> usable_dy(const std::vector<sample>& samples) {
  std::vector<double> positive;
  for (const sample& s : samples) {
    if (s.dy > 0 && std::isfinite(s.dy) && s.dy < 1.0E30) positive.push_back(s.dy);
  }
  double fallback = 1.0;
  if (!positive.empty()) {
    std::nth_element(positive.begin(), positive.begin() + static_cast<long>(positive.size() / 2), positive.end());
    fallback = positive[positive.size() / 2];
  }
  std::vector<double> dy;
  for (const sample& s : samples) dy.push_back(s.dy > 0 && std::isfinite(s.dy) && s.dy < 1.0E30 ? s.dy : fallback);
  return dy;
}

matrix smoothing_weights(const std::vector<sample>& samples, double filter_sd) {
  const std::size_t n = samples.size();
  matrix G(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    if (!(filter_sd > 0)) {
      G[i][i] = 1.0;
      continue;
    }
    double total = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double u = (samples[i].x - samples[j].x) / filter_sd;
      G[i][j] = 0.5 * u * u < 40.0 ? std::exp(-0.5 * u * u) : 0.0;
      total += G[i][j];
    }
    for (double& w : G[i]) w /= total;
  }
  return G;
}

// Least-squares slope weights over `window` samples around each sample,
// the window moved inward at the ends.
matrix slope_weights(const std::vector<sample>& samples, int window) {
  const int n = static_cast<int>(samples.size());
  const int w = std::clamp(window, 2, n);
  matrix C(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
  for (int i = 0; i < n; ++i) {
    const int lo = std::clamp(i - (w - 1) / 2, 0, n - w);
    double mean = 0;
    for (int m = lo; m < lo + w; ++m) mean += samples[static_cast<std::size_t>(m)].x / w;
    double sxx = 0;
    for (int m = lo; m < lo + w; ++m) sxx += std::pow(samples[static_cast<std::size_t>(m)].x - mean, 2);
    for (int m = lo; m < lo + w; ++m) {
      C[static_cast<std::size_t>(i)][static_cast<std::size_t>(m)] = (samples[static_cast<std::size_t>(m)].x - mean) / sxx;
    }
  }
  return C;
}

matrix product(const matrix& A, const matrix& B) {
  const std::size_t n = A.size(), k = B.size(), m = B.empty() ? 0 : B[0].size();
  matrix P(n, std::vector<double>(m, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t l = 0; l < k; ++l) {
      if (A[i][l] == 0.0) continue;
      for (std::size_t j = 0; j < m; ++j) P[i][j] += A[i][l] * B[l][j];
    }
  }
  return P;
}

estimate apply(const matrix& W, const std::vector<sample>& samples, const std::vector<double>& dy) {
  estimate e;
  for (const std::vector<double>& row : W) {
    double value = 0, variance = 0;
    for (std::size_t j = 0; j < row.size(); ++j) {
      value += row[j] * samples[j].y;
      variance += row[j] * row[j] * dy[j] * dy[j];
    }
    e.value.push_back(value);
    e.sd.push_back(std::sqrt(variance));
  }
  return e;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

double z_score(const estimate& e, std::size_t i, double centre = 0) {
  return e.sd[i] > 0 ? (e.value[i] - centre) / e.sd[i] : 0.0;
}

// Solves N b = r by Gaussian elimination with partial pivoting; the inverse's
// diagonal into inverse_diagonal. False when N is singular.
bool solve(matrix N, std::vector<double> r, std::vector<double>& b, std::vector<double>& inverse_diagonal) {
  const std::size_t p = N.size();
  matrix inverse(p, std::vector<double>(p, 0.0));
  for (std::size_t i = 0; i < p; ++i) inverse[i][i] = 1.0;
  for (std::size_t c = 0; c < p; ++c) {
    std::size_t pivot = c;
    for (std::size_t i = c + 1; i < p; ++i) {
      if (std::fabs(N[i][c]) > std::fabs(N[pivot][c])) pivot = i;
    }
    if (!(std::fabs(N[pivot][c]) > 1.0E-300)) return false;
    std::swap(N[c], N[pivot]);
    std::swap(r[c], r[pivot]);
    std::swap(inverse[c], inverse[pivot]);
    for (std::size_t i = 0; i < p; ++i) {
      if (i == c) continue;
      const double f = N[i][c] / N[c][c];
      if (f == 0.0) continue;
      for (std::size_t j = 0; j < p; ++j) {
        N[i][j] -= f * N[c][j];
        inverse[i][j] -= f * inverse[c][j];
      }
      r[i] -= f * r[c];
    }
  }
  b.assign(p, 0.0);
  inverse_diagonal.assign(p, 0.0);
  for (std::size_t i = 0; i < p; ++i) {
    b[i] = r[i] / N[i][i];
    inverse_diagonal[i] = inverse[i][i] / N[i][i];
  }
  return true;
}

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

// A record of the model with the elimination, SD, basal, C0 and pulses.
data_set_record column_record(const elimination& e, double sd, double basal, double c0,
                              const std::vector<double>& positions) {
  model_fit shape;
  shape.basal = basal;
  shape.c0 = c0;
  shape.sd = sd;
  shape.positions = positions;
  shape.heights.assign(positions.size(), 1.0);
  return model_record(shape, e);
}

struct column_set {
  bool basal = true, c0 = true;
  std::vector<std::size_t> pulses;  // indexes into the positions
};

// One weighted least-squares fit of the chosen columns.
model_fit fit_columns(const std::vector<sample>& samples, const std::vector<double>& dy,
                      const std::vector<double>& positions, double sd, const elimination& e, double fixed_basal,
                      const column_set& use) {
  model_fit fit;
  bool ok = true;
  matrix columns;
  if (use.basal) columns.push_back(model_column(samples, column_record(e, sd, 1, 0, {}), ok));
  if (use.c0) columns.push_back(model_column(samples, column_record(e, sd, 0, 1, {}), ok));
  for (std::size_t p : use.pulses) columns.push_back(model_column(samples, column_record(e, sd, 0, 0, {positions[p]}), ok));
  std::vector<double> fixed(samples.size(), 0.0);
  if (fixed_basal > 0) fixed = model_column(samples, column_record(e, sd, fixed_basal, 0, {}), ok);
  if (!ok) return fit;
  const std::size_t k = columns.size();
  matrix N(k, std::vector<double>(k, 0.0));
  std::vector<double> r(k, 0.0);
  std::size_t m = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].reps <= 0) continue;
    ++m;
    const double w = 1.0 / (dy[i] * dy[i]);
    for (std::size_t a = 0; a < k; ++a) {
      r[a] += w * columns[a][i] * (samples[i].y - fixed[i]);
      for (std::size_t b = 0; b < k; ++b) N[a][b] += w * columns[a][i] * columns[b][i];
    }
  }
  if (m <= k) return fit;
  std::vector<double> b, inverse_diagonal;
  if (!solve(N, r, b, inverse_diagonal)) return fit;
  fit.curve = fixed;
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t i = 0; i < samples.size(); ++i) fit.curve[i] += b[a] * columns[a][i];
  }
  double rss = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].reps > 0) rss += std::pow((samples[i].y - fit.curve[i]) / dy[i], 2);
  }
  fit.variance = rss / static_cast<double>(m - k);
  std::size_t a = 0;
  fit.basal = use.basal ? b[a++] : std::max(fixed_basal, 0.0);
  fit.c0 = use.c0 ? b[a++] : 0.0;
  fit.sd = sd;
  for (std::size_t p : use.pulses) {
    fit.positions.push_back(positions[p]);
    fit.heights.push_back(b[a]);
    const double se = std::sqrt(std::max(inverse_diagonal[a] * fit.variance, 0.0));
    fit.height_z.push_back(se > 0 ? b[a] / se : 0.0);
    ++a;
  }
  fit.ok = true;
  return fit;
}

// Fits, then drops a negative basal or C0 and the pulse with the smallest
// height while any height is not positive, fitting again each time.
model_fit fit_for_sd(const std::vector<sample>& samples, const std::vector<double>& dy,
                     const std::vector<double>& positions, double sd, const elimination& e, double fixed_basal) {
  column_set use;
  use.basal = fixed_basal < 0;
  use.pulses.resize(positions.size());
  std::iota(use.pulses.begin(), use.pulses.end(), 0);
  for (;;) {
    model_fit fit = fit_columns(samples, dy, positions, sd, e, fixed_basal, use);
    if (!fit.ok) return fit;
    if (use.basal && fit.basal < 0) {
      use.basal = false;
      fixed_basal = 0;
      continue;
    }
    if (use.c0 && fit.c0 < 0) {
      use.c0 = false;
      continue;
    }
    const auto lowest = std::min_element(fit.heights.begin(), fit.heights.end());
    if (lowest == fit.heights.end() || *lowest > 0) return fit;
    use.pulses.erase(use.pulses.begin() + (lowest - fit.heights.begin()));
  }
}

// Moves each pulse in turn to the best of the times within one sampling
// interval of it (steps of a tenth of the interval), twice over.
model_fit refine_positions(const std::vector<sample>& samples, const std::vector<double>& dy, model_fit best,
                           const elimination& e, double fixed_basal, double step) {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t p = 0; p < best.positions.size(); ++p) {
      const std::vector<double> start = best.positions;
      for (int k = -kPositionSteps; k <= kPositionSteps; ++k) {
        if (k == 0) continue;
        std::vector<double> trial = start;
        trial[p] += k * step;
        const model_fit fit = fit_for_sd(samples, dy, trial, best.sd, e, fixed_basal);
        if (fit.ok && fit.positions.size() == start.size() && fit.variance < best.variance) best = fit;
      }
    }
  }
  return best;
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

double elimination::rate() const {
  const double f2 = two_components ? fraction2 : 0.0;
  const double k2 = two_components && half_life2 > 0 ? kLn2 / half_life2 : 0.0;
  return (1.0 - f2) * kLn2 / half_life1 + f2 * k2;
}

series_estimates estimate_series(const std::vector<sample>& samples, double filter_sd, int window,
                                 const elimination& e) {
  const std::vector<double> dy = usable_dy(samples);
  const matrix G = smoothing_weights(samples, filter_sd);
  const matrix D = product(slope_weights(samples, window), G);
  matrix S = D;
  const double k = e.rate();
  for (std::size_t i = 0; i < S.size(); ++i) {
    for (std::size_t j = 0; j < S[i].size(); ++j) S[i][j] += k * G[i][j];
  }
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

std::vector<int> secretion_maxima(const series_estimates& s) {
  const std::size_t n = s.secretion.value.size();
  const double centre = median(s.secretion.value);
  std::vector<int> maxima;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const std::vector<double>& v = s.secretion.value;
    if (v[i] > v[i - 1] && v[i] >= v[i + 1]) maxima.push_back(static_cast<int>(i));
  }
  std::stable_sort(maxima.begin(), maxima.end(), [&](int a, int b) {
    return z_score(s.secretion, static_cast<std::size_t>(a), centre) >
           z_score(s.secretion, static_cast<std::size_t>(b), centre);
  });
  return maxima;
}

model_fit fit_pulse_model(const std::vector<sample>& samples, const std::vector<double>& positions,
                          const std::vector<double>& sd_grid, const elimination& e, double fixed_basal) {
  const std::vector<double> dy = usable_dy(samples);
  const double step = median_interval(samples) / kPositionSteps;
  model_fit best;
  for (double sd : sd_grid) {
    model_fit fit = fit_for_sd(samples, dy, positions, sd, e, fixed_basal);
    if (fit.ok) fit = refine_positions(samples, dy, fit, e, fixed_basal, step);
    if (fit.ok && (!best.ok || fit.variance < best.variance)) best = fit;
  }
  return best;
}

data_set_record model_record(const model_fit& fit, const elimination& e) {
  data_set_record record;
  for (int k = 1; k <= kAnswerRows; ++k) record.ANSWER(k) = kMissingValue;
  record.INTEGER(1) = e.two_components ? 2 : 1;
  record.INTEGER(2) = 4;
  record.INTEGER(4) = e.two_components ? 7 : 5;
  const int kPk = record.INTEGER(4);
  const int room = (kAnswerRows - kPk + 1) / 2;
  record.INTEGER(3) = std::min(static_cast<int>(fit.positions.size()), room);
  record.ANSWER(1) = fit.basal;
  record.ANSWER(2) = fit.c0;
  record.ANSWER(3) = fit.sd;
  record.ANSWER(4) = e.half_life1;
  if (e.two_components) {
    record.ANSWER(5) = e.fraction2;
    record.ANSWER(6) = e.half_life2;
  }
  for (int p = 0; p < record.INTEGER(3); ++p) {
    record.ANSWER(kPk + 2 * p) = fit.positions[static_cast<std::size_t>(p)];
    record.ANSWER(kPk + 2 * p + 1) = std::log10(fit.heights[static_cast<std::size_t>(p)]);
  }
  return record;
}

double basal_concentration(double basal, const elimination& e) {
  const double f2 = e.two_components ? e.fraction2 : 0.0;
  double c = (1.0 - f2) * basal * e.half_life1 / kLn2;
  if (e.two_components) c += f2 * basal * e.half_life2 / kLn2;
  return c;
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

std::vector<double> sd_grid_from(double sd) { return {sd, 1.5 * sd, 2 * sd, 3 * sd, 4 * sd}; }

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
  if (variance >= 0) lines.push_back(format_values("(1X,1P,G15.7,4X,A)", variance, std::string("variance of the fit")));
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
