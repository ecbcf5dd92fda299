// The automatic Quillotan analysis: the start of a run (the model prepared
// from the settings, the basal secretion fitted alone), the passes (stage
// rules; a pulse added at the point whose weighted residuals look most like
// a secretion event, its height searched, then a Calculate), the ends of the
// cycle with the residual tests and the listing copied into the log, and the
// end checks that repeat the analysis once when no event was found and once
// without outlying end points. Its state lives in one run; it shows through
// the display hooks, returns its log lines and failures with its result,
// hands its listing and answer file to its outputs and draws from the
// generator it is given.
#include "deconv/core/quillotan_cycle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <sstream>

#include "deconv/core/deconv_calculation.h"
#include "deconv/core/deconv_model.h"
#include "deconv/core/deconv_report.h"
#include "deconv/core/peak_significance.h"
#include "deconv/core/peak_triage.h"
#include "model/core/fit_outliers.h"
#include "model/core/ppi_lag.h"
#include "model/core/pulse_model.h"
#include "model/core/residual_tests.h"
#include "numeric_text/ln2_constants.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

constexpr double kLogHeightWithoutResidual = -0.02;
constexpr double kHeightSearchStep = 0.25;
constexpr double kLowestSearchedLogHeight = -3.0;
constexpr float kLowestStartingBasal = 0.01f;
// The shortest half-life held, as a share of the data's time span; the
// narrowest SD is the same share of that.
constexpr double kShortestHalfLifeShare = 1.0E-3;
// The results graph tests outliers only when the first point's FX1 is at
// least this: below it the model gave no curve.
constexpr float kLowestModelCurve = -1.0E25f;

// The fractions-weighted mean of the model's half-lives, in single
// precision: component 1 takes the fraction the others leave.
float mean_half_life(const data_set_record& r) {
  pulse_model_layout layout = const_pulse_model_view(r).layout();
  layout.nHL = std::clamp(layout.nHL, 1, kMaxEliminationComponents);
  const std::array<float, kMaxEliminationComponents> fraction = elimination_fractions(layout, r);
  float mean = 0.0f;
  for (int c = 1; c <= layout.nHL; ++c)
    mean += fraction[c - 1] * static_cast<float>(r.ANSWER(layout.half_life_index(c)));
  return mean;
}

int fitted_parameter_count(const data_set_record& r, int np) {
  int n = 0;
  for (int k = 1; k <= np; ++k) n += r.FIT_FLAG(k) == 1 ? 1 : 0;
  return n;
}

// One automatic analysis: its stage (0 when no cycle runs), the pulse count
// noted before the last pulse was added, the repeat flags, the model it
// started from, the replicate counts saved before end points are excluded
// and the outliers of the last refresh.
class automatic_analysis {
 public:
  automatic_analysis(deconv_work& series, const quillotan_settings& settings, const calculation_observer& hooks,
                     const fit_outputs& files, random_generator& random)
      : series_(series), settings_(settings), hooks_(hooks), files_(files), random_(random),
        saved_record_(series.record) {}

  quillotan_result run() {
    for (bool going = start_run(); going;) going = pass();
    // Ended on the model whose fits with values held within their physical
    // limits were all refused: it stands beyond the limits the analysis
    // holds it to, and is no result.
    if (result_.results && held_before_from_this_model()) {
      end_without_result(" The fits with the values held within their physical limits were refused:",
                         " the model stands beyond those limits.");
    }
    if (result_.ends_excluded == 1) restore_excluded_end_points();
    if (hooks_.busy) hooks_.busy(false);
    return result_;
  }

 private:
  data_set_record& model() { return series_.record; }
  pulse_model_view parameters() { return pulse_model_view(series_.record); }
  std::span<data_point> points() { return series_.points; }

  int valid_points() {
    return static_cast<int>(std::count_if(points().begin(), points().end(), [](const data_point& p) { return p.REPS > 0; }));
  }

