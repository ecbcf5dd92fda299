// The secretion section of the fit results graph: the model's secretion rate
// on the data times refined around every pulse, the model-independent
// secretion a pulse program left in FX3, and for Quillotan results the PPI
// curve (FX4) in the top fifth of the panel with markers on its high peaks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/fit_results_graph_lines.h"

namespace tervalix {
namespace {

// Offsets of the refined times around a pulse, in secretion SDs.
constexpr double kPulseOffsets[] = {-4.0, -3.0, -2.5, -2.0, -1.5, -1.0, -0.5, 0.0,
                                    4.0,  3.0,  2.5,  2.0,  1.5,  1.0,  0.5};
constexpr float kLowestExponent = -40.0f;
constexpr double kMarkerShare = 0.8;

struct secretion_curve {
  std::vector<float> t;
  std::vector<float> S;
};

// The data times and every refined time strictly inside them, ascending.
std::vector<float> secretion_times(const fit_graph_input& fit) {
  std::vector<float> t;
  const int pulses = std::max(fit.layout.nPk, 0);
  t.reserve(fit.points.size() + std::size(kPulseOffsets) * static_cast<std::size_t>(pulses));
  for (const data_point& p : fit.points) t.push_back(p.X);
  const float first = fit.point(1).X;
  const float last = fit.point(fit.n()).X;
  const double SD = const_pulse_model_view(fit.record).SD();
  for (int p = 1; p <= pulses; ++p) {
    const double T = fit.record.ANSWER(fit.layout.position_index(p));
    for (double offset : kPulseOffsets) {
      const float candidate = static_cast<float>(T + offset * SD);
      if (candidate > first && candidate < last) t.push_back(candidate);
    }
  }
  std::sort(t.begin(), t.end());
  return t;
}

// Basal secretion plus one Gaussian burst per pulse. A secretion SD that is
// not positive gives bursts of no width: the pulses then add nothing.
secretion_curve secretion_rates(const fit_graph_input& fit) {
  secretion_curve curve{secretion_times(fit), {}};
  const const_pulse_model_view model(fit.record);
  curve.S.assign(curve.t.size(), static_cast<float>(model.basal()));
  const double SD = model.SD();
  if (!(SD > 0.0)) return curve;
  for (int p = 1; p <= fit.layout.nPk; ++p) {
    const double T = fit.record.ANSWER(fit.layout.position_index(p));
    const float H = static_cast<float>(std::pow(10.0, fit.record.ANSWER(fit.layout.log_height_index(p))));
    for (std::size_t i = 0; i < curve.t.size(); ++i) {
      const double z = (T - curve.t[i]) / SD;
      const float e = static_cast<float>(-0.5 * z * z);
      if (e > kLowestExponent) curve.S[i] += std::exp(e) * H;
    }
  }
  return curve;
}

// The range of the rates and of the FX3 values present, always holding 0.
void secretion_range(const fit_graph_input& fit, const secretion_curve& curve, float& smin, float& smax) {
  smin = smax = 0.0f;
  auto take = [&](float v) {
    if (is_no_result(v, -1.0E29f)) return;
    smin = std::min(smin, v);
    smax = std::max(smax, v);
  };
  for (float s : curve.S) take(s);
  for (const data_point& p : fit.points) take(p.FX3);
  if (fit.panel_options == 0 && std::fabs(smin - smax) < 1.0e-4f) smax = smin + 0.1f;
}

bool ppi_part_wanted(const fit_graph_input& fit) {
  return fit.record.FILESUBTYPE.rfind("QUILLOTAN", 0) == 0 && fit.point(1).FX4 >= 0.0f;
}

// Local maxima of FX4 (the last point of a plateau at a peak) whose value is
// at least 80 % of the greatest; none when the greatest is 0.
std::vector<bool> ppi_markers(const fit_graph_input& fit) {
  const int n = fit.n();
  std::vector<bool> marked(fit.points.size(), false);
  auto v = [&](int i) { return fit.point(i).FX4; };
  for (int i = 1; i <= n; ++i) {
    const bool not_below_previous = i == 1 || !(v(i - 1) > v(i));
    const bool above_next = i == n || v(i + 1) < v(i);
    marked[i - 1] = not_below_previous && above_next;
  }
  double wmax = 0.0;
  for (const data_point& p : fit.points) wmax = std::max(wmax, static_cast<double>(p.FX4));
  if (wmax == 0.0) return std::vector<bool>(fit.points.size(), false);
  for (int i = 1; i <= n; ++i)
    if (marked[i - 1] && v(i) / wmax < kMarkerShare) marked[i - 1] = false;
  return marked;
}

void put_ppi_part(std::string& graph, const fit_graph_input& fit, float smin, float smax) {
  float pmin = 0.0f, pmax = 0.0f;
  for (const data_point& p : fit.points) {
    pmin = std::min(pmin, p.FX4);
    pmax = std::max(pmax, p.FX4);
  }
  if (!(pmax > pmin)) return;
  put_format(graph, "('COMMENT Maximum Probable Position Indecator = ',1P,G15.6)", pmax);
  put_option_block(graph, "CHECKED", "Show PPI Curve");
  put_line(graph, "COLOR CYAN");
  put_line(graph, "CURVE");
  put_count_line(graph, fit.n(), "1");
  for (const data_point& p : fit.points)
    put_pair_line(graph, p.X, smin + (smax - smin) * (0.8f + 0.2f * (p.FX4 - pmin) / (pmax - pmin)));
  put_line(graph, "COLOR BLACK");
  put_end_if(graph);

  const std::vector<bool> marked = ppi_markers(fit);
  const int count = static_cast<int>(std::count(marked.begin(), marked.end(), true));
  if (count == 0) return;
  put_option_block(graph, "CHECKED", "Show PPI Markers");
  put_line(graph, "COLOR BLACK");
  put_format(graph, "('POINTS',/,1X,I10,' 5')", count);
  const float height = smin + 0.95f * (smax - smin);
  for (std::size_t i = 0; i < marked.size(); ++i)
    if (marked[i]) put_pair_line(graph, fit.points[i].X + fit.record.REAL(kPpiLagReal), height);
  put_line(graph, "COLOR BLACK");
  put_end_if(graph);
}

}  // namespace

void put_secretion_section(std::string& graph, const fit_graph_input& fit, float& smin, float& smax) {
  const secretion_curve curve = secretion_rates(fit);
  secretion_range(fit, curve, smin, smax);
  put_crosshair_window(graph, [&](const std::string& markers) {
    put_format(graph,
               "('WINDOW BOX ',A,/,' 5.5 11.8 0.85 4.85',/,'AXIS X no_low no_high',/,1X,1P,2G15.5,' 0 0',/,"
               "'AXIS Y NO_LOW NO_HIGH',/,1X,2G15.5,' 0 0',/,'STRING',/,' 4.0 2.85 90. 0',/,A,/,'STRING',/,"
               "' 8.86 0.25 0.0 0',/,'TIME')",
               markers, fit.tmin, fit.tmax, smin, smax, std::string("SECRETION"));
  });

  if (column_present(fit.point(1).FX2)) {
    const bool optional = fit.panel_options != 0;
    if (optional) {
      put_option_block(graph, "CHECKED", "Show Calculated Secretion");
    }
    put_line(graph, "COLOR RED");
    put_line(graph, "CURVE");
    put_count_line(graph, static_cast<int>(curve.t.size()), "1");
    for (std::size_t i = 0; i < curve.t.size(); ++i) put_pair_line(graph, curve.t[i], curve.S[i]);
    put_line(graph, "COLOR BLACK");
    if (optional) put_end_if(graph);
  }

  if (column_present(fit.point(1).FX3)) {
    put_option_block(graph, ".NOT.CHECKED", "Show Model Independent Secretion");
    put_symbol_size(graph, "0.05");
    put_column_curve(graph, fit, &data_point::FX3);
    put_symbol_size(graph, "0.1");
    put_end_if(graph);
  }

  if (ppi_part_wanted(fit)) put_ppi_part(graph, fit, smin, smax);
}

}  // namespace tervalix
