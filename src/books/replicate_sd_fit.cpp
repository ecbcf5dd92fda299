// The replicate uncertainty model behind the "#reps", "Apparent MDC" and
// "Apparent CV" columns of the Most Results book: the points taken, the
// least-absolute-deviations objective and the minimiser with its own
// convergence and evaluation cap. Nothing is kept between fits.
#include "books/replicate_sd_fit.h"

#include <algorithm>
#include <cmath>

namespace tervalix {
namespace {

constexpr int kEvaluationCap = 10000;
constexpr double kFitTolerance = 2.0E-5;

// The points a fit takes: model concentration x, observed uncertainty y and
// weight w of each.
struct replicate_points {
  std::vector<double> xxx;
  std::vector<double> yyy;
  std::vector<double> www;
};

// Sum of |DY - SD(x)| / w over the points taken; a and b are the MDC and the
// CV in percent, and enter only squared.
double REPLICATE_SD_OBJECTIVE(const replicate_points& taken, std::span<const double> parameters) {
  const double a = parameters[0];
  const double b = parameters[1];
  double sum = 0.0;
  for (std::size_t i = 0; i < taken.xxx.size(); ++i) {
    const double cv_term = b * taken.xxx[i] * 0.01;
    const double model = std::sqrt(std::fabs(cv_term * cv_term + a * a * 0.25));
    sum += std::fabs(taken.yyy[i] - model) / taken.www[i];
  }
  return sum;
}

bool eligible(const data_point& p) { return p.REPS >= 1 && !is_no_result(p.FX1, -1.0E29f); }

}  // namespace

void MINIMISE_FIT_OBJECTIVE(simplex_vertices& s, double tolerance, const fit_objective& objective,
                            int& evaluations) {
  const int n = s.n;
  std::vector<double> psum(n);
  std::vector<double> ptry(n);
  const simplex_objective counted = [&](std::span<const double> x, int& stop) {
    stop = 0;
    ++evaluations;
    return objective(x);
  };
  int stop = 0;
  evaluations = 0;
  simplex_column_sums(s, psum);
  for (;;) {
    const simplex_ranking r = rank_simplex_vertices(s);
    const double rtol =
        2.0 * std::fabs(s.value(r.hi) - s.value(r.lo)) / (std::fabs(s.value(r.hi)) + std::fabs(s.value(r.lo)));
    if (!(rtol >= tolerance)) {
      std::swap(s.value(1), s.value(r.lo));
      std::swap_ranges(s.row(1).begin(), s.row(1).end(), s.row(r.lo).begin());
      return;
    }
    if (evaluations >= kEvaluationCap) return;
    const double y = SIMPLEX_TRY(s, psum, ptry, counted, stop, r.hi, -1.0);
    if (y <= s.value(r.lo)) {
      SIMPLEX_TRY(s, psum, ptry, counted, stop, r.hi, 2.0);
    } else if (y >= s.value(r.nhi)) {
      const double saved = s.value(r.hi);
      if (SIMPLEX_TRY(s, psum, ptry, counted, stop, r.hi, 0.5) >= saved) {
        // Shrink every vertex halfway towards the best one.
        for (int i = 1; i <= n + 1; ++i) {
          if (i == r.lo) continue;
          for (int j = 1; j <= n; ++j) s.at(i, j) = 0.5 * (s.at(i, j) + s.at(r.lo, j));
          s.value(i) = counted(s.row(i), stop);
        }
        simplex_column_sums(s, psum);
      }
    }
  }
}

replicate_sd_fit FIT_REPLICATE_SD_MODEL(const data_set_record& record, std::span<const data_point> points) {
  replicate_sd_fit fit;
  const std::span<const data_point> used = points.first(std::min<std::size_t>(
      points.size(), static_cast<std::size_t>(std::max(0, record.NUMBER_OF_POINTS))));
  float y_min = 1.0E30f;
  float y_max = -1.0E30f;
  for (const data_point& p : used) {
    if (!eligible(p)) continue;
    y_min = std::min(y_min, p.Y);
    y_max = std::max(y_max, p.Y);
  }
  const float flatness = (y_max - y_min) / (y_max + y_min);
  if (!(std::fabs(flatness) >= 1.0E-5f)) return fit;

  const float threshold = y_min + 0.01f * (y_max - y_min);
  replicate_points taken;
  float reps_sum = 0.0f;
  for (const data_point& p : used) {
    if (!eligible(p) || p.Y < threshold) continue;
    taken.xxx.push_back(p.FX1);
    taken.yyy.push_back(p.DY);
    taken.www.push_back(1.0);
    reps_sum += static_cast<float>(p.REPS);
  }
  const int count = static_cast<int>(taken.xxx.size());
  if (count < 3) return fit;
  fit.mean_reps = reps_sum / static_cast<float>(count);

  const fit_objective objective = [&taken](std::span<const double> parameters) {
    return REPLICATE_SD_OBJECTIVE(taken, parameters);
  };
  simplex_vertices simplex(2);
  const double start[3][2] = {{0.025f, 2.0}, {0.1f, 2.0}, {0.025f, 3.0}};
  for (int v = 1; v <= 3; ++v) {
    simplex.at(v, 1) = start[v - 1][0];
    simplex.at(v, 2) = start[v - 1][1];
    simplex.value(v) = objective(simplex.row(v));
  }
  int evaluations = 0;
  MINIMISE_FIT_OBJECTIVE(simplex, kFitTolerance, objective, evaluations);
  if (evaluations >= kEvaluationCap) return fit;

  const double s = std::sqrt(fit.mean_reps);
  const double third = 0.3333333333333333;
  fit.MDC = static_cast<float>(s * std::fabs((simplex.at(1, 1) + simplex.at(2, 1) + simplex.at(3, 1)) * third));
  fit.CV = static_cast<float>(s * std::fabs((simplex.at(1, 2) + simplex.at(2, 2) + simplex.at(3, 2)) * third));
  return fit;
}

}  // namespace tervalix
