// The automatic Quillotan cycle of the deconvolution driver: the start of a
// run (the model prepared from the analysis settings), the passes that the
// loop head runs while a stage is set (stage rules; a pulse added at the
// point whose weighted residuals look most like a secretion event, its
// height searched, then a Calculate), the ends of the cycle with the residual
// tests and the listing copied into the log, and the end checks that repeat
// the analysis once when no event was found and once without outlying end
// points. The cycle state lives in deconv_state.
#include "deconv/quillotan_cycle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "deconv/deconv_calculate.h"
#include "deconv/deconv_model.h"
#include "deconv/deconv_report.h"
#include "model/fit_results_plot.h"
#include "model/ppi_lag.h"
#include "model/pulse_model.h"
#include "model/residual_tests.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/ln2_constants.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

using namespace deconv_field;

constexpr double kLogHeightWithoutResidual = -0.02;
constexpr double kHeightSearchStep = 0.25;
constexpr double kLowestSearchedLogHeight = -3.0;
constexpr float kLowestStartingBasal = 0.01f;
constexpr int kFirstHalfLifeRow = 4;
// The shortest half-life held, as a share of the data's time span; the
// narrowest SD is the same share of that.
constexpr double kShortestHalfLifeShare = 1.0E-3;

data_set_record& model() { return deconv().copy.record; }
std::vector<data_point>& points() { return deconv().copy.points; }

// Pulse p's rows (p from 1).
int position_row(int p) { return model().INTEGER(4) + 2 * (p - 1); }
int height_row(int p) { return position_row(p) + 1; }

// The fractions-weighted mean of the model's half-lives, in single
// precision: component 1 takes the fraction the others leave.
float mean_half_life(const data_set_record& r) {
  const int nHL = std::clamp(r.INTEGER(1), 1, kMaxEliminationComponents);
  const int kHL = r.INTEGER(2);
  std::array<float, kMaxEliminationComponents> half_life{};
  std::array<float, kMaxEliminationComponents> fraction{};
  half_life.fill(static_cast<float>(r.ANSWER(kHL)));
  fraction[0] = 1.0f;
  for (int j = 2; j <= nHL; ++j) {
    const auto i = static_cast<std::size_t>(j - 1);
    half_life[i] = static_cast<float>(r.ANSWER(kHL + 2 * j - 2));
    fraction[i] = static_cast<float>(r.ANSWER(kHL + 2 * j - 3));
    fraction[0] -= fraction[i];
  }
  float mean = 0.0f;
  for (std::size_t i = 0; i < half_life.size(); ++i) mean += fraction[i] * half_life[i];
  return mean;
}

// The working model evaluated with its statistics shown; returns REAL(2),
// the variance (kept from before when the statistics are not defined).
float model_variance() {
  deconv_work work = working_state();
  const std::string quality = evaluate_working_model(work);
  if (!quality.empty()) put_field_text(kFitStatus, quality);
  return model().REAL(2);
}

// Every step of the cycle shows the status code and runs the interactive
// Calculate.
resume calculate_step() {
  put_field_text(kAutomaticStatus, automatic_status_code());
  return calculate_working_model();
}

void fit_basal_secretion_alone() {
  deconv().fit_abort = 0;
  if (deconv().auto_fit_basal == 1) fit_working_model();
}

resume model_error_at_start() {
  put_field_text(kFitStatus, "Error Reported by Decon");
  put_field_text(kFitCounts, std::string(26, ' '));
  deconv().results_listed = 0;
  WRITE_LOG_LINE("Decon ERROR");
  deconv().quillotan_stage = 0;
  return resume::kRefresh;
}

void show_triage_settings() {
  deconv_state& s = deconv();
  s.plot_as_you_fit = 0;
  put_check_box(kPlotAsYouFit, false);
  s.auto_triage = s.mode == 0 ? 1 : 0;
  put_check_box(kAutoTriage, s.auto_triage == 1);
  set_field_state(kTriageP, FieldState::kEnabled);
  set_field_state(kTriagePCaption, FieldState::kEnabled);
  put_field_real(kTriageP, s.triage_p, "(F10.3)");
}

// Stage 2: the secretion SD and the elimination (the fractions when there
// are several half-lives; the half-lives themselves stay fixed) released as
// the settings ask.
void release_sd_and_elimination(data_set_record& r) {
  const deconv_state& s = deconv();
  const int nHL = r.INTEGER(1);
  const int kHL = r.INTEGER(2);
  r.FIT_FLAG(3) = s.auto_fit_sd;
  if (nHL == 1) {
    r.FIT_FLAG(kHL) = s.auto_fit_half_life;
    return;
  }
  for (int j = 1; j <= nHL; ++j) r.FIT_FLAG(kHL + 2 * j - 2) = 0;
  for (int j = 2; j <= nHL; ++j) r.FIT_FLAG(kHL + 2 * j - 3) = s.auto_fit_half_life;
}

