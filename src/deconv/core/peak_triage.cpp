// Pulse triage: the range test, the coincidence test and the variance-of-fit
// test of the deconvolution driver's working model, with the questions they
// return and the log and listing lines they leave; and the small services
// that the pulse significance test shares with it (pulse removal, residual
// sums, questions and log lines through the display).
#include "deconv/core/peak_triage.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "deconv/core/deconv_model.h"
#include "deconv/core/deconv_report.h"
#include "deconv/core/f_quantile.h"
#include "model/core/pulse_model.h"

namespace tervalix {

namespace {

constexpr float kFirstGap = 1.0E30f;
constexpr double kTestedLogHeight = -10.0;
constexpr float kSignificantLevel = 0.95f;

// What the pass's tests decided.
enum class triage_pass_end { kFinish, kRestart, kNextTest, kAsk };

// The answer a resumed test takes, once: none when the test comes to its
// question afresh.
std::optional<pulse_answer> take(std::optional<pulse_answer>& answer) {
  std::optional<pulse_answer> taken = answer;
  answer.reset();
  return taken;
}

// The range test: pulses before X(1) - dx or after X(n) go.
triage_pass_end range_test(deconv_work& work, const calculation_observer& display, const fit_outputs& files,
                           int pass_flag, const pulse_test_settings& settings, pulse_triage& state,
                           std::optional<pulse_answer>& answer, triage_step& step) {
  const pulse_model_view pulses(work.record);
  const float dx = work.points[1].X - work.points[0].X;
  const float lo = work.points[0].X - dx;
  const float hi = work.points.back().X;
  for (; state.next_pulse <= pulses.nPk(); ++state.next_pulse) {
    const int p = state.next_pulse;
    const double position = pulses.position(p);
    if (position >= lo && position <= hi) continue;
    if (const std::optional<pulse_answer> given = take(answer)) {
      if (*given == pulse_answer::kCancel) return triage_pass_end::kFinish;
      if (*given == pulse_answer::kNo) continue;
    } else {
      step.log.push_back(pulse_range_log_line(lo, position, hi));
      select_grid_row(display, pulses.log_height_index(p));
      if (!settings.auto_triage) {
        step.question = pulse_question{pulse_question_kind::kOutOfRange, p, 0, position, 0.0, 0.0f, 0.0f,
                                       pass_flag == 0};
        return triage_pass_end::kAsk;
      }
    }
    step.log.push_back(pulse_outside_range_log_line(p));
    remove_pulse(work, display, p);
    files.add_to_listing(listing_line(pulse_outside_range_line(p)));
    state.result = 1;
    return triage_pass_end::kRestart;
  }
  return triage_pass_end::kNextTest;
}

// The coincidence test: the closest pair, when nearer than two sampling
// intervals, may be combined into one pulse at their height-weighted centre.
triage_pass_end coincidence_test(deconv_work& work, const calculation_observer& display, const fit_outputs& files,
                                 int pass_flag, pulse_triage& state, std::optional<pulse_answer>& answer,
                                 triage_step& step) {
  const pulse_model_view pulses(work.record);
  const float dx = work.points[1].X - work.points[0].X;
  float smallest = kFirstGap;
  int b = 0;
  for (int p = 2; p <= pulses.nPk(); ++p) {
    const float gap = static_cast<float>(pulses.position(p) - pulses.position(p - 1));
    if (gap < smallest) {
      smallest = gap;
      b = p;
    }
  }
  if (b == 0 || smallest >= dx + dx) return triage_pass_end::kNextTest;
  const int a = b - 1;
  const std::optional<pulse_answer> given = take(answer);
  if (!given) {
    select_grid_row(display, pulses.log_height_index(b));
    step.question = pulse_question{pulse_question_kind::kCoincident, b, a, pulses.position(b), pulses.position(a),
                                   0.0f, 0.0f, pass_flag == 0};
    return triage_pass_end::kAsk;
  }
  if (*given == pulse_answer::kCancel) return triage_pass_end::kFinish;
  if (*given == pulse_answer::kNo) return triage_pass_end::kNextTest;
  step.log.push_back(pulses_combined_log_line(a, b));
  const double Ha = std::pow(10.0, pulses.log_height(a));
  const double Hb = std::pow(10.0, pulses.log_height(b));
  pulses.position(a) = (Ha * pulses.position(a) + Hb * pulses.position(b)) / (Ha + Hb);
  pulses.log_height(a) = std::log10(std::fabs(Ha + Hb));
  remove_pulse(work, display, b);
  files.add_to_listing(listing_line(pulses_combined_line(b, a)));
  state.result = 1;
  return triage_pass_end::kFinish;
}

// Each pulse's level when its log height is set to -10 without a refit,
// lowest first.
std::vector<pulse_triage::level> variance_of_fit_levels(deconv_work& work) {
  const pulse_model_view pulses(work.record);
  int m = 0;
  const double SS = weighted_residual_sum(work.points, m);
  const double rho = residual_serial_correlation(work.points);
  const int nu2 = m - work.grid_rows;
  const auto saved = work.record.ANSWER_TABLE;
  std::vector<pulse_triage::level> table;
  for (int p = 1; p <= pulses.nPk(); ++p) {
    work.record.ANSWER_TABLE = saved;
    pulses.log_height(p) = kTestedLogHeight;
    PULSE_MODEL_CURVE(work.points, work.record, work.model_error_flag);
    int n = 0;
    const double SSp = weighted_residual_sum(work.points, n);
    table.push_back({pulse_removal_level(nu2, SSp, SS, rho), p});
  }
  for (std::size_t i = 0; i + 1 < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      if (table[j].level < table[i].level) std::swap(table[i], table[j]);
    }
  }
  work.record.ANSWER_TABLE = saved;
  PULSE_MODEL_CURVE(work.points, work.record, work.model_error_flag);
  return table;
}

// The variance-of-fit test: the least significant pulse may go.
triage_pass_end variance_of_fit_test(deconv_work& work, const calculation_observer& display,
                                     const pulse_test_settings& settings, pulse_triage& state,
                                     std::optional<pulse_answer>& answer, triage_step& step) {
  const pulse_model_view pulses(work.record);
  for (; state.next_level < state.levels.size(); ++state.next_level) {
    const pulse_triage::level& row = state.levels[state.next_level];
    if (row.level > kSignificantLevel) return triage_pass_end::kFinish;
    const int q = row.pulse;
    const float P = 1.0f - row.level;
    if (const std::optional<pulse_answer> given = take(answer)) {
      if (*given == pulse_answer::kCancel) return triage_pass_end::kFinish;
      if (*given == pulse_answer::kNo) continue;
    } else {
      select_grid_row(display, pulses.log_height_index(q));
      if (settings.auto_triage) {
        if (P < settings.triage_p) continue;
      } else {
        step.question =
            pulse_question{pulse_question_kind::kVarianceOfFit, q, 0, pulses.position(q), 0.0, P, 0.0f, true};
        return triage_pass_end::kAsk;
      }
    }
    if (settings.stage == 0) step.log.push_back(pulse_not_significant_log_line(q, P));
    remove_pulse(work, display, q);
    state.result = 1;
    return triage_pass_end::kFinish;
  }
  return triage_pass_end::kFinish;
}

// The tests of the triage from where the state stands, until a question or
// the end of the call.
void run_triage(deconv_work& work, const calculation_observer& display, const fit_outputs& files, int pass_flag,
                const pulse_test_settings& settings, pulse_triage& state, std::optional<pulse_answer>& answer,
                triage_step& step) {
  using at = pulse_triage::step;
  for (;;) {
    switch (state.at) {
      case at::kStart:
        if (const_pulse_model_view(work.record).nPk() <= 0) return;
        state.at = at::kPass;
        break;
      case at::kPass:
        select_grid_row(display, 1);
        SORT_PEAKS_BY_POSITION(work.record);
        show_working_model(work, display);
        // The range and coincidence tests take the sampling interval from
        // the first two points.
        state.at = settings.mode != 0 || work.points.size() < 2 ? at::kDone : at::kRange;
        state.next_pulse = 1;
        break;
      case at::kRange: {
        const triage_pass_end end = range_test(work, display, files, pass_flag, settings, state, answer, step);
        if (end == triage_pass_end::kAsk) return;
        if (end == triage_pass_end::kRestart) {
          state.at = at::kPass;
        } else if (end == triage_pass_end::kFinish || const_pulse_model_view(work.record).nPk() <= 1) {
          state.at = at::kDone;
        } else {
          state.at = settings.auto_triage ? (pass_flag == 0 ? at::kVarianceOfFit : at::kDone) : at::kCoincidence;
          if (state.at == at::kVarianceOfFit) state.levels = variance_of_fit_levels(work);
        }
        break;
      }
      case at::kCoincidence: {
        const triage_pass_end end = coincidence_test(work, display, files, pass_flag, state, answer, step);
        if (end == triage_pass_end::kAsk) return;
        state.at = end == triage_pass_end::kNextTest && pass_flag == 0 ? at::kVarianceOfFit : at::kDone;
        if (state.at == at::kVarianceOfFit) state.levels = variance_of_fit_levels(work);
        break;
      }
      case at::kVarianceOfFit:
        if (variance_of_fit_test(work, display, settings, state, answer, step) == triage_pass_end::kAsk) return;
        state.at = at::kDone;
        break;
      case at::kDone:
        return;
    }
  }
}

}  // namespace

