// The pulse-number significance test of the deconvolution driver. It keeps
// the model of its last start, a table of the pulses by amplitude with their
// share of the total, and the texts of the last refit's listing and answer
// file, which a removal hands to the driver's outputs. Its questions, log
// lines and failures it returns to its caller. With automatic triage the
// refits of a start after its first run at once on the machine's cores, and
// those after one known to end the pass stop at once.
#include "deconv/core/peak_significance.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "deconv/core/deconv_model.h"
#include "deconv/core/deconv_report.h"
#include "deconv/core/f_quantile.h"
#include "model/core/pulse_model.h"
#include "numeric_text/number_text.h"
#include "numeric_text/parallel_tasks.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

constexpr double kSwitchedOff = -15.0;
// A refit's start polished alone keeps its pulse without the full refit when
// this share of the increase of the weighted sum it leaves would keep it
// too. The full refit ends at or below the polished start, but may take back
// most of that increase (a neighbouring pulse moved into the gap): on 8262
// refits of the pulse grid's tuning series it took back more than 75 % in
// about one of a hundred, and on a drifting series 78 % of an increase that
// a share of 0.3 kept and the full refit removed.
constexpr double kPolishedIncreaseShare = 0.2;
// The changes within which the model around a pulse counts as unchanged for
// its test (a position by a quarter of the mean sampling interval, a log
// height by 0.02, a shared parameter by 2 % of its value), and the share of
// its remembered increase that must still keep it.
constexpr double kSamePositionShare = 0.25;
constexpr double kSameLogHeight = 0.02;
constexpr double kSameShared = 0.02;
constexpr double kRememberedIncreaseShare = 0.5;

struct saved_model {
  std::array<double, kAnswerRows> answer{};
  std::array<int, kAnswerRows> flag{};
  int nPk = 0;

  void take(const data_set_record& r) {
    std::copy_n(r.ANSWER_TABLE.begin(), kAnswerRows, answer.begin());
    flag = r.FIT_FLAG_TABLE;
    nPk = const_pulse_model_view(r).nPk();
  }
  void restore(data_set_record& r) const {
    std::copy(answer.begin(), answer.end(), r.ANSWER_TABLE.begin());
    r.FIT_FLAG_TABLE = flag;
    pulse_model_view(r).nPk() = nPk;
  }
};

struct pulse_share {
  float amplitude;
  int pulse;
};

// The numbers a test draws before its first start: those that the names of
// two scratch files take, so that a seeded analysis draws the sequence its
// recorded histories hold.
constexpr int kDrawsBeforeTheTest = 40;

// The last refit's listing and answer file, held as texts.
struct refit_files {
  fit_texts texts;
  fit_outputs outputs = texts.outputs();

  refit_files() = default;
  refit_files(const refit_files&) = delete;
  refit_files& operator=(const refit_files&) = delete;
};

void show_grid(const calculation_observer& display, const deconv_work& work) {
  notify(display, work, model_shown::kFlags);
  notify(display, work, model_shown::kValues);
}

void show_progress(const calculation_observer& display, const std::string& text) {
  report(display, fit_report::kPulseTestProgress, text);
}

using pulse_place = std::pair<double, double>;  // position, log height

// A start's model as the test's memory compares it: each pulse's place (by
// pulse number), the shared parameters P(1) .. P(kPk - 1), how far a pulse's
// test reaches, how far a position may move and still count as the same,
// and the first time of the data.
struct model_view {
  std::vector<pulse_place> pulses;
  std::vector<double> shared;
  double reach = 0.0;
  double same_position = 0.0;
  double first_time = 0.0;
};

model_view view_of(const data_set_record& r, std::span<const data_point> points) {
  model_view v;
  const const_pulse_model_view model(r);
  const int kPk = std::clamp(model.kPk(), 1, kAnswerRows);
  for (int k = 1; k < kPk; ++k) v.shared.push_back(r.ANSWER(k));
  for (int p = 1; p <= model.nPk() && kPk + 2 * p - 1 <= kAnswerRows; ++p) {
    v.pulses.emplace_back(r.ANSWER(kPk + 2 * p - 2), r.ANSWER(kPk + 2 * p - 1));
  }
  v.reach = pulse_reach(r);
  if (points.size() >= 2) {
    v.first_time = points.front().X;
    const double span = points.back().X - points.front().X;
    v.same_position = kSamePositionShare * span / static_cast<double>(points.size() - 1);
  }
  return v;
}