resume enter_stage_two() {
  deconv().quillotan_stage = 2;
  release_sd_and_elimination(model());
  put_fit_flag_boxes();
  return calculate_step();
}

void write_log_block(std::initializer_list<const char*> lines) {
  WRITE_LOG_LINE("");
  for (const char* line : lines) WRITE_LOG_LINE(line);
  WRITE_LOG_LINE("");
}

bool restore_excluded_end_points() {
  deconv_state& s = deconv();
  if (s.auto_ends_excluded != 1 || s.auto_saved_reps.size() != points().size()) return false;
  for (std::size_t i = 0; i < points().size(); ++i) points()[i].REPS = s.auto_saved_reps[i];
  return true;
}

// After a run that ended by its rules: a repeat from the saved model when no
// pulse was found, a repeat without outlying end points, or the end.
resume end_checks() {
  deconv_state& s = deconv();
  if (s.auto_repeated == 0 && s.auto_ends_excluded == 0) {
    s.auto_saved_reps.clear();
    for (const data_point& p : points()) s.auto_saved_reps.push_back(p.REPS);
  }
  if (model().INTEGER(3) == 0 && s.auto_repeated == 0) {
    model() = s.auto_saved_record;
    s.auto_repeated = 1;
    write_log_block({" No secretion events located!", " So repeat the analysis once!"});
    return start_automatic_run();
  }
  if (outlier_count() > 0 && s.auto_ends_excluded == 0 && exclude_outlying_end_points(points(), outlier_flags())) {
    s.auto_ends_excluded = 1;
    s.auto_repeated = 0;
    write_log_block({" First/Last points are outliers !", " So, the analysis was repeated without them!"});
    return start_automatic_run();
  }
  const bool restored = restore_excluded_end_points();
  s.auto_repeated = 0;
  s.auto_ends_excluded = 0;
  return restored ? resume::kRefresh : resume::kLoopHead;
}

resume end_cycle(bool with_end_checks) {
  deconv_state& s = deconv();
  s.quillotan_stage = 0;
  std::string summary;
  FIT_RESIDUAL_TESTS(s.listing, model(), points(), summary);
  APPEND_FILE_TO_LOG(s.listing);
  return with_end_checks ? end_checks() : resume::kLoopHead;
}

// The stage rules, in their order; nullopt when none holds.
std::optional<resume> apply_stage_rules() {
  const deconv_state& s = deconv();
  const int nPk = model().INTEGER(3);
  const bool no_pulse_kept = nPk <= s.last_pulse_count;
  const bool parameters_reach_points = quillotan_parameters_reach_points(nPk, s.valid_points);
  const int stage = s.quillotan_stage;
  if (stage == 2 && s.auto_fit_half_life == 0 && s.auto_fit_sd == 0) return end_cycle(true);
  if (stage == 1 && (no_pulse_kept || parameters_reach_points)) return enter_stage_two();
  if (stage == 3 && no_pulse_kept) return end_cycle(true);
  if (stage == 3 && parameters_reach_points) return end_cycle(false);
  return std::nullopt;
}

// The point in use with the largest PPI value (the first of equal ones),
// or -1 when there is none or that value is not above 0.
int candidate_point() {
  const std::vector<data_point>& p = points();
  int best = -1;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].REPS >= 1 && (best < 0 || p[i].FX4 > p[static_cast<std::size_t>(best)].FX4)) best = static_cast<int>(i);
  }
  return best >= 0 && p[static_cast<std::size_t>(best)].FX4 > 0.0f ? best : -1;
}

// The point whose time is nearest to t, in use or not (the first of equal
// distances).
int nearest_point(float t) {
  const std::vector<data_point>& p = points();
  int nearest = 0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (std::fabs(p[i].X - t) < std::fabs(p[static_cast<std::size_t>(nearest)].X - t)) nearest = static_cast<int>(i);
  }
  return nearest;
}

int fitted_parameter_count(const data_set_record& r, int np) {
  int n = 0;
  for (int k = 1; k <= np; ++k) n += r.FIT_FLAG(k) == 1 ? 1 : 0;
  return n;
}

resume refuse_start_at_first_point() {
  message_box(kButtonsOk, kIconInformation, "You should start with the Prelumen Option!", "Very Bad Initial Values");
  deconv().quillotan_stage = 0;
  return resume::kRefresh;
}