void add_log_line(std::vector<calculation_notice>& notices, const std::string& line) {
  notices.push_back({calculation_notice::kind::kLog, line, {}});
}

void add_failure(std::vector<calculation_notice>& notices, calculation_failure failure) {
  notices.push_back({calculation_notice::kind::kFailure, "", std::move(failure)});
}

void select_grid_row(const calculation_observer& display, int row) {
  if (display.select_row) display.select_row(row);
}

// The F of the two sums measures the pulse against the fit's residual
// variance SS_with / nu2. While the automatic search has not yet placed
// every pulse, that variance holds the pulses still missing and lies far
// above the 1 of residuals weighted by their uncertainties: each pulse
// found is then judged against the others, and at a few points a pulse
// (the first of a series most of all) is never significant. The increase of
// the sum is therefore judged against the uncertainties too, as the
// chi-square of 2 degrees of freedom it is for residuals of variance 1
// (P = exp(-increase / 2)), and the larger level is taken. Those
// uncertainties are known, so the number of points does not widen that
// test as it widens F(2, nu2): at 20-minute sampling (nu2 near 25) F would
// ask an increase of 6.8 where the chi-square asks 6.0. The increase counts
// times (1 - rho) / (1 + rho) for residuals that follow each other from
// point to point: those of a slowly drifting basal secretion, whose sum a
// pulse lowers a great deal though no pulse is there. For a fit that holds
// with many points, rho is near 0 and both statistics are about the same.
// (1 - rho) / (1 + rho) is the share of independent residuals among them
// when rho is their lag-one correlation and each lag k has rho^k.
float pulse_removal_level(int nu2, double SS_without, double SS_with, double rho, bool* by_uncertainties) {
  const float level = F_PROBABILITY(2, nu2, pulse_removal_F(nu2, SS_without, SS_with));
  if (by_uncertainties != nullptr) *by_uncertainties = false;
  if (nu2 < 1) return level;
  rho = std::clamp(rho, 0.0, 0.999);  // a correlation of 1 would leave nothing to count
  const double half_increase = 0.5 * (SS_without - SS_with) * (1.0 - rho) / (1.0 + rho);
  // Within the levels F_PROBABILITY can give, so that the two compare alike.
  const float known = std::clamp(static_cast<float>(1.0 - std::exp(-half_increase)), kLowestFLevel, kHighestFLevel);
  if (by_uncertainties != nullptr) *by_uncertainties = known > level;
  return std::max(level, known);
}