// The pulses within reach of a position, in the order of their positions.
std::vector<pulse_place> pulses_near(const model_view& v, double position) {
  std::vector<pulse_place> near;
  for (const pulse_place& p : v.pulses) {
    if (std::fabs(p.first - position) <= v.reach) near.push_back(p);
  }
  std::sort(near.begin(), near.end());
  return near;
}

bool same_place(const pulse_place& a, const pulse_place& b, double same_position) {
  return std::fabs(a.first - b.first) <= same_position && std::fabs(a.second - b.second) <= kSameLogHeight;
}

// The concentration at time 0 (P(2)) counts only for a pulse whose reach
// goes back to the first time.
bool same_shared(const std::vector<double>& a, const std::vector<double>& b, bool with_start) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (k == 1 && !with_start) continue;
    if (!(std::fabs(a[k] - b[k]) <= kSameShared * std::max(std::fabs(a[k]), std::fabs(b[k])))) return false;
  }
  return true;
}

// The memory's entry for pulse i of the view when the model around it is as
// it was when the pulse was refitted, or none.
const pulse_test_memory::pulse* remembered(const pulse_test_memory& memory, const model_view& v, std::size_t i) {
  const pulse_place& place = v.pulses[i];
  const bool with_start = place.first - v.reach <= v.first_time;
  const std::vector<pulse_place> near = pulses_near(v, place.first);
  for (const pulse_test_memory::pulse& kept : memory.kept) {
    if (!same_place({kept.position, kept.log_height}, place, v.same_position)) continue;
    if (!same_shared(kept.shared, v.shared, with_start) || kept.near.size() != near.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < near.size() && same; ++j) same = same_place(kept.near[j], near[j], v.same_position);
    if (same) return &kept;
  }
  return nullptr;
}

// One start of the test: the model evaluated and shown, the pulses ordered
// by amplitude and the full model's residual sum.
struct test_start {
  saved_model model;
  model_view view;
  double rms = 0.0;  // the model's RMS weighted residual, which each refit's listing starts from
  std::vector<pulse_share> shares;
  float total = 0.0f;
  double SS0 = 0.0;
  double rho = 0.0;
  int n = 0;
};

test_start start_test(deconv_work& work, const calculation_observer& display) {
  test_start s;
  data_set_record& r = work.record;
  s.model.take(r);
  s.rms = work.rms_weighted;
  PULSE_MODEL_CURVE(work.points, r, work.model_error_flag);
  notify(display, work, model_shown::kRows);
  show_grid(display, work);
  SECRETION_RATE_AT_DATA(work.points, r);
  notify(display, work, model_shown::kGraph);
  const pulse_model_view model(r);
  for (int p = 1; p <= model.nPk(); ++p) {
    const float A = static_cast<float>(std::pow(10.0, model.log_height(p)));
    s.shares.push_back({A, p});
    s.total += A;
  }
  for (std::size_t i = 0; i + 1 < s.shares.size(); ++i) {
    for (std::size_t j = i + 1; j < s.shares.size(); ++j) {
      if (s.shares[j].amplitude < s.shares[i].amplitude) std::swap(s.shares[i], s.shares[j]);
    }
  }
  s.SS0 = weighted_residual_sum(work.points, s.n);
  s.rho = residual_serial_correlation(work.points);
  s.view = view_of(r, work.points);
  return s;
}

// The j-th smallest pulse of a start: its number, its position's row, and
// its time and percentage of the total pulsatile secretion at the start.
struct tested_pulse {
  int q = 0;
  int row = 0;
  double time = 0.0;
  float share = 0.0f;
};

tested_pulse pulse_to_test(const test_start& start, const data_set_record& r, int j) {
  const pulse_share& entry = start.shares[static_cast<std::size_t>(j - 1)];
  tested_pulse t;
  t.q = entry.pulse;
  t.row = const_pulse_model_view(r).position_index(t.q);
  t.time = r.ANSWER(t.row);
  t.share = 100.0f * entry.amplitude / start.total;
  return t;
}

