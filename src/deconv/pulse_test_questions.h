// The deconvolution driver's side of the pulse tests' questions and of the
// notices of its analyses: each question worded and asked in a message box,
// the log lines written and the failures the Calculate and the automatic
// analysis return worded and told, and the Calculate's steps run to their
// ends with the questions they return asked; all in the boxes and the log of
// the context handed.
#pragma once

#include "deconv/core/deconv_calculation.h"
#include "deconv/core/peak_triage.h"
#include "platform/questions.h"
#include "shell/analysis_context.h"

namespace tervalix {

// The title and the text of a question of the pulse tests, or of a failure
// of the analyses.
box_words words_of(const pulse_question& question);
box_words words_of(const calculation_failure& failure);
// Why a fit was refused, as the progress field and the boxes of refused fits
// show it; "" for none.
std::string words_of(fit_refusal refusal);

// The question asked after the query sound with the question icon, Yes/No,
// or Yes/No/Cancel when Cancel is offered, Yes the default.
pulse_answer ask_pulse_question(analysis_context& context, const pulse_question& question);

// The failure told in a box with an OK button and recorded as the step's
// (pulses fitted outside the data, a caution about a fit that was made, are
// only told).
void tell_failure(analysis_context& context, const calculation_failure& failure);

// The notices in their order: each log line into the session log, each
// failure told; the list is left empty.
void write_notices(analysis_context& context, std::vector<calculation_notice>& notices);

// The triage before the fit and the fits and tests of a Calculate, each
// asked what it returns until it ends; the notices before a question are
// written and told before it is asked, and those at the end after it.
void triage_before_fit_asking(analysis_context& context, calculation& c);
calculation_end fit_and_test_asking(analysis_context& context, calculation& c, fit_outcome_kind& ended);

}  // namespace tervalix