  void show_text(fit_report kind, const std::string& text) {
    report(hooks_, kind, text);
  }
  void log(const std::string& line) {
    add_log_line(result_.notices, line);
    deliver_notices();
  }
  // A Calculate step's notices after those of the analysis so far.
  void take_notices(calculation& c) {
    result_.notices.insert(result_.notices.end(), c.notices.begin(), c.notices.end());
    c.notices.clear();
    deliver_notices();
  }
  // The notices so far to the observer that takes them as they come, so that
  // a long analysis's log grows as it goes (and is whole up to where a signal
  // or a crash stopped it); without one they stay in the result.
  void deliver_notices() {
    if (hooks_.notices_ready) hooks_.notices_ready(result_.notices);
  }
  void write_log_block(std::initializer_list<const char*> lines) {
    log("");
    for (const char* line : lines) log(line);
    log("");
  }

  // The grid: its row count, the fit flags and the values.
  void show_grid() {
    for (model_shown what : {model_shown::kRows, model_shown::kFlags, model_shown::kValues})
      notify(hooks_, series_, what);
  }

  calculation step_calculation() {
    return {series_, hooks_, files_, {0, true, settings_.triage_p, stage_, &tests_},
            abort_, evaluations_, random_, fit_depth::kCycle, last_fit_};
  }

  // The working model evaluated with its statistics shown; returns the
  // variance (kept from before when the statistics are not defined).
  float model_variance() {
    const fit_quality quality = evaluate_working_model(series_);
    if (quality.defined) show_fit_status(hooks_, {.quality = quality});
    return model().REAL(kFitVarianceReal);
  }

  // What follows every Calculate: quick arrays and grid afresh, the model
  // evaluated with its PPI values, the outliers (and their count) renewed,
  // and the results graph.
  void refresh() {
    series_.quick = make_quick_arrays(points());
    series_.grid_rows = pulse_model_parameter_count(model());
    show_grid();
    show_fit_quality(series_, hooks_);
    COMPUTE_PPI_LAG(points(), model(), series_.model_error_flag);
    if (!points().empty() && points()[0].FX1 >= kLowestModelCurve) {
      outliers_ = fit_outliers(points());
      model().INTEGER(kOutlierCountInteger) = static_cast<int>(std::count(outliers_.begin(), outliers_.end(), true));
    }
    notify(hooks_, series_, model_shown::kGraph);
  }

  // The fits and tests of one Calculate; false when the analysis ends.
  bool calculate() {
    calculation c = step_calculation();
    // Automatic triage asks nothing.
    triage_before_fit(c);
    log_calculate_heading(c);
    result_.calculated = true;
    fit_outcome_kind ended = fit_outcome_kind::kFitted;
    const calculation_end end = fit_and_test(c, ended).end;
    take_notices(c);
    switch (end) {
      case calculation_end::kFitCancelled:
        stage_ = 0;
        result_.end = quillotan_end::kCancelled;
        return false;
      case calculation_end::kTestCancelled:
        return true;  // the next pass ends the analysis
      case calculation_end::kFailed:
        return end_without_result(" The analysis stopped: a fit's results could not be written, or its",
                                  " significance test stopped on a failure.");
      case calculation_end::kFinished:
        break;
    }
    if (ended == fit_outcome_kind::kRefused) return keep_last_fit();
    result_.results = true;
    result_.unconverged_model.clear();
    if (ended == fit_outcome_kind::kNotConverged) result_.unconverged_model = calculated_model_key(model());
    last_fit_ = model();
    return true;
  }

  // The analysis ends without results to store, the log and the listing
  // saying why.
  bool end_without_result(const char* why, const char* more) {
    stage_ = 0;
    result_.end = quillotan_end::kFailed;
    result_.results = false;
    const std::string text = std::string(why) + "\n" + more + "\n The analysis has no result to store.";
    write_log_block({why, more, " The analysis has no result to store."});
    files_.add_to_listing("\n" + text + "\n");
    return false;
  }

