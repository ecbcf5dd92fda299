// The fitting engine's dialog front: the dialog fields it reads the engine's
// options from and shows a fit's state in, the display of a fit run from that
// dialog, the words of the engine's failures, and the run from the dialog.
#pragma once

#include <ostream>

#include "platform/questions.h"
#include "shell/analysis_context.h"
#include "sigresp/core/fit_engine.h"

namespace tervalix {

// The dialog fields the engine reads its options from and shows its state in.
struct fit_field_set {
  int dialog = 0;
  int max_iterations = 0;
  int conv_limit = 0;
  int conv_cycles = 0;
  int method = 0;
  int criterion = 0;
  int confidence = 0;
  int plot_as_you_go = 0;
  int status = 0;
  int start_abort = 0;
  int cc_limit = 0;
  int derivative_range = 0;
};

// Tells the user in a box of the context with OK and the information icon,
// OK the default; the engine's refusals and failures and the model's are
// told so.
void tell_in_box(analysis_context& context, const box_words& words);

// The title and text of the box that tells a failure of the fit.
box_words words_of(const fit_failure& failure);

// The display of a fit run from the dialog of the field set: stop by Cancel
// or the start/abort button, Plot As You Go and the status label from their
// fields, failures in a box of the context.
fit_display dialog_fit_display(analysis_context& context, const fit_field_set& fields);

// Fills the fields of the set with the engine's defaults and choice lists.
void PUT_FIT_OPTIONS(const fit_field_set& fields);

// Reads the options back from the fields, counts, refuses what cannot be
// fitted, runs the chosen method with the dialog's display (the particle
// swarm drawing from the context's generator) and writes the report into the
// listing (may be null).
void RUN_FIT(analysis_context& context, const fit_field_set& fields, fit_state& fit, fit_problem& problem,
             fit_outcome& outcome, std::ostream* listing);

}  // namespace tervalix
