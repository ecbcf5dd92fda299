// Downhill simplex minimiser: a randomised start simplex whose perturbation
// follows each parameter's kind, then reflection, expansion, contraction and
// shrink until the best and worst vertices agree in value and position on
// three successive passes, and the search again from its best vertex until
// that no longer lowers the value; a caller's polish may take the best
// vertex of each search, and the start, to the bottom of its minimum.
#include "model/core/simplex.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "numeric_text/random.h"

namespace tervalix {
namespace {

// A uniform number in [0, 1) in single precision.
float uniform_single(random_generator& random) {
  return std::min(static_cast<float>(random.uniform()), std::nextafter(1.0f, 0.0f));
}

// The uniform numbers of a start simplex: from the caller's generator for
// the first, each folded into the seed of the restarts' stream; from that
// stream for a restart (which has no generator).
class uniform_source {
 public:
  uniform_source(simplex_start_rules& rules, random_generator* random) : rules_(rules), random_(random) {}
  float next() {
    if (random_ == nullptr) return uniform_float_from(rules_.restart_stream);
    const float u = uniform_single(*random_);
    rules_.restart_stream = (rules_.restart_stream ^ std::bit_cast<std::uint32_t>(u)) * 0x100000001B3ULL;
    return u;
  }

 private:
  simplex_start_rules& rules_;
  random_generator* random_;
};

float random_step(float u, float scale) {
  float r = 1.5f * u;
  if (r < 0.5f) r -= 0.75f;
  return scale * r;
}

// A restart moves a log height below this in size as one of this size: the
// relative rule leaves a log height of 0 where it is, and in a restart from
// there the parameter could never move.
constexpr double kLeastRestartLogHeight = 0.1;

// The start perturbation of value v of parameter q with its label: every
// rule that applies, in order, each drawing its own random numbers.
double perturbed_start_value(double v, int q, const std::string& label, float dt, uniform_source& u,
                             bool restart) {
  auto relative = [&u](double value) { return value * (1.0f + 0.2f * random_step(u.next(), 1.0f)); };
  if (restart && label.starts_with("Log") && std::fabs(v) < kLeastRestartLogHeight) {
    return v + kLeastRestartLogHeight * (0.2f * random_step(u.next(), 1.0f));
  }
  if (q <= 3) v = relative(v);
  if (label.starts_with("HALF")) v = relative(v);
  if (label.starts_with("FRA")) {
    const float d = 0.2f * (1.0f + u.next());
    v = v < 0.5 ? v + d : v - d;
  }
  if (label.starts_with("POS")) v += random_step(u.next(), std::max(1.0f, 0.5f * dt));
  if (label.starts_with("Log")) v = relative(v);
  return v;
}

// Vertices 1..n of a start simplex around the point x (vertex n + 1):
// vertex i is x with parameter i moved by its rules. The first draws from
// random; a restart (random null) from its stream.
void place_start_vertices(simplex_vertices& s, std::span<const double> x, random_generator* random) {
  const bool restart = random == nullptr;
  uniform_source u(s.rules, random);
  for (int i = 1; i <= s.n + 1; ++i) {
    for (int j = 1; j <= s.n; ++j) s.at(i, j) = x[j - 1];
    if (i <= s.n) {
      const std::size_t j = static_cast<std::size_t>(i - 1);
      s.at(i, i) = perturbed_start_value(s.at(i, i), s.rules.numbers[j], s.rules.labels[j], s.rules.dt, u, restart);
    }
  }
}

// Evaluates vertices first..last; false when the objective asked to stop.
bool evaluate_vertices(simplex_vertices& s, int first, int last, const simplex_objective& objective, int& stop) {
  for (int i = first; i <= last; ++i) {
    s.value(i) = objective(s.row(i), stop);
    if (stop != 0) return false;
  }
  return true;
}

double relative_spread(double a, double b) {
  const double scale = std::fabs(a) + std::fabs(b);
  return scale > 0.0 ? 2.0 * std::fabs(a - b) / scale : 0.0;
}

// The spread of the best and the worst vertex: in value, and when that is
// below ftol, also in every parameter that is not 0 at both.
double vertex_spread(simplex_vertices& s, const simplex_ranking& r, double ftol) {
  double e = relative_spread(s.value(r.hi), s.value(r.lo));
  if (e >= ftol) return e;
  for (int j = 1; j <= s.n; ++j) e = std::max(e, relative_spread(s.at(r.hi, j), s.at(r.lo, j)));
  return e;
}

// Row 1, the best vertex after a search, moved by the polish when it finds
// a lower value.
void polish_front(simplex_vertices& s, const simplex_polish& polish, int& stop) {
  if (!polish || stop != 0) return;
  std::vector<double> x(s.row(1).begin(), s.row(1).end());
  const double value = polish(x, stop);
  if (value < s.value(1)) {
    std::copy(x.begin(), x.end(), s.row(1).begin());
    s.value(1) = value;
  }
}

}  // namespace

simplex_ranking rank_simplex_vertices(simplex_vertices& s) {
  simplex_ranking r;
  if (s.value(1) > s.value(2)) {
    r.hi = 1;
    r.nhi = 2;
  } else {
    r.hi = 2;
    r.nhi = 1;
  }
  // The ranked vertices' values are kept beside their numbers, so that a
  // comparison does not wait for the value of a vertex just ranked.
  double lo = s.value(r.lo), hi = s.value(r.hi), nhi = s.value(r.nhi);
  for (int i = 1; i <= s.n + 1; ++i) {
    const double y = s.value(i);
    if (y <= lo) {
      r.lo = i;
      lo = y;
    }
    if (y > hi) {
      r.nhi = r.hi;
      nhi = hi;
      r.hi = i;
      hi = y;
    } else if (y > nhi && i != r.hi) {
      r.nhi = i;
      nhi = y;
    }
  }
  return r;
}

void simplex_column_sums(simplex_vertices& s, std::vector<double>& psum) {
  for (int j = 1; j <= s.n; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= s.n + 1; ++i) sum += s.at(i, j);
    psum[j - 1] = sum;
  }
}