  // A refused fit leaves the model it started from, which no fit produced:
  // the analysis goes on from the last fit it made, which its results are.
  bool keep_last_fit() {
    if (!last_fit_) return true;
    take_model(*last_fit_);
    result_.results = true;
    return true;
  }

  // Every step of the cycle shows the status code and runs a Calculate,
  // then the refresh; false when the analysis ends.
  bool calculate_step() {
    before_calculate_ = model();
    show_text(fit_report::kAutomaticStatus, quillotan_status_code(result_.repeated, result_.ends_excluded, stage_));
    result_.results = false;
    for (fit_report kind : {fit_report::kQuality, fit_report::kProgress}) show_text(kind, std::string(26, ' '));
    const std::string unfittable = unfittable_points_text(points());
    bool going = false;
    if (unfittable.empty()) {
      going = calculate();
    } else {
      stage_ = 0;
      log(unfittable);
      add_failure(result_.notices, {.kind = calculation_failure_kind::kNothingToFit, .reason = unfittable});
      deliver_notices();
      result_.end = quillotan_end::kNotFittable;
    }
    refresh();
    return going;
  }

  // The start of a run: the model prepared from the settings (basal fitted
  // alone when asked), stage 1, and the first Calculate.
  bool start_run() {
    hold_lines_.clear();
    tests_ = {};
    long_half_life_kept_ = false;
    held_from_.reset();
    data_set_record& r = model();
    const pulse_model_view m = parameters();
    r.FIT_ALL_HEIGHTS = 1;
    r.FIT_ALL_POSITIONS = 1;
    if (m.nHL() <= 0) set_default_pulse_model(r, points());
    m.kHL() = kFirstHalfLifeParameter;
    m.kPk() = first_pulse_parameter(m.nHL());
    series_.grid_rows = pulse_model_parameter_count(r);
    const float first_y = points().empty() ? 0.0f : points()[0].Y;
    if (!(m.basal() > 0.0) && settings_.fit_basal == 1) m.basal() = std::max(first_y, kLowestStartingBasal);
    if (m.basal() < 0.0 && settings_.fit_basal == 0) m.basal() = 0.0;
    r.FIT_FLAG_TABLE.fill(0);
    m.fit_flag(kBasalParameter) = settings_.fit_basal;
    show_grid();
    abort_ = 0;
    if (settings_.fit_basal == 1) {
      calculation c = step_calculation();
      fit_calculation_model(c);
      take_notices(c);
    }
    if (series_.model_error_flag != 0) return model_error_at_start();
    m.fit_flag(kStartConcentrationParameter) = 1;
    if (!(m.start_concentration() > 0.0) && !points().empty()) {
      const auto by_concentration = [](const data_point& a, const data_point& b) { return a.Y < b.Y; };
      m.start_concentration() = std::max_element(points().begin(), points().end(), by_concentration)->Y;
    }
    for (int k = m.kPk(); k <= series_.grid_rows; ++k) m.fit_flag(k) = 1;
    show_grid();
    stage_ = 1;
    last_pulse_count_ = -1;
    return calculate_step();
  }

  bool model_error_at_start() {
    show_fit_status(hooks_, {.is = fit_status::what::kModelError});
    show_text(fit_report::kProgress, std::string(26, ' '));
    log("Decon ERROR");
    stage_ = 0;
    result_.end = quillotan_end::kModelError;
    return false;
  }

