// The front of the fitting engine, the one part that knows the dialog: the
// option fields and their defaults, the display of a fit run from the
// dialog (the event poll that lets the user stop a fit, the status label,
// Plot As You Go, the boxes that tell the engine's failures and refusals in
// their words), and the run (options read back, counts, refusals, dispatch,
// and the report, whose lines the fit report writer forms).
#include "sigresp/fit_engine.h"

#include "graphics/crosshair.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "numeric_text/text_utils.h"
#include "sigresp/core/fit_report.h"

namespace tervalix {
namespace {

constexpr int kCancelButton = 2;
// Both the order and the wording of these lists matter. PUT_FIT_OPTIONS picks the defaults by
// position, counted from 1, while run_method and write_report search for the texts, so a renamed
// entry must be renamed there too.
const std::vector<std::string> kMethods = {"Particle Swarm", "Nelder-Mead", "Levenberg-Marquardt"};
const std::vector<std::string> kCriteria = {"Least ABS (L1)", "Least-Squares", "Min-Max"};
const std::vector<std::string> kIntervals = {"None", "Asymptotic S.E."};

// index_no_case gives a position counted from 1, so 1 means the text starts with the prefix. The
// tests for > 0 elsewhere accept a match at any position.
bool begins(const std::string& text, const char* prefix) { return index_no_case(text, prefix) == 1; }

// Only the box is held back in batch mode. Setting the error and writing to the listing stay with
// the caller, so a silent refusal still has to be recorded there.
void refuse(analysis_context& context, const fit_problem& problem, bool silent_in_batch, const std::string& text,
            const std::string& title) {
  if (!(silent_in_batch && problem.batch != 0)) tell_in_box(context, {title, text});
}

// The report of a method that ran: what the chosen confidence interval asks
// for, then the result lines. The covariance for the asymptotic standard
// errors comes from the second mode of the Levenberg-Marquardt method at the
// fitted values; when that fails the report ends there.
void write_report(fit_state& fit, fit_problem& problem, fit_outcome& outcome, std::ostream* listing) {
  FIT_SETTINGS& s = fit.settings;
  // Taken before the covariance call below, which works on the same outcome and can change it.
  const bool clean = outcome.abort == 0 && outcome.error == 0;
  // Fitted values are listed only after a clean run, but the information criteria and, for most
  // paths, the result lines follow a stopped or failed one as well.
  if (clean) write_fitted_values(listing, problem);
  put_information_criteria(s, outcome.best);
  // The order of these tests decides the report. Particle Swarm is tested before the asymptotic
  // errors, so a swarm run with that interval chosen gets the note on missing confidence intervals
  // and no covariance is calculated.
  if (begins(s.interval, "None")) {
    write_best_value(listing, problem, s, outcome.best);
  } else if (index_no_case(s.method, "Particle Swarm") > 0) {
    write_no_confidence_intervals(listing, s);
  } else if (begins(s.interval, "Asymptotic S.E.") && clean) {
    // The k by k matrix starts from zeros at the size of this fit, so 3 fitted parameters give 9
    // entries. The cast makes the product in std::size_t rather than int.
    fit.PprimeP.assign(static_cast<std::size_t>(s.k) * s.k, 0.0);
    MARQUARDT_FIT(fit, problem, outcome, 1);
    if (outcome.error || outcome.abort) return;
    write_asymptotic_errors(listing, fit, problem);
  }
  write_result_lines(listing, s);
}

// Picks the method and objective by searching the option texts. The flag ran means that a method
// was started, not that it succeeded, so a stopped or failed fit still gets its report.
void run_method(analysis_context& context, fit_state& fit, fit_problem& problem, fit_outcome& outcome,
                std::ostream* listing) {
  const FIT_SETTINGS& s = fit.settings;
  const bool l1 = index_no_case(s.criterion, "Least ABS (L1)") > 0;
  const bool l2 = index_no_case(s.criterion, "Least-Squares") > 0;
  const bool minmax = index_no_case(s.criterion, "Min-Max") > 0;
  // Stays null when no criterion matches, and the swarm and the simplex then do not start.
  // Levenberg-Marquardt takes no objective argument and runs for least squares only.
  const fit_objective objective = l1 ? OBJECTIVE_L1 : l2 ? OBJECTIVE_L2 : minmax ? OBJECTIVE_MINMAX : nullptr;
  bool ran = false;
  if (index_no_case(s.method, "Levenberg-Marquardt") > 0) {
    if (l1) {
      // The false keeps this box in batch mode too, unlike the refusals in RUN_FIT.
      refuse(context, problem, false, "L1 Not Supported by Marquardt-Levenberg!", "Marquardt-Levenberg Restriction!");
    } else if (l2) {
      MARQUARDT_FIT(fit, problem, outcome, 0);
      ran = true;
    } else if (minmax) {
      refuse(context, problem, false, "Min-Max Not Supported by Marquardt-Levenberg!",
             "Marquardt-Levenberg Restriction!");
    }
    // A refused criterion counts as an error, so the caller can tell that no fit took place.
    if (!ran) outcome.error = 1;
  } else if (index_no_case(s.method, "Particle Swarm") > 0 && objective != nullptr) {
    PARTICLE_SWARM_FIT(fit, problem, outcome, objective, context.random());
    ran = true;
  } else if (index_no_case(s.method, "Nelder-Mead") > 0 && objective != nullptr) {
    NELDER_MEAD_FIT(fit, problem, outcome, objective);
    ran = true;
  }
  if (!ran) return;
  // Called once more after the method ends and before the report is written, so problem.progress
  // must hold a callable.
  problem.progress();
  write_report(fit, problem, outcome, listing);
}

// Takes the options once, before the fit. The choices are kept as text because the dispatch and
// the report compare wording. Plot As You Go is not among them: the display reads that box when
// asked.
void read_options(const fit_field_set& f, fit_state& fit) {
  const DialogHandle dialog(f.dialog);
  FIT_SETTINGS& s = fit.settings;
  s.method = dialog.get_choice_text(f.method);
  s.criterion = dialog.get_choice_text(f.criterion);
  s.interval = dialog.get_choice_text(f.confidence);
  s.conv_limit = dialog.get_field_double(f.conv_limit);
  s.cc_limit = dialog.get_field_double(f.cc_limit);
  s.derivative_range = dialog.get_field_double(f.derivative_range);
  s.conv_cycles = dialog.get_field_integer(f.conv_cycles);
  s.max_iterations = dialog.get_field_integer(f.max_iterations);
}

}  // namespace

void tell_in_box(analysis_context& context, const box_words& words) {
  context.box(kButtonsOk, kIconInformation, words.text, words.title, 1);
}

// The title comes first in each pair and the text second, and \r breaks the line within a text. A
// kind without a case here would give an empty box.
box_words words_of(const fit_failure& failure) {
  switch (failure.kind) {
    case fit_failure_kind::kHighCrossCorrelation:
      return {"Fit to only one of these.",
              "Very High Cross-Correlation Between\r" + failure.first + " and " + failure.second};
    case fit_failure_kind::kHighDerivativeRange:
      return {"Do Not Fit To " + failure.second,
              "Very High Range of Derivatives\r" + failure.first + " >>> " + failure.second};
    case fit_failure_kind::kMatrixNotFactored:
      return {"Results are questionable", "Could not factor the information matrix;\rno step could be taken."};
    case fit_failure_kind::kMatrixNotInverted:
      return {"Results are questionable",
              "Could not invert the information matrix,\rdifficulty with column " + failure.first};
  }
  return {};
}

// The failure callback keeps a reference to the context, so the context must outlive the display.
// The dialog handle and field numbers are copied into the callbacks, so the field set itself need
// not.
fit_display dialog_fit_display(analysis_context& context, const fit_field_set& fields) {
  fit_display display;
  display.stop_requested = [start_abort = fields.start_abort] {
    // Takes waiting events one by one until a stop, a mouse move or an empty queue. Other events
    // are taken off and dropped, so a button press behind them is still found in the same poll.
    for (;;) {
      const std::optional<Event> event = poll_event_during_work();
      if (!event) return false;
      if (event->kind == kEventPushButton && (event->value1 == kCancelButton || event->value1 == start_abort))
        return true;
      // A mouse move ends the poll without a stop, so the crosshair follows the pointer at most
      // once per poll and the fit gets on with its work; later events wait for the next poll.
      if (event->kind == kEventMouseMove) {
        float x = 0.0f, y = 0.0f;
        int window = 0;
        TRACK_CROSSHAIR(event->x, event->y, x, y, window);
        return false;
      }
    }
  };
  const DialogHandle dialog(fields.dialog);
  display.plot_as_you_go = [dialog, field = fields.plot_as_you_go] { return dialog.get_check_box(field); };
  display.show_status = [dialog, field = fields.status](const std::string& text) {
    dialog.put_field_text(field, text);
  };
  display.failed = [&context](const fit_failure& failure) { tell_in_box(context, words_of(failure)); };
  return display;
}

void PUT_FIT_OPTIONS(const fit_field_set& fields) {
  const DialogHandle dialog(fields.dialog);
  dialog.put_field_integer(fields.max_iterations, 2000);
  // The format needs its eight decimals: read_options takes the limit back from this field, and
  // with five decimals or fewer 5.0E-6 would lose its value.
  dialog.put_field_double(fields.conv_limit, 5.0E-6, "(F10.8)");
  dialog.set_spinner_step(fields.conv_limit, 5.0E-6, 5.0E-6);
  dialog.put_field_double(fields.cc_limit, 0.9995, "(F10.8)");
  dialog.set_spinner_step(fields.cc_limit, 0.01, 0.01);
  dialog.put_field_double(fields.derivative_range, 1.0E7, "(1pg15.1)");
  dialog.set_spinner_step(fields.derivative_range, 1.0E7, 1.0E7);
  dialog.put_field_integer(fields.conv_cycles, 2);
  // Positions count from 1, so the defaults are Levenberg-Marquardt, Least-Squares and Asymptotic
  // S.E. They fit together: that method refuses the other two criteria.
  dialog.put_choices(fields.method, kMethods, 3);
  dialog.put_choices(fields.criterion, kCriteria, 2);
  dialog.put_choices(fields.confidence, kIntervals, 2);
  dialog.put_check_box(fields.plot_as_you_go, false);
}

// The options are read before the counting, and the counts k and n are tested before any method
// starts. A refusal returns before the controls are locked, so it has nothing to unlock.
void RUN_FIT(analysis_context& context, const fit_field_set& fields, fit_state& fit, fit_problem& problem,
             fit_outcome& outcome, std::ostream* listing) {
  fit.display = dialog_fit_display(context, fields);
  read_options(fields, fit);
  count_fit_problem(fit, problem);
  const FIT_SETTINGS& s = fit.settings;
  // Cleared here so that a stop or error left from an earlier run does not make this one look
  // failed.
  outcome.abort = outcome.error = 0;
  if (s.k == 0) {
    refuse(context, problem, true, "You must check parameters in the grid\rto specify that they are to be fit.",
           "Nothing to fit!");
    write_fit_refusal(listing, "No fittable parameters specified!");
    outcome.error = 1;
    return;
  }
  // As many parameters as points is still allowed: with 5 points, 5 parameters pass and 6 are
  // refused.
  if (s.k > s.n) {
    refuse(context, problem, true, "You are fitting to too many parameters!", "Too many fittable parameters!");
    write_fit_refusal(listing, "Too many fittable parameters specified!");
    outcome.error = 1;
    return;
  }
  write_fit_counts(listing, s);
  // Every control but the start/abort button waits while the fit runs.
  DialogHandle(fields.dialog).lock_controls_except(fields.start_abort);
  {
    // The block ends the life of the busy cursor before the controls are unlocked; the cursor and
    // the lock both cover the report as well as the fit.
    const busy_cursor busy;
    run_method(context, fit, problem, outcome, listing);
  }
  // A failed or stopped method tells its result through outcome and returns normally, so the
  // controls are freed in those cases too.
  unlock_controls();
}

}  // namespace tervalix