double residual_serial_correlation(std::span<const data_point> points) {
  std::vector<float> r;
  for (const data_point& p : points) {
    if (p.REPS > 0) r.push_back((p.Y - p.FX1) / p.DY);
  }
  double squares = 0.0;
  for (float x : r) squares += static_cast<double>(x) * x;
  if (!(squares > 0.0)) return 0.0;
  double sum = 0.0;
  for (std::size_t lag = 1; lag < r.size(); ++lag) {
    double products = 0.0;
    for (std::size_t i = lag; i < r.size(); ++i) products += static_cast<double>(r[i - lag]) * r[i];
    if (!(products > 0.0)) break;
    sum += products / squares;
  }
  return sum / (1.0 + sum);
}

double weighted_residual_sum(std::span<const data_point> points, int& n) {
  double SS = 0.0;
  n = 0;
  for (const data_point& p : points) {
    if (p.REPS <= 0) continue;
    const float r = (p.Y - p.FX1) / p.DY;
    SS += r * r;
    ++n;
  }
  return SS;
}

void remove_pulse(deconv_work& work, const fit_observer& display, int p) {
  const pulse_model_view pulses(work.record);
  const int last = pulses.nPk();
  pulses.position(p) = pulses.position(last);
  pulses.log_height(p) = pulses.log_height(last);
  pulses.nPk() = last - 1;
  // The SD of the pulses goes with the last pulse: no fit can set it, and a
  // fit that frees it without a pulse is refused.
  if (pulses.nPk() == 0) pulses.fit_flag(kSDParameter) = 0;
  work.grid_rows -= 2;
  notify(display, work, model_shown::kRows);
}

void show_working_model(deconv_work& work, const fit_observer& display) {
  const fit_quality quality = evaluate_working_model(work);
  if (quality.defined) show_fit_status(display, {.quality = quality});
  notify(display, work, model_shown::kGraph);
}

triage_step TRIAGE_PEAKS(deconv_work& work, const calculation_observer& display, const fit_outputs& files,
                         int pass_flag, const pulse_test_settings& settings, pulse_triage& state,
                         std::optional<pulse_answer> answer) {
  triage_step step;
  run_triage(work, display, files, pass_flag, settings, state, answer, step);
  if (step.question || state.result == 0) return step;
  SORT_PEAKS_BY_POSITION(work.record);
  const fit_quality quality = evaluate_working_model(work);
  if (quality.defined) show_fit_status(display, {.quality = quality});
  step.result = 1;
  return step;
}

}  // namespace tervalix
