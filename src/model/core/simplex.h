// The downhill simplex (Nelder-Mead) minimiser of the pulse fits. It sees a
// vector of values and an objective; the fitted values reach the caller only
// through what the objective itself keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "numeric_text/random.h"

namespace tervalix {

inline constexpr int kMaxSimplexParameters = 200;
inline constexpr int kSimplexCountLimit = 15000;
inline constexpr double kSimplexTolerance = 2.0E-5;
// Restarts of one minimisation at most: an objective whose values keep
// falling (noise, or a value that goes to 0) still ends.
inline constexpr int kSimplexRestartLimit = 50;

// f(x, stop): returns the value at x and sets stop to 0; sets stop non-zero
// to ask the minimiser to stop (the value is then not used).
using simplex_objective = std::function<double(std::span<const double> x, int& stop)>;

// polish(x, stop): moves x, a search's best vertex, towards the bottom of
// its minimum by other steps than the simplex's and returns the objective's
// value at the x it leaves (x unchanged when it finds nothing lower).
using simplex_polish = std::function<double(std::span<double> x, int& stop)>;

// How a start simplex moves each parameter away from the point it is built
// around: the rule of each parameter's kind (its number and label) and the
// data's time step; and the stream from which restarts draw their random
// numbers, seeded by those the start simplex drew from the program's
// generator, so that a minimisation draws from that generator only while its
// start simplex is built.
struct simplex_start_rules {
  std::vector<int> numbers;
  std::vector<std::string> labels;  // the label of each fitted parameter
  float dt = 0.0f;
  std::uint64_t restart_stream = 0;
};

// n + 1 vertices of n values and the objective's value at each, indexed from
// 1 as the minimiser's steps are written.
struct simplex_vertices {
  int n = 0;
  std::vector<double> P;  // row after row
  std::vector<double> Y;
  simplex_start_rules rules;  // empty for a simplex given vertex by vertex

  explicit simplex_vertices(int parameters)
      : n(parameters), P(static_cast<std::size_t>(parameters + 1) * parameters, 0.0), Y(parameters + 1, 0.0) {}
  double& at(int vertex, int j) { return P[static_cast<std::size_t>(vertex - 1) * n + (j - 1)]; }
  double& value(int vertex) { return Y[vertex - 1]; }
  std::span<double> row(int vertex) { return {P.data() + static_cast<std::size_t>(vertex - 1) * n, P.data() + static_cast<std::size_t>(vertex) * n}; }
};

// The best (lo), worst (hi) and second worst (nhi) vertex. Among equal
// lowest values the last vertex is lo.
struct simplex_ranking {
  int lo = 1;
  int hi = 1;
  int nhi = 1;
};
simplex_ranking rank_simplex_vertices(simplex_vertices& simplex);

// psum[j - 1] = the sum of parameter j over all vertices.
void simplex_column_sums(simplex_vertices& simplex, std::vector<double>& psum);

// scale times a random step r in [0.5, 1.5) (two times in three) or
// [-0.75, -0.25), drawn from random.
float SIMPLEX_RANDOM_STEP(float scale, random_generator& random);

// Builds a randomised start simplex around x0(1..n), perturbing fitted value
// j by the rule of its parameter number k(j) and label labels[k(j) - 1]
// (dt, the data's time step, scales the position steps), evaluates it and
// minimises with the tolerance 2.0E-5; the start draws from random. A search can stop on a small spread
// of its vertices while it is still far from the minimum (in a long flat
// valley), or on its count limit: so the search is restarted from its best
// vertex, with a simplex moved from it by the same rules (random numbers
// from the start's own stream), until a restart lowers the best value by a
// relative amount below the tolerance, 50 restarts at most. Each search
// counts its own evaluations to its own limit; count receives the last
// search's count; the objective's last call is at the best vertex of all.
// stop is left as the objective last set it. A stop asked
// for while start vertices are evaluated ends the fit there (count 0 before
// the first search). An n outside 1..200, or fewer start values or
// parameter numbers than n, does nothing (count 0).
void SIMPLEX_SETUP(int n, std::span<const double> x0, std::span<const int> k,
                   std::span<const std::string> labels, const simplex_objective& objective, int& stop,
                   int& count, float dt, random_generator& random);

// SIMPLEX_SETUP in its two halves, for callers that draw the start simplexes
// of several fits in one order and minimise them at once: the start vertices
// (every random number the fit draws from random, restarts included; no vertex when the
// arguments are refused as above), then their evaluation and the
// minimisation with its restarts. A polish given (SIMPLEX_SETUP gives none)
// first polishes the start on its own, then the best vertex after every
// search, each restart starting from the polished vertex; row 1 ends with
// the lowest of the searches' and the polished start's, and the objective's
// last call need not be at it. A stop asked for while the start is polished
// ends the fit there (count 0).
simplex_vertices simplex_start_vertices(int n, std::span<const double> x0, std::span<const int> k,
                                        std::span<const std::string> labels, float dt, random_generator& random);
void minimise_from_start(simplex_vertices& simplex, const simplex_objective& objective, int& stop, int& count,
                         const simplex_polish& polish);

// Moves the simplex downhill until three successive passes converge, the
// count reaches 15000 or the objective asks to stop. On a normal finish row 1
// holds the best vertex, evaluated once more (a call not counted).
void SIMPLEX_MINIMISE(simplex_vertices& simplex, double ftol, const simplex_objective& objective, int& stop,
                      int& count);

// One trial point c + fac (P(hi) - c), c the centroid of the vertices other
// than hi; accepted into vertex hi when lower than Y(hi). psum holds the
// column sums and is kept current; ptry is the trial's work vector.
double SIMPLEX_TRY(simplex_vertices& simplex, std::vector<double>& psum, std::vector<double>& ptry,
                   const simplex_objective& objective, int& stop, int hi, double fac);

}  // namespace tervalix
