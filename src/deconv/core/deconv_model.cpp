// The deconvolution driver's model services: default model, pulse order,
// goodness of fit and track-bar scaling.
#include "deconv/core/deconv_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/core/pulse_model.h"

namespace tervalix {

namespace {

// The layout whose pulses run from the record's first pulse row to row 200.
pulse_model_layout labelled_layout(const data_set_record& record) {
  pulse_model_layout layout;
  // The clamp keeps a record whose half-life count lies outside 1..kMaxEliminationComponents from
  // giving a layout that the label rows cannot follow.
  layout.nHL = std::clamp(const_pulse_model_view(record).nHL(), 1, kMaxEliminationComponents);
  layout.kHL = kFirstHalfLifeParameter;
  layout.kPk = first_pulse_parameter(layout.nHL);
  // Two rows a pulse, the first at kPk: with kPk = 5 this gives 195 / 2 + 1 = 98 pulses, whose
  // last row is 5 + 2 * 98 - 1 = 200.
  layout.nPk = (kAnswerRows - layout.kPk) / 2 + 1;
  return layout;
}

}  // namespace

void set_default_pulse_model(data_set_record& record, std::span<const data_point> points) {
  const pulse_model_view model(record);
  // With no pulses kPk still marks where the first one would go, so the parameter count comes to
  // kPk - 1.
  model.set_layout({1, kFirstHalfLifeParameter, 0, first_pulse_parameter(1)});
  model.basal() = 0.0;
  model.start_concentration() = 0.0;
  // Only the first interval is read: points at 0 and 10 give 5. With fewer than two points there
  // is no interval and the SD is 0.
  model.SD() = points.size() >= 2 ? (points[1].X - points[0].X) / 2.0f : 0.0f;
  model.half_life(1) = 50.0;
}

int pulse_model_parameter_count(const data_set_record& record) {
  return const_pulse_model_view(record).layout().last_parameter();
}

void SORT_PEAKS_BY_POSITION(data_set_record& record) {
  const pulse_model_layout layout = const_pulse_model_view(record).layout();
  const int nPk = layout.nPk;
  const int kPk = layout.kPk;
  // The layout comes from the record, so one whose pulse rows would leave 1..200 is left unsorted
  // rather than indexed out of range.
  if (kPk < 1 || kPk + 2 * nPk - 1 > kAnswerRows) return;
  auto position = [&](int p) { return layout.position_index(p); };
  for (int i = 1; i <= nPk - 1; ++i) {
    for (int j = i + 1; j <= nPk; ++j) {
      // An exchange sort: after pass i the earliest of the remaining pulses stands at i. Positions
      // 30, 10, 20 become 10, 30, 20 in the first pass and 10, 20, 30 in the second.
      if (record.ANSWER(position(i)) < record.ANSWER(position(j))) continue;
      for (int offset = 0; offset <= 1; ++offset) {
        std::swap(record.ANSWER(position(i) + offset), record.ANSWER(position(j) + offset));
        std::swap(record.FIT_FLAG(position(i) + offset), record.FIT_FLAG(position(j) + offset));
      }
    }
  }
}

double weighted_total_sum_of_squares(std::span<const data_point> points, int& n) {
  double weighted_sum = 0.0, weights = 0.0;
  bool constant = true;
  float first_y = 0.0f;
  n = 0;
  for (const data_point& p : points) {
    if (p.REPS <= 0) continue;
    weighted_sum += p.Y / (p.DY * p.DY);
    weights += 1.0f / (p.DY * p.DY);
    if (n == 0) first_y = p.Y;
    constant = constant && p.Y == first_y;
    ++n;
  }
  // Equal concentrations spread by nothing, whatever the rounding of their
  // weighted mean.
  if (n == 0 || constant || !(weights > 0.0)) return 0.0;
  // Each point weighs 1 / DY^2. Y = 1 with DY = 1 and Y = 6 with DY = 2 give 2.5 / 1.25 = 2, and
  // ST = 1 + 4 = 5.
  const double mean = weighted_sum / weights;
  double ST = 0.0;
  for (const data_point& p : points) {
    if (p.REPS <= 0) continue;
    const double d = (p.Y - mean) / p.DY;
    ST += d * d;
  }
  return ST;
}

fit_statistics weighted_fit_statistics(std::span<const data_point> points) {
  fit_statistics s;
  const double ST = weighted_total_sum_of_squares(points, s.n);
  // Returns the defaults, usable false, before SS would be divided by a count of 0.
  if (s.n == 0) return s;
  double SS = 0.0;
  for (const data_point& p : points) {
    if (p.REPS <= 0) continue;
    // FX1 must already hold the model at the points; nothing here evaluates it.
    const float r = (p.Y - p.FX1) / p.DY;
    SS += r * r;
  }
  s.rms = std::sqrt(std::fabs(SS / s.n));
  // A NaN ST fails the comparison too, so the percentage below is formed only from a positive ST.
  // SS = 1 with ST = 5 gives 20 per cent.
  s.usable = ST > 0.0 && std::isfinite(s.rms) && std::isfinite(SS / ST);
  s.residual_variance = s.usable ? 100.0 * SS / ST : 0.0;
  return s;
}

void start_track_bars(track_bars& bars, std::span<const data_point> points) {
  // The floor keeps the C0 scale above zero when no concentration is, since the positions are
  // found by dividing by it.
  float largest_y = 0.001f;
  for (const data_point& p : points) largest_y = std::max(largest_y, p.Y);
  const float dt = points.size() >= 2 ? points[1].X - points[0].X : 1.0f;
  bars.scale = {0.1f, largest_y, 2.5f * dt, 100.0f, 1.0f, 100.0f};
  bars.first_refresh = true;
}

std::array<int, 6> track_bar_positions(track_bars& bars, const data_set_record& record) {
  std::array<int, 6> positions{100, 100, 100, 100, 100, 100};
  const int last = const_pulse_model_view(record).nHL() == 1 ? 4 : 6;
  for (int k = 1; k <= last; ++k) {
    float& scale = bars.scale[static_cast<std::size_t>(k - 1)];
    const double P = record.ANSWER(k);
    // Only the first refresh doubles a scale until the value fits within 0.8 of it: 0.3 on a scale
    // of 0.1 goes to 0.2, then 0.4, and the bar stands at 25. The fifth bar, the fraction, is left
    // out of this.
    if (bars.first_refresh && k != 5) {
      while (P > 0.8 * scale && std::isfinite(P)) scale = 2.0f * scale;
    }
    // At every refresh a value near or past the end of its scale, or below a twentieth of it, is
    // put at mid-scale: 4 on a scale of 100 makes the scale 8 and the position 50. Zero and
    // negative values leave the scale as it is.
    if (P > 0.99 * scale) scale = static_cast<float>(2.0 * P);
    if (P > 0.0 && P < 0.05 * scale) scale = static_cast<float>(2.0 * P);
    // A value far off the bar's scale (a basal of -1.0E30) leaves the bar at
    // a place far beyond its end, within the range of an int.
    constexpr double kFarOffScale = 1.0E6;
    double place = 100.0 * P / scale;
    // The negated test also catches NaN, which is put at 0, the bottom of the bar. Without the
    // limit the cast to int below would be undefined for huge values.
    if (!(std::fabs(place) <= kFarOffScale)) place = std::isnan(place) ? 0.0 : std::copysign(kFarOffScale, place);
    positions[static_cast<std::size_t>(k - 1)] = 100 - static_cast<int>(std::trunc(place + 0.5));
  }
  bars.first_refresh = false;
  return positions;
}

double track_bar_value(const track_bars& bars, int bar, int position) {
  // Inverts track_bar_positions to within its rounding to whole places: position 25 on a scale of
  // 0.4 gives 75 * 0.4 * 0.01 = 0.3. The scale must be the one the position was made with.
  return (100 - position) * static_cast<double>(bars.scale[static_cast<std::size_t>(bar - 1)]) * 0.01;
}

std::vector<std::string> parameter_row_labels(const data_set_record& record) {
  std::vector<std::string> labels = pulse_model_labels(labelled_layout(record));
  // Whatever the count of labels formed, the caller gets exactly 200, blank ones filling the end.
  labels.resize(kAnswerRows, std::string(13, ' '));
  return labels;
}

std::string fit_flag_letters(const data_set_record& record, int np) {
  std::string letters;
  for (int k = 1; k <= std::min(np, kAnswerRows); ++k) letters += record.FIT_FLAG(k) == 1 ? 'Y' : 'N';
  return letters;
}

}  // namespace tervalix
