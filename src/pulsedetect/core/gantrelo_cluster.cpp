// The Gantrelo cluster algorithm. Every grid point is tested twice with a
// pooled t statistic: does the run of p points starting there lie
// significantly above the q points before it (a rise), and does the run of q
// points starting there lie significantly below the p points before it (a
// fall)? Rises and falls are joined into in-pulse marks; runs of marks are
// pulses, the stretches between two runs valleys. All arithmetic is single
// precision; grid arrays are reached through 1-based accessors.
#include "pulsedetect/core/gantrelo_cluster.h"

#include <algorithm>
#include <cmath>

#include "pulsedetect/core/gantrelo_listing.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// Grid point j of an array numbered from 1.
template <typename T>
T& at(std::vector<T>& values, int j) {
  return values[static_cast<std::size_t>(j - 1)];
}


// A sample whose REPS value R is 1.5 or more has R - 1 degrees of freedom,
// any other has 1.
int degrees_of_freedom(float reps) { return reps >= 1.5f ? static_cast<int>(reps - 1.0f) : 1; }

struct sample {
  float Y, DY, X, R;
};

// Reads the samples after the marker line with one free-format read of four
// numbers each (blanks, commas or line ends between them); an incomplete
// last sample is the end of the file. False when a word is not a number.
bool read_samples(const std::vector<std::string>& lines, std::vector<sample>& samples) {
  std::vector<float> values;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string rest = lines[i];
    for (std::string word; next_word(rest, word);) {
      std::string number = word;
      float value = 0;
      if (!next_real(number, value)) return false;
      values.push_back(value);
    }
  }
  for (std::size_t i = 0; i + 4 <= values.size(); i += 4) {
    samples.push_back({values[i], values[i + 1], values[i + 2], values[i + 3]});
  }
  return true;
}

// The grid point of time x: the first sample's time is grid point 1.
int grid_point_of(float x, float x1, float dt) { return static_cast<int>((x - x1) * (1.0f / dt) + 0.5f) + 1; }

// Fills single missing grid points from their two neighbours, in order; a
// missing point next to another missing one fails.
bool fill_gaps(cluster_grid& g, std::vector<char>& mark, std::vector<std::string>& listing) {
  for (int j = 2; j <= g.N() - 1; ++j) {
    if (at(mark, j)) continue;
    if (!at(mark, j - 1) || !at(mark, j + 1)) {
      append_records(listing, format_values("(' Too many missing points at time= ',F9.3)",
                                       at(g.X, 1) + static_cast<float>(j - 1) * g.DTmin));
      return false;
    }
    at(g.Y, j) = (at(g.Y, j - 1) + at(g.Y, j + 1)) * 0.5f;
    at(g.DY, j) = (at(g.DY, j - 1) + at(g.DY, j + 1)) * 5.0f;
    at(g.X, j) = (at(g.X, j - 1) + at(g.X, j + 1)) * 0.5f;
    at(g.DF, j) = static_cast<int>(static_cast<float>(at(g.DF, j - 1) + at(g.DF, j + 1)) * 0.5f);
    at(mark, j) = 1;
    append_records(listing, format_values("(' Data Point ',I5,' Added at time = ',F9.1)", j, at(g.X, j)));
  }
  return true;
}

// The pooled t statistic of the after-run j .. j+a-1 against the before-run
// j-b .. j-1; the means of both runs come back too.
float pooled_t(const cluster_grid& g, int j, int b, int a, float& mean_before, float& mean_after) {
  auto y = [&](int i) { return g.Y[static_cast<std::size_t>(i - 1)]; };
  auto dy = [&](int i) { return g.DY[static_cast<std::size_t>(i - 1)]; };
  auto df = [&](int i) { return g.DF[static_cast<std::size_t>(i - 1)]; };
  int w_before = 0, w_after = 0;
  float sum_before = 0.0f, sum_after = 0.0f, ss = 0.0f;
  for (int i = j - b; i <= j - 1; ++i) {
    w_before += df(i) + 1;
    sum_before += static_cast<float>(df(i) + 1) * y(i);
  }
  for (int i = j; i <= j + a - 1; ++i) {
    w_after += df(i) + 1;
    sum_after += static_cast<float>(df(i) + 1) * y(i);
  }
  for (int i = j - b; i <= j + a - 1; ++i) ss += static_cast<float>(df(i)) * dy(i) * dy(i);
  mean_before = sum_before / static_cast<float>(w_before);
  mean_after = sum_after / static_cast<float>(w_after);
  const float s = std::sqrt(ss / static_cast<float>(w_after + w_before - 2));
  return (mean_after - mean_before) / s /
         std::sqrt(1.0f / static_cast<float>(w_after) + 1.0f / static_cast<float>(w_before));
}

