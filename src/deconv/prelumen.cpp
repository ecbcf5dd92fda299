// The Prelumen run: the five basal trials (each the concentrations less a
// share of the smallest counted one), their half-life searches, the trial
// stage that resets the model, locates the events in the deconvolved
// concentrations and fits baseline, heights and positions, the choice of the
// best-scoring trial, the settings every full run ends with, the failure
// messages, and the two estimate lines every run logs.
#include "deconv/prelumen.h"

#include <cmath>
#include <vector>

#include "deconv/core/deconv_model.h"
#include "deconv/core/prelumen_events.h"
#include "deconv/core/prelumen_search.h"
#include "deconv/deconv_fit_files.h"
#include "deconv/parameter_set.h"
#include "model/core/pulse_model.h"
#include "platform/questions.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"
#include "shell/analysis_frame.h"

namespace tervalix {

namespace {

constexpr int kTrials = 5;
// The share of the smallest counted concentration each trial subtracts.
constexpr double kBasalFactors[kTrials] = {0.5, 0.0, 0.99, 0.25, 0.75};
constexpr double kNoCountedPoint = 1.0E200;
constexpr double kSomeCountedPoint = 1.0E199;

enum class stage_end { kCancelled, kNoEvent, kScored };

double sampling_interval(std::span<const data_point> points) {
  return points.size() < 2 ? 0.0 : static_cast<double>(points[1].X - points[0].X);
}

prelumen_deconvolution trial_deconvolution(std::span<const data_point> points, double baseline, double dt) {
  std::vector<double> y, dy;
  std::vector<int> reps;
  for (const data_point& p : points) {
    y.push_back(static_cast<double>(p.Y) - baseline);
    dy.push_back(p.DY);
    reps.push_back(p.REPS);
  }
  return prelumen_deconvolution(y, dy, reps, dt);
}

// A one-half-life model of the trial's widths, without pulses or fit flags.
void reset_model(data_set_record& record, double sd, double half_life) {
  const pulse_model_view model(record);
  model.set_layout({1, kFirstHalfLifeParameter, 0, first_pulse_parameter(1)});
  model.basal() = 0.0;
  model.start_concentration() = 0.0;
  model.SD() = sd;
  model.half_life(1) = half_life;
  record.FIT_FLAG_TABLE.fill(0);
  record.FIT_ALL_POSITIONS = 0;
  record.FIT_ALL_HEIGHTS = 0;
}

// The events as pulses; with any event the basal secretion is the centre of
// the last round over dt and C0 the first concentration.
void add_events(data_set_record& record, const prelumen_events& found, double first_concentration) {
  const pulse_model_view model(record);
  for (std::size_t p = 0; p < found.events.size(); ++p) {
    const int pulse = static_cast<int>(p) + 1;
    model.position(pulse) = found.events[p].position;
    model.log_height(pulse) = found.events[p].log_height;
  }
  model.nPk() = static_cast<int>(found.events.size());
  if (found.basal_set) {
    model.basal() = found.basal;
    model.start_concentration() = first_concentration;
  }
}

// Sets the fit flag of every pulse position (offset 0) or log height (offset 1).
void flag_pulse_parameters(data_set_record& record, int offset) {
  const pulse_model_view model(record);
  for (int p = 1; p <= model.nPk(); ++p) model.fit_flag(model.position_index(p) + offset) = 1;
}

// The weighted residual sum of the model over the counted points, each term
// in single precision.
double trial_score(std::span<data_point> points, const data_set_record& record) {
  int error = 0;
  PULSE_MODEL_CURVE(points, record, error);
  double sum = 0.0;
  for (const data_point& p : points) {
    if (p.REPS <= 0) continue;
    const float term = (p.Y - p.FX1) / p.DY;
    sum += static_cast<double>(term * term);
  }
  return sum;
}

class prelumen_run {
 public:
  prelumen_run(analysis_context& context, deconv_work& work, const prelumen_display& display,
               const prelumen_request& request, int& abort, int& evaluations, int& triage)
      : context_(context),
        work_(work),
        display_(display),
        request_(request),
        abort_(abort),
        evaluations_(evaluations),
        triage_(triage) {}

  prelumen_result trials() {
    prelumen_result result;
    std::vector<data_set_record> slots(kTrials);
    std::vector<std::optional<double>> scores(kTrials);
    const double dt = sampling_interval(work_.points);
    for (int i = 1; i <= kTrials; ++i) {
      abort_ = 0;
      busy(true);
      // Without two points a positive apart there is no sampling interval to deconvolve with.
      if (!(dt > 0.0) || !std::isfinite(dt)) return failed(result, 1);
      prelumen_deconvolution gold = trial_deconvolution(work_.points, prelumen_trial_baseline(work_.points, i), dt);
      if (request_.misfit) {
        gold.misfit_source = [this, i](double sd, double half_life, double& misfit) {
          return request_.misfit(i, sd, half_life, misfit);
        };
      }
      const prelumen_widths widths = PRELUMEN_ESTIMATE_WIDTHS(gold);
      result.sd_estimate = widths.sd;
      result.half_life_estimate = widths.half_life;
      if (widths.failure != 0) return failed(result, widths.failure);
      if (request_.mode != 0) return result;
      double score = 0.0;
      switch (trial_stage(gold, widths.sd, widths.half_life, score)) {
        case stage_end::kCancelled:
          result.status = prelumen_status::kCancelled;
          return result;
        case stage_end::kNoEvent:
          break;
        case stage_end::kScored:
          slots[static_cast<std::size_t>(i - 1)] = work_.record;
          scores[static_cast<std::size_t>(i - 1)] = score;
          break;
      }
    }
    if (const std::optional<std::size_t> best = prelumen_best_trial(scores)) work_.record = slots[*best];
    return result;
  }

