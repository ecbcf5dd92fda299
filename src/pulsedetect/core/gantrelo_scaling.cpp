// Gantrelo model scaling: equal sums, then the least-squares line of the
// data on the model over the stretch the pulses cover, in double precision.
#include "pulsedetect/core/gantrelo_scaling.h"

#include <cmath>

#include "model/core/pulse_model.h"
#include "numeric_text/ln2_constants.h"

namespace tervalix {

namespace {

// Evaluates the model into FX1; on an error every FX1 is marked -1.0E30.
bool evaluate_model(std::vector<data_point>& points, const data_set_record& record) {
  int error = 0;
  PULSE_MODEL_CURVE(points, record, error);
  if (error == 0) return true;
  for (data_point& point : points) point.FX1 = -1.0E30f;
  return false;
}

// Multiplies every pulse height by |factor|: L := log10(|10^L * factor|).
void scale_heights(data_set_record& record, const pulse_model_layout& layout, double factor) {
  for (int p = 1; p <= layout.nPk; ++p) {
    double& L = record.ANSWER(layout.log_height_index(p));
    L = std::log10(std::fabs(std::pow(10.0, L) * factor));
  }
}

}  // namespace

void GANTRELO_SCALE_MODEL(std::vector<data_point>& points, data_set_record& record, int first, int last) {
  if (!evaluate_model(points, record)) return;
  pulse_model_layout layout;
  if (!read_pulse_model_layout(record, layout) || layout.nPk <= 0) return;
  auto range = [&](auto add) {
    for (int i = first; i <= last; ++i) add(points[static_cast<std::size_t>(i - 1)]);
  };
  double SY = 0, SM = 0;
  range([&](const data_point& point) {
    SY += point.Y;
    SM += point.FX1;
  });
  // A model that is zero over the stretch cannot be scaled to the data.
  if (SM == 0.0 || !std::isfinite(SY / SM)) return;
  scale_heights(record, layout, SY / SM);
  if (!evaluate_model(points, record)) return;

  const double N = last - first + 1;
  double Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
  range([&](const data_point& point) {
    Sx += point.FX1;
    Sy += point.Y;
    Sxx += static_cast<double>(point.FX1) * point.FX1;
    Sxy += static_cast<double>(point.FX1) * point.Y;
  });
  const double D = N * Sxx - Sx * Sx;
  if (D == 0.0) return;
  const double b = (N * Sxy - Sx * Sy) / D;
  const double a = (Sxx * Sy - Sx * Sxy) / D;
  scale_heights(record, layout, b);
  const pulse_model_view model(record);
  if (a > 0.0) {
    model.basal() = a * kLn2RoundedEight / record.ANSWER(layout.kHL);
    model.start_concentration() = model.start_concentration() - a;
  }
  if (model.start_concentration() < 0.0) model.start_concentration() = 0.0;
  evaluate_model(points, record);
}

}  // namespace tervalix