  // Stage 2: the secretion SD and the elimination (the fractions when there
  // are several half-lives; the half-lives themselves stay fixed) released as
  // the settings ask.
  bool enter_stage_two() {
    stage_ = 2;
    const pulse_model_view m = parameters();
    const int nHL = m.nHL();
    // The SD of the pulses is fitted only with a pulse to fit it by.
    m.fit_flag(kSDParameter) = m.nPk() > 0 ? settings_.fit_sd : 0;
    if (nHL == 1) {
      m.fit_flag(m.half_life_index(1)) = settings_.fit_half_life;
    } else {
      for (int j = 1; j <= nHL; ++j) m.fit_flag(m.half_life_index(j)) = 0;
      for (int j = 2; j <= nHL; ++j) m.fit_flag(m.fraction_index(j)) = settings_.fit_half_life;
    }
    notify(hooks_, series_, model_shown::kFlags);
    return calculate_step();
  }

  // A model with its parameters held within their limits made the working
  // model: its row count, grid and flags shown.
  void take_model(const data_set_record& held) {
    model() = held;
    series_.grid_rows = pulse_model_parameter_count(held);
    show_grid();
  }

  // A fit that took parameters beyond their physical limits is followed by
  // a Calculate with them held at their limits and one with them held at
  // their values before that fit, and the analysis goes on from the one that
  // fits better (the smaller variance; the last Calculate is made again when
  // it was the first). Held at its limit a half-life as long as the series
  // follows a drifting basal secretion with a few steps; held where it was,
  // it keeps the pulses that a half-life running away with a basal
  // secretion below 0 would have merged into such steps.
  bool calculate_held(const data_set_record& at_limits) {
    data_set_record held_before = model();
    hold_within_physical_limits(held_before, points(), before_calculate_);
    take_model(at_limits);
    if (!calculate_step()) return false;
    if (held_before.ANSWER_TABLE == at_limits.ANSWER_TABLE) return true;
    const data_set_record limits_fit = model();
    take_model(held_before);
    if (!calculate_step()) return false;
    if (!(limits_fit.REAL(kFitVarianceReal) < model().REAL(kFitVarianceReal))) return true;
    take_model(limits_fit);
    return calculate_step();
  }

  // The holds of the run, for the listing after its model.
  std::string hold_listing_text() const {
    std::string text = "\n Parameters held within their physical limits after a fit:\n";
    for (const std::string& line : hold_lines_) text += line + "\n";
    return text;
  }

  // A half-life longer than the data's span is possible, unlike the other
  // values held: when it is the only value held, the fit that took it is
  // kept if it fits better than those held within the span, and flagged.
  bool calculate_held_or_long(const data_set_record& at_limits, const std::vector<std::string>& held) {
    data_set_record possible = model();
    const bool only_long_half_lives = !hold_within_physical_limits(possible, points(), model(), nullptr, false);
    const data_set_record fitted = model();
    if (!calculate_held(at_limits)) return false;
    const bool keep_long = only_long_half_lives && fitted.REAL(kFitVarianceReal) < model().REAL(kFitVarianceReal);
    for (const std::string& line : held) {
      hold_lines_.push_back(line + (keep_long ? ": LONGER THAN THE SPAN, kept as it fits better" : ": held"));
    }
    if (!keep_long) return true;
    long_half_life_kept_ = true;
    take_model(fitted);
    return calculate_step();
  }

  // Calculates with the values held that were all refused leave the last
  // fit, the model the hold was made from: holding it again would repeat
  // them without end, so the cycle goes on from it as it stands.
  bool held_before_from_this_model() const {
    return held_from_ && held_from_->ANSWER_TABLE == series_.record.ANSWER_TABLE &&
           held_from_->FIT_FLAG_TABLE == series_.record.FIT_FLAG_TABLE;
  }

  void restore_excluded_end_points() {
    if (saved_reps_.size() != points().size()) return;
    for (std::size_t i = 0; i < points().size(); ++i) points()[i].REPS = saved_reps_[i];
  }

