// PPI curve and lag. The unit-pulse shape h(tau) (a pulse of height 1
// centred at 0, through the model's elimination components) is tabulated at
// whole multiples of the time step; the lag is the table's peak refined by
// interval halving over five points, and the curve is the correlation of the
// weighted residuals with the shape placed at every point.
#include "model/core/ppi_lag.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/pulse_model.h"

namespace tervalix {
namespace {

constexpr int kMaxHalvings = 20;

struct unit_pulse_shape {
  const data_set_record& record;
  pulse_model_layout layout;
  std::array<float, kMaxEliminationComponents> fractions;
  double first_time;  // secretion is counted from here on

  double at(double tau, int& error_flag) const {
    double h = 0.0;
    // The layout was checked to hold no more components than fractions has;
    // the second bound says so where the optimiser can see it.
    const const_pulse_model_view model(record);
    for (int i = 1; i <= layout.nHL && i <= kMaxEliminationComponents; ++i) {
      const double HL = record.ANSWER(layout.half_life_index(i));
      h += fractions[i - 1] * BURST_CONTRIBUTION(first_time, tau, tau, model.SD(), 0.0, HL, error_flag);
      if (error_flag != 0) return 0.0;
    }
    return h;
  }
};

}  // namespace

void COMPUTE_PPI_LAG(std::span<data_point> points, data_set_record& record, int& error_flag) {
  record.REAL(kPpiLagReal) = 0.0f;
  error_flag = 0;
  pulse_model_layout layout;
  const int n = read_points_and_layout(record, points.size(), layout);
  if (n < 2) {
    error_flag = 1;
    return;
  }
  const double dt = static_cast<double>(points[1].X) - points[0].X;
  if (!(dt > 0.0)) {
    error_flag = 1;
    return;
  }

  std::vector<double> R(n, 0.0);
  for (int j = 0; j < n; ++j) {
    const data_point& p = points[j];
    if (p.REPS > 0 && has_usable_uncertainty(p)) R[j] = (static_cast<double>(p.Y) - p.FX1) / p.DY;
  }

  const unit_pulse_shape shape{record, layout, elimination_fractions(layout, record), -n * dt};
  // H[L + n] = h(L dt) for |L| <= n. Lags at or below -n lie before the first
  // counted secretion and are 0, so the table starts no earlier than -n.
  std::vector<double> H(2 * static_cast<std::size_t>(n) + 1, 0.0);
  const double first_lag = std::trunc(-(8.0 * const_pulse_model_view(record).SD() / dt) - 1.0);
  const int table_start = std::isfinite(first_lag) ? static_cast<int>(std::clamp(first_lag, -1.0 * n, 0.0)) : -n;
  for (int L = table_start; L <= n; ++L) {
    H[L + n] = shape.at(L * dt, error_flag);
    if (error_flag != 0) return;
  }

  int peak = 0;
  double best = 0.0;
  for (int L = -n; L <= n; ++L) {
    if (H[L + n] > best) {
      best = H[L + n];
      peak = L;
    }
  }
  // A neighbour of a peak at the table's edge is evaluated directly.
  auto table_or_shape = [&](int L) { return std::abs(L) <= n ? H[L + n] : shape.at(L * dt, error_flag); };
  double x[6] = {0.0, (peak - 1) * dt, 0.0, peak * dt, 0.0, (peak + 1) * dt};
  double g[6] = {0.0, table_or_shape(peak - 1), 0.0, H[peak + n], 0.0, table_or_shape(peak + 1)};
  if (error_flag != 0) return;
  record.REAL(kPpiLagReal) = static_cast<float>(x[3]);

  for (int halving = 1; halving <= kMaxHalvings && x[5] - x[1] >= 0.01 * dt; ++halving) {
    x[2] = (x[1] + x[3]) * 0.5;
    x[4] = (x[3] + x[5]) * 0.5;
    g[2] = shape.at(x[2], error_flag);
    if (error_flag == 0) g[4] = shape.at(x[4], error_flag);
    if (error_flag != 0) return;
    int m = g[3] >= g[2] ? 3 : 2;
    if (g[4] > g[m]) m = 4;
    const double nx[6] = {0.0, x[m - 1], 0.0, x[m], 0.0, x[m + 1]};
    const double ng[6] = {0.0, g[m - 1], 0.0, g[m], 0.0, g[m + 1]};
    std::copy(nx, nx + 6, x);
    std::copy(ng, ng + 6, g);
    record.REAL(kPpiLagReal) = static_cast<float>(x[3]);
  }

  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int m = 0; m < n; ++m) s += R[m] * H[m - j + n];
    points[j].FX4 = s >= 0.0 ? static_cast<float>(s) : 0.0f;
  }
}

}  // namespace tervalix
