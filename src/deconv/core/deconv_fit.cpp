// The deconvolution fit and its objective. The fit checks which parameters
// it may move, lets the simplex minimise the RMS weighted residual of the
// quick model, puts the best set the objective kept back into the record,
// and gives the texts of the listing and the answer file that the report
// writer forms (deconv_fit_files.cpp writes them). Everything a fit keeps
// lives in its deconv_fit.
#include "deconv/core/deconv_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

#include "deconv/core/deconv_model.h"
#include "deconv/core/deconv_report.h"
#include "model/core/answer_file.h"
#include "model/core/least_squares_polish.h"
#include "model/core/pulse_model.h"
#include "model/core/simplex.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

constexpr int kDisplayEvery = 200;
constexpr int kNotConvergedCount = 10000;
constexpr double kNoBestYet = 1.0E100;
constexpr double kFailedEvaluation = 1.0E50;
constexpr double kZeroConcentration = 1.0E-5;
// The polish of a fit the user asks for: to where a step gains less than
// 1.0E-8 of the sum, the last steps along a flat valley gaining little each.
constexpr double kCalculatePolishGain = 1.0E-8;
constexpr int kCalculatePolishSteps = 1000;
// The second path of a fit the user asks for: its damped steps as long as
// their trust radius to a hundredth of it, where the polish's others take a
// tenth.
constexpr double kSecondPathRadiusAccuracy = 0.01;
// A pulse's reach: three half-lives and four SDs. A model of at most 24
// parameters is searched whole: its searches cost little.
constexpr int kLargestSearchInWhole = 24;
constexpr double kReachHalfLives = 3.0;
constexpr double kReachSDs = 4.0;

// The parameters the fit lists and writes: np of the model.
int parameter_rows(const deconv_work& work) {
  return std::clamp(pulse_model_parameter_count(work.record), 0, kAnswerRows);
}

// What every call of the model in a fit does first: counts the call, shows
// the count every 200 calls and polls for a cancel (abort 1, and false).
// On true the trial's values are in the record.
bool begin_fit_call(deconv_fit& fit, deconv_work& work, const fit_observer& observer, std::span<const double> x,
                    int& abort) {
  abort = 0;
  ++fit.calls;
  // Texts are formatted only for an observer that takes them (a fit run
  // beside others has none).
  if (fit.calls % kDisplayEvery == 1 && observer.progress) {
    report(observer, fit_report::kProgress, INTEGER_TO_TEXT(fit.calls));
  }
  if (observer.cancel_requested && observer.cancel_requested()) {
    abort = 1;
    return false;
  }
  for (std::size_t m = 0; m < fit.searched.size(); ++m) work.record.ANSWER(fit.searched[m]) = x[m];
  return true;
}

// The objective at the record's values: the quick model into FX1 and its
// RMS weighted residual. It keeps the best set and value in the fit, and
// every 200 calls reports the best value and the trial.
double objective_at_record(deconv_fit& fit, deconv_work& work, const fit_observer& observer) {
  const bool display_call = fit.calls % kDisplayEvery == 1;
  const bool show_texts = display_call && observer.status_shown;
  PULSE_MODEL_QUICK(work.quick, fit.layout, work.record, work.points, work.model_error_flag, fit.held_pulses);
  if (work.model_error_flag != 0) {
    fit.last_value = kFailedEvaluation;
    return fit.last_value;
  }
  int n = 0;
  const double value = quick_weighted_rms(work.quick, work.points, n);
  fit.last_value = value;
  if (value < fit.best_value) {
    fit.best_value = value;
    std::copy_n(work.record.ANSWER_TABLE.begin(), kAnswerRows, fit.best.begin());
    if (show_texts) {
      show_fit_status(observer, {.is = fit_status::what::kBestResidual, .quality = {true, static_cast<float>(value)}});
    }
  }
  if (display_call) notify(observer, work, model_shown::kFitTrial);
  return value;
}

