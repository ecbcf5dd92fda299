// Downhill simplex minimiser: a randomised start simplex whose perturbation
// follows each parameter's kind, then reflection, expansion, contraction and
// shrink until the best and worst vertices agree in value and position on
// three successive passes.
#include "model/simplex.h"

#include <algorithm>
#include <cmath>

#include "session/random.h"

namespace tervalix {
namespace {

// A uniform number in [0, 1) in single precision.
float uniform_single() {
  // The cast can round a double just under 1 up to 1.0f; the cap keeps the result below 1.
  return std::min(static_cast<float>(UNIFORM_RANDOM()), std::nextafter(1.0f, 0.0f));
}

// q counts from 1; outside the labels the answer is false, so the label rules then leave the value
// alone.
bool label_begins(std::span<const std::string> labels, int q, const char* prefix) {
  return q >= 1 && q <= static_cast<int>(labels.size()) && labels[q - 1].starts_with(prefix);
}

// The start perturbation of value v of parameter q: every rule that applies,
// in order, each drawing its own random numbers.
double perturbed_start_value(double v, int q, std::span<const std::string> labels, float dt) {
  // The factor falls in about 0.85 to 0.95 or 1.1 to 1.3, so 100 starts near 85 to 95 or 110 to
  // 130; a value of 0 stays 0.
  auto relative = [](double value) { return value * (1.0f + 0.2f * SIMPLEX_RANDOM_STEP(1.0f)); };
  if (q <= 3) v = relative(v);
  if (label_begins(labels, q, "HALF")) v = relative(v);
  if (label_begins(labels, q, "FRA")) {
    // d is 0.2 to 0.4 and points across 0.5, so a fraction between 0 and 1 stays there: 0.3 and
    // 0.9 both land in 0.5 to 0.7.
    const float d = 0.2f * (1.0f + uniform_single());
    v = v < 0.5 ? v + d : v - d;
  }
  // A shift, not a factor: dt = 4 gives scale 2, moving v down by 0.5 to 1.5 or up by 1 to 3
  // whatever its size.
  if (label_begins(labels, q, "POS")) v += SIMPLEX_RANDOM_STEP(std::max(1.0f, 0.5f * dt));
  if (label_begins(labels, q, "Log")) v = relative(v);
  return v;
}

// From 0 to 2: 1 and 3 give 1, opposite signs give 2, and two zeros give 0 instead of 0/0.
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

}  // namespace

// Needs at least two vertices with their values set. Seeding hi and nhi from the first two keeps
// them distinct; values 5, 2, 7 end with hi = 3, nhi = 1, lo = 2.
simplex_ranking rank_simplex_vertices(simplex_vertices& s) {
  simplex_ranking r;
  if (s.value(1) > s.value(2)) {
    r.hi = 1;
    r.nhi = 2;
  } else {
    r.hi = 2;
    r.nhi = 1;
  }
  for (int i = 1; i <= s.n + 1; ++i) {
    if (s.value(i) <= s.value(r.lo)) r.lo = i;
    if (s.value(i) > s.value(r.hi)) {
      r.nhi = r.hi;
      r.hi = i;
    } else if (s.value(i) > s.value(r.nhi) && i != r.hi) {
      r.nhi = i;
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

// Leaves a gap around 0 so that a start vertex is really displaced: a third of the draws give
// -0.75 to -0.25 times scale, the rest 0.5 to 1.5 times.
float SIMPLEX_RANDOM_STEP(float scale) {
  float r = 1.5f * uniform_single();
  if (r < 0.5f) r -= 0.75f;
  return scale * r;
}

// Tries the point (1 - fac) * c + fac * worst, c being the centroid of the other vertices, and
// keeps it only if it beats the worst. With the worst at 0 and the others at 2 and 4, fac = -1
// gives 6 and fac = 0.5 gives 1.5. psum must hold the current column sums; a stop leaves the
// simplex as it was.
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
      // The sum must change before the old coordinate is overwritten.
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

    // Assumes two evaluations; a pass that ends with the reflection gives one back below.
    count += 2;
    double y = SIMPLEX_TRY(s, psum, ptry, objective, stop, r.hi, -1.0);
    if (stop != 0) return;
    if (y <= s.value(r.lo)) {
      // Row hi now holds the reflected point, so factor 2 goes further the same way, and a worse
      // result leaves the reflection in place.
      SIMPLEX_TRY(s, psum, ptry, objective, stop, r.hi, 2.0);
      if (stop != 0) return;
    } else if (y >= s.value(r.nhi)) {
      // The reflection may already have replaced the worst vertex, so the contraction must beat
      // the better of the two.
      const double ysave = s.value(r.hi);
      y = SIMPLEX_TRY(s, psum, ptry, objective, stop, r.hi, 0.5);
      if (stop != 0) return;
      if (y >= ysave) {
        // Shrink every vertex halfway towards the best one.
        for (int i = 1; i <= n + 1; ++i) {
          if (i == r.lo) continue;
          for (int j = 1; j <= n; ++j) {
            // psum serves as the trial set here, so the sums are rebuilt through restart before
            // the next reflection.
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
  // The last call is at the best set, not at a rejected trial; it is not counted.
  s.value(1) = objective(std::span<const double>(psum.data(), n), stop);
}

simplex_vertices simplex_start_vertices(int n, std::span<const double> x0, std::span<const int> k,
                                        std::span<const std::string> labels, float dt) {
  if (n < 1 || n > kMaxSimplexParameters || x0.size() < static_cast<std::size_t>(n) ||
      k.size() < static_cast<std::size_t>(n))
    return simplex_vertices(0);
  simplex_vertices s(n);
  for (int i = 1; i <= n + 1; ++i) {
    for (int j = 1; j <= n; ++j) s.at(i, j) = x0[j - 1];
    // Row i differs from x0 in parameter i alone and row n + 1 is x0 itself; k gives the number
    // under which the parameter's label is found.
    if (i <= n) s.at(i, i) = perturbed_start_value(s.at(i, i), k[i - 1], labels, dt);
  }
  return s;
}

void minimise_from_start(simplex_vertices& s, const simplex_objective& objective, int& stop, int& count) {
  count = 0;
  if (s.n < 1) return;
  for (int i = 1; i <= s.n + 1; ++i) {
    // Ranking needs every value first; these n + 1 evaluations stay out of count.
    s.value(i) = objective(s.row(i), stop);
    if (stop != 0) return;
  }
  SIMPLEX_MINIMISE(s, kSimplexTolerance, objective, stop, count);
}

void SIMPLEX_SETUP(int n, std::span<const double> x0, std::span<const int> k,
                   std::span<const std::string> labels, const simplex_objective& objective, int& stop,
                   int& count, float dt) {
  // The vertices are local, so the caller learns the minimum only through the objective's calls.
  simplex_vertices s = simplex_start_vertices(n, x0, k, labels, dt);
  minimise_from_start(s, objective, stop, count);
}

}  // namespace tervalix