struct cluster_work {
  cluster_grid grid;
  cluster_parameters par;
  std::vector<int> U, D, P;  // rise, fall and in-pulse marks
  float DT = 0.0f;
  int N() const { return grid.N(); }
};

// Pass two: U(j) = 1 where a significant rise to a pulse level starts.
bool up_pass(cluster_work& w, std::vector<std::string>& listing) {
  append_records(listing, format_values("('1 PASS TWO -- UPS',/,'  NADIR size = ',I5)", w.par.q));
  append_records(listing, format_values("('  PEAK SIZE = ',I5)", w.par.p));
  w.par.t_up = std::fabs(w.par.t_up);
  append_records(listing, format_values("('  MINUMUM T-SCORE FOR INCREASE = ',F10.3)", w.par.t_up));
  if (w.par.p + w.par.q > w.N()) return false;
  for (int j = w.par.q + 1; j <= w.N() - w.par.p + 1; ++j) {
    float mean_before = 0, mean_after = 0;
    const float t = pooled_t(w.grid, j, w.par.q, w.par.p, mean_before, mean_after);
    if (t > w.par.t_up && mean_after > w.par.minimum_peak) at(w.U, j) = 1;
  }
  return true;
}

// Pass three: D(j) = 1 where a significant fall from a pulse level starts.
void down_pass(cluster_work& w) {
  w.par.t_down = std::fabs(w.par.t_down);
  for (int j = w.par.p + 1; j <= w.N() - w.par.q + 1; ++j) {
    float mean_before = 0, mean_after = 0;
    const float t = pooled_t(w.grid, j, w.par.p, w.par.q, mean_before, mean_after);
    if (-t > w.par.t_down && mean_before > w.par.minimum_peak) at(w.D, j) = 1;
  }
}

// Joins rises and falls into in-pulse marks: a pulse runs from its rise
// through the last fall of the stretch that follows it.
void in_pulse_marks(cluster_work& w) {
  const int N = w.N(), p = w.par.p, q = w.par.q;
  auto& U = w.U;
  auto& D = w.D;
  auto& P = w.P;
  for (int i = 1; i <= N; ++i) {
    if (at(U, i) == 1 || at(D, i) == 1) {
      if (at(D, i) == 1) at(P, 1) = 1;  // the series starts inside a pulse
      break;
    }
  }
  for (int j = 2; j <= N - p + 1; ++j) {
    if (at(U, j) == 1) std::fill(P.begin() + (j - 1), P.begin() + (j + p - 1), 1);
  }
  for (int j = 2; j <= N; ++j) {
    if (at(P, j) == 0 && at(D, j) == 0) at(P, j) = at(P, j - 1);
  }
  int k = N;
  bool extending = true;
  for (;;) {
    k = k - 1;
    if (k < 2) break;
    const int v = at(P, k);
    if (v != 0) extending = false;
    if (extending) {
      at(P, k) = at(P, k + 1);
      if (at(D, k) == 1) at(P, k) = 1;
    } else if (v != 0 && at(P, k - 1) == 0) {
      k = k - q;  // pass over the q points before this pulse
      extending = true;
    }
  }
}

// Weighted mean (weights DF + 1) of Y over grid points first .. last.
float weighted_mean(cluster_grid& g, int first, int last) {
  float sum = 0.0f, weight = 0.0f;
  for (int i = first; i <= last; ++i) {
    sum += static_cast<float>(at(g.DF, i) + 1) * at(g.Y, i);
    weight += static_cast<float>(at(g.DF, i) + 1);
  }
  return sum / weight;
}

float plain_mean(cluster_grid& g, int first, int last) {
  float sum = 0.0f;
  for (int i = first; i <= last; ++i) sum += at(g.Y, i);
  return sum / static_cast<float>(last - first + 1);
}