float SIMPLEX_RANDOM_STEP(float scale, random_generator& random) { return random_step(uniform_single(random), scale); }

double SIMPLEX_TRY(simplex_vertices& s, std::vector<double>& psum, std::vector<double>& ptry,
                   const simplex_objective& objective, int& stop, int hi, double fac) {
  const double a = (1.0 - fac) / s.n;
  const double b = a - fac;
  for (int j = 1; j <= s.n; ++j) ptry[j - 1] = a * psum[j - 1] - b * s.at(hi, j);
  const double y = objective(std::span<const double>(ptry.data(), s.n), stop);
  if (stop != 0) return y;
  if (y < s.value(hi)) {
    s.value(hi) = y;
    for (int j = 1; j <= s.n; ++j) {
      psum[j - 1] = psum[j - 1] - s.at(hi, j) + ptry[j - 1];
      s.at(hi, j) = ptry[j - 1];
    }
  }
  return y;
}

void SIMPLEX_MINIMISE(simplex_vertices& s, double ftol, const simplex_objective& objective, int& stop,
                      int& count) {
  const int n = s.n;
  std::vector<double> psum(n);
  std::vector<double> ptry(n);
  count = 0;
  int converged_passes = 0;
  bool restart = true;
  simplex_ranking r;
  for (;;) {
    if (restart) {
      simplex_column_sums(s, psum);
      converged_passes = 0;
      restart = false;
    }
    r = rank_simplex_vertices(s);
    converged_passes = vertex_spread(s, r, ftol) < ftol ? converged_passes + 1 : 0;
    if (converged_passes >= 3 || count >= kSimplexCountLimit) break;

    count += 2;
    double y = SIMPLEX_TRY(s, psum, ptry, objective, stop, r.hi, -1.0);
    if (stop != 0) return;
    if (y <= s.value(r.lo)) {
      SIMPLEX_TRY(s, psum, ptry, objective, stop, r.hi, 2.0);
      if (stop != 0) return;
    } else if (y >= s.value(r.nhi)) {
      const double ysave = s.value(r.hi);
      y = SIMPLEX_TRY(s, psum, ptry, objective, stop, r.hi, 0.5);
      if (stop != 0) return;
      if (y >= ysave) {
        // Shrink every vertex halfway towards the best one.
        for (int i = 1; i <= n + 1; ++i) {
          if (i == r.lo) continue;
          for (int j = 1; j <= n; ++j) {
            psum[j - 1] = 0.5 * (s.at(i, j) + s.at(r.lo, j));
            s.at(i, j) = psum[j - 1];
          }
          s.value(i) = objective(std::span<const double>(psum.data(), n), stop);
          if (stop != 0) return;
        }
        count += n;
        restart = true;
      }
    } else {
      count -= 1;
    }
  }

  std::swap(s.value(1), s.value(r.lo));
  std::swap_ranges(s.row(1).begin(), s.row(1).end(), s.row(r.lo).begin());
  std::copy(s.row(1).begin(), s.row(1).end(), psum.begin());
  s.value(1) = objective(std::span<const double>(psum.data(), n), stop);
}