// A question about the tested pulse, with its time and share (and P).
pulse_question question_about(pulse_question_kind kind, const tested_pulse& t, float P = 0.0f) {
  return {kind, t.q, 0, t.time, 0.0, P, t.share, true};
}

// A pulse whose position and height are both held is never tested.
bool pulse_is_fitted(const data_set_record& r, const tested_pulse& t) {
  return r.FIT_FLAG(t.row) != 0 || r.FIT_FLAG(t.row + 1) != 0;
}

// The pulse switched off and held, so that the refit goes without it.
void switch_off(data_set_record& r, const tested_pulse& t) {
  r.FIT_FLAG(t.row) = 0;
  r.FIT_FLAG(t.row + 1) = 0;
  r.ANSWER(t.row + 1) = kSwitchedOff;
}

// The P value of the removal test of the refit (its FX1) against the start;
// by_uncertainties tells whether the chi-square against the data's
// uncertainties gave it rather than the F test.
float removal_P(const test_start& start, const deconv_work& work, bool* by_uncertainties = nullptr) {
  int n = 0;
  const double SS1 = weighted_residual_sum(work.points, n);
  const int nu2 = start.n - work.grid_rows;
  return 1.0f - pulse_removal_level(nu2, SS1, start.SS0, start.rho, by_uncertainties);
}

// What the user or the automatic triage decided about a tested pulse.
enum class decision { kKeep, kRemove, kStop };

bool triage_removes(const pulse_test_settings& settings, float P) { return P > settings.triage_p; }

// Whether automatic triage keeps pulse q of the start without a refit: the
// memory has its increase from a model unchanged around it, and half of that
// increase keeps it against the start's residual sum.
bool kept_by_memory(const pulse_test_settings& settings, const test_start& start, int grid_rows, int q) {
  if (!settings.auto_triage || settings.memory == nullptr || q < 1 ||
      q > static_cast<int>(start.view.pulses.size()))
    return false;
  const pulse_test_memory::pulse* kept = remembered(*settings.memory, start.view, static_cast<std::size_t>(q - 1));
  if (kept == nullptr || !(kept->increase > 0.0)) return false;
  const double SS1 = start.SS0 + kRememberedIncreaseShare * kept->increase;
  return !triage_removes(settings, 1.0f - pulse_removal_level(start.n - grid_rows, SS1, start.SS0, start.rho));
}

// What a pass over the pulses of a start found, by rank (entry j - 1 for the
// j-th smallest): the increase of the residual sum that each pulse refitted
// and kept left (NaN for the others, a refit polished alone counting its
// increase by kPolishedIncreaseShare, the share that decided it), and the
// rank of the pulse removed (0 when none).
struct pass_findings {
  std::vector<double> increase;
  int removed = 0;
};

// The memory after a pass: the pulses refitted and kept in it with the model
// around them now, and those whose earlier entry still holds.
void remember_pass(pulse_test_memory& memory, const test_start& start, const pass_findings& found) {
  std::vector<pulse_test_memory::pulse> kept;
  for (std::size_t j = 0; j < start.shares.size() && j < found.increase.size(); ++j) {
    const std::size_t i = static_cast<std::size_t>(start.shares[j].pulse - 1);
    if (i >= start.view.pulses.size() || static_cast<int>(j) + 1 == found.removed) continue;
    const pulse_place& place = start.view.pulses[i];
    if (std::isfinite(found.increase[j])) {
      kept.push_back({place.first, place.second, found.increase[j], pulses_near(start.view, place.first),
                      start.view.shared});
    } else if (const pulse_test_memory::pulse* earlier = remembered(memory, start.view, i)) {
      kept.push_back(*earlier);
    }
  }
  memory.kept = std::move(kept);
}

// Puts the accepted refit's answer file and listing in place of the
// driver's. False, with a failure in the notices, when either cannot replace its file.
bool replace_driver_files(std::vector<calculation_notice>& notices, const refit_files& refit,
                          const fit_outputs& files) {
  const std::tuple<const std::string&, const std::function<bool(const std::string&)>&, const std::string&> moves[] = {
      {refit.texts.answers, files.rewrite_answers, files.answers_name},
      {refit.texts.listing, files.rewrite_listing, files.listing_name}};
  for (const auto& [from, replace, to] : moves) {
    if (!replace(from)) {
      add_failure(notices, {.kind = calculation_failure_kind::kRefitNotReplaced, .file = to});
      return false;
    }
  }
  return true;
}