  // After a run that ended by its rules: a repeat from the saved model when no
  // pulse was found, a repeat without outlying end points, or the end.
  bool end_checks() {
    if (result_.repeated == 0 && result_.ends_excluded == 0) {
      saved_reps_.clear();
      for (const data_point& p : points()) saved_reps_.push_back(p.REPS);
    }
    if (parameters().nPk() == 0 && result_.repeated == 0) {
      model() = saved_record_;
      result_.repeated = 1;
      write_log_block({" No secretion events located!", " So repeat the analysis once!"});
      return start_run();
    }
    const bool outliers = std::find(outliers_.begin(), outliers_.end(), true) != outliers_.end();
    if (outliers && result_.ends_excluded == 0 && exclude_outlying_end_points(points(), outliers_)) {
      result_.ends_excluded = 1;
      result_.repeated = 0;
      write_log_block({" First/Last points are outliers !", " So, the analysis was repeated without them!"});
      return start_run();
    }
    if (result_.ends_excluded == 1) restore_excluded_end_points();
    result_.repeated = 0;
    result_.ends_excluded = 0;
    return false;
  }

  bool end_cycle(bool with_end_checks) {
    stage_ = 0;
    std::string summary;
    if (!hold_lines_.empty()) files_.add_to_listing(hold_listing_text());
    std::ostringstream tests;
    if (FIT_RESIDUAL_TESTS(tests, model(), points(), summary) == 0) files_.add_to_listing(tests.str());
    log_listing(result_.notices, files_);
    deliver_notices();
    return with_end_checks && end_checks();
  }

  // The stage rules, in their order; nullopt when none holds.
  std::optional<bool> apply_stage_rules() {
    const int nPk = parameters().nPk();
    const bool no_pulse_kept = nPk <= last_pulse_count_;
    const bool parameters_reach_points = quillotan_parameters_reach_points(nPk, valid_points());
    const bool nothing_released = settings_.fit_half_life == 0 && settings_.fit_sd == 0;
    if (stage_ == 2 && nothing_released) return end_cycle(true);
    if (stage_ == 1 && (no_pulse_kept || parameters_reach_points)) return enter_stage_two();
    if (stage_ == 3 && no_pulse_kept) return end_cycle(true);
    if (stage_ == 3 && parameters_reach_points) return end_cycle(false);
    return std::nullopt;
  }

