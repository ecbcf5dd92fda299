// Editing the working pulse model with the mouse on the results graph. A
// press notes where it fell; the release that follows deletes, adds or moves
// a pulse, or sets the basal secretion or the concentration at time 0 from
// the margin strips left of the secretion and concentration panels. A
// refused edit sounds the question sound. Panels are told apart by what they
// show, since their window numbers shift when a panel is not drawn. Mouse
// edits are neither logged nor recorded.
#include <cmath>
#include <cstddef>
#include <vector>

#include "deconv/core/deconv_model.h"
#include "deconv/deconv_state.h"
#include "graphics/crosshair.h"
#include "model/core/pulse_model.h"
#include "platform/questions.h"
#include "numeric_text/ln2_constants.h"

namespace tervalix {

namespace {

using enum results_panel;

// A log height at which a pulse adds nothing to the curve.
constexpr double kSilentLogHeight = -1.0E4;
constexpr float kNoPulseYet = 1.0E35f;

// Position T(i) and log height L(i) of pulse i (from 1).
double& T(data_set_record& r, int i) { return pulse_model_view(r).position(i); }
double& L(data_set_record& r, int i) { return pulse_model_view(r).log_height(i); }

// W = F1 HL1 + F2 HL2 + F3 HL3, the half-lives weighted by their fractions,
// with F1 = 1 - F2 - F3 and the unused components weighted 0.
float weighted_half_life(const data_set_record& r) {
  const const_pulse_model_view model(r);
  const int nHL = model.nHL();
  const auto HL = [&](int c) { return static_cast<float>(model.half_life(c)); };
  const auto F = [&](int c) { return static_cast<float>(model.fraction(c)); };
  const float HL1 = HL(1);
  const float HL2 = nHL >= 2 ? HL(2) : HL1;
  const float HL3 = nHL == 3 ? HL(3) : HL1;
  const float F2 = nHL >= 2 ? F(2) : 0.0f;
  const float F3 = nHL == 3 ? F(3) : 0.0f;
  const float F1 = 1.0f - F2 - F3;
  return F1 * HL1 + F2 * HL2 + F3 * HL3;
}

// The pulse nearest the press within 3 SD, the later one of two equally near;
// 0 for none. In the concentration panel a press is measured from T(i) + SD,
// one SD after the pulse's mark, where its rise shows in the curve.
int pulse_under_press(data_set_record& r, const gesture_point& press) {
  const double SD = pulse_model_view(r).SD();
  const double shift = press.panel == kConcentration ? SD : 0.0;
  float smallest = kNoPulseYet;
  int p = 0;
  for (int i = 1; i <= pulse_model_view(r).nPk(); ++i) {
    const float d = static_cast<float>(std::fabs(T(r, i) + shift - press.x));
    if (d <= 3.0 * SD && d <= smallest) {
      smallest = d;
      p = i;
    }
  }
  return p;
}

// The point nearest the release in time, over all points, the first of two
// equally near. The results graph, and so a panel to release in, exists only
// for a set with points.
std::size_t point_under_release(const std::vector<data_point>& points, float x) {
  std::size_t q = 0;
  for (std::size_t j = 1; j < points.size(); ++j) {
    if (std::fabs(points[j].X - x) < std::fabs(points[q].X - x)) q = j;
  }
  return q;
}

// The model curve at point q, after the model steps of the display.
float curve_at(deconv_state& s, std::size_t q) {
  evaluate_model(s);
  return s.copy.points[q].FX1;
}

// The last pulse takes the place of pulse p, keeping p's fit flags.
void delete_pulse(data_set_record& r, int p) {
  int& count = pulse_model_view(r).nPk();
  const int last = count;
  T(r, p) = T(r, last);
  L(r, p) = L(r, last);
  count = last - 1;
  SORT_PEAKS_BY_POSITION(r);
}

bool room_for_pulse(const data_set_record& r) { return pulse_model_parameter_count(r) + 2 <= kAnswerRows; }

// A new last pulse at the position, with the fit flags of the Toggle
// Positions and Toggle Heights buttons; returns its number.
int append_pulse(data_set_record& r, double position) {
  const pulse_model_view model(r);
  const int n = ++model.nPk();
  T(r, n) = position;
  model.fit_flag(model.position_index(n)) = r.FIT_ALL_POSITIONS;
  model.fit_flag(model.log_height_index(n)) = r.FIT_ALL_HEIGHTS;
  return n;
}

// The new pulse dropped again: the add is refused.
graph_edit drop_last_pulse(data_set_record& r) {
  --pulse_model_view(r).nPk();
  return graph_edit::kRefused;
}

// A pulse at the press time whose height lifts the secretion rate from the
// basal level to the press level, when the release is above the rate.
graph_edit add_in_secretion_panel(deconv_state& s, const gesture_point& press, const gesture_point& release) {
  data_set_record& r = s.copy.record;
  SECRETION_RATE_AT_DATA(s.copy.points, r);
  if (s.copy.points[point_under_release(s.copy.points, release.x)].FX2 >= release.y) return graph_edit::kRefused;
  const int n = append_pulse(r, press.x);
  const float H = static_cast<float>(press.y - pulse_model_view(r).basal());
  if (H <= 0.0f) return drop_last_pulse(r);
  L(r, n) = std::log10(H);
  SORT_PEAKS_BY_POSITION(r);
  return graph_edit::kDone;
}

// A pulse 1.5 SD before the press time, when the release is above the
// curve, whose height makes the curve pass through the release level at the
// point nearest the release. The curve is linear in the height, so one trial
// height gives the slope.
graph_edit add_in_concentration_panel(deconv_state& s, const gesture_point& press, const gesture_point& release) {
  data_set_record& r = s.copy.record;
  const std::size_t q = point_under_release(s.copy.points, release.x);
  const float C0 = curve_at(s, q);
  if (C0 >= release.y) return graph_edit::kRefused;
  const double SD = pulse_model_view(r).SD();
  const int n = append_pulse(r, press.x - 1.5 * SD);
  const float H0 = static_cast<float>(release.y * SD * static_cast<double>(kGraphHeightFactor) / weighted_half_life(r));
  if (!(H0 > 0.0f)) return drop_last_pulse(r);
  L(r, n) = std::log10(H0);
  const float delta = curve_at(s, q) - C0;
  if (delta != 0.0f && !std::isnan(delta)) {
    const float H = (release.y - C0) * std::pow(10.0f, static_cast<float>(L(r, n))) / delta;
    if (!(H > 0.0f)) return drop_last_pulse(r);
    L(r, n) = std::log10(H);
  }
  SORT_PEAKS_BY_POSITION(r);
  return graph_edit::kDone;
}

// Pulse p moves by the drag; its height is set anew so that the curve passes
// through the release level at the point nearest the release, when that
// level is above the curve without the pulse. Otherwise the pulse keeps its
// old height at the new position, and the list is not sorted.
graph_edit move_in_concentration_panel(deconv_state& s, int p, const gesture_point& press,
                                       const gesture_point& release) {
  data_set_record& r = s.copy.record;
  const std::size_t q = point_under_release(s.copy.points, release.x);
  T(r, p) = T(r, p) + release.x - press.x;
  const double Lold = L(r, p);
  L(r, p) = kSilentLogHeight;
  const float C0 = curve_at(s, q);
  const double height =
      std::pow(10.0, Lold) + (static_cast<double>(release.y) - press.y) * static_cast<double>(kGraphHeightFactor) / weighted_half_life(r);
  // A drag down by more than the height accounts for leaves no height to
  // take the logarithm of.
  if (C0 >= release.y || !(height > 0.0)) {
    L(r, p) = Lold;
    return graph_edit::kRefused;
  }
  L(r, p) = std::log10(height);
  const float delta = curve_at(s, q) - C0;
  if (delta != 0.0f && !std::isnan(delta)) {
    const float H = (release.y - C0) * std::pow(10.0f, static_cast<float>(L(r, p))) / delta;
    L(r, p) = H > 0.0f ? std::log10(H) : 0.0;
  }
  SORT_PEAKS_BY_POSITION(r);
  return graph_edit::kDone;
}

// Pulse p moves by the drag, and its height scales by the ratio of the
// release and press levels when the press level is above 0. A release at or
// below 0 would leave no height: the pulse then keeps its height at the new
// position, unsorted.
graph_edit move_in_secretion_panel(data_set_record& r, int p, const gesture_point& press,
                                   const gesture_point& release) {
  T(r, p) = T(r, p) + release.x - press.x;
  if (press.y > 0.0f) {
    const double height = std::pow(10.0, L(r, p)) * release.y / press.y;
    if (!(height > 0.0)) return graph_edit::kRefused;
    L(r, p) = std::log10(height);
  }
  SORT_PEAKS_BY_POSITION(r);
  return graph_edit::kDone;
}

// A click in the secretion strip sets the basal secretion to its level (and
// a negative concentration at time 0 to 0); a drag out of it sets it to 0.
void set_basal_secretion(data_set_record& r, const gesture_point& release) {
  const pulse_model_view model(r);
  if (release.panel != kSecretionStrip) {
    model.basal() = 0.0;
    return;
  }
  model.basal() = release.y;
  if (model.start_concentration() < 0.0) model.start_concentration() = 0.0;
}

// A click in the concentration strip sets the concentration at time 0 to
// its level less the basal secretion's steady contribution, never below 0;
// a drag out of it sets it to 0.
void set_start_concentration(data_set_record& r, const gesture_point& release) {
  const pulse_model_view model(r);
  if (release.panel != kConcentrationStrip) {
    model.start_concentration() = 0.0;
    return;
  }
  model.start_concentration() =
      release.y - static_cast<double>(kGraphInverseHeightFactor) * model.basal() * weighted_half_life(r);
  if (model.start_concentration() < 0.0) model.start_concentration() = 0.0;
}

void locate(const driver_event& event, gesture_point& at) {
  int window = 0;
  TRACK_CROSSHAIR(event.message.x, event.message.y, at.x, at.y, window);
  at.panel = results_panel_of_window(window);
}

}  // namespace

graph_edit edit_model_on_graph(deconv_state& s, const gesture_point& press, const gesture_point& release) {
  data_set_record& r = s.copy.record;
  const int p = pulse_under_press(r, press);
  const bool same_panel = press.panel == release.panel;
  if (p != 0 && !same_panel) {
    delete_pulse(r, p);
    return graph_edit::kDone;
  }
  if (same_panel && press.panel == kSecretion) {
    if (p != 0) return move_in_secretion_panel(r, p, press, release);
    return room_for_pulse(r) ? add_in_secretion_panel(s, press, release) : graph_edit::kRefused;
  }
  if (same_panel && press.panel == kConcentration) {
    if (p != 0) return move_in_concentration_panel(s, p, press, release);
    return room_for_pulse(r) ? add_in_concentration_panel(s, press, release) : graph_edit::kRefused;
  }
  if (press.panel == kSecretionStrip) {
    set_basal_secretion(r, release);
    return graph_edit::kDone;
  }
  if (press.panel == kConcentrationStrip) {
    set_start_concentration(r, release);
    return graph_edit::kDone;
  }
  return graph_edit::kNone;
}

resume press_on_graph(deconv_state& s, const driver_event& event) {
  locate(event, s.press);
  return resume::kRedisplay;
}

resume release_on_graph(deconv_state& s, const driver_event& event) {
  if (s.press.panel == kResiduals || s.press.panel == kCorrelation) return resume::kRedisplay;
  locate(event, s.release);
  if (edit_model_on_graph(s, s.press, s.release) == graph_edit::kRefused) {
    play_sound(s.context->system_folder() + "query.wav");
  }
  return resume::kRefresh;
}

}  // namespace tervalix