// The objective the simplex minimises: the trial's values into the record
// and the objective there, after the call's count and its poll for a
// cancel, which returns the previous value unevaluated.
double DECONV_FIT_OBJECTIVE(deconv_fit& fit, deconv_work& work, const fit_observer& observer,
                            std::span<const double> x, int& abort) {
  if (!begin_fit_call(fit, work, observer, x, abort)) return fit.last_value;
  return objective_at_record(fit, work, observer);
}

// The label of parameter k without its trailing blanks.
std::string label_of(const deconv_work& work, int k) {
  if (k < 1 || k > kAnswerRows) return "parameter " + INTEGER_TO_TEXT(k);
  return trim(parameter_row_labels(work.record)[static_cast<std::size_t>(k - 1)]);
}

// Why the fit is not made (no parameter fitted, an invalid selection, no
// point in use, constant data, more fitted parameters than points), or none
// when the selection and the data can be fitted. listing_line receives the listing's refusal line, and reason why
// the fit cannot be made, naming the parameter or the counts ("" when the
// refusal says all).
fit_refusal refusal_of(const deconv_work& work, const deconv_fit& run, std::string& listing_line,
                       std::string& reason) {
  const data_set_record& r = work.record;
  auto fitted = [&](int k) { return r.FIT_FLAG(k) == 1; };
  if (run.index.empty()) {
    listing_line = "No Variable Parameters Specified, Fit Aborted";
    return fit_refusal::kNoParameters;
  }
  int elimination_fitted = 0;  // the first half-life or fraction fitted
  for (int k = std::max(run.layout.kHL, 1); k <= std::min(run.layout.kPk - 1, kAnswerRows); ++k) {
    if (elimination_fitted == 0 && fitted(k)) elimination_fitted = k;
  }
  const double start_concentration = const_pulse_model_view(r).start_concentration();
  if (fitted(kSDParameter) && run.layout.nPk == 0) {
    reason = label_of(work, kSDParameter) +
             " is fitted, but the model has no pulse: the SD of the pulses can be fitted only with a pulse.";
  } else if (start_concentration > -kZeroConcentration && start_concentration < kZeroConcentration &&
             elimination_fitted != 0) {
    const std::string label = label_of(work, elimination_fitted);
    const std::string zero_label = label_of(work, kStartConcentrationParameter);
    reason = label + " is fitted while " + zero_label + " is 0 (within 1.0E-5 of 0): give " + zero_label +
             " a start value other than 0, or do not fit " + label + ".";
  }
  if (!reason.empty()) {
    listing_line = "Invalid Parameter Selection, Fit Aborted";
    return fit_refusal::kInvalidSelection;
  }
  // The residual is divided by the number of points in use, and the fit
  // quality by the spread of their concentrations.
  int n = 0;
  const double ST = weighted_total_sum_of_squares(work.points, n);
  if (n == 0) {
    listing_line = "No Data Points in Use, Fit Aborted";
    return fit_refusal::kNoPointsInUse;
  }
  if (!(ST > 0.0) || !std::isfinite(ST)) {
    listing_line = "Constant Data, Fit Aborted";
    return fit_refusal::kConstantData;
  }
  // More parameters than points leave some of them undetermined.
  const int count = static_cast<int>(run.index.size());
  if (count > n) {
    reason = INTEGER_TO_TEXT(count) + " parameters are fitted to " + INTEGER_TO_TEXT(n) +
             " points in use: a fit needs at least as many points in use as fitted parameters.";
    listing_line = "More Fitted Parameters than Points in Use, Fit Aborted";
    return fit_refusal::kTooManyParameters;
  }
  return fit_refusal::kNone;
}

// The listing's account of how the fit ended, and the results table after a
// normal end.
std::string outcome_listing(const deconv_work& work, const deconv_fit& run, const std::string& letters,
                            fit_outcome_kind kind) {
  if (kind == fit_outcome_kind::kCancelled) return fit_cancelled_listing();
  if (kind == fit_outcome_kind::kNotConverged) return fit_not_converged_listing();
  return fit_results_listing(work.record, run.layout, parameter_row_labels(work.record), letters,
                             work.rms_weighted * work.rms_weighted);
}