// Removes pulse q of the refitted model: the last pulse's values and fit
// flags take its place.
void remove_tested_pulse(deconv_work& work, const calculation_observer& display, int q) {
  data_set_record& r = work.record;
  const pulse_model_view model(r);
  const int last = model.nPk();
  model.fit_flag(model.position_index(q)) = model.fit_flag(model.position_index(last));
  model.fit_flag(model.log_height_index(q)) = model.fit_flag(model.log_height_index(last));
  remove_pulse(work, display, q);
  if (model.nPk() >= 2) SORT_PEAKS_BY_POSITION(r);
}

// How one pass over the pulses of a start ended.
enum class test_pass_end { kAllKept, kRemoved, kStopped, kRefitCancelled, kFailed, kAsked };

// The refits of one start that automatic triage makes: prepared in the
// order the test takes them, so that their start simplexes draw the random
// numbers a refit after refit would, and run on copies of the work when the
// test comes to them. The smallest pulse, tested first, is the one most
// often removed, and a removal discards every later refit of the start: so
// the first refit runs alone, and only when it keeps its pulse do the others
// run at once. Entry j - 1 belongs to the j-th smallest pulse.
struct refits_ahead {
  std::vector<deconv_fit> fits;
  std::vector<char> polished;            // the refit is its start polished alone
  std::vector<deconv_work> copies;       // the work each tested refit starts from
  std::vector<random_state> after;       // the generator once refit j was prepared
  std::vector<std::size_t> waiting;      // the refits prepared but not yet run, in order
  bool any_ran = false;
};

// A pulse kept by the memory (settled) is prepared like the others, so that
// the refits after it draw the same random numbers, but never run.
refits_ahead prepare_refits(deconv_work& work, const test_start& start, const std::vector<char>& settled,
                            const pulse_test_memory* memory, random_generator& random) {
  const std::size_t count = start.shares.size();
  refits_ahead ahead;
  ahead.fits.resize(count);
  ahead.polished.assign(count, 0);
  ahead.copies.resize(count);
  for (std::size_t j = 1; j <= count; ++j) {
    start.model.restore(work.record);
    const tested_pulse t = pulse_to_test(start, work.record, static_cast<int>(j));
    if (pulse_is_fitted(work.record, t)) {
      ahead.copies[j - 1] = work;
      switch_off(ahead.copies[j - 1].record, t);
      // In the automatic cycle the refit searches only around the pulse.
      const std::vector<char> scope = memory != nullptr
                                           ? changed_pulses_scope(work.record, ahead.copies[j - 1].record, false)
                                           : std::vector<char>{};
      ahead.fits[j - 1] = prepare_deconv_fit(ahead.copies[j - 1], random, fit_depth::kCycle, scope);
      if (settled[j - 1] == 0) ahead.waiting.push_back(j - 1);
    }
    ahead.after.push_back(random.state);
  }
  start.model.restore(work.record);
  return ahead;
}

// Whether a refit that ran on its copy of the work ends the pass when the
// test takes it: refused, cancelled, or its pulse removed. The P is the one
// the test will compute: the same best set put into an equal model and equal
// points by the same functions. Only where the model's evaluation fails, or
// the record counts fewer points than the work holds, would points keep
// values of earlier evaluations that the copy does not share: the test
// alone decides those refits.
bool refit_ends_pass(const deconv_fit& fit, deconv_work& copy, const test_start& start,
                     const pulse_test_settings& settings) {
  if (fit.refusal != fit_refusal::kNone || fit.abort != 0) return true;
  take_best_set(fit, copy);
  const bool every_point_evaluated =
      copy.model_error_flag == 0 &&
      record_point_count(copy.record, copy.points.size()) == static_cast<int>(copy.points.size());
  return every_point_evaluated && triage_removes(settings, removal_P(start, copy));
}