  // The point in use with the largest PPI value (the first of equal ones),
  // or -1 when there is none or that value is not above 0.
  int candidate_point() {
    const std::span<data_point> p = points();
    int best = -1;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i].REPS >= 1 && (best < 0 || p[i].FX4 > p[static_cast<std::size_t>(best)].FX4)) best = static_cast<int>(i);
    }
    return best >= 0 && p[static_cast<std::size_t>(best)].FX4 > 0.0f ? best : -1;
  }

  // The point whose time is nearest to t, in use or not (the first of equal
  // distances).
  int nearest_point(float t) {
    const std::span<data_point> p = points();
    int nearest = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
      if (std::fabs(p[i].X - t) < std::fabs(p[static_cast<std::size_t>(nearest)].X - t)) nearest = static_cast<int>(i);
    }
    return nearest;
  }

  // The added pulse left more fitted parameters than points in use: it goes
  // again and the analysis stops, its listing holding only the reason.
  bool stop_at_parameter_limit() {
    write_log_block({"The number of parameters exceeds the number of valid data points.", "The analysis was aborted!"});
    parameters().nPk() -= 1;
    series_.grid_rows = pulse_model_parameter_count(model());
    notify(hooks_, series_, model_shown::kRows);
    stage_ = 0;
    files_.rewrite_listing(parameter_limit_listing());
    result_.end = quillotan_end::kParameterLimit;
    return false;
  }

  // The new pulse's log height goes down in steps while it makes the fit
  // worse than V0, to -3 at the lowest.
  void search_height(int p, float V0) {
    float V1 = model_variance();
    double& log_height = parameters().log_height(p);
    while (V1 > V0) {
      log_height -= kHeightSearchStep;
      if (!(log_height > kLowestSearchedLogHeight)) break;
      V1 = model_variance();
    }
  }

  // A pulse at the candidate point c, its height from the residual at the
  // point nearest to where its concentration peaks; then a Calculate.
  bool add_pulse(int c, float V0) {
    data_set_record& r = model();
    const pulse_model_view m = parameters();
    if (c == 0 && m.nPk() == 0 && !settings_.replayed) {
      stage_ = 0;
      result_.end = quillotan_end::kVeryBadInitialValues;
      return false;
    }
    const data_point& candidate = points()[static_cast<std::size_t>(c)];
    const data_point& reference = points()[static_cast<std::size_t>(nearest_point(candidate.X + r.REAL(kPpiLagReal)))];
    const int pulse = ++m.nPk();
    m.position(pulse) = candidate.X;
    const double H = std::fabs(static_cast<double>(reference.Y - reference.FX1) * m.SD() * kQuillotanHeightFactor /
                               static_cast<double>(mean_half_life(r)));
    m.log_height(pulse) = std::isfinite(H) && H > 0.0 ? std::log10(H) : kLogHeightWithoutResidual;
    series_.grid_rows = pulse_model_parameter_count(r);
    m.fit_flag(m.position_index(pulse)) = 1;
    m.fit_flag(m.log_height_index(pulse)) = 1;
    show_grid();
    if (fitted_parameter_count(r, series_.grid_rows) >= valid_points()) return stop_at_parameter_limit();
    search_height(pulse, V0);
    SORT_PEAKS_BY_POSITION(r);
    return calculate_step();
  }

  // One pass: the stage rules, then a pulse added at the best candidate point
  // and a Calculate, or the end of the cycle with its residual tests and end
  // checks. False when the analysis ends.
  bool pass() {
    for (;;) {
      if (abort_ != 0) {
        stage_ = 0;
        log("Aborted by the user");
        show_fit_aborted(hooks_);
        result_.end = quillotan_end::kCancelled;
        return false;
      }
      if (hooks_.busy) hooks_.busy(true);
      if (stage_ >= 2 && !held_before_from_this_model()) {
        // Judged against itself, a value beyond its limits goes to the limit.
        data_set_record at_limits = model();
        std::vector<std::string> held;
        if (hold_within_physical_limits(at_limits, points(), model(), &held, !long_half_life_kept_)) {
          held_from_ = model();
          return calculate_held_or_long(at_limits, held);
        }
      }
      if (const std::optional<bool> next = apply_stage_rules()) return *next;
      if (stage_ == 2) stage_ = 3;
      last_pulse_count_ = parameters().nPk();
      if (!points().empty() && points()[0].FX4 < 0.0f) {
        stage_ = 0;
        result_.end = quillotan_end::kNoPpi;
        return false;
      }
      PULSE_MODEL_CURVE(points(), model(), series_.model_error_flag);
      COMPUTE_PPI_LAG(points(), model(), series_.model_error_flag);
      const float V0 = model_variance();
      const int c = candidate_point();
      // A model that fills the answer table takes no more pulses: the search
      // ends as when no candidate is left.
      if (c >= 0 && quillotan_room_for_a_pulse(model())) return add_pulse(c, V0);
      last_pulse_count_ = parameters().nPk();
    }
  }

  deconv_work& series_;
  const quillotan_settings& settings_;
  const calculation_observer& hooks_;
  const fit_outputs& files_;
  random_generator& random_;
  data_set_record saved_record_;
  data_set_record before_calculate_;  // the model as the last Calculate step found it
  std::optional<data_set_record> last_fit_;  // the model of the last fit made
  std::optional<data_set_record> held_from_;  // the model the last hold of values was made from
  std::vector<int> saved_reps_;
  std::vector<bool> outliers_;
  std::vector<std::string> hold_lines_;  // the parameters held at limits in this run
  pulse_test_memory tests_;              // what the significance tests of this run learnt
  bool long_half_life_kept_ = false;     // a half-life above the span fitted better, and stays free
  int stage_ = 0;
  int last_pulse_count_ = 0;
  int abort_ = 0;
  int evaluations_ = 0;
  quillotan_result result_;
};

}  // namespace