// Each trial of the polish counts and polls as the objective's calls do,
// and every 200th reports the objective's own value. False on a
// cancel; the trial's values are then in the record.
bool begin_polish_call(deconv_fit& fit, deconv_work& work, const fit_observer& observer,
                       std::span<const double> trial, int& stop) {
  if (!begin_fit_call(fit, work, observer, trial, stop)) return false;
  if (fit.calls % kDisplayEvery == 1) objective_at_record(fit, work, observer);
  return true;
}

// Whether the fit's model is one that the searches take whole: the
// polish's columns then difference the whole model, whose cost is small.
bool searched_in_whole(const deconv_fit& fit) { return fit.layout.last_parameter() <= kLargestSearchInWhole; }

// The polish's columns of the Jacobian in a pulse's position or log height:
// the difference of that pulse's terms alone at the two trial sets, over the
// points it reaches, the other pulses' terms cancelling from it. A column
// then costs the burst of one pulse, not two evaluations of every pulse at
// every point.
class pulse_columns {
 public:
  pulse_columns(deconv_fit& fit, deconv_work& work, const fit_observer& observer)
      : fit_(fit), work_(work), observer_(observer), above_(zeros(0)), below_(zeros(1)) {
    // The residuals are those of the points with REPS > 0, in order.
    const std::size_t count = std::min(work.quick.x.size(), work.points.size());
    row_.resize(count + 1);
    for (std::size_t i = 0; i < count; ++i) row_[i + 1] = row_[i] + (work.quick.reps[i] > 0 ? 1 : 0);
  }

  bool operator()(std::span<const double> above, std::span<const double> below, std::size_t j,
                  column_difference& d, int& stop) {
    const int k = fit_.searched[j];
    if (k < fit_.layout.kPk || k > fit_.layout.last_parameter()) return false;
    const int p = (k - fit_.layout.kPk) / 2 + 1;
    int first_above = 0, last_above = 0, first_below = 0, last_below = 0;
    if (!terms_at(above, p, above_, first_above, last_above, stop)) return false;
    const bool formed = terms_at(below, p, below_, first_below, last_below, stop);
    if (formed) {
      const std::size_t first = static_cast<std::size_t>(std::min(first_above, first_below));
      const std::size_t last =
          std::min(static_cast<std::size_t>(std::max(last_above, last_below)), row_.size() - 1);
      d.first = row_[std::min(first, last)];
      d.values.clear();
      for (std::size_t i = first; i < last; ++i) {
        if (work_.quick.reps[i] > 0) d.values.push_back(-(above_[i] - below_[i]) / work_.quick.dy[i]);
      }
    }
    std::fill(above_.begin() + first_above, above_.begin() + last_above, 0.0);
    std::fill(below_.begin() + first_below, below_.begin() + last_below, 0.0);
    return formed;
  }

 private:
  bool terms_at(std::span<const double> trial, int p, std::vector<double>& terms, int& first, int& last, int& stop) {
    return begin_polish_call(fit_, work_, observer_, trial, stop) &&
           pulse_terms_in_double(work_.quick.times, fit_.layout, work_.record, p, terms, first, last);
  }

  // The thread's lists of the terms at each time, zeros outside a
  // column's points between columns, kept from one polish to the next (a
  // fit polishes often).
  std::vector<double>& zeros(int list) const {
    thread_local std::array<std::vector<double>, 2> kept;
    std::vector<double>& terms = kept[static_cast<std::size_t>(list)];
    terms.resize(work_.quick.times.size());
    return terms;
  }

  deconv_fit& fit_;
  deconv_work& work_;
  const fit_observer& observer_;
  std::vector<double>& above_;
  std::vector<double>& below_;
  std::vector<std::size_t> row_;  // each point's row among the residuals, and their count
};