// Whether the refit's start polished alone, on a copy of the work, keeps the
// pulse by a wide margin (kPolishedIncreaseShare). Where the polish could not
// evaluate the model or the record counts fewer points than the work holds,
// the full refit decides.
bool polish_keeps_pulse(deconv_fit& polished, const deconv_work& from, const test_start& start,
                        const pulse_test_settings& settings, const fit_observer& quiet) {
  deconv_work work = from;
  polish_deconv_fit(polished, work, quiet);
  if (polished.abort != 0 || work.model_error_flag != 0) return false;
  take_best_set(polished, work);
  if (work.model_error_flag != 0 ||
      record_point_count(work.record, work.points.size()) != static_cast<int>(work.points.size())) {
    return false;
  }
  int n = 0;
  const double increase = weighted_residual_sum(work.points, n) - start.SS0;
  const double SS1 = start.SS0 + kPolishedIncreaseShare * increase;
  const float P = 1.0f - pulse_removal_level(start.n - work.grid_rows, SS1, start.SS0, start.rho);
  return increase > 0.0 && !triage_removes(settings, P);
}

// A refit run ahead on its copy of the work: its start polished alone where
// that keeps the pulse (or was cancelled), the polished fit then taking the
// refit's place (true); else the full refit.
bool run_refit_ahead(deconv_fit& fit, deconv_work& copy, const test_start& start,
                     const pulse_test_settings& settings, const fit_observer& quiet) {
  if (fit.refusal == fit_refusal::kNone) {
    deconv_fit polished = fit;
    if (polish_keeps_pulse(polished, copy, start, settings, quiet) || polished.abort != 0) {
      fit = std::move(polished);
      return true;
    }
  }
  run_deconv_fit(fit, copy, quiet);
  return false;
}

// Sets the atomic to j when j is smaller.
void lower_to(std::atomic<std::size_t>& value, std::size_t j) {
  std::size_t now = value.load();
  while (j < now && !value.compare_exchange_weak(now, j)) {
  }
}

// Runs refit `due` when it has not run yet: alone when it is the first of
// the start, else with every refit still waiting, at once. As soon as one of
// those is known to end the pass, every later one still running or waiting
// stops: the test never takes it.
void run_refit_when_due(refits_ahead& ahead, std::size_t due, const test_start& start,
                        const pulse_test_settings& settings, const calculation_observer& display,
                        std::atomic<bool>& cancelled) {
  if (ahead.waiting.empty() || ahead.waiting.front() != due) return;
  const auto end = ahead.any_ran ? ahead.waiting.end() : ahead.waiting.begin() + 1;
  const std::vector<std::size_t> batch(ahead.waiting.begin(), end);
  ahead.waiting.erase(ahead.waiting.begin(), end);
  ahead.any_ran = true;
  // The first refit of the batch known to end the pass.
  std::atomic<std::size_t> pass_ends_at{ahead.fits.size()};
  run_tasks_at_once(
      static_cast<int>(batch.size()),
      [&](int i) {
        const std::size_t j = batch[static_cast<std::size_t>(i)];
        const int rank = static_cast<int>(j) + 1;
        fit_observer quiet;
        quiet.cancel_requested = [&, j, rank] {
          if (display.refit_progress) display.refit_progress(rank, false);
          return cancelled.load() || pass_ends_at.load() < j;
        };
        ahead.polished[j] = run_refit_ahead(ahead.fits[j], ahead.copies[j], start, settings, quiet) ? 1 : 0;
        if (refit_ends_pass(ahead.fits[j], ahead.copies[j], start, settings)) lower_to(pass_ends_at, j);
        if (display.refit_progress) display.refit_progress(rank, true);
      },
      [&] {
        if (display.cancel_requested && display.cancel_requested()) cancelled = true;
      });
  // A cancel while they ran stops the test at the first refit taken, even
  // when every refit had ended before it.
  if (cancelled) {
    for (deconv_fit& fit : ahead.fits) {
      if (fit.refusal == fit_refusal::kNone) fit.abort = 1;
    }
  }
}

