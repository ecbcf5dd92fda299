// Pulse triage of the deconvolution analyses: pulses outside the data's time
// range are removed, the closest pair is combined when nearly coincident, and
// after a fit the pulse whose removal least worsens the fit goes when an F
// test finds it not significant. Where a step needs the user's answer the
// triage returns the question and resumes with the answer; automatic triage
// decides alone. Also what the pulse tests, the Calculate and the automatic
// cycle share: their questions and answers, the notices (log lines and
// failures) they return, and the observer they report to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "deconv/core/deconv_fit.h"
#include "deconv/core/fit_outputs.h"

namespace tervalix {

struct pulse_test_memory;

// The user's answer to a question of the pulse tests.
enum class pulse_answer { kYes, kNo, kCancel };

// Which question of the pulse tests is asked.
enum class pulse_question_kind {
  kOutOfRange,        // pulse lies outside the data's time range: remove it?
  kCoincident,        // pulses first and pulse are nearly coincident: combine them?
  kVarianceOfFit,     // pulse has a P of not being significant: remove it?
  kTestSignificance,  // test pulse's significance by a refit without it?
  kRemoveRefitted,    // the refit without pulse leaves a P of not being significant: remove it?
};

// A question the pulse tests need answered, with the numbers its text
// shows; the driver words it and asks it.
struct pulse_question {
  pulse_question_kind kind = pulse_question_kind::kOutOfRange;
  int pulse = 0;            // the pulse asked about (the second of a coincident pair)
  int first = 0;            // kCoincident: the first of the pair
  double time = 0.0;        // the pulse's position
  double first_time = 0.0;  // kCoincident: the first pulse's position
  float P = 0.0f;           // kVarianceOfFit, kRemoveRefitted: the P of not being significant
  float share = 0.0f;       // significance questions: the pulse's percentage of the total pulsatile secretion
  bool offer_cancel = true; // Cancel offered beside Yes and No
};

// What the Calculate, its pulse tests and the automatic cycle report and
// poll as a fit does (their questions, log lines and failures they return).
// Every member may be left empty: the routine then goes without it.
struct calculation_notice;

struct calculation_observer : fit_observer {
  // The parameter a question or decision of the pulse tests is about (its grid row).
  std::function<void(int row)> select_row;
  // The progress of a significance-test refit run beside others, called on
  // that refit's own thread with the tested pulse's rank in its start (1 =
  // the smallest): at each of its cancel polls (ended false), and once when
  // it has ended and the test knows whether it ends the pass (ended true).
  // Tests hold refits back with it; it must touch nothing another refit uses.
  std::function<void(int rank, bool ended)> refit_progress;
  // The automatic analysis's notices so far, handed over as it comes to them:
  // the observer takes them out of the list (and writes them).
  std::function<void(std::vector<calculation_notice>& notices)> notices_ready;
};

// The driver's settings that decide how pulses are tested.
struct pulse_test_settings {
  int mode = 1;               // 0 Quillotan (tests are made), otherwise Deconv (pulses only sorted)
  bool auto_triage = false;   // decide without asking
  float triage_p = 0.05f;     // the P above which automatic triage removes a pulse
  int stage = 0;              // the automatic cycle's stage; 0 outside the cycle
  // In the automatic cycle, what the significance test learnt in its earlier
  // Calculate steps (peak_significance.h): a pulse is then refitted only where
  // the model changed around it, and its refit searches only around it. None:
  // every pulse refitted in full.
  pulse_test_memory* memory = nullptr;
};

// Where a triage call stands between its questions: the test it is at, the
// next pulse the range test looks at, the variance-of-fit test's table of
// pulses by level and its next row, and whether a pulse went.
struct pulse_triage {
  enum class step { kStart, kPass, kRange, kCoincidence, kVarianceOfFit, kDone };
  struct level {
    float level;
    int pulse;
  };
  step at = step::kStart;
  int next_pulse = 1;
  std::vector<level> levels;
  std::size_t next_level = 0;
  int result = 0;
};

// What a triage call left: a question it needs answered before it goes on,
// or (none) its end with its result; and the lines for the session log that
// came before, in their order.
struct triage_step {
  std::optional<pulse_question> question;
  std::vector<std::string> log;
  int result = 0;
};

// TRIAGE_PEAKS: one triage call, resumable. pass_flag not 0 (before a fit):
// questions offer Yes and No and the variance-of-fit test is not made; 0
// (after a fit): Yes, No and Cancel, and all three tests. Automatic triage
// asks nothing. A call that returns a question is called again with the same
// state and the answer, the work unchanged in between. Lines go to the end
// of the listing of files; the log lines are returned. The result is 1 when
// a pulse was removed or a pair combined: the pulses are then sorted and the
// model, the fit quality, REAL(2) and FX2 recomputed, the grid's values, the
// graph and the fit being left to the caller; 0 otherwise.
triage_step TRIAGE_PEAKS(deconv_work& work, const calculation_observer& display, const fit_outputs& files,
                         int pass_flag, const pulse_test_settings& settings, pulse_triage& state,
                         std::optional<pulse_answer> answer = std::nullopt);

// The full display of the working model: statistics into FX1, FX2, the fit
// quality field and REAL(2), then the graph.
void show_working_model(deconv_work& work, const fit_observer& display);

// Removes pulse p: the last pulse's position and log height take its place
// (the fit flags stay with their rows), nPk and the row count drop; with
// the last pulse the SD of the pulses is no longer fitted.
void remove_pulse(deconv_work& work, const fit_observer& display, int p);

// The weighted residual sum of squares of FX1 over the points with REPS > 0,
// each term in single precision, and their count.
double weighted_residual_sum(std::span<const data_point> points, int& n);

// The probability level at which the data need a pulse: SS_without and
// SS_with are the weighted residual sums without and with it, rho the serial
// correlation of the residuals with it (residual_serial_correlation). The
// larger of the F test of the two sums (F_PROBABILITY with 2 and nu2 degrees
// of freedom), which judges the increase of the sum against the residuals of
// the fit, and of its chi-square with 2 degrees of freedom, which judges it
// against the data's own uncertainties (the residuals being weighted by
// them); both between 0.495 and 0.9951. by_uncertainties, when given, tells
// whether the level is the chi-square's.
float pulse_removal_level(int nu2, double SS_without, double SS_with, double rho, bool* by_uncertainties = nullptr);

// How the weighted residuals (Y - FX1)/DY of the points with REPS > 0,
// taken in their order, follow each other, as the lag-one correlation rho
// whose geometric fall over the lags (rho^k at lag k) has the same sum: with
// S the sum of the autocorrelations from lag 1 on while they stay above 0
// (each the sum of the products k points apart over the sum of squares),
// rho = S / (1 + S), so that (1 - rho) / (1 + rho) = 1 / (1 + 2 S) is the
// share of independent residuals among them. 0 without residuals, or when
// neighbours do not correlate above 0.
double residual_serial_correlation(std::span<const data_point> points);

// Which failure the Calculate, the significance test or the automatic cycle
// met; the driver tells it in a box.
enum class calculation_failure_kind {
  kAnswerFileNotWritten,  // the finished Calculate's answer file (file) could not be written
  kFitOutputsNotWritten,  // the fit's listing or answer file could not be written
  kFitRefused,            // the fit was refused (refusal) for a reason (reason)
  kPulsesOutsideData,     // pulses were fitted outside the data's time range (from .. to)
  kNothingToFit,          // the points in use leave nothing to fit (reason: unfittable_points_text)
  kRefitNotReplaced,      // the refit's results could not replace file
  kRefitRefused,          // pulse could not be tested: the fit without it was refused (refusal)
};

// A failure with the data its box shows.
struct calculation_failure {
  calculation_failure_kind kind = calculation_failure_kind::kAnswerFileNotWritten;
  std::string file{};         // kAnswerFileNotWritten, kRefitNotReplaced
  fit_refusal refusal = fit_refusal::kNone;  // kFitRefused, kRefitRefused
  std::string reason{};       // kFitRefused, kNothingToFit
  int pulse = 0;              // kRefitRefused
  std::vector<int> pulses{};  // kPulsesOutsideData, in their order
  double from = 0.0;          // kPulsesOutsideData: the data's time range
  double to = 0.0;
};

// A line for the session log, or a failure to tell the user, that the
// Calculate, the significance test or the automatic cycle leaves for its
// caller, in the order they came.
struct calculation_notice {
  enum class kind { kLog, kFailure };
  kind what = kind::kLog;
  std::string text{};             // kLog: the log line
  calculation_failure failure{};  // kFailure
};
void add_log_line(std::vector<calculation_notice>& notices, const std::string& line);
void add_failure(std::vector<calculation_notice>& notices, calculation_failure failure);
// A row of the parameter grid selected through the display's select_row, if it has one.
void select_grid_row(const calculation_observer& display, int row);

}  // namespace tervalix