// A search's best vertex polished by least-squares steps on the same
// weighted residuals as the objective's, but of the model in double
// precision: the steps difference the model more finely than its single
// precision resolves, and in a long flat valley they stop short of the
// bottom on the rounded values. Each call counts and polls as the
// objective's do, and every 200th reports the objective's own value
// as the objective does. A model not searched whole has its pulses'
// columns of the Jacobian formed from each pulse alone. Returns the
// objective's value at the polished set, which it keeps as the best set when
// lower.
double polish_vertex(deconv_fit& fit, deconv_work& work, const fit_observer& observer, std::span<double> x,
                     int& stop, const polish_limits& limits) {
  std::vector<double> C;
  const std::size_t points = work.points.size();
  pulse_columns columns(fit, work, observer);
  least_squares_polish(
      x,
      [&](std::span<const double> trial, std::vector<double>& r, int& trial_stop) {
        if (!begin_polish_call(fit, work, observer, trial, trial_stop)) return false;
        pulse_model_in_double(work.quick.times, fit.layout, work.record, C, work.model_error_flag);
        if (work.model_error_flag != 0) return false;
        quick_weighted_residuals_in_double(work.quick, std::span<const double>(C).first(std::min(C.size(), points)),
                                           r);
        return !r.empty();
      },
      stop, limits, searched_in_whole(fit) ? column_function{} : std::ref(columns));
  if (stop != 0) return kFailedEvaluation;
  return DECONV_FIT_OBJECTIVE(fit, work, observer, x, stop);
}

// The start values, and the best set's values, of the parameters the fit
// searches.
std::vector<double> searched_start_values(const deconv_fit& fit) {
  std::vector<double> x;
  for (int k : fit.searched) {
    const auto m = std::find(fit.index.begin(), fit.index.end(), k) - fit.index.begin();
    x.push_back(fit.values[static_cast<std::size_t>(m)]);
  }
  return x;
}
std::vector<double> searched_best_values(const deconv_fit& fit) {
  std::vector<double> x;
  for (int k : fit.searched) x.push_back(fit.best[static_cast<std::size_t>(k - 1)]);
  return x;
}

// The second path of a fit the user asks for: least-squares steps from the
// start on their own, their damped steps closer to the trust radius than the
// polish's others. Where close pulses or two half-lives leave several minima
// near the start, paths that differ this little may part for different ones
// (a close pair placed otherwise, a half-life held where the model's
// exponent reaches its limit); the fit keeps the lowest set its objective
// met.
void take_second_path(deconv_fit& fit, deconv_work& work, const fit_observer& observer) {
  polish_limits limits = fit.polish;
  limits.radius_accuracy = kSecondPathRadiusAccuracy;
  std::vector<double> x = searched_start_values(fit);
  polish_vertex(fit, work, observer, x, fit.abort, limits);
}

// After searches of part of its parameters, the fit polishes every one it
// fits from the best set they met.
void polish_every_parameter(deconv_fit& fit, deconv_work& work, const fit_observer& observer) {
  fit.searched = fit.index;
  fit.held_pulses.clear();
  std::vector<double> x = searched_best_values(fit);
  polish_vertex(fit, work, observer, x, fit.abort, fit.polish);
}

// The pulses none of whose parameters the fit's searches vary.
std::vector<char> pulses_held(const deconv_fit& fit) {
  std::vector<char> held(static_cast<std::size_t>(std::max(fit.layout.nPk, 0)) + 1, 0);
  for (int p = 1; p <= fit.layout.nPk; ++p) {
    const auto searched = [&](int k) {
      return std::find(fit.searched.begin(), fit.searched.end(), k) != fit.searched.end();
    };
    held[static_cast<std::size_t>(p)] =
        !searched(fit.layout.position_index(p)) && !searched(fit.layout.log_height_index(p));
  }
  return held;
}

}  // namespace

void notify(const fit_observer& observer, const deconv_work& work, model_shown what) {
  if (observer.model_changed) observer.model_changed(work, what);
}

void report(const fit_observer& observer, fit_report kind, const std::string& text) {
  if (observer.progress) observer.progress(kind, text);
}

void show_fit_status(const fit_observer& observer, const fit_status& status) {
  if (observer.status_shown) observer.status_shown(status);
}

fit_quality evaluate_working_model(deconv_work& work) {
  PULSE_MODEL_CURVE(work.points, work.record, work.model_error_flag);
  const fit_statistics s = weighted_fit_statistics(work.points);
  SECRETION_RATE_AT_DATA(work.points, work.record);
  if (!s.usable) return {};
  work.rms_weighted = s.rms;
  work.record.REAL(kFitVarianceReal) = static_cast<float>(s.rms * s.rms);
  return {true, static_cast<float>(s.rms), static_cast<float>(s.residual_variance)};
}