quillotan_result run_quillotan(deconv_work& series, const quillotan_settings& settings,
                               const calculation_observer& hooks, const fit_outputs& files, random_generator& random) {
  return automatic_analysis(series, settings, hooks, files, random).run();
}

std::string quillotan_status_code(int repeated, int ends_excluded, int stage) {
  return std::to_string(repeated) + std::to_string(ends_excluded) + "0" + std::to_string(stage);
}

bool quillotan_parameters_reach_points(int nPk, int valid_points) { return 2 * (nPk + 4) > valid_points; }

bool quillotan_room_for_a_pulse(const data_set_record& r) { return pulse_model_parameter_count(r) + 2 <= kAnswerRows; }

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

bool hold_within_physical_limits(data_set_record& r, std::span<const data_point> points,
                                 const data_set_record& before, std::vector<std::string>* held_lines,
                                 bool hold_long_half_lives) {
  bool held = false;
  pulse_model_layout layout;
  const pulse_model_view model(r);
  layout.nHL = std::clamp(model.nHL(), 1, kMaxEliminationComponents);
  layout.kHL = model.kHL();
  const std::vector<std::string> labels = pulse_model_labels(layout);
  const auto note = [&](int k, double limit) {
    if (held_lines == nullptr || k < 1 || k > static_cast<int>(labels.size())) return;
    held_lines->push_back(" " + trim(labels[static_cast<std::size_t>(k - 1)]) + " fitted " +
                          trim(REAL_TO_TEXT(static_cast<float>(r.ANSWER(k)))) + " passed its limit " +
                          trim(REAL_TO_TEXT(static_cast<float>(limit))));
  };
  // The parameter goes back to its value before the fit when that was within
  // the limits, else to the nearest limit, and is held there.
  const auto limit = [&](int k, double lowest, double highest) {
    if (!std::isnan(r.ANSWER(k)) && r.ANSWER(k) >= lowest && r.ANSWER(k) <= highest) return;
    note(k, r.ANSWER(k) > highest ? highest : lowest);
    const double earlier = before.ANSWER(k);
    const double value = earlier >= lowest && earlier <= highest ? earlier
                         : std::isnan(r.ANSWER(k))               ? lowest
                                                                 : std::clamp(r.ANSWER(k), lowest, highest);
    r.ANSWER(k) = value;
    r.FIT_FLAG(k) = 0;
    held = true;
  };
  const double span = points.size() < 2 ? 0.0 : static_cast<double>(points.back().X - points.front().X);
  const double shortest = std::max(span, 1.0) * kShortestHalfLifeShare;
  limit(kBasalParameter, 0.0, std::numeric_limits<double>::max());
  double first_fraction = 1.0, mean_half_life = 0.0;
  for (int j = 2; j <= layout.nHL; ++j) {
    limit(layout.fraction_index(j), 0.0, 1.0);
    first_fraction -= r.ANSWER(layout.fraction_index(j));
  }
  if (first_fraction < 0.0) limit(layout.fraction_index(2), 0.0, r.ANSWER(layout.fraction_index(2)) + first_fraction);
  first_fraction = std::max(first_fraction, 0.0);
  for (int j = 1; j <= layout.nHL; ++j) {
    limit(layout.half_life_index(j), shortest,
          hold_long_half_lives ? std::max(span, shortest) : std::numeric_limits<double>::max());
    const double fraction = j == 1 ? first_fraction : r.ANSWER(layout.fraction_index(j));
    mean_half_life += fraction * r.ANSWER(layout.half_life_index(j));
  }
  limit(kSDParameter, shortest * kShortestHalfLifeShare, std::max(mean_half_life, shortest * kShortestHalfLifeShare));
  return held;
}

}  // namespace tervalix