// The refit of the model of the start without pulse t: made here, or
// finished here when it ran ahead. SS1 comes from the points as it leaves
// them.
test_pass_end refit_without(deconv_work& work, const calculation_observer& display,
                            std::vector<calculation_notice>& notices, const refit_files& refit,
                            const tested_pulse& t, int& abort, deconv_fit* ahead, random_generator& random) {
  abort = 0;
  switch_off(work.record, t);
  notify(display, work, model_shown::kFlags);
  deconv_fit_outcome refitted;
  if (ahead != nullptr) {
    if (display.busy) display.busy(true);
    refitted = finish_deconv_fit(*ahead, work, display, refit.outputs);
    abort = ahead->abort;
    if (display.busy) display.busy(false);
  } else {
    int evaluations = 0;
    refitted = fit_deconvolution(work, display, refit.outputs, abort, evaluations, fit_depth::kCycle, {}, random);
  }
  if (abort != 0) return test_pass_end::kRefitCancelled;
  if (refitted.kind == fit_outcome_kind::kRefused) {
    add_failure(notices, {.kind = calculation_failure_kind::kRefitRefused, .refusal = refitted.refusal, .pulse = t.q});
    return test_pass_end::kFailed;
  }
  return test_pass_end::kAllKept;
}

}  // namespace

// Where a significance test stands between its questions: the last refit's
// files, its start, what its pass found so far, the pulse it is at and the
// question it asked about it.
struct significance_test_state {
  enum class waiting { kNone, kTest, kRemoval };
  refit_files refit;
  test_start start;
  pass_findings found;
  // A cancel taken while refits run at once stops every later refit too.
  std::atomic<bool> cancelled{false};
  bool pass_begun = false;
  int j = 1;
  std::vector<char> settled;
  refits_ahead ahead;
  waiting asked = waiting::kNone;
  tested_pulse tested;
  float P = 0.0f;
  bool by_uncertainties = false;
};

namespace {

using waiting = significance_test_state::waiting;

// The pass's findings cleared, the pulses the memory keeps marked, and with
// automatic triage every refit of the start prepared.
void begin_pass(deconv_work& work, const pulse_test_settings& settings, random_generator& random,
                significance_test_state& s) {
  const test_start& start = s.start;
  const int count = static_cast<int>(start.shares.size());
  s.pass_begun = true;
  s.j = 1;
  s.found = {std::vector<double>(static_cast<std::size_t>(count), std::numeric_limits<double>::quiet_NaN()), 0};
  s.settled.assign(static_cast<std::size_t>(count), 0);
  for (int j = 1; j <= count; ++j) {
    s.settled[static_cast<std::size_t>(j - 1)] =
        kept_by_memory(settings, start, work.grid_rows, start.shares[static_cast<std::size_t>(j - 1)].pulse) ? 1 : 0;
  }
  s.ahead = {};
  if (settings.auto_triage) s.ahead = prepare_refits(work, start, s.settled, settings.memory, random);
}

// The pulses of the start, smallest first: each asked about (manual
// triage), refitted without, and removed when the data do not need it.
// Automatic triage prepares all the refits of the start, runs the first
// alone and the rest at once, and takes them in order; the random generator
// is left where the refits taken left it. A pulse the memory keeps is not
// refitted. s.found receives what the pass found. Where manual triage needs
// an answer, the question is returned (kAsked): called again with the
// answer, the pass goes on from there.
test_pass_end test_each_pulse(deconv_work& work, const calculation_observer& display,
                              std::vector<calculation_notice>& notices, const fit_outputs& files, int& abort, const pulse_test_settings& settings, random_generator& random,
                              significance_test_state& s, std::optional<pulse_answer> answer,
                              std::optional<pulse_question>& question) {
  data_set_record& r = work.record;
  const test_start& start = s.start;
  const int count = static_cast<int>(start.shares.size());
  if (!s.pass_begun) begin_pass(work, settings, random, s);
  auto end_at = [&](int j, test_pass_end end) {
    if (settings.auto_triage) random.state = s.ahead.after[static_cast<std::size_t>(j - 1)];
    return end;
  };
  for (; s.j <= count; ++s.j) {
    const int j = s.j;
    const std::size_t at = static_cast<std::size_t>(j - 1);
    const waiting was = std::exchange(s.asked, waiting::kNone);
    const std::optional<pulse_answer> given = std::exchange(answer, std::nullopt);
    decision d = decision::kKeep;
    if (was == waiting::kRemoval) {
      d = *given == pulse_answer::kCancel ? decision::kStop
                                          : (*given == pulse_answer::kYes ? decision::kRemove : decision::kKeep);
    } else {
      if (was == waiting::kNone) {
        select_grid_row(display, 1);
        show_progress(display, INTEGER_TO_TEXT(j) + "/" + INTEGER_TO_TEXT(count));
        start.model.restore(r);
        work.rms_weighted = start.rms;
        show_grid(display, work);
        s.tested = pulse_to_test(start, r, j);
        if (!pulse_is_fitted(r, s.tested) || s.settled[at] != 0) continue;
        select_grid_row(display, s.tested.row + 1);
        if (!settings.auto_triage) {
          question = question_about(pulse_question_kind::kTestSignificance, s.tested);
          s.asked = waiting::kTest;
          return test_pass_end::kAsked;
        }
      } else {
        if (*given == pulse_answer::kCancel) return test_pass_end::kStopped;
        if (*given == pulse_answer::kNo) continue;
      }
      if (settings.auto_triage) run_refit_when_due(s.ahead, at, start, settings, display, s.cancelled);
      deconv_fit* ran = settings.auto_triage ? &s.ahead.fits[at] : nullptr;
      const test_pass_end refitted = refit_without(work, display, notices, s.refit, s.tested, abort, ran, random);
      if (refitted != test_pass_end::kAllKept) return end_at(j, refitted);
      s.P = removal_P(start, work, &s.by_uncertainties);
      select_grid_row(display, s.tested.row + 1);
      if (!settings.auto_triage) {
        question = question_about(pulse_question_kind::kRemoveRefitted, s.tested, s.P);
        s.asked = waiting::kRemoval;
        return test_pass_end::kAsked;
      }
      d = triage_removes(settings, s.P) ? decision::kRemove : decision::kKeep;
    }
    if (d == decision::kStop) return test_pass_end::kStopped;
    if (d == decision::kKeep) {
      int n = 0;
      const bool polished = settings.auto_triage && s.ahead.polished[at] != 0;
      s.found.increase[at] =
          (weighted_residual_sum(work.points, n) - start.SS0) * (polished ? kPolishedIncreaseShare : 1.0);
      continue;
    }
    s.found.removed = j;
    if (!replace_driver_files(notices, s.refit, files)) return end_at(j, test_pass_end::kFailed);
    add_log_line(notices, pulse_not_significant_log_line(s.tested.q, s.P));
    add_log_line(notices, removal_test_log_line(s.by_uncertainties));
    remove_tested_pulse(work, display, s.tested.q);
    return end_at(j, test_pass_end::kRemoved);
  }
  return test_pass_end::kAllKept;
}

significance_outcome outcome_of(test_pass_end end) {
  switch (end) {
    case test_pass_end::kStopped:
      return significance_outcome::kStopped;
    case test_pass_end::kRefitCancelled:
      return significance_outcome::kRefitCancelled;
    case test_pass_end::kFailed:
      return significance_outcome::kFailed;
    default:
      return significance_outcome::kCompleted;
  }
}

}  // namespace