double pulse_reach(const data_set_record& r) {
  double longest = 0.0;
  pulse_model_layout layout;
  if (read_pulse_model_layout(r, layout)) {
    for (int j = 1; j <= layout.nHL; ++j) longest = std::max(longest, r.ANSWER(layout.half_life_index(j)));
  }
  return kReachHalfLives * longest + kReachSDs * std::fabs(r.ANSWER(kSDParameter));
}

std::vector<char> changed_pulses_scope(const data_set_record& before, const data_set_record& r, bool with_shape) {
  pulse_model_layout was, is;
  if (!read_pulse_model_layout(before, was) || !read_pulse_model_layout(r, is) || was.nHL != is.nHL ||
      was.kHL != is.kHL || was.kPk != is.kPk || is.last_parameter() <= kLargestSearchInWhole)
    return {};
  for (int k = 1; k < is.kPk; ++k) {
    if (before.ANSWER(k) != r.ANSWER(k) || before.FIT_FLAG(k) != r.FIT_FLAG(k)) return {};
  }
  using place = std::pair<double, double>;  // position, log height
  const auto places = [](const data_set_record& m, const pulse_model_layout& l) {
    std::vector<place> p;
    for (int q = 1; q <= l.nPk; ++q) p.emplace_back(m.ANSWER(l.position_index(q)), m.ANSWER(l.log_height_index(q)));
    std::sort(p.begin(), p.end());
    return p;
  };
  const std::vector<place> old_places = places(before, was);
  const std::vector<place> new_places = places(r, is);
  // The places in one list and not in the other.
  std::vector<place> changed;
  std::set_symmetric_difference(old_places.begin(), old_places.end(), new_places.begin(), new_places.end(),
                                std::back_inserter(changed));
  const double reach = pulse_reach(r);
  std::vector<char> scope(static_cast<std::size_t>(kAnswerRows) + 1, 0);
  for (int k = 1; k < (with_shape ? is.kPk : 3); ++k) scope[static_cast<std::size_t>(k)] = 1;
  bool all = true;
  for (int q = 1; q <= is.nPk; ++q) {
    const double position = r.ANSWER(is.position_index(q));
    const bool near = std::any_of(changed.begin(), changed.end(),
                                  [&](const place& c) { return std::fabs(c.first - position) <= reach; });
    all = all && near;
    scope[static_cast<std::size_t>(is.position_index(q))] = near ? 1 : 0;
    scope[static_cast<std::size_t>(is.log_height_index(q))] = near ? 1 : 0;
  }
  if (all) return {};
  return scope;
}

deconv_fit prepare_deconv_fit(const deconv_work& work, random_generator& random, fit_depth depth,
                              std::span<const char> scope) {
  const data_set_record& r = work.record;
  deconv_fit fit;
  fit.depth = depth;
  if (depth == fit_depth::kCalculate) fit.polish = {kCalculatePolishGain, kCalculatePolishSteps, true};
  fit.layout = const_pulse_model_view(r).layout();
  for (int k = 1; k <= parameter_rows(work); ++k) {
    if (r.FIT_FLAG(k) != 1) continue;
    fit.index.push_back(k);
    fit.values.push_back(r.ANSWER(k));
  }
  fit.refusal = refusal_of(work, fit, fit.refusal_line, fit.refusal_reason);
  if (fit.refusal != fit_refusal::kNone) return fit;
  std::vector<double> searched_start;
  for (std::size_t m = 0; m < fit.index.size(); ++m) {
    const auto k = static_cast<std::size_t>(fit.index[m]);
    if (!scope.empty() && (k >= scope.size() || scope[k] == 0)) continue;
    fit.searched.push_back(fit.index[m]);
    searched_start.push_back(fit.values[m]);
  }
  if (fit.searched.empty()) {
    fit.searched = fit.index;
    searched_start = fit.values;
  }
  if (fit.searched.size() < fit.index.size()) fit.held_pulses = pulses_held(fit);
  const float dt = work.points.size() >= 2 ? work.points[1].X - work.points[0].X : 0.0f;
  fit.start = simplex_start_vertices(static_cast<int>(fit.searched.size()), searched_start, fit.searched,
                                     parameter_row_labels(r), dt, random);
  return fit;
}