// The added pulse left more fitted parameters than points in use: it goes
// again and the analysis stops, its listing holding only the reason.
resume stop_at_parameter_limit() {
  deconv_state& s = deconv();
  if (!s.automatic_replayed) {
    message_box(kButtonsOk, kIconExclamation,
                "The number of parameters exceeds the number of\rvalid data points. The analysis was aborted!",
                "Warning!");
  }
  write_log_block({"The number of parameters exceeds the number of valid data points.", "The analysis was aborted!"});
  model().INTEGER(3) -= 1;
  s.grid_rows = pulse_model_parameter_count(model());
  set_grid_rows(kGrid, s.grid_rows);
  s.quillotan_stage = 0;
  write_file_atomically(s.listing, parameter_limit_listing(), kListingDurability);
  return resume::kLoopHead;
}

// The new pulse's log height goes down in steps while it makes the fit
// worse than V0, to -3 at the lowest.
void search_height(int p, float V0) {
  float V1 = model_variance();
  double& log_height = model().ANSWER(height_row(p));
  while (V1 > V0) {
    log_height -= kHeightSearchStep;
    if (!(log_height > kLowestSearchedLogHeight)) break;
    V1 = model_variance();
  }
}

// A pulse at the candidate point c, its height from the residual at the
// point nearest to where its concentration peaks; then a Calculate.
resume add_pulse(int c, float V0) {
  deconv_state& s = deconv();
  data_set_record& r = model();
  if (c == 0 && r.INTEGER(3) == 0 && !s.automatic_replayed) return refuse_start_at_first_point();
  const data_point& candidate = points()[static_cast<std::size_t>(c)];
  const data_point& reference = points()[static_cast<std::size_t>(nearest_point(candidate.X + r.REAL(1)))];
  const int pulse = ++r.INTEGER(3);
  r.ANSWER(position_row(pulse)) = candidate.X;
  const double H = std::fabs(static_cast<double>(reference.Y - reference.FX1) * r.ANSWER(3) * kQuillotanHeightFactor /
                             static_cast<double>(mean_half_life(r)));
  r.ANSWER(height_row(pulse)) = std::isfinite(H) && H > 0.0 ? std::log10(H) : kLogHeightWithoutResidual;
  s.grid_rows = pulse_model_parameter_count(r);
  count_valid_points();
  r.FIT_FLAG(position_row(pulse)) = 1;
  r.FIT_FLAG(height_row(pulse)) = 1;
  REFRESH_PARAMETER_GRID();
  show_row_labels();
  if (fitted_parameter_count(r, s.grid_rows) >= s.valid_points) return stop_at_parameter_limit();
  search_height(pulse, V0);
  SORT_PEAKS_BY_POSITION(r);
  return calculate_step();
}

bool room_for_a_pulse() { return pulse_model_parameter_count(model()) + 2 <= kAnswerRows; }

}  // namespace

resume start_automatic_run() {
  deconv_state& s = deconv();
  data_set_record& r = model();
  s.cycle_running = true;
  show_triage_settings();
  r.FIT_ALL_HEIGHTS = 1;
  r.FIT_ALL_POSITIONS = 1;
  if (r.INTEGER(1) <= 0) set_default_pulse_model(r, points());
  r.INTEGER(2) = kFirstHalfLifeRow;
  r.INTEGER(4) = 2 * r.INTEGER(1) + 3;
  s.grid_rows = pulse_model_parameter_count(r);
  count_valid_points();
  const float first_y = points().empty() ? 0.0f : points()[0].Y;
  if (!(r.ANSWER(1) > 0.0) && s.auto_fit_basal == 1) r.ANSWER(1) = std::max(first_y, kLowestStartingBasal);
  if (r.ANSWER(1) < 0.0 && s.auto_fit_basal == 0) r.ANSWER(1) = 0.0;
  r.FIT_FLAG_TABLE.fill(0);
  r.FIT_FLAG(1) = s.auto_fit_basal;
  REFRESH_PARAMETER_GRID();
  show_row_labels();
  fit_basal_secretion_alone();
  if (s.model_error != 0) return model_error_at_start();
  r.FIT_FLAG(2) = 1;
  if (!(r.ANSWER(2) > 0.0) && !points().empty()) {
    const auto by_concentration = [](const data_point& a, const data_point& b) { return a.Y < b.Y; };
    r.ANSWER(2) = std::max_element(points().begin(), points().end(), by_concentration)->Y;
  }
  for (int k = r.INTEGER(4); k <= s.grid_rows; ++k) r.FIT_FLAG(k) = 1;
  REFRESH_PARAMETER_GRID();
  s.quillotan_stage = 1;
  s.last_pulse_count = -1;
  return calculate_step();
}