// The next run start at or after k that the search accepts (s with P(s) set
// and P(s-1) clear, s < N - q + 1), and the first point after its run; false
// when the search ends.
bool next_pulse_run(const cluster_work& w, int& k, int& s, int& e) {
  const int N = w.N(), q = w.par.q;
  auto P = [&](int i) { return w.P[static_cast<std::size_t>(i - 1)]; };
  for (;;) {
    k = k + 1;
    s = k;
    if (P(s) != 0 && P(s - 1) == 0) break;
    if (s >= N - q) return false;
  }
  e = s;
  for (;;) {
    e = e + 1;
    if (P(e - 1) != 0 && P(e) == 0) return true;
    if (e >= N - q) return false;
  }
}

bool find_pulses(cluster_work& w, std::vector<cluster_pulse_row>& rows) {
  cluster_grid& g = w.grid;
  const int q = w.par.q;
  int k = q, s = 0, e = 0;
  while (next_pulse_run(w, k, s, e)) {
    if (static_cast<int>(rows.size()) == kMaxClusterPulses) return false;
    float largest = 0.0f;
    int top = s;  // a pulse with no value above 0 takes its first point as its top
    for (int i = s; i <= e; ++i) {
      if (at(g.Y, i) > largest) {
        largest = at(g.Y, i);
        top = i;
      }
    }
    const float nadir_before = weighted_mean(g, s - q, s - 1);
    const float nadir_after = weighted_mean(g, e, e + q - 1);
    const float mean = plain_mean(g, s, e);
    const float width = static_cast<float>(e - s) * w.DT;
    const float largest_percent = largest / nadir_before * 100.0f;
    const float mean_percent = mean / ((nadir_after + nadir_before) * 0.5f) * 100.0f;
    const float area = (mean - std::min(nadir_after, nadir_before)) * width;
    const float increase = largest - nadir_before;
    rows.push_back({top, s, e, width, largest, largest_percent, mean_percent, area, increase});
    k = e;
  }
  return true;
}

// The next valley from k on: a clear run after a marked point, ended by the
// first marked point after it; false when the search ends.
bool next_valley(const cluster_work& w, int& k, int& e) {
  const int N = w.N();
  auto P = [&](int i) { return w.P[static_cast<std::size_t>(i - 1)]; };
  for (;;) {
    if (k > N) return false;
    if (P(k) == 0 && P(k - 1) != 0) break;
    if (k >= N) return false;
    k = k + 1;
  }
  for (e = k + 1; e <= N; ++e) {
    if (P(e - 1) == 0 && P(e) != 0) return true;
  }
  return false;
}

bool find_valleys(cluster_work& w, std::vector<cluster_valley_row>& rows) {
  cluster_grid& g = w.grid;
  int k = 2, e = 0;
  while (next_valley(w, k, e)) {
    if (static_cast<int>(rows.size()) == kMaxClusterPulses) return false;
    float v = 1.0E20f;
    int bottom = k;
    for (int i = k; i <= e; ++i) {
      if (at(g.Y, i) <= v) {
        v = at(g.Y, i);
        bottom = i;
      }
    }
    rows.push_back({bottom, k, e, static_cast<float>(e - k) * w.DT, v, plain_mean(g, k, e)});
    k = e + 1;
  }
  return true;
}

// Sample numbers of grid points: a filled grid point stands for the sample
// after it.
int sample_number(const cluster_grid& g, int j) {
  for (int i = j; i <= g.N(); ++i) {
    if (g.sample_of[static_cast<std::size_t>(i - 1)] != 0) return g.sample_of[static_cast<std::size_t>(i - 1)];
  }
  return g.sample_of.back();
}

}  // namespace

