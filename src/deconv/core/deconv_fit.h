// The deconvolution fit: the pulse secretion model of a working record
// fitted to its working points by the downhill simplex over the parameters
// whose fit flag is 1, with the texts of the listing and the answer file that
// deconv_fit_files.h writes. It knows no dialog: it takes the working state
// and a generator and reports to a fit_observer, so that the Calculate
// command, the automatic cycle, the significance test and tests without any
// dialog call it alike.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "deconv/core/quick_model.h"
#include "model/core/least_squares_polish.h"
#include "model/core/pulse_model.h"
#include "model/core/simplex.h"

namespace tervalix {

// The working state that a fit, the pulse triage and the significance test
// read and change: the model and the points it is fitted to, which the
// caller owns and takes back changed. The labels of the parameters, and how
// many there are, come from the model in the record.
struct deconv_work {
  data_set_record record;          // the working model: ANSWER, FIT_FLAG, INTEGER(1..4), REAL(2)
  std::vector<data_point> points;  // the working points: FX1 and FX2 receive the model
  quick_arrays quick;              // the points as taken at the driver's last refresh
  int grid_rows = 0;               // np, the number of the model's parameters shown
  double rms_weighted = 0.0;       // RMS weighted residual of the model shown
  int model_error_flag = 0;        // error flag of the last model evaluation
};

// What a text of numbers that the fit, the pulse tests or the automatic
// cycle report while they run stands for, or where a status they show goes;
// the driver shows each where it wants.
enum class fit_report {
  kQuality,            // the fit quality of the model
  kProgress,           // the fit's call count, its end or why it was refused
  kPulseTestProgress,  // the significance test's pulse of pulses
  kAutomaticStatus,    // the automatic cycle's status code
};

// Why a fit is not made; the driver words it where it shows the fit's
// progress and in the boxes of refused fits.
enum class fit_refusal {
  kNone,
  kNoParameters,       // no parameter is fitted
  kInvalidSelection,   // a fitted parameter cannot be fitted (the reason names it)
  kNoPointsInUse,
  kConstantData,       // the points in use have one concentration
  kTooManyParameters,  // more fitted parameters than points in use
};

// The statistics of the working model that its fit quality shows: the RMS
// weighted residual and the residual variance (per cent), when defined.
struct fit_quality {
  bool defined = false;
  float rms = 0.0f;
  float residual_variance = 0.0f;
};

// A status that the fit, the pulse tests or the automatic cycle show while
// they run, with the data its text shows; the driver words it where it
// shows the fit's progress (refusal, end) or its quality (the others).
struct fit_status {
  enum class what {
    kRefused,            // the fit is refused (refusal)
    kTooManyIterations,  // the fit reached the evaluation limit
    kAborted,            // the user cancelled the fit
    kBestResidual,       // the lowest RMS weighted residual of the fit so far (quality.rms)
    kQuality,            // the model's statistics (quality), said undefined when they are
    kModelError,         // the automatic cycle's start model cannot be evaluated
  };
  what is = what::kQuality;
  fit_refusal refusal = fit_refusal::kNone;
  fit_quality quality{};
};

// What a notification of a changed working model asks the driver to show
// anew.
enum class model_shown {
  kValues,    // the parameter values P(1..np)
  kFlags,     // the fit flags
  kRows,      // the number of parameters, np (grid_rows)
  kGraph,     // the model as evaluated at the points (FX1 and FX2 filled)
  kFitTrial,  // every 200th call of a fit: the trial's values in the record, FX1 of
              // them filled (FX2 not), for a driver that plots as the fit goes
};

// What a fit reports and polls while it runs. Every member may be left
// empty: the fit then goes without it.
struct fit_observer {
  // A poll for a cancel: true when the user asked to stop.
  std::function<bool()> cancel_requested;
  // A text of numbers of the given kind, shown where the driver shows it.
  std::function<void(fit_report kind, const std::string& text)> progress;
  // A status the driver words and shows.
  std::function<void(const fit_status& status)> status_shown;
  // The working model changed: what says what of it to show anew.
  std::function<void(const deconv_work& work, model_shown what)> model_changed;
  // A fit runs (true) or has ended.
  std::function<void(bool busy)> busy;
};

// Tells the observer, if it listens, what of the working model to show anew.
void notify(const fit_observer& observer, const deconv_work& work, model_shown what);
// A text of the given kind to the observer, if it takes texts.
void report(const fit_observer& observer, fit_report kind, const std::string& text);
// A status to the observer, if it takes them.
void show_fit_status(const fit_observer& observer, const fit_status& status);

// How a fit ended.
enum class fit_outcome_kind {
  kFitted,        // minimised; the best set is in the record
  kCancelled,     // the user cancelled; the best set so far is in the record
  kNotConverged,  // the last search took 10000 evaluations or more; the best set is in the record
  kRefused,       // the selection or the data cannot be fitted; nothing changed
};

struct deconv_fit_outcome {
  fit_outcome_kind kind = fit_outcome_kind::kRefused;
  fit_refusal refusal = fit_refusal::kNone;  // for kRefused: why
  std::string refusal_reason;  // why, naming the parameter or the counts ("" when the refusal says all)
  bool files_written = true;   // false when the listing or the answer file could not be written
  // "Y" for each parameter 1..200 the fit varied, "N" for the others.
  std::string flag_chars;
};

// How far a fit takes its least-squares polish. A fit the user asks for
// polishes thoroughly (least_squares_polish) to where a step gains less than
// 1.0E-8 of the sum: the bottom of a long flat valley, where each step gains
// little. It also takes a second path of such steps from the start, beside
// the simplex's, and keeps the lower. The automatic cycle, which fits
// hundreds of times, ends a polish at the first step that gains less than
// 1.0E-6.
enum class fit_depth { kCycle, kCalculate };

// One fit's own state: the parameters it varies, its start simplex, the best
// set its objective kept and its counts. Nothing of a fit outlives it, so
// that fits of different working copies can run at once.
struct deconv_fit {
  pulse_model_layout layout;  // the counts the quick model reads
  std::vector<int> index;     // parameter number of each fitted value
  std::vector<double> values; // start values of the fitted parameters
  // The parameters the minimiser's searches vary (index, or the part of it
  // in the fit's scope): the others are held in the searches and polished
  // with them after.
  std::vector<int> searched;
  // Element p non-zero for a pulse p none of whose parameters the searches
  // vary: the quick model sums such pulses once (empty when every fitted
  // parameter is searched).
  std::vector<char> held_pulses;
  fit_refusal refusal = fit_refusal::kNone;  // why the fit is refused
  std::string refusal_line;   // the listing's line for it
  std::string refusal_reason; // the reason in full, or "" when the refusal says all
  simplex_vertices start{0};  // the start simplex
  std::array<double, kAnswerRows> best{};
  double best_value = 0.0;    // the lowest objective value, 1.0E100 while none
  double last_value = 0.0;    // the objective's previous value
  int calls = 0;              // objective calls
  int abort = 0;
  int evaluations = 0;
  polish_limits polish;       // how far the polish goes
  fit_depth depth = fit_depth::kCycle;
};

// A fit in three steps, for a caller that runs several fits at once.
// Preparing takes the selection, the checks and the start simplex (the fit's
// random numbers: prepare fits in the order they would run). Running
// minimises (a Calculate's fit with its second path); it changes only the
// fit, the record's values and the points' FX1, and reports and polls only
// through observer. Concluding puts the best set into the record,
// evaluates it and gives the listing's text (its initial variance is
// work.rms_weighted as concluding finds it) and the outcome; the fit's files
// are deconv_fit_files.h's. A fit is refused when no parameter is fitted,
// when SEC.SD. is fitted without pulses, when a half-life or fraction is
// fitted with the concentration at time 0 within 1.0E-5 of 0, when no point
// has REPS > 0 or the weighted concentrations of those points are all equal,
// and when more parameters are fitted than there are such points. The
// listing's refusal line is followed by its reason where the outcome has
// one. depth says how far the fit's polish goes.
// scope, when not empty, holds the parameters the searches vary (element k
// non-zero for parameter k, as changed_pulses_scope gives it); the other
// fitted parameters are held in the searches and polished with them after.
// random is the generator the start simplex draws from. The parameters are
// 1..np of the model's layout, labelled as the model labels them.
deconv_fit prepare_deconv_fit(const deconv_work& work, random_generator& random, fit_depth depth = fit_depth::kCycle,
                              std::span<const char> scope = {});
void run_deconv_fit(deconv_fit& fit, deconv_work& work, const fit_observer& observer);
deconv_fit_outcome conclude_deconv_fit(deconv_fit& fit, deconv_work& work, const fit_observer& observer,
                                       std::string& listing);

// The answer file's text: parameters 1..np with the given letters (one a
// parameter), then the variance of the working model.
std::string deconv_answer_text(const deconv_work& work, const std::string& letters);

// How far a pulse's mark on a fit reaches on either side of it: three of the
// model's longest half-lives and four SDs of its secretion. Its concentration
// has fallen to an eighth there, and a pulse moved, added or taken away
// farther off leaves its best place and height as they were, to within what
// the data tell.
double pulse_reach(const data_set_record& r);

// The scope of a fit of r (see FIT_DECONVOLUTION) when r differs from before,
// a model fitted earlier, only in some pulses: every parameter that is not a
// pulse's, and the two of every pulse within reach of a pulse that differs
// (one of r whose position and log height before has not, or one of before
// that r no longer has). Empty, the searches varying every fitted parameter,
// when a parameter that is not a pulse's or a fit flag of one differs, when
// every pulse of r lies within that reach, or when r has 24 parameters or
// fewer. with_shape false leaves the SD and the elimination, which shape
// every pulse, out of the scope: the searches' evaluations then form only the
// bursts of the pulses they move.
std::vector<char> changed_pulses_scope(const data_set_record& before, const data_set_record& r,
                                       bool with_shape = true);

// Runs a prepared fit by least-squares steps from its start values alone,
// without the simplex, over the parameters its searches vary (its scope):
// the first thing run_deconv_fit does, so that its best value bounds from
// above the one run_deconv_fit would end with, at a small part of its cost.
void polish_deconv_fit(deconv_fit& fit, deconv_work& work, const fit_observer& observer);

// The part of finishing that sets the working model: the best set of a fit
// that was not refused into the record, evaluated by evaluate_working_model,
// whose fit quality it returns. A caller that must know ahead what
// finishing will leave in the points calls it on an equal copy of the work.
fit_quality take_best_set(const deconv_fit& fit, deconv_work& work);

// The statistics of the working model, as every display of it starts: the
// model into FX1, the RMS weighted residual into rms_weighted and its square
// into REAL(2), the secretion rate into FX2. Returns the fit quality,
// undefined when the statistics are (no point with REPS > 0, equal
// concentrations or a model that gives no finite residual): rms_weighted
// and REAL(2) then keep their values.
fit_quality evaluate_working_model(deconv_work& work);

}  // namespace tervalix