resume automatic_pass() {
  deconv_state& s = deconv();
  for (;;) {
    if (s.fit_abort != 0) {
      s.quillotan_stage = 0;
      WRITE_LOG_LINE("Aborted by the user");
      show_fit_aborted();
      return resume::kRefresh;
    }
    set_cursor_shape(CursorShape::kHourglass);
    if (s.quillotan_stage >= 2 && hold_within_physical_limits(model(), points())) {
      put_fit_flag_boxes();
      return calculate_step();
    }
    if (const std::optional<resume> next = apply_stage_rules()) return *next;
    if (s.quillotan_stage == 2) s.quillotan_stage = 3;
    s.last_pulse_count = model().INTEGER(3);
    if (!points().empty() && points()[0].FX4 < 0.0f) {
      s.quillotan_stage = 0;
      return resume::kLoopHead;
    }
    PULSE_MODEL_CURVE(points(), model(), s.model_error);
    COMPUTE_PPI_LAG(points(), model(), s.model_error);
    const float V0 = model_variance();
    const int c = candidate_point();
    // A model that fills the answer table takes no more pulses: the search
    // ends as when no candidate is left.
    if (c >= 0 && room_for_a_pulse()) return add_pulse(c, V0);
    s.last_pulse_count = model().INTEGER(3);
  }
}

bool leave_automatic_cycle() {
  deconv_state& s = deconv();
  if (!s.cycle_running) return false;
  s.cycle_running = false;
  set_cursor_shape(CursorShape::kArrow);
  return restore_excluded_end_points();
}

bool quillotan_parameters_reach_points(int nPk, int valid_points) { return 2 * (nPk + 4) > valid_points; }

bool exclude_outlying_end_points(std::span<data_point> points, const std::vector<bool>& outlier) {
  if (points.empty() || outlier.size() != points.size()) return false;
  bool excluded = false;
  for (std::size_t i = points.size(); i >= 1 && outlier[i - 1] && points[i - 1].Y > points[i - 1].FX1; --i) {
    points[i - 1].REPS = 0;
    excluded = true;
  }
  if (outlier[0] && points[0].Y < points[0].FX1) {
    points[0].REPS = 0;
    excluded = true;
  }
  return excluded;
}

bool hold_within_physical_limits(data_set_record& r, std::span<const data_point> points) {
  bool held = false;
  // The parameter goes to the nearest limit and is held there.
  const auto limit = [&](int k, double lowest, double highest) {
    const double value = std::isnan(r.ANSWER(k)) ? lowest : std::clamp(r.ANSWER(k), lowest, highest);
    if (value == r.ANSWER(k)) return;
    r.ANSWER(k) = value;
    r.FIT_FLAG(k) = 0;
    held = true;
  };
  const double span = points.size() < 2 ? 0.0 : static_cast<double>(points.back().X - points.front().X);
  const double shortest = std::max(span, 1.0) * kShortestHalfLifeShare;
  limit(1, 0.0, std::numeric_limits<double>::max());
  const int nHL = std::clamp(r.INTEGER(1), 1, kMaxEliminationComponents);
  const int kHL = r.INTEGER(2);
  double first_fraction = 1.0, mean_half_life = 0.0;
  for (int j = 2; j <= nHL; ++j) {
    limit(kHL + 2 * j - 3, 0.0, 1.0);
    first_fraction -= r.ANSWER(kHL + 2 * j - 3);
  }
  if (first_fraction < 0.0) limit(kHL + 1, 0.0, r.ANSWER(kHL + 1) + first_fraction);
  first_fraction = std::max(first_fraction, 0.0);
  for (int j = 1; j <= nHL; ++j) {
    limit(kHL + 2 * j - 2, shortest, std::max(span, shortest));
    mean_half_life += (j == 1 ? first_fraction : r.ANSWER(kHL + 2 * j - 3)) * r.ANSWER(kHL + 2 * j - 2);
  }
  limit(3, shortest * kShortestHalfLifeShare, std::max(mean_half_life, shortest * kShortestHalfLifeShare));
  return held;
}

std::string automatic_status_code() {
  const deconv_state& s = deconv();
  return std::to_string(s.auto_repeated) + std::to_string(s.auto_ends_excluded) + "0" +
         std::to_string(s.quillotan_stage);
}

}  // namespace tervalix