  // What every full run ends with, whatever ended it: the model marked for
  // fitting its basal secretion, SD and first half-life, and its widths as
  // the estimates.
  void exit_settings(prelumen_result& result) {
    data_set_record& record = work_.record;
    record.FIT_FLAG_TABLE.fill(0);
    for (int k : {1, kSdRow, kHalfLifeRow}) record.FIT_FLAG(k) = 1;
    triage_ = 1;
    work_.grid_rows = pulse_model_parameter_count(record);
    model_widths(result);
  }

  void model_widths(prelumen_result& result) const {
    result.sd_estimate = work_.record.ANSWER(kSdRow);
    result.half_life_estimate = work_.record.ANSWER(kHalfLifeRow);
  }

  void busy(bool on) const {
    if (display_.fit.busy) display_.fit.busy(on);
  }

 private:
  prelumen_result& failed(prelumen_result& result, int code) {
    if (!request_.quiet) {
      const box_words words = prelumen_failure_words(code);
      context_.box(kButtonsOk, kIconInformation, words.text, words.title, 1);
    }
    context_.log(prelumen_failure_log_line(code));
    result.status = prelumen_status::kFailed;
    result.failure = code;
    return result;
  }

  // The trial's model from the events of the deconvolved concentrations,
  // fitted in three stages and scored.
  stage_end trial_stage(prelumen_deconvolution& gold, double sd, double half_life, double& score) {
    data_set_record& record = work_.record;
    reset_model(record, sd, half_life);
    if (display_.show_half_life_count) display_.show_half_life_count(1);
    std::vector<double> x, y;
    for (const data_point& p : work_.points) {
      x.push_back(p.X);
      y.push_back(p.Y);
    }
    // The kernel is the one the search built last; a failure here leaves an
    // estimate the event search still reads.
    double misfit = 0.0;
    GOLD_ITERATION(misfit, gold.dt, y, gold.dy, gold.reps, gold.conv, gold.est, gold.combined);
    add_events(record, PRELUMEN_LOCATE_EVENTS(gold.est, x, gold.dt, sd), y.front());
    SORT_PEAKS_BY_POSITION(record);

    pulse_model_view(record).fit_flag(kBasalParameter) = 1;
    pulse_model_view(record).fit_flag(kStartConcentrationParameter) = 1;
    triage_ = 0;
    if (!fit(true)) return stage_end::kCancelled;
    if (pulse_model_view(record).nPk() == 0) return stage_end::kNoEvent;
    flag_pulse_parameters(record, 1);
    if (!fit(true)) return stage_end::kCancelled;
    // A cancel here only ends this fit: the trial is scored as it stands.
    flag_pulse_parameters(record, 0);
    fit(false);
    score = trial_score(work_.points, record);
    return stage_end::kScored;
  }

  // One fit with the flags set; false when it was cancelled and that ends the run.
  bool fit(bool cancel_ends_run) {
    work_.grid_rows = pulse_model_parameter_count(work_.record);
    notify(display_.fit, work_, model_shown::kRows);
    notify(display_.fit, work_, model_shown::kFlags);
    FIT_DECONVOLUTION(work_, display_.fit, request_.answer_file, request_.listing, abort_, evaluations_,
                      context_.random());
    busy(true);
    if (cancel_ends_run && abort_ != 0) return false;
    notify(display_.fit, work_, model_shown::kValues);
    return true;
  }

  analysis_context& context_;
  deconv_work& work_;
  const prelumen_display& display_;
  const prelumen_request& request_;
  int& abort_;
  int& evaluations_;
  int& triage_;
};

void log_estimate(analysis_context& context, const std::string& name, double value) {
  context.log("Prelumen Estimated " + name + " =" + trim_right(DOUBLE_TO_TEXT(value)));
}

}  // namespace

box_words prelumen_failure_words(int code) {
  const std::string number = std::to_string(code);
  const std::string title = "Prelumenialization Failed";
  switch (code) {
    case 2:
    case 6:
      return {title, "Gold Method Convergence Error S:" + number};
    case 4:
      return {title, "Gold Method Convergence Error s:4"};
    case 5:
      return {title, "Gold Method Deconvolution Error S:5"};
    default:
      return {title, prelumen_failure_log_line(code)};  // the box repeats the log line
  }
}

double prelumen_trial_baseline(std::span<const data_point> points, int trial) {
  double smallest = kNoCountedPoint;
  for (const data_point& p : points) {
    if (p.REPS > 0 && p.Y < smallest) smallest = p.Y;
  }
  return smallest < kSomeCountedPoint ? smallest * kBasalFactors[trial - 1] : 0.0;
}

std::optional<std::size_t> prelumen_best_trial(std::span<const std::optional<double>> scores) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    if (!scores[i] || std::isnan(*scores[i])) continue;
    if (!best || *scores[i] <= *scores[*best]) best = i;
  }
  return best;
}

prelumen_result PRELUMEN_INIT(analysis_context& context, deconv_work& work, const prelumen_display& display,
                              const prelumen_request& request, int& abort, int& evaluations, int& triage) {
  const bool full = request.mode == 0;
  if (full) {
    context.log("Prelumen");
    record_command(std::string(kPrelumenKeyword));
  }
  prelumen_run run(context, work, display, request, abort, evaluations, triage);
  prelumen_result result = run.trials();
  if (full) {
    run.exit_settings(result);
  } else if (result.status == prelumen_status::kFailed) {
    // The estimates after a failure are the model's own widths; the model stays.
    run.model_widths(result);
  }
  log_estimate(context, "SD", result.sd_estimate);
  log_estimate(context, "HL", result.half_life_estimate);
  run.busy(false);
  return result;
}

}  // namespace tervalix