bool GANTRELO_READ_DATA(const std::vector<std::string>& lines, cluster_grid& g, std::vector<std::string>& listing) {
  g = cluster_grid{};
  if (lines.empty() || lines[0].substr(0, 70).find("@$") == std::string::npos) return false;
  std::vector<sample> samples;
  if (!read_samples(lines, samples)) return false;
  const int M = static_cast<int>(samples.size());
  for (int i = 2; i <= M; ++i) {
    const float step = samples[static_cast<std::size_t>(i - 1)].X - samples[static_cast<std::size_t>(i - 2)].X;
    if (!(step > 0.0f)) {
      append_records(listing, format_values("(' Sampling times do not increase at point ',I5)", i));
      return false;
    }
    g.DTmin = std::min(g.DTmin, step);
  }
  append_records(listing, format_values("(' Time Between Data Points = ',F10.2)", g.DTmin));
  if (M == 0) return true;
  const float x1 = samples[0].X;
  const int G = grid_point_of(samples.back().X, x1, g.DTmin);
  for (int j = 1; j <= G; ++j) {
    const float t = x1 + static_cast<float>(j - 1) * g.DTmin;
    const bool present = std::any_of(samples.begin(), samples.end(),
                                      [&](const sample& s) { return std::fabs(t - s.X) < 0.25f; });
    if (!present) append_records(listing, format_values("(' Missing data point ',I5,' at time = ',F10.2)", j, t));
  }
  g.X.assign(static_cast<std::size_t>(G), 0.0f);
  g.Y = g.DY = g.X;
  g.DF.assign(static_cast<std::size_t>(G), 0);
  g.sample_of.assign(static_cast<std::size_t>(G), 0);
  std::vector<char> mark(static_cast<std::size_t>(G), 0);
  for (int i = 1; i <= M; ++i) {
    const sample& s = samples[static_cast<std::size_t>(i - 1)];
    const int j = grid_point_of(s.X, x1, g.DTmin);
    at(g.X, j) = s.X;
    at(g.Y, j) = s.Y;
    at(g.DY, j) = s.DY;
    at(g.DF, j) = degrees_of_freedom(s.R);
    at(g.sample_of, j) = i;
    at(mark, j) = 1;
  }
  return fill_gaps(g, mark, listing);
}

namespace {

cluster_result failed_run(std::string reason) {
  cluster_result result;
  result.failed = true;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

cluster_result GANTRELO_CLUSTER_ALGORITHM(const std::vector<std::string>& pulse_data_lines,
                                          const cluster_parameters& parameters, std::vector<std::string>& listing) {
  cluster_result result;
  listing.clear();
  append_records(listing, format_values("('  Gantrelo Program Version ',A)", std::string("8.00")));
  cluster_work w;
  const std::size_t lines_before_reading = listing.size();
  if (!GANTRELO_READ_DATA(pulse_data_lines, w.grid, listing)) {
    // A series the grid refuses ends the listing with the reason.
    return failed_run(listing.size() > lines_before_reading ? trim(listing.back())
                                                            : "The pulse data file holds no series of numbers.");
  }
  const int N = w.N();
  if (N >= 2) {
    float S = 0.0f;
    for (float y : w.grid.Y) S += y;
    w.DT = at(w.grid.X, 2) - at(w.grid.X, 1);
    const float area = (S - 0.5f * at(w.grid.Y, 1) - 0.5f * at(w.grid.Y, N)) * w.DT;
    append_records(listing, format_values("('  Mean Value = ',1P,G15.6,/,'  Total Area = ',1P,G15.6)",
                                     S / static_cast<float>(N), area));
  }
  w.par = parameters;
  w.U.assign(static_cast<std::size_t>(N), 0);
  w.D = w.P = w.U;
  // Runs need at least one point on each side to be compared.
  if (w.par.p < 1 || w.par.q < 1) return failed_run("# Points for Peak and # Points for Nadir must be at least 1.");
  if (!up_pass(w, listing)) {
    return failed_run("The series has fewer points than # Points for Peak and # Points for Nadir together.");
  }
  down_pass(w);
  in_pulse_marks(w);
  cluster_tables& tables = result.tables;
  tables.parameters = w.par;
  tables.DT = w.DT;
  tables.too_many_pulses = !find_pulses(w, tables.pulses);
  if (!tables.too_many_pulses) tables.too_many_valleys = !find_valleys(w, tables.valleys);
  // The tables replace the diagnostics of a run that came this far.
  listing = gantrelo_cluster_lines(tables);
  const std::string too_many = "The series has more than " + std::to_string(kMaxClusterPulses);
  if (tables.too_many_pulses) return failed_run(too_many + " peaks, more than a result can hold.");
  if (tables.too_many_valleys) return failed_run(too_many + " valleys, more than a result can hold.");
  result.nadir_count = static_cast<int>(tables.valleys.size());
  for (const cluster_pulse_row& pulse : tables.pulses) {
    result.pulses.push_back(
        {sample_number(w.grid, pulse.start), sample_number(w.grid, pulse.end), sample_number(w.grid, pulse.top)});
  }
  return result;
}

}  // namespace tervalix