simplex_vertices simplex_start_vertices(int n, std::span<const double> x0, std::span<const int> k,
                                        std::span<const std::string> labels, float dt, random_generator& random) {
  if (n < 1 || n > kMaxSimplexParameters || x0.size() < static_cast<std::size_t>(n) ||
      k.size() < static_cast<std::size_t>(n))
    return simplex_vertices(0);
  simplex_vertices s(n);
  s.rules.dt = dt;
  for (int j = 0; j < n; ++j) {
    const int q = k[static_cast<std::size_t>(j)];
    s.rules.numbers.push_back(q);
    s.rules.labels.push_back(q >= 1 && q <= static_cast<int>(labels.size()) ? labels[q - 1] : std::string());
  }
  place_start_vertices(s, x0, &random);
  return s;
}

void minimise_from_start(simplex_vertices& s, const simplex_objective& objective, int& stop, int& count,
                         const simplex_polish& polish) {
  count = 0;
  if (s.n < 1) return;
  // The start polished on its own: its minimum may be one the searches,
  // whose first steps move the pulses by up to 1.5 sampling intervals,
  // leave for a worse one.
  std::vector<double> start(s.row(s.n + 1).begin(), s.row(s.n + 1).end());
  const double polished_start = polish ? polish(start, stop) : HUGE_VAL;
  if (stop != 0 || !evaluate_vertices(s, 1, s.n + 1, objective, stop)) return;
  SIMPLEX_MINIMISE(s, kSimplexTolerance, objective, stop, count);
  polish_front(s, polish, stop);
  std::vector<double> best(static_cast<std::size_t>(s.n));
  for (int restart = 1; restart <= kSimplexRestartLimit && stop == 0; ++restart) {
    // Row 1 holds the best vertex: it is the restart's vertex n + 1 with
    // its value.
    const double before = s.value(1);
    std::copy(s.row(1).begin(), s.row(1).end(), best.begin());
    place_start_vertices(s, best, nullptr);
    s.value(s.n + 1) = before;
    if (!evaluate_vertices(s, 1, s.n, objective, stop)) return;
    SIMPLEX_MINIMISE(s, kSimplexTolerance, objective, stop, count);
    polish_front(s, polish, stop);
    if (stop != 0 || !(s.value(1) < before) || relative_spread(before, s.value(1)) < kSimplexTolerance) break;
  }
  if (stop == 0 && polished_start < s.value(1)) {
    std::copy(start.begin(), start.end(), s.row(1).begin());
    s.value(1) = polished_start;
  }
}

void SIMPLEX_SETUP(int n, std::span<const double> x0, std::span<const int> k,
                   std::span<const std::string> labels, const simplex_objective& objective, int& stop,
                   int& count, float dt, random_generator& random) {
  simplex_vertices s = simplex_start_vertices(n, x0, k, labels, dt, random);
  minimise_from_start(s, objective, stop, count, {});
}

}  // namespace tervalix
