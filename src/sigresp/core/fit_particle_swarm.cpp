// The "Particle Swarm" method: a random search around the best point. Each
// iteration evaluates one trial and then draws the next by moving every
// fitted parameter of the best point by a normal deviate (twelve uniforms
// minus six) times 5 % of its size, at least 0.05.
#include <cmath>

#include "numeric_text/random.h"
#include "sigresp/core/fit_engine.h"

namespace tervalix {
namespace {

// Twelve single-precision uniforms summed in double: not GAUSSIAN_DEVIATE,
// which sums double uniforms. The draws come from the caller's generator
// (the program's, so that a replay with the same seed gives the same fit).
float normal_deviate(random_generator& random) {
  double g = -6.0;
  for (int u = 0; u < 12; ++u) g += random.uniform_float();
  return static_cast<float>(g);
}

void draw_trial(const fit_state& fit, fit_problem& problem, random_generator& random) {
  for (int j : fit.fitted) {
    const double b = fit.best_point[j];
    const double s = std::max(std::fabs(0.05 * b), 0.05);
    problem.params[j] = b + normal_deviate(random) * s;
  }
}

}  // namespace

void PARTICLE_SWARM_FIT(fit_state& fit, fit_problem& problem, fit_outcome& outcome, fit_objective objective,
                        random_generator& random) {
  fit_steps::begin(fit, problem, outcome);
  for (;;) {
    // A stop ends the search at its best point like any other end.
    if (fit_steps::abort_requested(fit)) {
      outcome.abort = 1;
      break;
    }
    if (++fit.evaluations > fit.settings.max_iterations) break;
    fit_steps::show_status(fit, fit.evaluations);
    if (!fit_steps::trial(fit, problem, outcome, objective)) break;
    draw_trial(fit, problem, random);
  }
  fit_steps::end_step(fit, problem, outcome, objective);
}

}  // namespace tervalix
