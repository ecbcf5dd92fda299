// The Prelumen: a first pulse model of the driver's working data built from
// the data alone. Five basal trials each estimate the secretion SD and the
// half-life by Gold deconvolution, locate the secretion events in the
// deconvolved series and fit them in three stages (baseline, heights,
// positions); the trial with the smallest weighted residual sum wins. The
// estimates-only mode stops after the first trial's estimates and leaves the
// model alone.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "deconv/core/deconv_fit.h"
#include "platform/questions.h"
#include "shell/analysis_context.h"

namespace tervalix {

// The keyword that records a full run, and replays it.
inline constexpr std::string_view kPrelumenKeyword = "DECON_Prelumen";

struct prelumen_request {
  int mode = 0;        // 0: the full run; any other value: the two estimates only
  bool quiet = false;  // no message box on a failure (it is logged all the same)
  std::string answer_file;
  std::string listing;
  // When set, replaces the misfit of every deconvolution of the half-life
  // search (arguments: the basal trial 1..5, the trial SD and half-life).
  std::function<bool(int trial, double sd, double half_life, double& misfit)> misfit;
};

// What the run shows besides the fits: the fits' own display, and the
// number of half-lives of the reset model.
struct prelumen_display {
  fit_observer fit;
  std::function<void(int count)> show_half_life_count;
};

enum class prelumen_status {
  kDone,       // the model (mode 0) or the estimates are made
  kCancelled,  // Cancel in the first or second fit of a trial
  kFailed,     // the half-life search failed (failure S:1 .. S:7)
};

struct prelumen_result {
  prelumen_status status = prelumen_status::kDone;
  int failure = 0;  // the failure's code 1..7
  double sd_estimate = 0.0;
  double half_life_estimate = 0.0;
};

// PRELUMEN_INIT on the working record and points. abort is cleared at the
// start of every trial and set by a cancelled fit; evaluations is the fits'
// evaluation count; triage is the Auto PeakTriage switch, 0 during a trial's
// fits and 1 at the end. Unless the estimates alone were asked for, the
// record ends (also after a cancel or a failure) with the fit flags of basal
// secretion, SD and the first half-life set and grid_rows matching it. In the
// estimates-only mode the record, grid_rows and triage are never changed.
// Every run ends with the log lines of the two estimates. The context takes
// the log lines and the failure's box, and its generator draws the fits'
// starts.
prelumen_result PRELUMEN_INIT(analysis_context& context, deconv_work& work, const prelumen_display& display,
                              const prelumen_request& request, int& abort, int& evaluations, int& triage);

// The box that tells failure S:1 .. S:7 of the half-life search.
box_words prelumen_failure_words(int code);

// The baseline basal trial 1..5 subtracts from the concentrations: its share
// of the smallest concentration of a counted point (REPS > 0), 0 when no
// point is counted.
double prelumen_trial_baseline(std::span<const data_point> points, int trial);

// The trial chosen among the scores of the trials that found events (no
// value for the others): the smallest score, a later trial winning a tie.
// A score that is not a number never wins. No value when none qualifies.
std::optional<std::size_t> prelumen_best_trial(std::span<const std::optional<double>> scores);

}  // namespace tervalix