significance_step TEST_PEAK_NUMBER_SIGNIFICANCE(deconv_work& work, const calculation_observer& display,
                                                const fit_outputs& files, int& abort,
                                                const pulse_test_settings& settings, random_generator& random,
                                                std::shared_ptr<significance_test_state>& state,
                                                std::optional<pulse_answer> answer) {
  if (!state) {
    if (const_pulse_model_view(work.record).nPk() <= 0) return {};
    for (int i = 0; i < kDrawsBeforeTheTest; ++i) random.uniform();
    state = std::make_shared<significance_test_state>();
    state->start = start_test(work, display);
  }
  significance_test_state& s = *state;
  significance_step step;
  test_pass_end end = test_pass_end::kAllKept;
  if (settings.mode == 0) {
    // After a removal the test starts again on the reduced model.
    for (;;) {
      end = test_each_pulse(work, display, step.notices, files, abort, settings, random, s, answer, step.question);
      answer.reset();
      if (end == test_pass_end::kAsked) return step;
      s.pass_begun = false;
      if (settings.memory != nullptr) remember_pass(*settings.memory, s.start, s.found);
      if (end != test_pass_end::kRemoved) break;
      s.start = start_test(work, display);
    }
  }
  s.start.model.restore(work.record);
  work.rms_weighted = s.start.rms;
  state.reset();
  show_progress(display, std::string(8, ' '));
  show_grid(display, work);
  step.outcome = outcome_of(end);
  return step;
}

}  // namespace tervalix