void run_deconv_fit(deconv_fit& fit, deconv_work& work, const fit_observer& observer) {
  std::copy_n(work.record.ANSWER_TABLE.begin(), kAnswerRows, fit.best.begin());
  if (fit.refusal != fit_refusal::kNone) return;
  fit.best_value = kNoBestYet;
  fit.calls = 0;
  notify(observer, work, model_shown::kValues);
  minimise_from_start(
      fit.start,
      [&](std::span<const double> x, int& stop) { return DECONV_FIT_OBJECTIVE(fit, work, observer, x, stop); },
      fit.abort, fit.evaluations,
      [&](std::span<double> x, int& stop) { return polish_vertex(fit, work, observer, x, stop, fit.polish); });
  if (fit.depth == fit_depth::kCalculate && fit.abort == 0) take_second_path(fit, work, observer);
  if (fit.searched.size() < fit.index.size() && fit.abort == 0) polish_every_parameter(fit, work, observer);
  notify(observer, work, model_shown::kValues);
}

void polish_deconv_fit(deconv_fit& fit, deconv_work& work, const fit_observer& observer) {
  std::copy_n(work.record.ANSWER_TABLE.begin(), kAnswerRows, fit.best.begin());
  if (fit.refusal != fit_refusal::kNone) return;
  fit.best_value = kNoBestYet;
  fit.calls = 0;
  fit.evaluations = 0;
  std::vector<double> x = searched_start_values(fit);
  polish_vertex(fit, work, observer, x, fit.abort, fit.polish);
}

fit_quality take_best_set(const deconv_fit& fit, deconv_work& work) {
  std::copy(fit.best.begin(), fit.best.end(), work.record.ANSWER_TABLE.begin());
  // With no trial better than the start, the start set stays; its
  // statistics replace the start's RMS when they are defined.
  if (fit.best_value != kNoBestYet) work.rms_weighted = fit.best_value;
  return evaluate_working_model(work);
}

std::string deconv_answer_text(const deconv_work& work, const std::string& letters) {
  const std::string flags = letters.substr(0, static_cast<std::size_t>(parameter_rows(work)));
  return answer_file_text(work.record, parameter_row_labels(work.record), flags,
                          work.rms_weighted * work.rms_weighted);
}

deconv_fit_outcome conclude_deconv_fit(deconv_fit& fit, deconv_work& work, const fit_observer& observer,
                                       std::string& listing) {
  deconv_fit_outcome outcome;
  data_set_record& r = work.record;
  outcome.flag_chars.assign(kAnswerRows, 'N');
  for (int k : fit.index) outcome.flag_chars[static_cast<std::size_t>(k - 1)] = 'Y';
  listing = fit_start_listing(r.FILENAME, work.rms_weighted * work.rms_weighted, fit.index, fit.values,
                              parameter_row_labels(r));
  outcome.refusal = fit.refusal;
  outcome.refusal_reason = fit.refusal_reason;
  if (fit.refusal != fit_refusal::kNone) {
    listing += fit_refusal_listing(fit.refusal_line, fit.refusal_reason);
    show_fit_status(observer, {.is = fit_status::what::kRefused, .refusal = fit.refusal});
  } else {
    const fit_quality quality = take_best_set(fit, work);
    if (quality.defined) show_fit_status(observer, {.quality = quality});
    report(observer, fit_report::kProgress, INTEGER_TO_TEXT(fit.calls) + " -- " + INTEGER_TO_TEXT(fit.evaluations));
    outcome.kind = fit.abort != 0                           ? fit_outcome_kind::kCancelled
                   : fit.evaluations >= kNotConvergedCount ? fit_outcome_kind::kNotConverged
                                                           : fit_outcome_kind::kFitted;
    listing += outcome_listing(work, fit, outcome.flag_chars, outcome.kind);
  }
  work.model_error_flag = 0;
  return outcome;
}

}  // namespace tervalix
